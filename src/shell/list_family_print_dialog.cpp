/*
 * Builds one print-settings dialog from a ListPrintMember. The constructor adds the member's
 * filter controls (a year spinner or a date range, and optionally a register-number range), loads
 * field types from the member's dictionary table, and offers the dictionary fields plus an
 * optional computed column. Preview, print and export all read the rows through member.rows for
 * the current filter; preview and print then lay out a report and call member.release, whether or
 * not the layout succeeds. Widths for newly ticked columns come from measuring the offered columns
 * over the widest rows the filter allows, cached per widened filter.
 */
#include "shell/list_family_print_dialog.h"
#include "shell/settings.h"

#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/report/row_source.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/date_picker.h"
#include "shell/guarded_action.h"

#include <QCursor>
#include <QDateEdit>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQueryModel>

namespace lectora {

namespace {

constexpr int kComputedWidth = 120;

// Offers each dictionary field of the member's table, matching the table name in any case and
// ordering by Fsystem, Ftable, Ffield. Mey and the member's excluded fields are dropped, both
// compared ignoring case.
QList<OfferedColumn> dictionaryOffered(
    QSqlDatabase db, const ListPrintMember &member, const ListFieldTypes &types)
{
    QList<OfferedColumn> offered;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT Ffield, Fcname FROM fsysdata WHERE UPPER(Ftable) = UPPER(?) "
                       "ORDER BY Fsystem, Ftable, Ffield"),
        { member.dictTable });
    while (q.next()) {
        const QString field = q.value(QStringLiteral("Ffield")).toString().trimmed();
        if (field.compare(QLatin1String("Mey"), Qt::CaseInsensitive) == 0
            || member.excluded.contains(field, Qt::CaseInsensitive))
            continue;
        QString caption = q.value(QStringLiteral("Fcname")).toString();
        // Overrides match the field ignoring case; if two keys differ only by case, whichever the
        // hash yields last wins. A field with no caption at all is captioned by its own name.
        for (auto it = member.captions.cbegin(); it != member.captions.cend(); ++it)
            if (it.key().compare(field, Qt::CaseInsensitive) == 0)
                caption = it.value();
        offered << OfferedColumn { field, caption.isEmpty() ? field : caption,
            types.displayWidthOf(field), true };
    }
    if (!member.computed.field.isEmpty()) {
        OfferedColumn computed = member.computed;
        computed.inRows = false; // sized as a column the table lacks
        offered << computed;
    }
    return offered;
}

// The text a whole number setting must hold, or its default.
QString wholeOrDefault(const QString &text, const QString &fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Accepts 1 to 100 after trimming: " 12 " yields "12", while "0", "101" or "abc" yield the
    // fallback. The trimmed text is returned, not the parsed number, so "012" stays "012".
    return ok && value >= 1 && value <= 100 ? text.trimmed() : fallback;
}

} // namespace

PrintPageSettings readListSettings(const AppState &state, const QString &section)
{
    // Only rows per page and left margin are checked after reading; every other setting stays as
    // read.
    const IniFile ini(state.settingsFile());
    PrintPageSettings settings = PrintPageSettings::read(ini, section, QString());
    const PrintPageSettings defaults;
    settings.rowsPerPage = wholeOrDefault(settings.rowsPerPage, defaults.rowsPerPage);
    settings.leftMargin = wholeOrDefault(settings.leftMargin, defaults.leftMargin);
    return settings;
}

