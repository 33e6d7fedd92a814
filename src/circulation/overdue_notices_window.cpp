/*
 * Runs the "图书催还单" window: a due-date picker, a read-only grid over a query model, a record
 * navigator and four status panels, with commands to search, sort, print, show help and close.
 * Search asks OverdueNoticeConditionsDialog for the typed conditions, builds the statement from
 * overdue_notices and loads the rows into the model. m_open records whether the grid holds such a
 * result, and printing is given it. The sort order is read from the public settings at
 * construction. It is written back on close together with the grid's column layout, or else by the
 * destructor alone, with m_settingsSaved deciding which.
 */
#include "circulation/overdue_notices_window.h"

#include "circulation/computed_grid_model.h"
#include "platform/clock.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/code_field.h"
#include "shell/date_picker.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/list_print_dialog.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/sort_dialog.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace lectora {

namespace {

const QString kOverdueNoticesSection = QStringLiteral("Formtsgjsch");
const QString kTable = QStringLiteral("TSG_TSLT");
constexpr int kOverdueNoticesHelpContext = 92012;

} // namespace

OverdueNoticeConditionsDialog::OverdueNoticeConditionsDialog(
    const CopyCodeRule &barcodes, QWidget *parent)
    : QDialog(parent)
    , m_barcodeLength(barcodes.length)
{
    setObjectName(QStringLiteral("Formtsgjsch1"));
    setWindowTitle(QStringLiteral("查询条件设置"));

    // One tab holds every condition edit, one per grid row, with the match-mode radio buttons
    // beneath them.
    auto *pages = new QTabWidget(this);
    auto *page = new QWidget;
    pages->addTab(page, QStringLiteral("查询条件"));
    auto *grid = new QGridLayout(page);
    // Each edit made by the lambda below is registered with this helper.
    auto *enter = new EnterMovesFocus(this);
    int row = 0;
    // Rows are added in call order, so the calls below fix the order on screen; the lambda returns
    // the edit so it can be stored in its member.
    auto edit = [&](const QString &caption, const char *name) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        grid->addWidget(new QLabel(caption, page), row, 0);
        grid->addWidget(e, row, 1);
        enter->watch(e);
        ++row;
        return e;
    };
    EditBookName = edit(QStringLiteral("书  名"), "EditBookName");
    EditIndexNo = edit(QStringLiteral("索书号"), "EditIndexNo");
    EditSortNo = edit(QStringLiteral("分类号"), "EditSortNo");
    EditTsTxm = edit(QStringLiteral("条码号"), "EditTsTxm");
    setUpCopyCodeField(EditTsTxm, barcodes, CodeChars::Any);
    EditRdName = edit(QStringLiteral("读者姓名"), "EditRdName");
    EditRDType = edit(QStringLiteral("读者类型"), "EditRDType");
    EditRddp = edit(QStringLiteral("读者部门"), "EditRddp");
    RadioButtonMatch = new QRadioButton(QStringLiteral("精确"), page);
    RadioButtonFuzzy = new QRadioButton(QStringLiteral("模糊"), page);
    // Exact matching is the default, so conditions() gives fuzzy false unless "模糊" is chosen.
    RadioButtonMatch->setChecked(true);
    auto *modes = new QHBoxLayout;
    modes->addWidget(RadioButtonMatch);
    modes->addWidget(RadioButtonFuzzy);
    modes->addStretch();
    grid->addLayout(modes, row, 1);
    grid->setColumnStretch(1, 1);

    BitBtnok = new QPushButton(QStringLiteral("确认"), this);
    BitBtnCancel = new QPushButton(QStringLiteral("放弃"), this);
    // With auto-default off, a focused button does not become the dialog's default button.
    for (QPushButton *b : { BitBtnok, BitBtnCancel })
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnok);
    buttons->addWidget(BitBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    // At least 380 pixels wide, and fixed so the operator cannot resize it.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

    // Class numbers are kept in upper case.
    onAction(EditSortNo, &QLineEdit::textEdited, this, [this](const QString &text) {
        // setText moves the cursor to the end, and the saved position puts it back; textEdited is
        // not emitted for setText, so this handler does not call itself.
        const int cursor = EditSortNo->cursorPosition();
        EditSortNo->setText(text.toUpper());
        EditSortNo->setCursorPosition(cursor);
    });
    onAction(EditTsTxm, &QLineEdit::editingFinished, this,
        [this] { EditTsTxm->setText(padNoticeBarcode(EditTsTxm->text(), m_barcodeLength)); });
    onAction(BitBtnok, &QPushButton::clicked, this, [this] {
        // Only this button sets m_confirmed; Escape or closing the dialog leaves it unset, and
        // search then returns without querying.
        m_confirmed = true;
        accept();
    });
    onAction(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    EditBookName->setFocus();
}

OverdueConditions OverdueNoticeConditionsDialog::conditions() const
{
    OverdueConditions c;
    c.TITLE = EditBookName->text();
    c.SSH = EditIndexNo->text();
    c.TSFLH = EditSortNo->text();
    // Padded here again, so a barcode whose editing was never finished still reaches the statement
    // padded.
    c.TXMBH = padNoticeBarcode(EditTsTxm->text(), m_barcodeLength);
    c.READNAME = EditRdName->text();
    c.READLX = EditRDType->text();
    c.BMNAME = EditRddp->text();
    c.fuzzy = RadioButtonFuzzy->isChecked();
    return c;
}

OverdueNoticesWindow::OverdueNoticesWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(kOverdueNoticesSection, QStringLiteral("图书催还单"), parent)
    , m_state(state)
    , m_db(db)
{
    setHelpContext(kOverdueNoticesHelpContext);
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonSearch = tools->addCommand(QStringLiteral("查询"),
        QStringLiteral("SpeedButtonSearch"), this, &OverdueNoticesWindow::search);
    SpeedButtonSetOrd = tools->addCommand(QStringLiteral("排序"),
        QStringLiteral("SpeedButtonSetOrd"), this, &OverdueNoticesWindow::setOrder);
    SpeedButtonSetOrd->setToolTip(QStringLiteral("排序设置"));
    SpeedButtonPrint = tools->addCommand(QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"),
        this, &OverdueNoticesWindow::print);
    SpeedButtonHelp = tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this, [this] { showHelp(); });
    SpeedButtonClose = tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"),
        this, &FeatureWindow::closeWindow);
    tools->LayoutToolPanel();

    auto *panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto *dateRow = new QHBoxLayout(panel1);
    dateRow->addWidget(new QLabel(QStringLiteral("到期日期："), panel1));
    DateTimePickerYhdate = new DatePicker(panel1);
    DateTimePickerYhdate->setObjectName(QStringLiteral("DateTimePickerYhdate"));
    DateTimePickerYhdate->setCalendarPopup(true);
    DateTimePickerYhdate->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    DateTimePickerYhdate->setDate(Clock::current().today());
    dateRow->addWidget(DateTimePickerYhdate);
    dateRow->addStretch();
    body()->addWidget(panel1);

    // The model belongs to the window, and both the grid and printing read it.
    m_list = new QSqlQueryModel(this);
    DBGrid1 = readOnlyGrid(this);
    DBGrid1->setModel(m_list);
    body()->addWidget(DBGrid1, 1);

    DBNavigator2 = new RecordNavigator(DBGrid1, this);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    body()->addWidget(DBNavigator2);

    // Panel 2 shows the record count of the last search, and panel 3 shows the sort order's text.
    const StatusPanels status = makeStatusPanels(this, 4, QStringLiteral("StatusBar1"));
    std::copy(status.panels.begin(), status.panels.end(), StatusBar1);
    layout()->addWidget(status.bar);

    // The order clause and its text are read from the public settings file, under the window's
    // section.
    m_order.clause = ReadPubIniString(
        state.PubDir, kSettingsFileName, kOverdueNoticesSection, QStringLiteral("OrderLine"));
    m_order.text = ReadPubIniString(
        state.PubDir, kSettingsFileName, kOverdueNoticesSection, QStringLiteral("OrderText"));
    StatusBar1[3]->setText(m_order.text);

    // A query with no rows gives the grid its headings before any search.
    showEmptyList();
    resize(760, 480);
    // Each column is designed 80 wide with its field name as heading; layoutGridColumns gets this
    // design together with the saved "LLNAME" layout, the table's dictionary and the grid width.
    QList<GridColumn> design;
    for (const QString &field : overdueNoticeColumns())
        design << GridColumn { field, field, 80 };
    m_columns = layoutGridColumns(
        IniFile(state.settingsFile()).readString(kOverdueNoticesSection, QStringLiteral("LLNAME")),
        design, GridDictionary::load(db, kTable), gridWidth());
    applyGridColumns(DBGrid1, m_columns);
}

