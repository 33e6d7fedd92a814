/*
 * Shows operator accounts in a grid and, beside it, the selected operator's menu rights as a tree
 * whose children load on demand. A grid row change reaches followGrid, which records m_code and
 * m_name and rebuilds the tree's top level through ShowOperatorRights; nodes with children carry a
 * placeholder child that expandNode swaps for rows read from the library. Grant and revoke come
 * from the checkable button pair, a right click or Space, each gated by CanToggleRight before
 * ToggleRight writes the row and updates icons. m_rebuilding keeps the button pair from following
 * the tree while it is being rebuilt.
 */
#include "operators_window.h"

#include "add_operator_dialog.h"
#include "change_password_dialog.h"
#include "operators.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"
#include "shell/tool_panel.h"

#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/read_only_grid.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace lectora {

namespace {
constexpr int kOperatorsHelpContext = 95007;
const QString kPlaceholder = QStringLiteral("~~~");

// Item data: the row's tree code, whether it is granted, and what kind of node it is.
constexpr int kBmRole = Qt::UserRole;
constexpr int kGrantedRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
// Rights nodes come from rows; the root and placeholders have no row behind them.
enum NodeKind { RightsNode = 0, RootNode = 1, PlaceholderNode = 2 };

// A 16-pixel rounded square in `fill` with a darker edge and a white tick or cross on it.
QIcon paintIcon(const QColor &fill, bool tick, bool cross)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(150), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    p.setPen(QPen(Qt::white, 2));
    if (tick)
        p.drawPolyline(QPolygonF({ QPointF(4, 8), QPointF(7, 11), QPointF(12, 4.5) }));
    if (cross) {
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    }
    return QIcon(pixmap);
}

// The tree's three pictures: 0 not granted, 1 granted, 2 the root.
QIcon nodeIcon(int image)
{
    // Painted once on first use; at() throws for an index outside 0 to 2.
    static const std::array<QIcon, 3> icons { paintIcon(QColor(0xa8, 0xa8, 0xa8), false, true),
        paintIcon(QColor(0x2e, 0x9d, 0x3a), true, false),
        paintIcon(QColor(0x3a, 0x6e, 0xc8), false, false) };
    return icons.at(static_cast<size_t>(image));
}

// Counts ancestors: the root is 0, top-level rights nodes are 1, so a node's depth equals its
// children's MENULEVEL and is one more than its own.
int depthOf(const QTreeWidgetItem *node)
{
    int depth = 0;
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

bool isGranted(const QTreeWidgetItem *node)
{
    // False for null, for the root and for placeholders, none of which store a granted flag.
    return node && node->data(0, kGrantedRole).toBool();
}

void setGranted(QTreeWidgetItem *node, bool granted)
{
    // Keeps the stored flag and the picture in step.
    node->setData(0, kGrantedRole, granted);
    node->setIcon(0, nodeIcon(granted ? 1 : 0));
}

bool hasPlaceholder(const QTreeWidgetItem *node)
{
    // A node still holds unread children exactly while its first child is the placeholder.
    return node && node->childCount() > 0
        && node->child(0)->data(0, kKindRole).toInt() == PlaceholderNode;
}
} // namespace

OperatorsWindow::OperatorsWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgyhgl"), QStringLiteral("用户管理"), parent)
    , m_state(state)
    , m_db(db)
{
    setHelpContext(kOperatorsHelpContext);
    build();

    // Ordinary operators may neither add, delete, grant nor revoke.
    if (!m_state.IsSuperUser)
        for (QToolButton *b : { btnew, btdele, btyhsq, btyhunsq })
            b->setEnabled(false);
    toolPanel()->LayoutToolPanel(false);

    // An ordinary operator sees his own account row and nobody else's.
    reloadAccounts(m_state.OperatorCode);
    // Called directly because the grid's row signal is connected only after the first selection
    // was made.
    followGrid();
    resize(720, 480);
}

