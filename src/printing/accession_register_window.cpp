/*
 * A window that lists the copies in a typed barcode range together with their titles, and hands
 * that list to the list print dialog. The constructor builds the toolbar, the two range fields and
 * a read-only grid over a query model. It then restores the saved sort order and column layout
 * from its settings section, and the destructor writes them back. search pads and orders the
 * range, runs the statement from accessionRegisterStatement and fills the model; if that fails, it
 * falls back to an empty list. m_open records whether the model holds a search result, and print
 * passes it to the list print dialog.
 */
#include "printing/accession_register_window.h"

#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "printing/accession_register.h"
#include "printing/list_window_print.h"
#include "printing/selection_window.h"
#include "shell/app_state.h"
#include "shell/code_field.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/read_only_grid.h"
#include "shell/settings.h"
#include "shell/sort_dialog.h"
#include "shell/text_routines.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace lectora::printing {

namespace {
// Settings section holding the column layout and sort order; print also uses it as the list print
// key.
const QString kAccessionRegisterSection = QStringLiteral("Formtsgdlhdy");
const QString kAccessionRegisterLayoutKey = QStringLiteral("LLNAME");
} // namespace

AccessionRegisterWindow::AccessionRegisterWindow(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(kAccessionRegisterSection, QStringLiteral("个别财产登记打印"), parent)
    , m_state(state)
    , m_db(db)
{
    setHelpContext(92013);
    ToolPanel *tools = toolPanel();
    SpeedButtonFind = tools->addCommand(QStringLiteral("查询"), QStringLiteral("SpeedButtonFind"),
        this, &AccessionRegisterWindow::search);
    SpeedButtonFind->setToolTip(QStringLiteral("检索财产登记号"));
    SpeedButtonSetOrd = tools->addCommand(QStringLiteral("排序"),
        QStringLiteral("SpeedButtonSetOrd"), this, &AccessionRegisterWindow::setOrder);
    SpeedButtonSetOrd->setToolTip(QStringLiteral("排序设置"));
    SpeedButtonPrint = tools->addCommand(QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"),
        this, &AccessionRegisterWindow::print);
    SpeedButtonHelp = tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this, [this] { showHelp(); });
    SpeedButtonClose = tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"),
        this, [this] { closeWindow(); });
    // 查询 has no key of its own: Tab reaches the commands.
    tools->letTabReachButtons();
    tools->LayoutToolPanel();

    auto *range = new QHBoxLayout;
    auto *enter = new EnterMovesFocus(this);
    auto field = [&](const char *name, const QString &caption) {
        // Each field starts as "1" and is padded by padField when editing finishes, so a search
        // always compares padded barcodes.
        auto *edit = new QLineEdit(QStringLiteral("1"), this);
        edit->setObjectName(QLatin1String(name));
        onAction(edit, &QLineEdit::editingFinished, this, [this, edit] { padField(edit); });
        enter->watch(edit);
        setUpCopyCodeField(edit, copyCodeRule(state));
        range->addWidget(new QLabel(caption, this));
        range->addWidget(edit);
        return edit;
    };
    Edit1 = field("Edit1", QStringLiteral("条码号从："));
    Edit2 = field("Edit2", QStringLiteral("到："));
    range->addStretch();
    body()->addLayout(range);

    m_list = new QSqlQueryModel(this);
    DBGrid1 = readOnlyGrid(this, QStringLiteral("DBGrid1"), QAbstractItemView::ExtendedSelection);
    DBGrid1->setModel(m_list);
    body()->addWidget(DBGrid1, 1);
    addListStatusBar(this, StatusBar1);
    resize(800, 500);

    // The saved order clause and the caption shown for it are read separately; the caption goes to
    // status cell 3, and search uses the clause.
    const IniFile ini(state.settingsFile());
    m_order = SortOrder { ini.readString(kAccessionRegisterSection, QStringLiteral("OrderLine")),
        ini.readString(kAccessionRegisterSection, QStringLiteral("OrderText")) };
    StatusBar1[3]->setText(m_order.text);
    QList<GridColumn> design;
    for (const QString &field : accessionRegisterColumns())
        design << GridColumn { field, field, 80 };
    // Lays the saved layout string onto a design of all register columns at width 80, using the
    // TSG_TSGC dictionary and the wider of the grid and the window less 30.
    m_columns = layoutGridColumns(
        ini.readString(kAccessionRegisterSection, kAccessionRegisterLayoutKey), design,
        GridDictionary::load(db, QStringLiteral("TSG_TSGC")), qMax(DBGrid1->width(), width() - 30));
    // TXMBH and CFD are taken from the copy table, which the TSG_TSGC dictionary does not
    // describe, so they get their titles here.
    for (GridColumn &column : m_columns) {
        if (column.field.compare(QLatin1String("TXMBH"), Qt::CaseInsensitive) == 0)
            column.title = QStringLiteral("条形码");
        else if (column.field.compare(QLatin1String("CFD"), Qt::CaseInsensitive) == 0)
            column.title = QStringLiteral("馆藏地");
    }
    // Gives the grid the register's columns before any search, so the layout applies and can be
    // saved even if no search is run.
    showEmptyList();
}

