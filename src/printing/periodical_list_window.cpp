/*
 * Shows one year's periodical list in a read-only grid, configured entirely by a
 * PeriodicalListSetup. The constructor builds the tool panel, the year spin box and the grid, then
 * calls makeList. makeList runs again on every change of the year: it runs the setup's statement
 * for that year, then applyColumns titles the columns. The first successful read builds the
 * columns from the caption dictionary and the saved layout; later reads put back the columns the
 * operator left. The destructor saves the grid layout under "LLNAME" in the setup's layout
 * section. print hands the model, the grid and m_open to the list print dialog.
 */
#include "printing/periodical_list_window.h"

#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "printing/list_window_print.h"
#include "shell/app_state.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/read_only_grid.h"
#include "shell/settings.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

#include <memory>

namespace lectora::printing {

namespace {
const QString kPeriodicalListLayoutKey = QStringLiteral("LLNAME");
constexpr int kCaptionedWidth = 100;

// Builds the caption dictionary. extraCaptions go in first, then the sources from last to first,
// so the last source listed wins. In the Current list, for example, a DGDJ caption from TSG_QKFQ
// is kept over one from TSG_QKDL. Only fields that fsysdata lists for the table are taken.
GridDictionary captionDictionary(QSqlDatabase db, const PeriodicalListSetup &setup)
{
    // The merged dictionary keeps the first caption of a field, so the later sources,
    // which override, go in first.
    GridDictionary merged;
    for (auto it = setup.extraCaptions.cbegin(); it != setup.extraCaptions.cend(); ++it)
        merged.add(it.key(), it.value(), 0);
    for (auto source = setup.captionSources.crbegin(); source != setup.captionSources.crend();
         ++source) {
        const auto &[table, fields] = *source;
        const GridDictionary dict = GridDictionary::load(db, table);
        const QStringList wanted = fields;
        QSqlQuery rows = execSql(
            db, QStringLiteral("SELECT Ffield FROM fsysdata WHERE Ftable = ?"), { table });
        while (rows.next()) {
            const QString field = rows.value(QStringLiteral("Ffield")).toString();
            // An empty field list takes every fsysdata field of the table; a non-empty list is
            // matched case-insensitively.
            if (!wanted.isEmpty() && !wanted.contains(field, Qt::CaseInsensitive))
                continue;
            // A field listed in fsysdata but absent from the table's dictionary adds no caption.
            if (const auto found = dict.find(field))
                merged.add(found->field, found->caption, found->length);
        }
    }
    return merged;
}
} // namespace

PeriodicalListWindow::PeriodicalListWindow(
    const PeriodicalListSetup &setup, const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(setup.formName, setup.caption, parent)
    , m_setup(setup)
    , m_state(state)
    , m_db(db)
{
    setHelpContext(setup.helpContext);
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonPrint = tools->addCommand(QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"),
        this, &PeriodicalListWindow::print);
    SpeedButtonHelp = tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this, [this] { showHelp(); });
    SpeedButtonClose = tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"),
        this, [this] { closeWindow(); });
    tools->LayoutToolPanel();

    auto *yearRow = new QHBoxLayout;
    SpinEditYear = new QSpinBox(this);
    SpinEditYear->setObjectName(QStringLiteral("SpinEditYear"));
    SpinEditYear->setRange(1900, 3000);
    yearRow->addWidget(new QLabel(QStringLiteral("年份："), this));
    yearRow->addWidget(SpinEditYear);
    yearRow->addStretch();
    body()->addLayout(yearRow);

    m_list = new QSqlQueryModel(this);
    DBGrid1 = readOnlyGrid(this, QStringLiteral("DBGrid1"), QAbstractItemView::ExtendedSelection);
    DBGrid1->setModel(m_list);
    body()->addWidget(DBGrid1, 1);
    addListStatusBar(this, StatusBar1);
    resize(800, 500);

    const QDate today = Clock::current().today();
    // The date text lasts only until makeList, at the end of the constructor, writes the count
    // into the same panel.
    if (setup.showsTodayFirst)
        StatusBar1[setup.countPanel]->setText(QStringLiteral("当前日期:") + dateText(today));
    // openingYear 0 opens on today's year. The Bound list opens on 1999.
    SpinEditYear->setValue(setup.openingYear > 0 ? setup.openingYear : today.year());
    // The signal is connected after setValue, so setting the opening year does not run makeList;
    // the explicit call below makes the first list.
    onAction(SpinEditYear, &QSpinBox::valueChanged, this, &PeriodicalListWindow::makeList);
    makeList();
}

// Only the Arrived list uses the captioned layout, which keeps each column's caption beside its
// field and width.
PeriodicalListWindow::~PeriodicalListWindow()
{
    // Told over no window: this one is going.
    saveSettings(nullptr, m_state.settingsFile(),
        IniChanges().setString(m_setup.layoutSection, kPeriodicalListLayoutKey,
            m_setup.captionedLayout ? currentCaptionedColumnLayout(DBGrid1)
                                    : currentColumnLayout(DBGrid1)));
}

