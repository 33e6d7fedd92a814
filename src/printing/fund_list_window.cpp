/*
 * Builds the window that lists the rows fundListStatement selects for a booking period and a fund
 * kind, and hands that list to the list print dialog. The constructor lays out the filter row, the
 * read-only grid and the status bar. It takes the column layout saved in the settings file, or the
 * default columns, and titles them from the dictionary, then wires both dates and the kind to
 * makeList and runs it once. makeList rebuilds the query and reapplies the columns kept in
 * m_columns, and m_open records whether the last read succeeded, which print passes on. The
 * destructor writes the grid's captioned layout back under the same section and key.
 */
#include "printing/fund_list_window.h"

#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "printing/list_window_print.h"
#include "shell/app_state.h"
#include "shell/date_picker.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/tool_panel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora::printing {

namespace {
// The settings section and key of the grid's captioned column layout: read when the window opens,
// written when it closes.
const QString kFundListSection = QStringLiteral("TSGDYJF");
const QString kFundListLayoutKey = QStringLiteral("LLNAME");
// The table whose dictionary titles the columns; print also names it as the table of the list.
const QString kTable = QStringLiteral("TSG_TSJF");
const QString kFundListNoticeTitle = QStringLiteral("提示框");
} // namespace

FundListWindow::FundListWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgdyjf"), QStringLiteral("打印经费清单"), parent)
    , m_state(state)
    , m_db(db)
{
    setHelpContext(92011);
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonPrint = tools->addCommand(
        QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"), this, &FundListWindow::print);
    SpeedButtonHelp = tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this, [this] { showHelp(); });
    SpeedButtonClose = tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"),
        this, [this] { closeWindow(); });
    tools->LayoutToolPanel();

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto *page = new QWidget(pages);
    auto *pageLayout = new QVBoxLayout(page);
    auto *filter = new QHBoxLayout;
    // Both dates start at today, so the first list covers a single day.
    const QDate today = Clock::current().today();
    DateTimePicker1 = new DatePicker(today, page);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new DatePicker(today, page);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit *edit : { DateTimePicker1, DateTimePicker2 }) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy'年'MM'月'dd'日'"));
    }
    ComboBoxKind = new QComboBox(page);
    ComboBoxKind->setObjectName(QStringLiteral("ComboBoxKind"));
    ComboBoxKind->addItems(
        { QStringLiteral("图书"), QStringLiteral("期刊"), QStringLiteral("图书和期刊") });
    filter->addWidget(new QLabel(QStringLiteral("记帐时间"), page));
    filter->addWidget(DateTimePicker1);
    filter->addWidget(new QLabel(QStringLiteral("--"), page));
    filter->addWidget(DateTimePicker2);
    filter->addSpacing(20);
    filter->addWidget(new QLabel(QStringLiteral("经费项目"), page));
    filter->addWidget(ComboBoxKind);
    filter->addStretch();
    pageLayout->addLayout(filter);

    m_list = new QSqlQueryModel(this);
    DBGrid1 = readOnlyGrid(page);
    DBGrid1->setModel(m_list);
    DBNavigator1 = new RecordNavigator(DBGrid1, page);
    pageLayout->addWidget(DBGrid1, 1);
    pageLayout->addWidget(DBNavigator1);
    pages->addTab(page, QStringLiteral("浏  览"));
    body()->addWidget(pages, 1);
    addListStatusBar(this, StatusBar1);
    resize(800, 500);

    // Saved columns take their caption, field and width; the dictionary then titles every
    // field it knows.
    const IniFile ini(state.settingsFile());
    const QList<ColumnLayoutEntry> saved
        = parseCaptionedColumnLayout(ini.readString(kFundListSection, kFundListLayoutKey));
    // With no saved layout, each default column is captioned by its own field name and is 100 wide
    // until the dictionary titles it.
    if (saved.isEmpty()) {
        for (const QString &field : fundListColumns())
            m_columns << GridColumn { field, field, 100 };
    } else {
        for (const ColumnLayoutEntry &entry : saved)
            m_columns << GridColumn { entry.field, entry.caption, entry.width };
    }
    // The lookup is by upper-case field name; a field the dictionary lacks keeps its saved caption
    // or its name.
    const GridDictionary dict = GridDictionary::load(db, kTable);
    for (GridColumn &column : m_columns)
        if (dict.find(column.field.toUpper()))
            column.title = dict.captionOf(column.field);

    // Every change of either date or of the kind reads the list again; activated fires even when
    // the same kind is chosen again.
    onAction(DateTimePicker1, &QDateEdit::dateChanged, this, &FundListWindow::makeList);
    onAction(DateTimePicker2, &QDateEdit::dateChanged, this, &FundListWindow::makeList);
    onAction(ComboBoxKind, &QComboBox::activated, this, &FundListWindow::makeList);
    // The first read, so the window opens with a list for today.
    makeList();
    // The window opens with the keys in its first field, the first date of the range.
    DateTimePicker1->setFocus();
}