// The order caption is read back from status cell 3, because setOrder hands that label to the sort
// dialog.
AccessionRegisterWindow::~AccessionRegisterWindow()
{
    // Told over no window: this one is going.
    saveSettings(nullptr, m_state.settingsFile(),
        IniChanges()
            .setString(kAccessionRegisterSection, kAccessionRegisterLayoutKey,
                currentColumnLayout(DBGrid1))
            .setString(kAccessionRegisterSection, QStringLiteral("OrderLine"), m_order.clause)
            .setString(
                kAccessionRegisterSection, QStringLiteral("OrderText"), StatusBar1[3]->text()));
}

void AccessionRegisterWindow::padField(QLineEdit *edit)
{
    const QString typed = edit->text().trimmed();
    // A blank field stays blank instead of being padded.
    if (!typed.isEmpty())
        edit->setText(PadNumber(typed, m_state.BarcodeLength));
}

void AccessionRegisterWindow::showEmptyList()
{
    // Empty ends and no order still make a valid statement; adding LIMIT 0 yields the register's
    // columns with no rows, just enough for the grid's headers.
    const BuiltStatement empty = accessionRegisterStatement({}, {}, {});
    m_list->setQuery(execScrollableSql(m_db, empty.sql + QStringLiteral(" LIMIT 0"), empty.values));
    applyGridColumns(DBGrid1, m_columns);
    m_open = false;
}

void AccessionRegisterWindow::search()
{
    // Pads both ends before comparing, then swaps the fields so that they show the range low to
    // high, as the statement searches it.
    padField(Edit1);
    padField(Edit2);
    if (Edit1->text() > Edit2->text()) {
        const QString first = Edit2->text();
        Edit2->setText(Edit1->text());
        Edit1->setText(first);
    }
    // Keeps the columns as the user last arranged them, so the new result is laid out the same
    // way; an empty grid keeps the stored design.
    const QList<GridColumn> shown = gridColumns(DBGrid1);
    if (!shown.isEmpty())
        m_columns = shown;
    const BuiltStatement statement
        = accessionRegisterStatement(Edit1->text(), Edit2->text(), m_order.clause);
    if (!runAction(this, [&] {
            const std::unique_ptr<WaitBox> wait(
                ShowWaitBox({}, QStringLiteral("正在查找数据，请稍候..."), m_state.PubDir));
            m_list->setQuery(execScrollableSql(m_db, statement.sql, statement.values));
            // The model fetches lazily; fetching every row makes the record count below the full
            // count.
            fetchAllRows(*m_list);
        })) {
        // A failed search leaves an empty list and m_open false, so print is not given a stale
        // result.
        showEmptyList();
        return;
    }
    applyGridColumns(DBGrid1, m_columns);
    const int price = m_list->record().indexOf(QStringLiteral("HDFS"));
    // HDFS shows as money; its position comes from the result record, and the delegate is only set
    // where the grid has none, so repeated searches add no second one.
    if (price >= 0 && !DBGrid1->itemDelegateForColumn(price))
        DBGrid1->setItemDelegateForColumn(price, new MoneyDelegate(DBGrid1));
    m_open = true;
    StatusBar1[2]->setText(QStringLiteral("记录数:") + QString::number(m_list->rowCount()));
}

void AccessionRegisterWindow::setOrder()
{
    // search builds its statement from m_order.clause, which this dialog may change along with the
    // caption in status cell 3.
    chooseSortOrder(this, m_db, QStringLiteral("TSG_TSGC"), DBGrid1, m_order, StatusBar1[3]);
}

void AccessionRegisterWindow::print()
{
    ListPrintParams params;
    params.ListPrintTable = QStringLiteral("TSG_TSGC");
    params.ListPrintKey = kAccessionRegisterSection;
    params.ListPrintQuery = m_list;
    params.ListPrintGrid = DBGrid1;
    params.ListPrintTitle = QStringLiteral("个别财产登记打印");
    ListPrintDialog::printOrRefuse(this, m_open, params, m_state, m_db);
}

} // namespace lectora::printing