void PeriodicalListWindow::applyColumns(const QList<GridColumn> &shown)
{
    // After the first build, a non-empty grid keeps its own columns. An empty grid, or a first
    // call, rebuilds the columns from the design.
    if (m_columnsApplied && !shown.isEmpty()) {
        // A new year keeps the columns as the operator left them.
        applyGridColumns(DBGrid1, shown);
        return;
    }
    // This is set before the build, so even a build that yields no saved layout counts as the
    // first.
    m_columnsApplied = true;
    const GridDictionary dict = captionDictionary(m_db, m_setup);
    const QSqlRecord record = m_list->record();
    QList<GridColumn> design;
    for (int i = 0; i < record.count(); ++i) {
        const QString field = record.fieldName(i);
        // The design comes from the fields the query returned, each titled from the dictionary and
        // 80 wide.
        design << GridColumn { field, dict.captionOf(field), 80 };
    }
    const IniFile ini(m_state.settingsFile());
    // The Missing list sets appliesSavedLayout false, so it always starts from the design.
    const QString saved = m_setup.appliesSavedLayout
        ? ini.readString(m_setup.layoutSection, kPeriodicalListLayoutKey)
        : QString();
    QList<GridColumn> columns;
    if (m_setup.captionedLayout) {
        const QList<ColumnLayoutEntry> entries = parseCaptionedColumnLayout(saved);
        // With no saved captioned layout, every field of the list is shown 100 wide.
        if (entries.isEmpty()) {
            for (GridColumn column : design) {
                column.width = kCaptionedWidth;
                columns << column;
            }
        } else {
            for (const ColumnLayoutEntry &entry : entries)
                columns << GridColumn { entry.field,
                    dict.find(entry.field) ? dict.captionOf(entry.field) : entry.caption,
                    entry.width };
        }
    } else {
        // The width passed is the larger of the grid's width and the window's width less 30. It is
        // taken while the window may not yet be laid out.
        columns = layoutGridColumns(saved, design, dict, qMax(DBGrid1->width(), width() - 30));
        // Titles are always taken from the dictionary, not from the saved layout.
        for (GridColumn &column : columns)
            column.title = dict.captionOf(column.field);
    }
    applyGridColumns(DBGrid1, columns);
    // A money delegate is set once per column; money fields that the list did not return are
    // skipped.
    for (const QString &field : m_setup.moneyFields) {
        const int index = record.indexOf(field);
        if (index >= 0 && !DBGrid1->itemDelegateForColumn(index))
            DBGrid1->setItemDelegateForColumn(index, new MoneyDelegate(DBGrid1));
    }
}

void PeriodicalListWindow::makeList()
{
    const BuiltStatement statement = m_setup.statement(SpinEditYear->value());
    // The columns are captured before setQuery replaces the model's fields, so they can be put
    // back after the read.
    const QList<GridColumn> shown = gridColumns(DBGrid1);
    const bool read = runAction(
        this,
        [&] {
            // The wait box lives only inside the lambda, so it closes when the read ends, whether
            // it succeeds or fails.
            std::unique_ptr<WaitBox> wait;
            if (m_setup.waitBox)
                wait = ShowWaitBox(
                    {}, QStringLiteral("系统正在进行数据检索,请稍侯..."), m_state.PubDir);
            m_list->setQuery(execScrollableSql(m_db, statement.sql, statement.values));
            // QSqlQueryModel fetches rows lazily; fetching them all makes rowCount the true count
            // for the status bar.
            fetchAllRows(*m_list);
        },
        m_setup.messageTitle);
    // On a failed read the list is emptied and marked closed, so print passes m_open false. The
    // count reads 0.
    if (!read) {
        m_list->clear();
        m_open = false;
        StatusBar1[m_setup.countPanel]->setText(QStringLiteral("记录数:0"));
        return;
    }
    // Columns are applied only after the read, so the record holds the new statement's fields.
    applyColumns(shown);
    m_open = true;
    StatusBar1[m_setup.countPanel]->setText(
        QStringLiteral("记录数:") + QString::number(m_list->rowCount()));
}

void PeriodicalListWindow::print()
{
    ListPrintParams params;
    params.ListPrintTable = m_setup.printTable;
    params.ListPrintKey = m_setup.printKey;
    params.ListPrintQuery = m_list;
    params.ListPrintGrid = DBGrid1;
    params.ListPrintTitle = m_setup.printTitle;
    // Years, volume numbers and prices of single issues add up to nothing useful.
    params.ListPrintSums = false;
    ListPrintDialog::printOrRefuse(this, m_open, params, m_state, m_db, m_setup.messageTitle);
}

} // namespace lectora::printing
