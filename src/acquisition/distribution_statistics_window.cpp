/*
 * Runs the two distribution statistics over a date range and shows each one in its own tab. 统计
 * acts on the current tab: the first tab counts one title per receiving unit, and the second
 * counts copies and amounts per unit and title for the chosen payment method. Either result is
 * written to a new TSGTMP table and read back, in write order, into that tab's query model. Every
 * table made is remembered and dropped when the window is done or destroyed. 打印 hands the current
 * tab's model and the most recently made table to a grid print dialog. A small picker fills the
 * title from the titles already distributed.
 */
#include "acquisition/distribution_statistics_window.h"

#include "acquisition/distribution.h"
#include "acquisition/list_controls.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/date_picker.h"
#include "shell/guarded_action.h"
#include "shell/help_pages.h"
#include "shell/locate_dialog.h"
#include "shell/money_delegate.h"
#include "shell/wait_box.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace lectora {

namespace {

constexpr int kDistributionStatisticsHelpContext = 98002;
// Names the window and, with 01 or 02 appended in print(), keys the print settings of each tab.
const QString kWindowName = QStringLiteral("Formtsgtsfftj");

// Text-only tool buttons with a common minimum width; the title button narrows its own afterwards.
QToolButton *toolButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(56);
    return b;
}

// Copies the statistics print parameters field by field onto the grid print dialog's parameters.
// It uses the catalogue list style with sums switched off, since the result rows already carry
// their own 小计 and 合计 lines.
GridPrintParams gridParams(const DistStatPrintParams &params)
{
    GridPrintParams p;
    p.GridPrintKey = params.DistStatPrintKey;
    p.GridPrintGrid = params.DistStatPrintGrid;
    p.GridPrintQuery = params.DistStatPrintQuery;
    p.GridPrintTitle = params.DistStatPrintTitle;
    p.GridPrintTable = params.DistStatPrintTable;
    p.style = CatalogueListForm::style();
    p.style.sums = false;
    return p;
}

} // namespace

// --- Title picker -------------------------------------------------------------------

DistributedTitlePickerDialog::DistributedTitlePickerDialog(
    QSqlDatabase db, int barcodeLength, QWidget *parent)
    : QDialog(parent)
    , m_barcodeLength(barcodeLength)
{
    setObjectName(QStringLiteral("Formtsfftjxzts"));
    setWindowTitle(QStringLiteral("请选择图书"));
    m_titles = new QSqlQueryModel(this);
    // Offers only titles that already occur in distribution rows, each once. IFNULL drops both
    // NULL and empty titles, so the list has no blank line.
    m_titles->setQuery(execScrollableSql(db,
        QStringLiteral("SELECT DISTINCT TITLE FROM TSG_TSFF WHERE IFNULL(TITLE, '') <> '' "
                       "ORDER BY TITLE")));
    fetchAllRows(*m_titles);
    DBGrid1 = readOnlyGrid(
        this, QStringLiteral("DBGrid1"), QAbstractItemView::SingleSelection, kGridRowHeight);
    DBGrid1->setModel(m_titles);
    m_titles->setHeaderData(0, Qt::Horizontal, QStringLiteral("正题名"));
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    if (m_titles->rowCount() > 0)
        DBGrid1->selectRow(0);
    auto *locateButton = new QPushButton(QStringLiteral("定位"), this);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(locateButton);
    buttons->addStretch();
    for (QPushButton *b : { locateButton, ok, cancel })
        b->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(420, 420);

    // With no current row nothing happens and the dialog stays open; otherwise the title is kept
    // and the dialog accepts.
    auto choose = [this] {
        const int row = DBGrid1->currentIndex().row();
        if (row < 0)
            return;
        m_chosen = m_titles->record(row).value(QStringLiteral("TITLE")).toString();
        accept();
    };
    onAction(ok, &QPushButton::clicked, this, choose);
    onAction(DBGrid1, &QTableView::doubleClicked, this, choose);
    // Cancel leaves m_chosen untouched; pickTitle() decides from chosenTitle() whether anything
    // was chosen.
    onAction(cancel, &QPushButton::clicked, this, &QDialog::reject);
    onAction(locateButton, &QPushButton::clicked, this, &DistributedTitlePickerDialog::locate);
}

void DistributedTitlePickerDialog::locate()
{
    LocateRequest request;
    request.LocateField = QStringLiteral("TITLE");
    request.columnTitle = QStringLiteral("正题名");
    // Barcode search is switched off here, and the length from the window state is passed on
    // unchanged.
    request.barcodeEnabled = false;
    request.BarcodeLength = m_barcodeLength;
    const LocateChoice choice = runLocateDialog(request, this);
    // Only a typed value moves the selection. Any other outcome of the locate dialog, or a value
    // with no match in column 0, leaves the selection as it was.
    if (choice.kind != LocateChoice::Kind::Value)
        return;
    const int row = findLocateRow(*m_titles, 0, choice.value, choice.match);
    if (row >= 0)
        DBGrid1->selectRow(row);
}

// --- Print -----------------------------------------------------------------------------

