/*
 * Manages IC cards. A department tree on the left filters a read-only grid of readers, and the
 * tool commands prepare blank cards, issue a card to the selected reader, show a card's holder and
 * edit the card codes. The card reader is opened when the window is created and is held for the
 * window's life. The three card commands stay enabled only while that reader is open. The codes
 * are read from the codes file again at each preparation, so edits made in the codes dialog apply
 * at once.
 */
#include "circulation/ic_card_management_window.h"

#include "circulation/circulation_records.h"
#include "circulation/departments.h"
#include "circulation/ic_card_codes.h"
#include "circulation/ic_card_details_dialog.h"
#include "circulation/ic_card_key_dialog.h"
#include "circulation/ic_card_management.h"
#include "circulation/ic_card_preparation_dialog.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lectora {

namespace {
constexpr int kIcCardManagementHelpContext = 95011;
// This index must match the position of ZJNO in loadReaders' SELECT list; reordering those columns
// breaks issueCard's lookup.
constexpr int kCardColumn = 2; // ZJNO
} // namespace

IcCardManagementWindow::IcCardManagementWindow(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgickgl"), QStringLiteral("IC卡管理 "), parent)
    , m_state(state)
    , m_db(db)
    , m_reader(std::make_unique<CardReader>(state))
{
    setHelpContext(kIcCardManagementHelpContext);
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtoncsh = tools->addCommand(QStringLiteral("初始化"), QStringLiteral("SpeedButtoncsh"),
        this, &IcCardManagementWindow::prepareCards,
        QIcon::fromTheme(QStringLiteral("document-new")));
    SpeedButtonkfx = tools->addCommand(QStringLiteral("卡发行"), QStringLiteral("SpeedButtonkfx"),
        this, &IcCardManagementWindow::issueCard, QIcon::fromTheme(QStringLiteral("media-flash")));
    SpeedButton1 = tools->addCommand(QStringLiteral("读卡"), QStringLiteral("SpeedButton1"), this,
        &IcCardManagementWindow::readCard, QIcon::fromTheme(QStringLiteral("edit-find")));
    SpeedButtonpass = tools->addCommand(QStringLiteral("密码"), QStringLiteral("SpeedButtonpass"),
        this, &IcCardManagementWindow::editCodes,
        QIcon::fromTheme(QStringLiteral("dialog-password")));
    const HelpAndClose helpAndClose = addHelpAndCloseCommands();
    SpeedButtonHelp = helpAndClose.help;
    SpeedButtonClose = helpAndClose.close;

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setItemsExpandable(false);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The root item has no parent, and selectDepartment uses that to drop the department
    // condition; each department name becomes a child of it.
    auto *all = new QTreeWidgetItem(TreeView1, { QStringLiteral("所有部门") });
    for (const Department &department : readDepartments(m_db))
        new QTreeWidgetItem(all, { department.BMMC });
    TreeView1->expandAll();
    TreeView1->setFixedWidth(160);

    m_readers = new QSqlQueryModel(this);
    DBGrid1 = readOnlyGrid(
        this, QStringLiteral("DBGrid1"), QAbstractItemView::SingleSelection, kGridRowHeight);
    DBGrid1->setModel(m_readers);

    auto *panels = new QHBoxLayout;
    panels->addWidget(TreeView1);
    panels->addWidget(DBGrid1, 1);
    body()->addLayout(panels);
    StatusBar1 = makeStatusPanels(this, 0).bar;
    layout()->addWidget(StatusBar1);

    onAction(TreeView1, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem *item) { selectDepartment(item); });

    loadReaders();
    // Called after the list has loaded, with the same three commands that activated() disables
    // again.
    m_reader->offerCommands({ SpeedButtoncsh, SpeedButtonkfx, SpeedButton1 }, this);
    tools->LayoutToolPanel(false);
    setFixedSize(560, 400);
}

IcCardManagementWindow::~IcCardManagementWindow() = default;

void IcCardManagementWindow::activated()
{
    FeatureWindow::activated();
    // On every activation the card commands are switched off again while the reader is not open.
    if (!m_reader->isOpen())
        for (QToolButton *command : { SpeedButtoncsh, SpeedButtonkfx, SpeedButton1 })
            command->setEnabled(false);
}