void OperatorsWindow::build()
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    // Each command becomes a tool panel button with a standard icon and a tooltip.
    auto add = [&](const QString &caption, const QString &hint, const QString &name,
                   QStyle::StandardPixmap pixmap, auto slot) {
        QToolButton *b = tools->addCommand(
            caption, name, this, std::move(slot), style()->standardIcon(pixmap));
        b->setToolTip(hint);
        return b;
    };
    btnew = add(QStringLiteral("增加"), QStringLiteral("增加一个新用户"), QStringLiteral("btnew"),
        QStyle::SP_FileIcon, &OperatorsWindow::addOperatorCommand);
    btdele = add(QStringLiteral("删除"), QStringLiteral("删除一个用户"), QStringLiteral("btdele"),
        QStyle::SP_TrashIcon, &OperatorsWindow::deleteOperatorCommand);
    btkl = add(QStringLiteral("口令"), QStringLiteral("设置用户口令"), QStringLiteral("btkl"),
        QStyle::SP_DialogResetButton, &OperatorsWindow::passwordCommand);
    // "1" asks for a grant and "0" for a revoke; CanToggleRight compares it with the node's state.
    btyhsq = add(QStringLiteral("授权"), QStringLiteral("授予用户模块使用权"),
        QStringLiteral("btyhsq"), QStyle::SP_DialogApplyButton,
        [this] { grantCommand(QStringLiteral("1")); });
    btyhunsq = add(QStringLiteral("禁权"), QStringLiteral("撤消用户模块使用权限"),
        QStringLiteral("btyhunsq"), QStyle::SP_DialogCancelButton,
        [this] { grantCommand(QStringLiteral("0")); });
    SpeedButtonHelp = add(QStringLiteral("帮助"), QString(), QStringLiteral("SpeedButtonHelp"),
        QStyle::SP_DialogHelpButton, [this] { showHelp(); });
    SpeedButtonClose = add(QStringLiteral("退出"), QString(), QStringLiteral("SpeedButtonClose"),
        QStyle::SP_DialogCloseButton, &FeatureWindow::closeWindow);
    // One of the pair is always shown pressed: the state of the selected node.
    auto *pair = new QButtonGroup(this);
    // Exclusive, so pressing one button releases the other.
    pair->setExclusive(true);
    for (QToolButton *b : { btyhsq, btyhunsq }) {
        b->setCheckable(true);
        pair->addButton(b);
    }

    DBGridyh = readOnlyGrid(this, QStringLiteral("DBGridyh"));
    DBGridyh->verticalHeader()->setDefaultSectionSize(DBGridyh->fontMetrics().height() + 6);
    DBGridyh->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_accounts = new QSqlQueryModel(this);
    DBGridyh->setModel(m_accounts);

    TreeViewyh = new QTreeWidget(this);
    TreeViewyh->setObjectName(QStringLiteral("TreeViewyh"));
    TreeViewyh->setHeaderHidden(true);
    TreeViewyh->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keys reach the tree itself while mouse presses reach its viewport, so both are filtered.
    TreeViewyh->installEventFilter(this);
    TreeViewyh->viewport()->installEventFilter(this);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(DBGridyh);
    split->addWidget(TreeViewyh);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({ 320, 400 });
    body()->addWidget(split, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Two empty panels fill the left of the bar; StatusPanel3 names the shown operator.
    status->addWidget(new QLabel(this), 1);
    status->addWidget(new QLabel(this), 1);
    StatusPanel3 = new QLabel(this);
    StatusPanel3->setObjectName(QStringLiteral("StatusPanel3"));
    status->addWidget(StatusPanel3, 2);
    layout()->addWidget(status);

    // A node opens by its mark, Enter or Space: its children are read from the library.
    onAction(TreeViewyh, &QTreeWidget::itemExpanded, this, &OperatorsWindow::expandNode);
    onAction(TreeViewyh, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem *current) { SyncRightButtons(current); });
}

