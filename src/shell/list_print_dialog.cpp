/*
 * The code builds a print dialog over a list window's grid and query model. At construction it
 * checks the list's table, loads field types, measures the grid's columns once into m_listed,
 * restores the page settings saved under ListPrintKey and ticks the saved printed columns.
 * Preview, print and export all read the current controls through reportRequest, which
 * buildListReport turns into a report laid out over the query's rows. closeAndSave writes the
 * controls back to the settings file and accepts. run builds and execs the dialog inside
 * runAction; its result stays Rejected unless exec runs.
 */
#include "shell/list_print_dialog.h"
#include "shell/settings.h"

#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/report/row_source.h"
#include "platform/table_schema.h"
#include "shell/app_state.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"

#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>

namespace lectora {

namespace {

// Width that newPrintColumnWidth uses for a column the query's rows lack.
constexpr int kListPrintMissingFieldWidth = 60;

void checkTableExists(QSqlDatabase db, const QString &table)
{
    // An empty ListPrintTable skips the check, so such a list opens without naming a table.
    if (table.isEmpty())
        return;
    // Result tables of a query live in the work database.
    if (!tableExists(db, table, listTableSchema(table)))
        throw DbError(EngineError::NotFound, QStringLiteral("表 %1 不存在。").arg(table));
}

} // namespace

ListPrintDialog::ListPrintDialog(
    const ListPrintParams &params, const AppState &state, QSqlDatabase db, QWidget *parent)
    : PrintSettingsDialog(true, parent)
    , m_params(params)
    , m_state(state)
    , m_db(db)
    , m_computed(db)
{
    setObjectName(QStringLiteral("Formtsgtscxsz"));
    // The check runs before any control is filled, so a missing table throws DbError out of the
    // constructor. The schema comes from listTableSchema: a "TMP" prefix selects TSGTMP.
    checkTableExists(db, params.ListPrintTable);
    // Fsysdata rows of this table come first, then its declared columns, then other tables' rows.
    // Display widths and report types are read from these.
    m_types = ListFieldTypes::load(db, params.ListPrintTable);

    ComboBoxzz->setToolTip(QStringLiteral("纸张规格"));
    ButtonAll->setToolTip(QStringLiteral("将所有的列都输出"));
    ButtonClear->setToolTip(QStringLiteral("清楚所有的列"));
    Edittitle->setToolTip(QStringLiteral("打印报表的标题文字"));
    RadioGroupdyfx->setToolTip(QStringLiteral("打印纸张方向"));
    DBGriddysz->setToolTip(QStringLiteral("输出表格格式"));
    ButtonPreview->setToolTip(QStringLiteral("打印预览"));
    ButtonPrint->setToolTip(QStringLiteral("输出到打印机"));
    ButtonClose->setToolTip(QStringLiteral("关闭窗口"));
    ButtonExport->setToolTip(QStringLiteral("导出数据到Excel表格"));
    ButtonExport->setVisible(params.ListPrintExport);

    // Kept so that selectAll and clearAll restore the offered list without measuring the query
    // again.
    m_listed = gridOffered();
    setOffered(m_listed);
    const IniFile ini(state.settingsFile());
    const PrintPageSettings settings
        = PrintPageSettings::read(ini, params.ListPrintKey, params.ListPrintTitle);
    showSettings(settings);
    // This must follow setOffered, because the saved field names are matched against offered().
    setPrintColumns(printColumnsFromLayout(settings.fieldName, offered()));
    tickPrintedColumns();
}

void ListPrintDialog::printOrRefuse(QWidget *window, bool open, const ListPrintParams &params,
    const AppState &state, QSqlDatabase db, const QString &refusalTitle)
{
    // A closed, missing or empty query is refused before the constructor runs.
    if (!open || !params.ListPrintQuery || params.ListPrintQuery->rowCount() == 0) {
        showMessage(window, kMsgNoPrintRows, MessageIcon::Error, refusalTitle);
        return;
    }
    run(params, state, db, window);
}

int ListPrintDialog::run(
    const ListPrintParams &params, const AppState &state, QSqlDatabase db, QWidget *parent)
{
    int result = QDialog::Rejected;
    runAction(parent, [&] {
        ListPrintDialog dialog(params, state, db, parent);
        result = Interaction::current().exec(dialog);
    });
    return result;
}

QList<OfferedColumn> ListPrintDialog::gridOffered() const
{
    QList<OfferedColumn> result;
    const QSqlRecord record
        = m_params.ListPrintQuery ? m_params.ListPrintQuery->record() : QSqlRecord();
    // Offered names are upper-cased, but inRows looks the grid's own name up in the record. A
    // field the rows lack gets displayWidth 0.
    for (const GridColumn &c : gridColumns(m_params.ListPrintGrid)) {
        OfferedColumn o;
        o.field = c.field.toUpper();
        o.title = c.title;
        o.inRows = record.indexOf(c.field) >= 0;
        o.displayWidth = o.inRows ? m_types.displayWidthOf(c.field, record) : 0;
        result << o;
    }
    if (m_params.ListPrintQuery)
        measureOfferedValues(result, *m_params.ListPrintQuery, m_params.ListPrintGrid, m_types);
    return result;
}

int ListPrintDialog::newColumnWidth(const OfferedColumn &column) const
{
    return newPrintColumnWidth(column, kListPrintMissingFieldWidth, gridWidth());
}

void ListPrintDialog::selectAll()
{
    // These offered names are lower-cased, whereas gridOffered gives upper-cased ones.
    QList<OfferedColumn> all = m_listed;
    for (OfferedColumn &o : all)
        o.field = o.field.toLower();
    setOffered(all);
    QList<PrintColumn> columns;
    const int defaultWidth = DBGriddysz->horizontalHeader()->defaultSectionSize();
    for (const OfferedColumn &o : all) {
        // A computed column has no measured field, so it takes the grid header's default section
        // size.
        const int width = ComputedColumns::isComputed(o.field) ? defaultWidth : newColumnWidth(o);
        columns << PrintColumn { o.field, o.title, width };
    }
    setPrintColumns(columns);
    tickPrintedColumns();
}

void ListPrintDialog::clearAll()
{
    // The original offered list comes back and no column stays printed.
    setOffered(m_listed);
    setPrintColumns({});
}

ListReportRequest ListPrintDialog::reportRequest() const
{
    const PrintPageSettings settings = settingsFromControls();
    const QSqlRecord record
        = m_params.ListPrintQuery ? m_params.ListPrintQuery->record() : QSqlRecord();
    ListReportRequest request
        = listReportRequest(settings, printColumns(), settings.title, [&](const PrintColumn &c) {
              ListReportColumn column;
              column.field = c.field;
              column.title = c.title;
              column.width = c.width;
              column.computed = ComputedColumns::isComputed(c.field);
              column.inRows = record.indexOf(c.field) >= 0;
              column.type = column.inRows ? m_types.typeOf(c.field, record) : ListColumnType::Text;
              return column;
          });
    // Pictures are keyed in upper case because addColumns looks them up with field.toUpper().
    for (const PrintColumn &c : printColumns())
        if (const QString picture = gridPicture(m_params.ListPrintGrid, record.indexOf(c.field));
            !picture.isEmpty())
            request.pictures.insert(c.field.toUpper(), picture);
    return request;
}

report::Document ListPrintDialog::buildDocument() const
{
    ListReportStyle style = RecommendationListForm::style();
    // With ListPrintSums false no column sums, so the summary band stays empty.
    style.sums = m_params.ListPrintSums;
    const report::Report r = buildListReport(style, reportRequest(), &m_computed);
    // Without a query the report is laid out at once. Otherwise the rows are read from the model
    // as pages are laid out.
    if (!m_params.ListPrintQuery)
        return report::layout(r);
    return report::layoutOnDemand(
        r, std::make_shared<report::QueryModelRows>(*m_params.ListPrintQuery));
}

void ListPrintDialog::preview()
{
    // A second press brings the open preview forward instead of building the report again.
    if (m_preview.raiseIfOpen())
        return;
    runAction(this, [this] { m_preview.open(this, buildDocument()); });
}

void ListPrintDialog::print()
{
    report::Document document;
    // printReport runs only when the build succeeded; buildListReport throws when no column is
    // chosen or the table is wider than the page.
    if (runAction(this, [&] { document = buildDocument(); }))
        printReport(this, document);
}

void ListPrintDialog::closeAndSave()
{
    IniChanges changes;
    // The settings are written before accept, so they are saved even though the dialog then
    // closes.
    settingsFromControls().addTo(changes, m_params.ListPrintKey, true);
    lectora::saveSettings(this, m_state.settingsFile(), changes);
    accept();
}

void ListPrintDialog::exportRows()
{
    QMenu menu(this);
    QAction *excel = menu.addAction(QStringLiteral("导出到 Excel"));
    QAction *word = menu.addAction(QStringLiteral("导出到 Word"));
    // A dismissed menu returns null, which matches neither action, so nothing is exported.
    QAction *chosen = menu.exec(QCursor::pos());
    if (chosen == excel)
        exportToExcel();
    else if (chosen == word)
        exportToWord();
}

void ListPrintDialog::exportToExcel()
{
    // Without a query there are no rows, so the export does nothing.
    if (m_params.ListPrintQuery)
        exportPrintedRows(ExportTarget::Excel, *m_params.ListPrintQuery, printColumns(),
            m_state.TempDir, &m_types);
}

void ListPrintDialog::exportToWord()
{
    if (m_params.ListPrintQuery)
        exportPrintedRows(ExportTarget::Word, *m_params.ListPrintQuery, printColumns(),
            m_state.TempDir, &m_types);
}

} // namespace lectora
