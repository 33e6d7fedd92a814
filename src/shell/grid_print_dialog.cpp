/*
 * Offers the columns of a list window's grid for printing, keeps the page settings of one settings
 * section, and turns the chosen columns into a list report that is previewed, printed or exported
 * to Excel. FormActivate runs from the constructor, on each show and each time the dialog becomes
 * active again. The offered columns are measured from the grid and its query model only on the
 * first run, while the settings are reread on every run. Preview, print and close write the
 * controls' settings first. With a query model the report's rows are read as the layout asks for
 * them; without one it is laid out from the report alone.
 */
#include "shell/grid_print_dialog.h"
#include "shell/settings.h"

#include "platform/ini_file.h"
#include "platform/report/row_source.h"
#include "shell/app_state.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"

#include <QEvent>
#include <QListWidget>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace lectora {

namespace {

// Handed to newPrintColumnWidth, together with the grid's width, whenever a column is added to the
// print list.
constexpr int kGridPrintMissingFieldWidth = 120;

// The template of this dialog leaves these columns empty; "SYS" is an ordinary field.
bool isEmptyComputedColumn(const QString &field)
{
    // Trimmed and upper-cased first, so " jszs " matches as "JSZS" does.
    const QString upper = field.trimmed().toUpper();
    return upper == QLatin1String("JSZS") || upper == QLatin1String("GCSY")
        || upper == QLatin1String("SHRQ");
}

} // namespace

GridPrintDialog::GridPrintDialog(
    const GridPrintParams &params, const AppState &state, QSqlDatabase db, QWidget *parent)
    : PrintSettingsDialog(false, parent)
    , m_params(params)
    , m_state(state)
{
    setObjectName(QStringLiteral("Formtsgltcxsz"));
    // Loaded once from the table named in the params; these types give the display widths, the
    // report columns' types and the export's kinds.
    m_types = ListFieldTypes::load(db, params.GridPrintTable);
    FormActivate();
}

QList<OfferedColumn> GridPrintDialog::gridOffered() const
{
    QList<OfferedColumn> result;
    // Without a query model the record is empty: indexOf gives -1, so every column is offered as
    // not in the rows, with width 0.
    const QSqlRecord record
        = m_params.GridPrintQuery ? m_params.GridPrintQuery->record() : QSqlRecord();
    for (const GridColumn &c : gridColumns(m_params.GridPrintGrid)) {
        OfferedColumn o;
        o.field = c.field;
        o.title = c.title;
        o.inRows = record.indexOf(c.field) >= 0;
        o.displayWidth = o.inRows ? m_types.displayWidthOf(c.field, record) : 0;
        result << o;
    }
    // Measuring values needs the rows themselves, so without a model the offered list keeps only
    // the widths taken from the types.
    if (m_params.GridPrintQuery)
        measureOfferedValues(result, *m_params.GridPrintQuery, m_params.GridPrintGrid, m_types);
    return result;
}

void GridPrintDialog::FormActivate()
{
    // Measured once: the modal dialog is activated again after every preview, and the list
    // behind it does not change meanwhile.
    if (!m_listed)
        m_listed = gridOffered();
    setOffered(*m_listed);
    const IniFile ini(m_state.settingsFile());
    const PrintPageSettings settings
        = PrintPageSettings::read(ini, m_params.GridPrintKey, m_params.GridPrintTitle);
    showSettings(settings);
    // The saved field list is matched against offered(), so setOffered must already have run
    // above.
    setPrintColumns(printColumnsFromLayout(settings.fieldName, offered()));
    // Ticks follow the print columns, so this comes after setPrintColumns.
    tickPrintedColumns();
}

void GridPrintDialog::changeEvent(QEvent *event)
{
    PrintSettingsDialog::changeEvent(event);
    // ActivationChange fires both on gaining and on losing activation; isActiveWindow keeps only
    // the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void GridPrintDialog::showEvent(QShowEvent *event)
{
    PrintSettingsDialog::showEvent(event);
    // The constructor has already called FormActivate, so a first show runs it again; m_listed
    // keeps the repeat from measuring again.
    FormActivate();
}

int GridPrintDialog::newColumnWidth(const OfferedColumn &column) const
{
    return newPrintColumnWidth(column, kGridPrintMissingFieldWidth, gridWidth());
}

void GridPrintDialog::tickAll(bool ticked)
{
    // Signals stay blocked while each item is ticked; syncColumnsWithTicks then brings the print
    // columns in line once, after the loop.
    const QSignalBlocker blocker(CheckListBoxzd);
    for (int i = 0; i < CheckListBoxzd->count(); ++i)
        setTick(i, ticked);
    syncColumnsWithTicks();
}

void GridPrintDialog::selectAll()
{
    tickAll(true);
}

void GridPrintDialog::clearAll()
{
    tickAll(false);
}

ListReportRequest GridPrintDialog::reportRequest() const
{
    const PrintPageSettings settings = settingsFromControls();
    const QSqlRecord record
        = m_params.GridPrintQuery ? m_params.GridPrintQuery->record() : QSqlRecord();
    return listReportRequest(
        settings, printColumns(), m_params.GridPrintTitle, [&](const PrintColumn &c) {
            ListReportColumn column;
            column.field = c.field;
            column.title = c.title;
            column.width = c.width;
            // These three fields are marked computed, so the report leaves them empty instead of
            // reading them from the rows.
            column.computed = isEmptyComputedColumn(c.field);
            // Every other column must be a field of the rows: the report says so when not.
            column.inRows = true;
            // With no query model the record is empty, and the type comes from the loaded types
            // alone.
            column.type = m_types.typeOf(c.field, record);
            return column;
        });
}

report::Document GridPrintDialog::buildDocument() const
{
    const report::Report r = buildListReport(m_params.style, reportRequest());
    if (!m_params.GridPrintQuery)
        return report::layout(r);
    return report::layoutOnDemand(
        r, std::make_shared<report::QueryModelRows>(*m_params.GridPrintQuery));
}

void GridPrintDialog::saveSettings()
{
    IniChanges changes;
    settingsFromControls().addTo(changes, m_params.GridPrintKey, false);
    lectora::saveSettings(this, m_state.settingsFile(), changes);
}

void GridPrintDialog::preview()
{
    // Saved even when a preview is already open and is only raised.
    saveSettings();
    if (m_preview.raiseIfOpen())
        return;
    // If buildDocument throws, open never runs and runAction shows the failure.
    runAction(this, [this] { m_preview.open(this, buildDocument()); });
}

void GridPrintDialog::print()
{
    saveSettings();
    report::Document document;
    // printReport runs only when the document was built; a failed build has already been shown.
    if (runAction(this, [&] { document = buildDocument(); }))
        printReport(this, document);
}

void GridPrintDialog::closeAndSave()
{
    saveSettings();
    accept();
}

void GridPrintDialog::exportRows()
{
    // The dialog's export goes to Excel only.
    exportToExcel();
}

void GridPrintDialog::exportToExcel()
{
    // Without a query model nothing is exported and no message is shown.
    if (m_params.GridPrintQuery)
        exportPrintedRows(ExportTarget::Excel, *m_params.GridPrintQuery, printColumns(),
            m_state.TempDir, &m_types);
}

} // namespace lectora