void OperatorsWindow::reloadAccounts(const QString &selectCode)
{
    // The level column is derived from USEBJ of the account row.
    QString sql = QStringLiteral("SELECT USERNAME, MENUCODE, CASE WHEN USEBJ THEN '超级用户' "
                                 "ELSE '操作员' END FROM tsgyh WHERE BJ = '1'");
    if (!m_state.IsSuperUser)
        sql += QStringLiteral(" AND UPPER(USERNAME) = UPPER(?)");
    sql += QStringLiteral(" ORDER BY USERNAME");
    QSqlQuery query(m_db);
    query.prepare(sql);
    if (!m_state.IsSuperUser)
        query.addBindValue(m_state.OperatorCode);
    query.exec();
    m_accounts->setQuery(std::move(query));
    // The model fetches lazily; all rows are needed for rowCount and the search below.
    fetchAllRows(*m_accounts);
    const QStringList captions { QStringLiteral("代号"), QStringLiteral("用户名称"),
        QStringLiteral("用户级别") };
    for (int i = 0; i < captions.size(); ++i)
        m_accounts->setHeaderData(i, Qt::Horizontal, captions.at(i));
    DBGridyh->setColumnWidth(0, 70);
    DBGridyh->setColumnWidth(1, 120);
    DBGridyh->horizontalHeader()->setStretchLastSection(true);

    // Falls back to row 0 when no code matches, for example when `selectCode` is empty.
    int row = 0;
    for (int r = 0; r < m_accounts->rowCount(); ++r)
        if (m_accounts->index(r, 0).data().toString().compare(selectCode, Qt::CaseInsensitive) == 0)
            row = r;
    if (m_accounts->rowCount() > 0)
        DBGridyh->selectRow(row);
    // The grid follows the operator only after the first filling, so a refill selects
    // through followGrid() rather than through a half-built model.
    if (!m_followingGrid) {
        onAction(DBGridyh->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &OperatorsWindow::followGrid);
        m_followingGrid = true;
    }
}

void OperatorsWindow::followGrid()
{
    // With no current row the code stays empty and the tree is cleared.
    const QModelIndex current = DBGridyh->currentIndex();
    QString code, name;
    if (current.isValid()) {
        code = m_accounts->index(current.row(), 0).data().toString();
        name = m_accounts->index(current.row(), 1).data().toString();
    }
    // Skips a rebuild for the same operator unless the tree was emptied.
    if (code == m_code && name == m_name && TreeViewyh->topLevelItemCount() > 0)
        return;
    m_code = code;
    m_name = name;
    ShowOperatorRights();
}

void OperatorsWindow::selectOperator(const QString &code)
{
    // A refill may leave the current row number unchanged and emit nothing, so followGrid is
    // called as well.
    reloadAccounts(code);
    followGrid();
}

bool OperatorsWindow::selectedIsSuperUser() const
{
    const QModelIndex current = DBGridyh->currentIndex();
    if (!current.isValid())
        return false;
    // Read from the level column text built in reloadAccounts.
    return m_accounts->index(current.row(), 2).data().toString() == QStringLiteral("超级用户");
}

void OperatorsWindow::addRightsNode(QTreeWidgetItem *parent, const RightsRow &row)
{
    auto *node = new QTreeWidgetItem(parent, { row.caption });
    // Tree codes are kept to their first 20 characters.
    node->setData(0, kBmRole, row.bm.left(20));
    node->setData(0, kKindRole, RightsNode);
    setGranted(node, row.granted);
    // The placeholder gives the node its expand mark without reading its children yet.
    if (row.hasSub) {
        auto *placeholder = new QTreeWidgetItem(node, { kPlaceholder });
        placeholder->setData(0, kKindRole, PlaceholderNode);
    }
}