ListFamilyPrintDialog::ListFamilyPrintDialog(
    const ListPrintMember &member, const AppState &state, QSqlDatabase db, QWidget *parent)
    : PrintSettingsDialog(member.titleEdit, parent)
    , m_member(member)
    , m_state(state)
    , m_db(db)
{
    setObjectName(member.objectName);
    setWindowTitle(member.caption);
    ButtonExport->setToolTip(QStringLiteral("导出数据到Excel或Word"));
    ButtonExport->setVisible(member.exportable);

    extraRow()->addWidget(new QLabel(member.dateCaption, this));
    if (member.filter == ListPrintMember::Filter::Year) {
        // A year list starts at the working date's year each time it opens.
        SpinEditYear = new QSpinBox(this);
        SpinEditYear->setObjectName(QStringLiteral("SpinEditYear"));
        SpinEditYear->setRange(0, 3000);
        SpinEditYear->setValue(state.WorkDate.year());
        extraRow()->addWidget(SpinEditYear);
    } else {
        DateTimePicker1 = new DatePicker(this);
        DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
        DateTimePicker2 = new DatePicker(this);
        DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
        for (QDateEdit *edit : { DateTimePicker1, DateTimePicker2 }) {
            edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            edit->setCalendarPopup(true);
            edit->setDate(state.WorkDate);
        }
        // The start date is set after both pickers got the working date, so the range ends on
        // WorkDate and begins rangeDaysBack days before it; a value of 0 gives a one-day range.
        DateTimePicker1->setDate(state.WorkDate.addDays(-member.rangeDaysBack));
        extraRow()->addWidget(DateTimePicker1);
        extraRow()->addWidget(new QLabel(QStringLiteral("到"), this));
        extraRow()->addWidget(DateTimePicker2);
    }
    if (member.registerRange) {
        Editzdh1 = new QLineEdit(this);
        Editzdh1->setObjectName(QStringLiteral("Editzdh1"));
        Editzdh2 = new QLineEdit(this);
        Editzdh2->setObjectName(QStringLiteral("Editzdh2"));
        for (QLineEdit *edit : { Editzdh1, Editzdh2 })
            edit->setMaximumWidth(90);
        extraRow()->addSpacing(12);
        extraRow()->addWidget(new QLabel(QStringLiteral("总括登记号"), this));
        extraRow()->addWidget(Editzdh1);
        extraRow()->addWidget(new QLabel(QStringLiteral("到"), this));
        extraRow()->addWidget(Editzdh2);
        extraRow()->addWidget(new QLabel(QStringLiteral("(不含)"), this));
        Editzdh1->setToolTip(QStringLiteral("空白时打印整个时间段"));
        Editzdh2->setToolTip(QStringLiteral("到这个号为止，不含这个号"));
        // Enter moves from the first number to the second, and from there to "预览".
        onAction(Editzdh1, &QLineEdit::returnPressed, Editzdh2, [this] { Editzdh2->setFocus(); });
        onAction(Editzdh2, &QLineEdit::returnPressed, ButtonPreview,
            [this] { ButtonPreview->setFocus(); });
    }
    extraRow()->addStretch(1);

    // The computed column, a column the table lacks, gets its type from computedType;
    // member.typeCodes are added after it.
    m_types = ListFieldTypes::load(db, member.dictTable);
    if (!member.computed.field.isEmpty())
        m_types.addCode(member.computed.field, member.computedType);
    for (auto it = member.typeCodes.cbegin(); it != member.typeCodes.cend(); ++it)
        m_types.addCode(it.key(), it.value());

    const QList<OfferedColumn> offered = dictionaryOffered(db, member, m_types);
    setOffered(offered);
    // An empty saved title falls back to the member's title before the controls are filled; the
    // printed columns are then restored from the saved field layout against the offered list.
    PrintPageSettings settings = readListSettings(state, member.section);
    if (settings.title.isEmpty())
        settings.title = member.title;
    showSettings(settings);
    setPrintColumns(printColumnsFromLayout(settings.fieldName, offered));
    tickPrintedColumns();
}

ListFilter ListFamilyPrintDialog::filter() const
{
    ListFilter f;
    // Only controls the constructor made are read; for the others ListFilter keeps its defaults
    // (null dates, year 0, empty register numbers).
    if (DateTimePicker1) {
        f.from = committedDate(DateTimePicker1);
        f.to = committedDate(DateTimePicker2);
    }
    if (SpinEditYear)
        f.year = SpinEditYear->value();
    if (Editzdh1) {
        f.registerFrom = Editzdh1->text();
        f.registerTo = Editzdh2->text();
    }
    return f;
}

void ListFamilyPrintDialog::setFilter(const ListFilter &filter)
{
    if (DateTimePicker1) {
        DateTimePicker1->setDate(filter.from);
        DateTimePicker2->setDate(filter.to);
    }
    if (SpinEditYear)
        SpinEditYear->setValue(filter.year);
    if (Editzdh1) {
        Editzdh1->setText(filter.registerFrom);
        Editzdh2->setText(filter.registerTo);
    }
}

void ListFamilyPrintDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape without modifiers follows the member: PressesClose clicks Close, Ignored swallows the
    // key, and Cancels passes it to PrintSettingsDialog like every other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_member.escape == ListPrintMember::Escape::PressesClose) {
            ButtonClose->click();
            return;
        }
        if (m_member.escape == ListPrintMember::Escape::Ignored)
            return;
    }
    PrintSettingsDialog::keyPressEvent(event);
}

int ListFamilyPrintDialog::newColumnWidth(const OfferedColumn &column) const
{
    return newPrintColumnWidth(measured(column), kComputedWidth, gridWidth());
}