OverdueNoticesWindow::~OverdueNoticesWindow()
{
    // Closed by the operator, the window has saved its order with its columns; torn down
    // with the program, it saves the order alone. Told over no window: this one is going.
    if (!m_settingsSaved)
        saveSettings(nullptr, m_state.settingsFile(), orderSettings());
}

IniChanges OverdueNoticesWindow::orderSettings() const
{
    // The text saved is the one status panel 3 shows, not m_order.text.
    return IniChanges()
        .setString(kOverdueNoticesSection, QStringLiteral("OrderLine"), m_order.clause)
        .setString(kOverdueNoticesSection, QStringLiteral("OrderText"), StatusBar1[3]->text());
}

int OverdueNoticesWindow::gridWidth() const
{
    // The grid is not laid out before the window shows; its share of the window is.
    return qMax(DBGrid1->width(), width() - 20);
}

void OverdueNoticesWindow::showEmptyList()
{
    // "WHERE 0" yields no rows but keeps the columns; m_open goes false so printing is told there
    // is no result.
    m_list->setQuery(execScrollableSql(m_db,
        QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE 0")
            .arg(overdueNoticeColumns().join(QStringLiteral(", ")))));
    m_open = false;
}

void OverdueNoticesWindow::search()
{
    // The due date is read before the dialog opens.
    const QDate dueBy = committedDate(DateTimePickerYhdate);
    OverdueConditions conditions;
    {
        // The dialog lives only in this block, so it is gone before the query runs.
        OverdueNoticeConditionsDialog dialog(copyCodeRule(m_state), this);
        Interaction::current().exec(dialog);
        if (!dialog.confirmed())
            return;
        conditions = dialog.conditions();
    }
    DBGrid1->setUpdatesEnabled(false);
    std::unique_ptr<WaitBox> wait(ShowWaitBox(
        QStringLiteral("FINDCOMPUTER"), QStringLiteral("正在进行查询,请稍侯..."), m_state.PubDir));
    // The old result is dropped and m_open cleared first, so a failure below leaves no stale list
    // marked as open.
    m_list->clear();
    m_open = false;
    try {
        const BuiltStatement statement
            = overdueNoticeStatement(m_db, dueBy, conditions, m_order.clause);
        m_list->setQuery(execScrollableSql(m_db, statement.sql, statement.values));
        // Rows are fetched through fetchAllRows before rowCount is read for the status line.
        fetchAllRows(*m_list);
        // The stored column layout is applied again to the columns of the new query.
        applyGridColumns(DBGrid1, m_columns);
        m_open = true;
        StatusBar1[2]->setText(QStringLiteral("共有记录%1条").arg(m_list->rowCount()));
        wait.reset();
        DBGrid1->setUpdatesEnabled(true);
    } catch (const DbError &error) {
        // The list is put back empty with no count; the failure is told once, the window's
        // words first and the engine's reason under them. The empty list's headings need
        // the engine too: a second failure there is only logged.
        wait.reset();
        DBGrid1->setUpdatesEnabled(true);
        StatusBar1[2]->clear();
        runLoggingFailure(QStringLiteral("逾期通知的空列表没有显示"), [this] {
            showEmptyList();
            applyGridColumns(DBGrid1, m_columns);
        });
        // The failure is rethrown for the caller to report, with m_open still false.
        throw error.withLead(QStringLiteral("  警告：系统查询出错。"));
    }
}

void OverdueNoticesWindow::setOrder()
{
    // m_order is handed over together with status panel 3; the clause it then holds is used by the
    // next search.
    chooseSortOrder(this, m_db, kTable, DBGrid1, m_order, StatusBar1[3]);
}

void OverdueNoticesWindow::print()
{
    ListPrintParams params;
    params.ListPrintTable = kTable;
    params.ListPrintKey = kOverdueNoticesSection;
    params.ListPrintQuery = m_list;
    params.ListPrintGrid = DBGrid1;
    params.ListPrintTitle = QStringLiteral("图书催还清单");
    // m_open is true only after a successful search since the list was last cleared.
    ListPrintDialog::printOrRefuse(this, m_open, params, m_state, m_db);
}

void OverdueNoticesWindow::closeEvent(QCloseEvent *event)
{
    // One save, told once when it fails.
    saveSettings(this, m_state.settingsFile(),
        orderSettings().setString(
            kOverdueNoticesSection, QStringLiteral("LLNAME"), currentColumnLayout(DBGrid1)));
    // Set after the save so the destructor does not write the order a second time.
    m_settingsSaved = true;
    FeatureWindow::closeEvent(event);
}

} // namespace lectora