void OperatorsWindow::ShowOperatorRights()
{
    // clear() and setCurrentItem() fire currentItemChanged; the flag stops SyncRightButtons until
    // one final sync below.
    m_rebuilding = true;
    StatusPanel3->setText(QStringLiteral("当前用户:") + m_code + QLatin1Char(' ') + m_name);
    TreeViewyh->clear();
    if (m_code.isEmpty()) {
        m_rebuilding = false;
        return;
    }
    auto *root = new QTreeWidgetItem(TreeViewyh, { QStringLiteral("用户权限") });
    root->setData(0, kKindRole, RootNode);
    root->setIcon(0, nodeIcon(2));
    for (const RightsRow &row : childRights(m_db, m_code, 0, QString()))
        addRightsNode(root, row);
    root->setExpanded(true);
    TreeViewyh->scrollToTop();
    TreeViewyh->setCurrentItem(root);
    m_rebuilding = false;

    // Rights of a super user are not edited, nor by anyone but a super user.
    const bool mayChange = m_state.IsSuperUser && !selectedIsSuperUser();
    btyhsq->setEnabled(mayChange);
    btyhunsq->setEnabled(mayChange);
    SyncRightButtons(TreeViewyh->currentItem());
}

void OperatorsWindow::expandNode(QTreeWidgetItem *node)
{
    if (!hasPlaceholder(node))
        return;
    // Removing the placeholder makes later expansions of this node return at once.
    delete node->takeChild(0);
    const int depth = depthOf(node);
    for (const RightsRow &row : childRights(m_db, m_code, depth, node->data(0, kBmRole).toString()))
        addRightsNode(node, row);
    node->setExpanded(true);
}

QTreeWidgetItem *OperatorsWindow::findNode(const QString &bm) const
{
    // Walks every item in pre-order; rows not loaded yet cannot be found.
    QTreeWidgetItemIterator it(TreeViewyh);
    for (; *it; ++it)
        if ((*it)->data(0, kKindRole).toInt() == RightsNode
            && (*it)->data(0, kBmRole).toString() == bm)
            return *it;
    return nullptr;
}

bool OperatorsWindow::CanToggleRight(const QString &wanted) const
{
    const QTreeWidgetItem *node = TreeViewyh->currentItem();
    // Only rights nodes can change; the root and placeholders are refused.
    if (!node || node->data(0, kKindRole).toInt() != RightsNode)
        return false;
    // The grant button's enabled state carries the super-user check made in ShowOperatorRights.
    if (!btyhsq->isEnabled())
        return false;
    if (!m_state.IsSuperUser && m_code.compare(m_state.OperatorCode, Qt::CaseInsensitive) != 0)
        return false;
    const QTreeWidgetItem *parent = node->parent();
    // A rights node always has a parent. Below a revoked node nothing changes either way.
    if (parent->data(0, kKindRole).toInt() != RootNode && !isGranted(parent))
        return false;
    // Refuses a request that matches the current state, e.g. "1" on a granted node.
    return isGranted(node) ? wanted == QLatin1String("0") : wanted == QLatin1String("1");
}

bool OperatorsWindow::ToggleRight()
{
    QTreeWidgetItem *node = TreeViewyh->currentItem();
    if (!node)
        return false;
    // A top-level node has depth 1, giving MENULEVEL "0".
    const QString level = QString::number(depthOf(node) - 1);
    const QString bm = node->data(0, kBmRole).toString();
    if (isGranted(node)) {
        // A row that has gone meanwhile leaves the node as it is.
        if (!revokeRight(m_db, m_code, level, bm))
            return false;
        // The library revoked the whole subtree; this repaints the loaded part of it.
        MarkSubtreeImages(node);
        return true;
    }
    // A grant changes only this node, so only its picture changes.
    if (!grantRight(m_db, m_code, level, bm))
        return false;
    setGranted(node, true);
    return true;
}

void OperatorsWindow::MarkSubtreeImages(QTreeWidgetItem *node)
{
    if (!node || node->data(0, kKindRole).toInt() == PlaceholderNode)
        return;
    setGranted(node, false);
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->data(0, kKindRole).toInt() == PlaceholderNode)
            return;
        MarkSubtreeImages(node->child(i));
    }
}

void OperatorsWindow::SyncRightButtons(QTreeWidgetItem *node)
{
    // A granted node presses the grant button; anything else, null included, presses revoke.
    if (m_rebuilding)
        return;
    (isGranted(node) ? btyhsq : btyhunsq)->setChecked(true);
}

