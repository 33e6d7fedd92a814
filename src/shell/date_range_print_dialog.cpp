/*
 * Prints or exports the rows of a table whose date span lies within two chosen dates, using the
 * columns the operator ticks. rangePrintFields offers the dictionary fields that the table really
 * has. selectRangeQuery checks every run-time name against the dictionary and the table before it
 * enters the SQL, and selectRangeRows turns that query into report rows. DateRangePrintDialog adds
 * two date pickers to a print-settings dialog and reads and saves its page settings under the key
 * in its params. It builds a fresh selection from the pickers' committed dates for each preview,
 * print or export.
 */
#include "shell/date_range_print_dialog.h"
#include "shell/settings.h"

#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/ini_file.h"
#include "platform/money_dates.h"
#include "platform/report/row_source.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "shell/app_state.h"
#include "shell/date_picker.h"
#include "shell/guarded_action.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQueryModel>

namespace lectora {

namespace {

const QString kDefaultTitle = QStringLiteral("读者推荐书目");

} // namespace

QList<RangePrintField> rangePrintFields(QSqlDatabase db, const QString &table)
{
    QList<RangePrintField> fields;
    // A dictionary row names no column the table lacks: nothing else is offered.
    const TableColumns columns(db, table);
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT Ffield, Fcname, Ftype, Flength FROM fsysdata "
                       "WHERE UPPER(Ftable) = UPPER(?) ORDER BY Fsystem, Ftable, Ffield"),
        { table });
    while (q.next()) {
        RangePrintField f;
        f.field = q.value(QStringLiteral("Ffield")).toString().trimmed();
        f.caption = q.value(QStringLiteral("Fcname")).toString();
        // An empty caption falls back to the field name, so no offered entry is blank.
        if (f.caption.isEmpty())
            f.caption = f.field;
        f.typeCode = q.value(QStringLiteral("Ftype")).toString();
        f.length = q.value(QStringLiteral("Flength")).toInt();
        if (columns.contains(f.field))
            fields << f;
    }
    return fields;
}

QSqlQuery selectRangeQuery(QSqlDatabase db, const QString &table,
    const QList<RangePrintField> &fields, const QString &fromField, const QString &toField,
    const QDate &from, const QDate &to)
{
    // Names chosen at run time go into the statement only when the dictionary has them and
    // the table has them as columns.
    const Dictionary dictionary = Dictionary::fromDatabase(db);
    const TableDef *def = dictionary.table(table);
    // Both the dictionary and the database must know the table; if either lacks it, the table is
    // reported as not found under the name given.
    if (!def || !tableExists(db, def->table))
        throw DbError(EngineError::NotFound, QStringLiteral("表 %1 不存在。").arg(table));
    const TableColumns columns(db, def->table);
    auto checked = [&](const QString &field) {
        if (!isDictionaryField(dictionary, table, field))
            throw DbError(
                EngineError::NotFound, QStringLiteral("表 %2 中没有字段 %1。").arg(field, table));
        return columns.quoted(field);
    };
    // The two range fields are checked before the printed ones, so a bad range field is reported
    // even when no column is ticked.
    const QString fromColumn = checked(fromField);
    const QString toColumn = checked(toField);
    QStringList names;
    for (const RangePrintField &f : fields)
        names << checked(f.field);
    // With no printed fields, the caller gets an inactive, never-executed query instead of SQL
    // with an empty select list.
    if (names.isEmpty())
        return QSqlQuery(db);
    // A row is taken only when its whole span lies inside the range: with 2024-01-01 to
    // 2024-01-31, a row running from 2024-01-05 to 2024-02-03 fails the second test and is left
    // out.
    const QString sql
        = QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? AND %4 <= ? ORDER BY rowid")
              .arg(names.join(QStringLiteral(", ")), quotedName(def->table), fromColumn, toColumn);
    // Scrollable: the Excel export shows the rows through a model.
    return execScrollableSql(db, sql, { dateText(from), dateText(to) });
}

report::TableRows selectRangeRows(QSqlDatabase db, const QString &table,
    const QList<RangePrintField> &fields, const QString &fromField, const QString &toField,
    const QDate &from, const QDate &to)
{
    QSqlQuery q = selectRangeQuery(db, table, fields, fromField, toField, from, to);
    return report::TableRows::fromQuery(q);
}