void IcCardManagementWindow::loadReaders()
{
    QString sql = QStringLiteral("SELECT READNAME, READLX, ZJNO FROM TSG_READER");
    QVariantList values;
    // Until a tree item is first chosen, every reader is listed. After that, only readers whose
    // ICPASS is NULL or empty are listed, and they are limited to one department unless the root
    // is chosen.
    if (m_filtered) {
        sql += QStringLiteral(" WHERE IFNULL(ICPASS, '') = ''");
        if (!m_department.isNull()) {
            sql += QStringLiteral(" AND BMNAME = ?");
            values << m_department;
        }
    }
    sql += QStringLiteral(" ORDER BY BMNAME, Mey");
    // A data model needs a query it can scroll back in. A failure is the guarded
    // action's to tell (or the window's opening's, which then does not open).
    m_readers->setQuery(execScrollableSql(m_db, sql, values));
    // QSqlQueryModel fetches rows lazily, so all rows are pulled in first; this makes rowCount the
    // whole list, which selectReader clamps against.
    fetchAllRows(*m_readers);
    const QStringList headers { QStringLiteral("读者姓名"), QStringLiteral("类型"),
        QStringLiteral("证件号码") };
    const int widths[] = { 106, 105, 84 };
    for (int c = 0; c < headers.size(); ++c) {
        m_readers->setHeaderData(c, Qt::Horizontal, headers.at(c));
        DBGrid1->setColumnWidth(c, widths[c]);
    }
    // Each reload selects the first row; issueCard moves the selection afterwards.
    selectReader(0);
}

void IcCardManagementWindow::selectReader(int row)
{
    if (m_readers->rowCount() == 0)
        return;
    // The row is clamped to the list: with 3 rows, row 5 selects row 2 and -1 selects row 0; an
    // empty list selects nothing.
    DBGrid1->setCurrentIndex(m_readers->index(qBound(0, row, m_readers->rowCount() - 1), 0));
}

void IcCardManagementWindow::selectDepartment(QTreeWidgetItem *item)
{
    if (!item)
        return;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        (*it)->setIcon(0,
            QIcon::fromTheme(
                *it == item ? QStringLiteral("folder-open") : QStringLiteral("folder")));
    m_filtered = true;
    // Choosing "所有部门" leaves m_department null, so loadReaders lists cardless readers of every
    // department; a child item filters by its name.
    m_department = item->parent() ? item->text(0) : QString();
    loadReaders();
}

void IcCardManagementWindow::prepareCards()
{
    // The dialog gets the reader's handle and type and the codes as they stand now.
    IcCardPreparationDialog dialog(
        m_db, m_reader->handle(), m_reader->type(), readIcCardCodes(m_state.PubDir), this);
    Interaction::current().exec(dialog);
}

void IcCardManagementWindow::issueCard()
{
    const QModelIndex current = DBGrid1->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    const QString name = m_readers->index(row, 0).data().toString();
    // The ZJNO of the selected row identifies the reader the card is issued to.
    const QString readerCard = m_readers->index(row, kCardColumn).data().toString();
    if (!askYesNo(this, QStringLiteral("制作“") + name + QStringLiteral("”IC卡吗?")))
        return;
    showMessage(this, QStringLiteral("请插入IC卡！"), MessageIcon::Information);
    const QString cardNumber = m_reader->readCard(this);
    // readCard also yields "0" when no usable card was read; that case ends here as well, after
    // this message.
    if (cardNumber == QLatin1String("0")) {
        showMessage(
            this, QStringLiteral("该卡卡号为0(未写卡号), 请换一张卡！"), MessageIcon::Information);
        return;
    }
    // Refused with a message naming the holder when another reader already has this card number.
    const IcIssueOutcome outcome = issueIcCard(m_db, readerCard, cardNumber);
    showMessage(this, outcome.message, MessageIcon::Information);
    if (!outcome.ok)
        return;
    // The reader leaves a filtered list, which brings the next one to his row.
    loadReaders();
    // For example, after issuing to row 3 of a filtered list, that reader drops out and the next
    // reader now sits at row 3; an unfiltered list keeps him, so row 4 is selected.
    selectReader(m_filtered ? row : row + 1);
}

void IcCardManagementWindow::readCard()
{
    // The card is read and its holder looked up; when no usable card is read, the operator has
    // already been told why.
    const IcCardLookup found = m_reader->lookUpReader(m_db, this);
    if (!found.cardRead)
        return;
    if (!found.reader.found)
        showMessage(this, QStringLiteral("该卡未发行(未指定读者)！ "), MessageIcon::Information);
    IcCardDetailsDialog details(found.cardNumber, found.reader, this);
    Interaction::current().exec(details);
}

void IcCardManagementWindow::editCodes()
{
    // The dialog loads the current codes when it is built and writes them only on "确定".
    IcCardKeyDialog dialog(m_state.PubDir, this);
    Interaction::current().exec(dialog);
}

} // namespace lectora