DistributionStatisticsPrintDialog::DistributionStatisticsPrintDialog(
    const DistStatPrintParams &params, const AppState &state, QSqlDatabase db, QWidget *parent)
    : GridPrintDialog(gridParams(params), state, db, parent)
{
    setObjectName(QStringLiteral("Formtsgtsfftjdy"));
    setWindowTitle(QStringLiteral("打印设置"));
}

// --- Window ---------------------------------------------------------------------------

DistributionStatisticsDialog::DistributionStatisticsDialog(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_db(db)
{
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("图书发放统计"));

    SpeedButtontj = toolButton(QStringLiteral("统计"), QStringLiteral("SpeedButtontj"), this);
    SpeedButtonPrint = toolButton(QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"), this);
    SpeedButtonHelp = toolButton(QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this);
    SpeedButtonClose = toolButton(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"), this);
    auto *tools = new QHBoxLayout;
    for (QToolButton *b : { SpeedButtontj, SpeedButtonPrint, SpeedButtonHelp, SpeedButtonClose })
        tools->addWidget(b);
    tools->addStretch();

    // Distribution rows are entered on the working date, so the range starts there.
    DateTimePicker1 = rangeDateEdit(this, QStringLiteral("DateTimePicker1"), state.WorkDate);
    DateTimePicker2 = rangeDateEdit(this, QStringLiteral("DateTimePicker2"), state.WorkDate);
    ComboBoxfkfs = new QComboBox(this);
    ComboBoxfkfs->setObjectName(QStringLiteral("ComboBoxfkfs"));
    // The chosen text is both the filter of the payment statistic and, after 统计, the second tab's
    // caption.
    ComboBoxfkfs->addItems({ QStringLiteral("银行转帐"), QStringLiteral("内部转帐") });
    Edittitle = new QLineEdit(this);
    Edittitle->setObjectName(QStringLiteral("Edittitle"));
    Edittitle->setMinimumWidth(200);
    SpeedButtonTitle = toolButton(QStringLiteral("..."), QStringLiteral("SpeedButtonTitle"), this);
    SpeedButtonTitle->setMinimumWidth(24);
    auto *panel = new QHBoxLayout;
    panel->addWidget(new QLabel(QStringLiteral("发放日期："), this));
    panel->addWidget(DateTimePicker1);
    panel->addWidget(new QLabel(QStringLiteral("----"), this));
    panel->addWidget(DateTimePicker2);
    panel->addWidget(ComboBoxfkfs);
    panel->addWidget(Edittitle, 1);
    panel->addWidget(SpeedButtonTitle);

    m_titleResult = new QSqlQueryModel(this);
    m_paymentResult = new QSqlQueryModel(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    DBGrid1 = readOnlyGrid(PageControl1, QStringLiteral("DBGrid1"),
        QAbstractItemView::SingleSelection, kGridRowHeight);
    DBGrid1->setModel(m_titleResult);
    DBGrid2 = readOnlyGrid(PageControl1, QStringLiteral("DBGrid2"),
        QAbstractItemView::SingleSelection, kGridRowHeight);
    DBGrid2->setModel(m_paymentResult);
    PageControl1->addTab(DBGrid1, QStringLiteral("图书明细"));
    PageControl1->addTab(DBGrid2, QStringLiteral("转帐明细"));
    // Title results have the columns unit, copies, amount, and payment results have unit, title,
    // copies, amount. So copies sit in column 1 or 2 and get the ,0 format, and amounts sit in
    // column 2 or 3 and get the ,0.00 format.
    for (QTableView *grid : { DBGrid1, DBGrid2 }) {
        grid->setItemDelegateForColumn(
            grid == DBGrid1 ? 1 : 2, new NumberDelegate(QStringLiteral(",0"), grid));
        grid->setItemDelegateForColumn(
            grid == DBGrid1 ? 2 : 3, new NumberDelegate(QStringLiteral(",0.00"), grid));
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(panel);
    layout->addWidget(PageControl1, 1);
    resize(720, 480);

    onAction(SpeedButtontj, &QToolButton::clicked, this, &DistributionStatisticsDialog::run);
    onAction(SpeedButtonPrint, &QToolButton::clicked, this, &DistributionStatisticsDialog::print);
    onAction(SpeedButtonHelp, &QToolButton::clicked, this,
        [this] { ShowHelpContext(m_state, kDistributionStatisticsHelpContext); });
    onAction(SpeedButtonClose, &QToolButton::clicked, this, &QDialog::accept);
    onAction(
        SpeedButtonTitle, &QToolButton::clicked, this, &DistributionStatisticsDialog::pickTitle);
    // Finishing the start date moves focus on to the end date.
    onAction(DateTimePicker1, &QDateEdit::editingFinished, DateTimePicker2,
        [this] { DateTimePicker2->setFocus(); });
    onAction(
        PageControl1, &QTabWidget::currentChanged, this, &DistributionStatisticsDialog::tabChanged);
}

DistributionStatisticsDialog::~DistributionStatisticsDialog()
{
    // done() has usually dropped the tables and emptied m_tables already, so nothing is dropped
    // twice; this covers a window destroyed without done().
    dropTables();
}

void DistributionStatisticsDialog::done(int result)
{
    // The models let go of their queries before the tables they read are dropped, and print() then
    // finds no active result.
    m_titleResult->clear();
    m_paymentResult->clear();
    dropTables();
    QDialog::done(result);
}

void DistributionStatisticsDialog::dropTables()
{
    dropWorkTables(m_db, m_tables);
    // Emptying the list means a later call has nothing left to drop.
    m_tables.clear();
}

void DistributionStatisticsDialog::tabChanged(int index)
{
    // The title field belongs only to the title statistic, so it shows just on the first tab. The
    // second tab's caption, which run() sets to the payment method, returns to 转帐明细 on any tab
    // change.
    Edittitle->setVisible(index == 0);
    SpeedButtonTitle->setVisible(index == 0);
    PageControl1->setTabText(1, QStringLiteral("转帐明细"));
}

void DistributionStatisticsDialog::pickTitle()
{
    DistributedTitlePickerDialog picker(m_db, m_state.BarcodeLength, this);
    Interaction::current().exec(picker);
    // The edit keeps its text when the picker reports CANCEL.
    if (picker.chosenTitle() != QLatin1String("CANCEL"))
        Edittitle->setText(picker.chosenTitle());
}

void DistributionStatisticsDialog::run()
{
    const bool byTitle = PageControl1->currentIndex() == 0;
    // The wait box stays up until the reset at the end. Because it is held in a unique_ptr, it
    // also goes away if a statistic throws.
    std::unique_ptr<WaitBox> wait(ShowWaitBox(QStringLiteral("FINDFILE"),
        QStringLiteral("正在进行发放图书统计,请稍侯..."), m_state.PubDir));
    const QDate from = committedDate(DateTimePicker1);
    const QDate to = committedDate(DateTimePicker2);
    QString table;
    QSqlQueryModel *result = byTitle ? m_titleResult : m_paymentResult;
    QTableView *grid = byTitle ? DBGrid1 : DBGrid2;
    if (byTitle) {
        // The title is passed exactly as it stands in the edit.
        table = makeTitleResultTable(m_db, titleStatistics(m_db, from, to, Edittitle->text()));
    } else {
        const QString method = ComboBoxfkfs->currentText();
        PageControl1->setTabText(1, method);
        table = makePaymentResultTable(m_db, paymentStatistics(m_db, from, to, method));
    }
    // Each run makes a new table, and all of them are kept for dropping at close. The most recent
    // one, whichever tab it came from, is the table print() passes on.
    m_tables << table;
    m_lastTable = table;
    // ORDER BY rowid reads the rows back in the order they were written, so each unit's 小计 follows
    // its rows and 合计 comes last.
    result->setQuery(execScrollableSql(m_db,
        (byTitle ? QStringLiteral("SELECT A1, N1, N2 FROM TSGTMP.")
                 : QStringLiteral("SELECT A1, A2, N1, N2 FROM TSGTMP."))
            + table + QStringLiteral(" ORDER BY rowid")));
    fetchAllRows(*result);
    const QStringList titles = byTitle
        ? QStringList { QStringLiteral("购发单位"), QStringLiteral("份数"), QStringLiteral("金额") }
        : QStringList { QStringLiteral("单位"), QStringLiteral("题名"), QStringLiteral("份数"),
              QStringLiteral("金额") };
    for (int i = 0; i < titles.size(); ++i)
        result->setHeaderData(i, Qt::Horizontal, titles.at(i));
    // On the title tab the unit column is 260 wide; on the payment tab the unit gets 160 and the
    // title 260.
    grid->setColumnWidth(0, byTitle ? 260 : 160);
    if (!byTitle)
        grid->setColumnWidth(1, 260);
    wait.reset();
}

void DistributionStatisticsDialog::print()
{
    const bool byTitle = PageControl1->currentIndex() == 0;
    QSqlQueryModel *result = byTitle ? m_titleResult : m_paymentResult;
    // An inactive query means no statistic has run for this tab yet.
    if (!result->query().isActive()) {
        showMessage(this, QStringLiteral("当前没有统计结果，请先统计后再打印"), MessageIcon::Error,
            QStringLiteral("提示框"));
        return;
    }
    DistStatPrintParams params;
    // Print settings are kept per tab: kWindowName plus 01 for the title list, 02 for the payment
    // list.
    params.DistStatPrintKey = kWindowName + (byTitle ? QStringLiteral("01") : QStringLiteral("02"));
    params.DistStatPrintTable = m_lastTable;
    params.DistStatPrintQuery = result;
    params.DistStatPrintGrid = byTitle ? DBGrid1 : DBGrid2;
    // The print title names what was counted. For example, the method 银行转帐 gives 银行转帐明细表, and the
    // title tab uses the edit's text followed by 订阅明细表.
    params.DistStatPrintTitle = byTitle ? Edittitle->text() + QStringLiteral("订阅明细表")
                                        : ComboBoxfkfs->currentText() + QStringLiteral("明细表");
    DistributionStatisticsPrintDialog dialog(params, m_state, m_db, this);
    Interaction::current().exec(dialog);
}

} // namespace lectora