DateRangePrintDialog::DateRangePrintDialog(
    const RangePrintParams &params, const AppState &state, QSqlDatabase db, QWidget *parent)
    : PrintSettingsDialog(true, parent)
    , m_params(params)
    , m_state(state)
    , m_db(db)
{
    setObjectName(QStringLiteral("Formtsgdzyysz"));
    Edittitle->setObjectName(QStringLiteral("EditRptTitle"));

    // These are DatePickers rather than plain date edits, so a half-typed date stays shown and
    // committedDate can refuse it.
    DateTimePicker3 = new DatePicker(this);
    DateTimePicker3->setObjectName(QStringLiteral("DateTimePicker3"));
    DateTimePicker4 = new DatePicker(this);
    DateTimePicker4->setObjectName(QStringLiteral("DateTimePicker4"));
    for (QDateEdit *edit : { DateTimePicker3, DateTimePicker4 }) {
        edit->setDisplayFormat(kDateFormat);
        edit->setCalendarPopup(true);
    }
    extraRow()->addWidget(new QLabel(QStringLiteral("时间范围："), this));
    extraRow()->addWidget(DateTimePicker3);
    extraRow()->addWidget(new QLabel(QStringLiteral("到"), this));
    extraRow()->addWidget(DateTimePicker4);
    extraRow()->addStretch(1);
    // Both ends start on the working date, so the dialog first offers a single day.
    setRange(state.WorkDate, state.WorkDate);

    m_fields = rangePrintFields(db, params.RangePrintTable);
    QList<OfferedColumn> offered;
    for (const RangePrintField &f : m_fields)
        offered << OfferedColumn { f.field, f.caption, fieldDisplayWidth(f.typeCode, f.length),
            true };
    setOffered(offered);

    // The layout's saved field names choose the print columns from those offered, and the ticks
    // then follow the print columns.
    const IniFile ini(state.settingsFile());
    const PrintPageSettings settings
        = PrintPageSettings::read(ini, params.RangePrintKey, kDefaultTitle);
    showSettings(settings);
    setPrintColumns(printColumnsFromLayout(settings.fieldName, offered));
    tickPrintedColumns();
}

void DateRangePrintDialog::setRange(const QDate &from, const QDate &to)
{
    DateTimePicker3->setDate(from);
    DateTimePicker4->setDate(to);
}

const RangePrintField *DateRangePrintDialog::fieldOf(const QString &name) const
{
    for (const RangePrintField &f : m_fields) {
        // The match ignores case; the returned pointer stays valid only while m_fields is
        // unchanged.
        if (f.field.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

int DateRangePrintDialog::newColumnWidth(const OfferedColumn &column) const
{
    // The width is eight per display character: a field of display width 10 starts at 80 before
    // newPrintColumnWidth weighs it against the grid width.
    return newPrintColumnWidth(column, 8 * column.displayWidth, gridWidth());
}

void DateRangePrintDialog::tickAll(bool ticked)
{
    // Signals are blocked while ticking, so no single item's change triggers a sync; one sync
    // follows for all of them.
    const QSignalBlocker blocker(CheckListBoxzd);
    for (int i = 0; i < CheckListBoxzd->count(); ++i)
        setTick(i, ticked);
    syncColumnsWithTicks();
}

void DateRangePrintDialog::selectAll()
{
    tickAll(true);
}

void DateRangePrintDialog::clearAll()
{
    tickAll(false);
}

report::TableRows DateRangePrintDialog::selection() const
{
    // committedDate throws when either picker shows no date, so a half-typed range never reaches
    // the query.
    return selectRangeRows(m_db, m_params.RangePrintTable, m_fields, m_params.RangePrintFromField,
        m_params.RangePrintToField, committedDate(DateTimePicker3), committedDate(DateTimePicker4));
}

ListReportRequest DateRangePrintDialog::reportRequest() const
{
    const PrintPageSettings settings = settingsFromControls();
    return listReportRequest(
        settings, printColumns(), settings.title, [this](const PrintColumn &c) {
            ListReportColumn column;
            column.field = c.field;
            column.title = c.title;
            column.width = c.width;
            const RangePrintField *f = fieldOf(c.field);
            // A print column whose field is not offered prints as text and is marked as taking no
            // value from the rows.
            column.type = f ? listColumnTypeOfCode(f->typeCode) : ListColumnType::Text;
            column.inRows = f != nullptr;
            return column;
        });
}

report::Document DateRangePrintDialog::buildDocument() const
{
    const report::Report r = buildListReport(CatalogueListForm::style(), reportRequest());
    // The rows are read here, each time a document is built, and handed to layoutOnDemand as a
    // shared pointer.
    return report::layoutOnDemand(r, std::make_shared<report::TableRows>(selection()));
}

void DateRangePrintDialog::preview()
{
    // Each preview shows the range chosen now, so a new one is built every time.
    runAction(this, [this] { m_preview.open(this, buildDocument()); });
}

void DateRangePrintDialog::print()
{
    report::Document document;
    // printReport runs only when runAction reports the build succeeded, so a refused date or a
    // failed query prints nothing.
    if (runAction(this, [&] { document = buildDocument(); }))
        printReport(this, document);
}

void DateRangePrintDialog::closeAndSave()
{
    IniChanges changes;
    // Settings are taken from the controls and saved before accept(), so closing keeps the layout
    // for the next opening under the same key.
    settingsFromControls().addTo(changes, m_params.RangePrintKey, true);
    lectora::saveSettings(this, m_state.settingsFile(), changes);
    accept();
}

void DateRangePrintDialog::exportRows()
{
    exportToExcel();
}

void DateRangePrintDialog::exportToExcel()
{
    runAction(this, [this] {
        // The model lives only inside the action, and the export reads it before it goes out of
        // scope.
        QSqlQueryModel rows;
        rows.setQuery(selectRangeQuery(m_db, m_params.RangePrintTable, m_fields,
            m_params.RangePrintFromField, m_params.RangePrintToField,
            committedDate(DateTimePicker3), committedDate(DateTimePicker4)));
        exportPrintedRows(ExportTarget::Excel, rows, printColumns(), m_state.TempDir);
    });
}

} // namespace lectora
