/*
 * Builds the print dialog for the catalogue list: records of TSG_TSGC whose BMRQ falls between two
 * picked dates, with every dictionary field except a hidden set plus a computed amount column JINE
 * (HDFS * FBS). The constructor offers the columns and restores page settings and printed columns
 * from the settings file; closeAndSave, reached by "关闭" or a plain Esc, is the only place they are
 * written back. Preview, print and Excel export all go through selectRows, so each reads the range
 * the pickers hold at that moment. Widths for newly ticked columns are measured once over the
 * whole table and cached in m_measured.
 */
#include "catalogue_print_dialog.h"

#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "platform/report/row_source.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "shell/app_state.h"
#include "shell/date_picker.h"
#include "shell/guarded_action.h"
#include "shell/settings.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSqlQueryModel>

namespace lectora {

namespace {

// Section read in the constructor and written by closeAndSave; both must name the same section or
// saved settings are never found again.
const QString kCataloguePrintSection = QStringLiteral("TSGTSBM");
const QString kTable = QStringLiteral("TSG_TSGC");
// Alias of the computed amount; it must match the "AS JINE" in selectRows, and typeOf and the
// offered list compare against it.
const QString kAmount = QStringLiteral("JINE");

// Catalogue fields the list never prints.
bool isHiddenField(const QString &field)
{
    static const QStringList hidden { QStringLiteral("XSZR"), QStringLiteral("ZPYZ"),
        QStringLiteral("FYZ"), QStringLiteral("ZTC"), QStringLiteral("PH"), QStringLiteral("JS"),
        QStringLiteral("SJHRK") };
    // The match ignores case, so a dictionary row spelling a field in lower case is still hidden.
    return hidden.contains(field, Qt::CaseInsensitive);
}

// Starts from the CatalogueListForm style and changes only the header and data offsets and the
// centring flags.
ListReportStyle catalogueListStyle()
{
    ListReportStyle style = CatalogueListForm::style();
    style.headerCellTop = 65;
    style.dataTop = 8;
    style.otherTypesCentred = false;
    style.textCentredField = false;
    return style;
}

} // namespace

CataloguePrintDialog::CataloguePrintDialog(const AppState &state, QSqlDatabase db, QWidget *parent)
    : PrintSettingsDialog(false, parent)
    , m_state(state)
    , m_db(db)
{
    setObjectName(QStringLiteral("Formtsgtsbmsz"));

    DateTimePicker1 = new DatePicker(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setToolTip(QStringLiteral("起始日期"));
    DateTimePicker2 = new DatePicker(this);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setToolTip(QStringLiteral("结束日期"));
    for (QDateEdit *edit : { DateTimePicker1, DateTimePicker2 }) {
        edit->setDisplayFormat(kDateFormat);
        edit->setCalendarPopup(true);
    }
    extraRow()->addWidget(new QLabel(QStringLiteral("编目时间："), this));
    extraRow()->addWidget(DateTimePicker1);
    extraRow()->addWidget(new QLabel(QStringLiteral("到"), this));
    extraRow()->addWidget(DateTimePicker2);
    extraRow()->addStretch(1);
    // Both ends start at the work date, so the dialog first covers that single day.
    setRange(state.WorkDate, state.WorkDate);

    QList<OfferedColumn> offered;
    // m_fields keeps the same order as the offered columns, and selectRows builds its column list
    // from m_fields; JINE is appended after them in both places.
    for (const RangePrintField &f : rangePrintFields(db, kTable)) {
        if (isHiddenField(f.field))
            continue;
        m_fields << f;
        offered << OfferedColumn { f.field, f.caption, fieldDisplayWidth(f.typeCode, f.length),
            true };
    }
    // The amount is no catalogue field: its column is sized like a field the table lacks.
    offered << OfferedColumn { kAmount, QStringLiteral("金额"), 0, false };
    setOffered(offered);

    const IniFile ini(state.settingsFile());
    const PrintPageSettings settings
        = PrintPageSettings::read(ini, kCataloguePrintSection, QString());
    showSettings(settings);
    // Saved field names are mapped onto the offered columns; tickPrintedColumns then reflects the
    // result in the check list.
    setPrintColumns(printColumnsFromLayout(settings.fieldName, offered));
    tickPrintedColumns();
}

void CataloguePrintDialog::run(const AppState &state, QSqlDatabase db, QWidget *parent)
{
    CataloguePrintDialog dialog(state, db, parent);
    Interaction::current().exec(dialog);
}

void CataloguePrintDialog::setRange(const QDate &from, const QDate &to)
{
    DateTimePicker1->setDate(from);
    DateTimePicker2->setDate(to);
}

ListColumnType CataloguePrintDialog::typeOf(const QString &field) const
{
    // JINE is tested first because it is not in m_fields; a field found nowhere falls back to
    // Text.
    if (field.compare(kAmount, Qt::CaseInsensitive) == 0)
        return ListColumnType::Currency;
    for (const RangePrintField &f : m_fields) {
        if (f.field.compare(field, Qt::CaseInsensitive) == 0)
            return listColumnTypeOfCode(f.typeCode);
    }
    return ListColumnType::Text;
}

int CataloguePrintDialog::newColumnWidth(const OfferedColumn &column) const
{
    // Measured over the whole catalogue, not the range shown: the range may change after a
    // column is ticked, and no range holds a wider value or a larger sum than all of it.
    if (!m_measured) {
        ListFieldTypes types = ListFieldTypes::load(m_db, QStringLiteral("TSG_TSGC"));
        // The table's own types lack JINE, so it is added before measuring.
        types.addCode(kAmount, QStringLiteral("$"));
        // The amount is read with the rows (price times copies), so it is measured too.
        QList<OfferedColumn> offeredColumns = offered();
        // Only the local copy is marked as read with the rows, so the measurement reads the amount
        // while the offered list still sizes it like an absent field.
        for (OfferedColumn &o : offeredColumns)
            o.inRows = true;
        // The range from year 1 to 9999 takes in every catalogued row. The cache is never cleared,
        // so records added while the dialog is open do not change later widths.
        m_measured = measuredOver(
            offeredColumns, [this] { return selectRows(QDate(1, 1, 1), QDate(9999, 12, 31)); },
            types);
    }
    return newPrintColumnWidth(measuredColumn(column, *m_measured), 120, gridWidth());
}

void CataloguePrintDialog::tickAll(bool ticked)
{
    // Ticks are changed with the list's signals blocked, and the columns are synced once after the
    // loop instead of once per item.
    const QSignalBlocker blocker(CheckListBoxzd);
    for (int i = 0; i < CheckListBoxzd->count(); ++i)
        setTick(i, ticked);
    syncColumnsWithTicks();
}

void CataloguePrintDialog::selectAll()
{
    tickAll(true);
}

void CataloguePrintDialog::clearAll()
{
    tickAll(false);
}

QSqlQuery CataloguePrintDialog::selectRows() const
{
    return selectRows(committedDate(DateTimePicker1), committedDate(DateTimePicker2));
}

QSqlQuery CataloguePrintDialog::selectRows(const QDate &from, const QDate &to) const
{
    // The field names come from the dictionary's rows of the catalogue table; only the
    // table's own columns go into the statement.
    const TableColumns columns(m_db, QStringLiteral("TSG_TSGC"));
    QStringList names;
    for (const RangePrintField &f : m_fields)
        names << columns.quoted(f.field);
    // The amount is computed in SQL; a NULL price or copies count gives a NULL amount for that
    // row.
    names << QStringLiteral("HDFS * FBS AS JINE");
    // BETWEEN includes both ends; ORDER BY rowid lists records in table row order rather than by
    // date.
    const QString sql = QStringLiteral("SELECT %1 FROM TSG_TSGC WHERE BMRQ BETWEEN ? AND ? "
                                       "ORDER BY rowid")
                            .arg(names.join(QStringLiteral(", ")));
    // Scrollable: the Excel export shows the rows through a model.
    return execScrollableSql(m_db, sql, { dateText(from), dateText(to) });
}

ListReportRequest CataloguePrintDialog::reportRequest() const
{
    return listReportRequest(settingsFromControls(), printColumns(), QStringLiteral("图书编目清单"),
        [this](const PrintColumn &c) {
            ListReportColumn column;
            column.field = c.field;
            column.title = c.title;
            column.width = c.width;
            column.type = typeOf(c.field);
            return column;
        });
}

report::Document CataloguePrintDialog::buildDocument() const
{
    const report::Report r = buildListReport(catalogueListStyle(), reportRequest());
    // The query is run when the document is built, so preview and print always reflect the current
    // range.
    QSqlQuery query = selectRows();
    return report::layoutOnDemand(
        r, std::make_shared<report::TableRows>(report::TableRows::fromQuery(query)));
}

void CataloguePrintDialog::preview()
{
    // Each preview shows the range chosen now, so a new one is built every time.
    runAction(this, [this] { m_preview.open(this, buildDocument()); });
}

void CataloguePrintDialog::print()
{
    report::Document document;
    // The report is printed only when runAction reports that building the document succeeded.
    if (runAction(this, [&] { document = buildDocument(); }))
        printReport(this, document);
}

void CataloguePrintDialog::closeAndSave()
{
    IniChanges changes;
    settingsFromControls().addTo(changes, kCataloguePrintSection, false);
    lectora::saveSettings(this, m_state.settingsFile(), changes);
    accept();
}

void CataloguePrintDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc is the "关闭" key here: it keeps the settings.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Only Esc without modifiers saves and closes; any other Esc combination goes to the base
        // dialog.
        closeAndSave();
        return;
    }
    PrintSettingsDialog::keyPressEvent(event);
}

void CataloguePrintDialog::exportRows()
{
    exportToExcel();
}

void CataloguePrintDialog::exportToExcel()
{
    runAction(this, [this] {
        // The model lives only for this action and reads the same rows the print would use.
        QSqlQueryModel rows;
        rows.setQuery(selectRows());
        exportPrintedRows(ExportTarget::Excel, rows, printColumns(), m_state.TempDir);
    });
}

} // namespace lectora