OfferedColumn ListFamilyPrintDialog::measured(const OfferedColumn &column) const
{
    // Measured over the widest rows the filter can give (every date and register number,
    // the chosen year): the range may change after a column is ticked, and no narrower
    // range holds a wider value or a larger sum.
    ListFilter current = filter();
    if (DateTimePicker1) {
        current.from = QDate(1, 1, 1);
        current.to = QDate(9999, 12, 31);
    }
    current.registerFrom.clear();
    current.registerTo.clear();
    // The rows are read again only when the widened filter differs from the last one measured: a
    // date list widens to the same filter every time and is measured once, while a year list is
    // measured again after its year changes.
    if (m_measuredFor != current) {
        m_measuredFor = current;
        m_measured = measuredOver(
            offered(),
            [&] {
                // rows() may make a work table, so release is handed to measuredOver with the
                // query for dropping it.
                const BuiltStatement statement = m_member.rows(m_db, current);
                return execSql(m_db, statement.sql, statement.values);
            },
            m_types,
            [this] {
                if (m_member.release)
                    m_member.release(m_db);
            });
    }
    return measuredColumn(column, m_measured);
}

void ListFamilyPrintDialog::selectAll()
{
    tickAll(true);
}

void ListFamilyPrintDialog::clearAll()
{
    tickAll(false);
}

ListReportRequest ListFamilyPrintDialog::reportRequest() const
{
    // The title comes from the title edit when the dialog has one, else from the member; each
    // printed column takes its type from m_types so the report knows how to format it.
    return listReportRequest(settingsFromControls(), printColumns(),
        Edittitle ? Edittitle->text() : m_member.title, [this](const PrintColumn &c) {
            ListReportColumn column;
            column.field = c.field;
            column.title = c.title;
            column.width = c.width;
            column.type = m_types.typeOf(c.field);
            return column;
        });
}

report::Document ListFamilyPrintDialog::buildDocument()
{
    // A list that cannot be laid out on the paper is refused before any work table is made.
    report::Report list = buildListReport(m_member.style, reportRequest());
    // The rows are copied into a TableRows and the query finished before member.finish and the
    // layout use the same database.
    const BuiltStatement statement = m_member.rows(m_db, filter());
    report::Document document;
    try {
        QSqlQuery q = execSql(m_db, statement.sql, statement.values);
        auto rows = std::make_shared<report::TableRows>(report::TableRows::fromQuery(q));
        q.finish();
        if (m_member.finish)
            m_member.finish(list, m_db, filter());
        document = report::layoutOnDemand(list, std::move(rows));
    } catch (const std::exception &) {
        // The work table goes also when the layout fails; the first failure is the one told,
        // a second one only logged (the table goes with the work database at the next start).
        try {
            if (m_member.release)
                m_member.release(m_db);
        } catch (const DbError &error) {
            qWarning().noquote() << QStringLiteral("lectora: 打印所建的临时表没有删除：")
                                 << error.text();
        }
        throw;
    }
    if (m_member.release)
        m_member.release(m_db);
    return document;
}

void ListFamilyPrintDialog::preview()
{
    // An open preview is only raised; a second request does not read the rows again.
    if (m_preview.raiseIfOpen())
        return;
    runAction(this, [this] { m_preview.open(this, buildDocument()); });
}

void ListFamilyPrintDialog::print()
{
    report::Document document;
    // The document is printed only when runAction reports that building it succeeded.
    if (runAction(this, [&] { document = buildDocument(); }))
        printReport(this, document);
}

void ListFamilyPrintDialog::closeAndSave()
{
    IniChanges changes;
    settingsFromControls().addTo(changes, m_member.section, false);
    lectora::saveSettings(this, m_state.settingsFile(), changes);
    accept();
}

void ListFamilyPrintDialog::exportTo(ExportTarget target)
{
    runAction(this, [&] {
        // After an export the work table stays until the next use.
        const BuiltStatement statement = m_member.rows(m_db, filter());
        QSqlQueryModel rows;
        // The query is scrollable and fetchAllRows loads every row, so the export sees all rows,
        // not just the model's first fetched batch.
        rows.setQuery(execScrollableSql(m_db, statement.sql, statement.values));
        fetchAllRows(rows);
        exportPrintedRows(target, rows, printColumns(), m_state.TempDir, &m_types);
    });
}

void ListFamilyPrintDialog::exportRows()
{
    QMenu menu(this);
    QAction *excel = menu.addAction(QStringLiteral("导出到 Excel"));
    QAction *word = menu.addAction(QStringLiteral("导出到 Word"));
    // Dismissing the menu returns null, which matches neither action, so nothing is exported.
    QAction *chosen = menu.exec(QCursor::pos());
    if (chosen == excel)
        exportTo(ExportTarget::Excel);
    else if (chosen == word)
        exportTo(ExportTarget::Word);
}

} // namespace lectora