void OperatorsWindow::grantCommand(const QString &wanted)
{
    // Resynced even when refused, because the click already checked the pressed button.
    if (CanToggleRight(wanted) && ToggleRight())
        TreeViewyh->viewport()->update();
    SyncRightButtons(TreeViewyh->currentItem());
}

void OperatorsWindow::toggleAndSync()
{
    QTreeWidgetItem *node = TreeViewyh->currentItem();
    // Asks for the opposite of the node's state, so it flips the right.
    const QString wanted = isGranted(node) ? QStringLiteral("0") : QStringLiteral("1");
    if (CanToggleRight(wanted)) {
        if (ToggleRight())
            TreeViewyh->viewport()->update();
        SyncRightButtons(node);
    }
}

bool OperatorsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeViewyh->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons pass through to the tree's normal handling.
        if (mouse->button() != Qt::RightButton)
            return false;
        if (QTreeWidgetItem *node = TreeViewyh->itemAt(mouse->position().toPoint())) {
            TreeViewyh->setCurrentItem(node);
            // The click writes the right: a failure is told as a button's would be.
            runAction(this, [this] { toggleAndSync(); });
        }
        // A right press is consumed even on empty space, so it never changes selection itself.
        return true;
    }
    if (watched == TreeViewyh && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QTreeWidgetItem *node = TreeViewyh->currentItem();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter opens only a node with unread children and is always consumed.
            if (hasPlaceholder(node))
                node->setExpanded(true);
            return true;
        }
        const QString text = key->text();
        // Non-printing keys such as arrows keep the tree's normal navigation.
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        // Space flips the right, opens an unread node and then moves on like any other character.
        if (key->key() == Qt::Key_Space && node) {
            runAction(this, [this] { toggleAndSync(); });
            if (hasPlaceholder(node))
                node->setExpanded(true);
        }
        // Any character moves on to the next visible node.
        if (node)
            if (QTreeWidgetItem *next = TreeViewyh->itemBelow(node))
                TreeViewyh->setCurrentItem(next);
        return true;
    }
    return FeatureWindow::eventFilter(watched, event);
}

void OperatorsWindow::addOperatorCommand()
{
    AddOperatorDialog dialog(m_db, this);
    Interaction::current().exec(dialog);
    // The new operator becomes the selected one.
    if (!dialog.addedCode().isEmpty())
        selectOperator(dialog.addedCode());
}

void OperatorsWindow::deleteOperatorCommand()
{
    if (m_code.isEmpty())
        return;
    const QString refusal = operatorDeleteRefusal(m_db, m_state, m_code, selectedIsSuperUser());
    if (!refusal.isEmpty()) {
        showMessage(this, refusal, MessageIcon::Error);
        return;
    }
    if (!askYesNo(this, operatorDeleteQuestion(m_code, m_name), MessageIcon::Warning))
        return;
    deleteOperator(m_db, m_code);
    const int row = DBGridyh->currentIndex().row();
    // The model still holds the deleted row, so the following row, else the preceding one, is
    // chosen; a lone row gives an empty code and reloadAccounts falls back to row 0.
    const QString next = m_accounts->index(row + 1, 0).isValid()
        ? m_accounts->index(row + 1, 0).data().toString()
        : m_accounts->index(row - 1, 0).data().toString();
    selectOperator(next);
}

void OperatorsWindow::passwordCommand()
{
    if (m_code.isEmpty())
        return;
    // Ordinary operators may change only their own password.
    if (!m_state.IsSuperUser && m_code.compare(m_state.OperatorCode, Qt::CaseInsensitive) != 0) {
        showMessage(this, QStringLiteral("不是超级用户,不允许该其他用户口令!"), MessageIcon::Error);
        return;
    }
    ChangePasswordDialog dialog(m_state, m_db, m_code, m_name, this);
    Interaction::current().exec(dialog);
}

} // namespace lectora