FundListWindow::~FundListWindow()
{
    // Told over no window: this one is going.
    saveSettings(nullptr, m_state.settingsFile(),
        IniChanges().setString(
            kFundListSection, kFundListLayoutKey, currentCaptionedColumnLayout(DBGrid1)));
}

void FundListWindow::makeList()
{
    // Before reading again, keep the columns as the operator may have moved or resized them, but
    // only while a list is open and the grid shows columns; otherwise the kept columns stand.
    const QList<GridColumn> shown = gridColumns(DBGrid1);
    if (m_open && !shown.isEmpty())
        m_columns = shown;
    // qMax turns an index of -1 (no item chosen) into 0, the first kind in the box.
    const BuiltStatement statement = fundListStatement(committedDate(DateTimePicker1),
        committedDate(DateTimePicker2), FundKind(qMax(0, ComboBoxKind->currentIndex())));
    // runAction reports a failure under the notice title and returns false instead of letting it
    // through.
    const bool read = runAction(
        this,
        [&] {
            m_list->setQuery(execScrollableSql(m_db, statement.sql, statement.values));
            // Fetching every row makes rowCount below count the whole result and not only the
            // first batch the model fetched.
            fetchAllRows(*m_list);
        },
        kFundListNoticeTitle);
    // After a failed read the list is empty and closed, so print refuses it and the next makeList
    // does not take the grid's columns as the operator's.
    if (!read) {
        m_list->clear();
        m_open = false;
        StatusBar1[3]->setText(QStringLiteral("记录数:0"));
        return;
    }
    // The kept columns are applied after each read so the new result shows in the same layout.
    applyGridColumns(DBGrid1, m_columns);
    // The money delegate goes on the CGJE column by its position in the result; once set, later
    // reads leave it.
    const int amount = m_list->record().indexOf(QStringLiteral("CGJE"));
    if (amount >= 0 && !DBGrid1->itemDelegateForColumn(amount))
        DBGrid1->setItemDelegateForColumn(amount, new MoneyDelegate(DBGrid1));
    m_open = true;
    // The fourth panel shows the number of rows read, e.g. "记录数:12".
    StatusBar1[3]->setText(QStringLiteral("记录数:") + QString::number(m_list->rowCount()));
}

void FundListWindow::print()
{
    ListPrintParams params;
    params.ListPrintTable = kTable;
    params.ListPrintKey = QStringLiteral("formtsgdyjf");
    params.ListPrintQuery = m_list;
    params.ListPrintGrid = DBGrid1;
    params.ListPrintTitle = QStringLiteral("图书经费报表");
    // m_open decides whether the dialog opens at all.
    ListPrintDialog::printOrRefuse(this, m_open, params, m_state, m_db, kFundListNoticeTitle);
}

} // namespace lectora::printing
