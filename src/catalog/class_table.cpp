/*
 * Reads and writes the library's classification rows in TSG_LMB and keeps a tree model of them for
 * display. The free functions run the queries, check a new class code against its parent's code
 * and build the message texts. ClassTree owns a QStandardItemModel whose single root stands for
 * the whole classification. load() hangs the top classes under that root, and select() reads a
 * node's children from the database only when that node is chosen. Each node carries its code,
 * level and a root flag in custom data roles, which the static accessors read back. addChild,
 * updateChild and removeChild change only the tree, so callers use them to mirror rows they have
 * already written or deleted.
 */
#include "class_table.h"

#include "platform/sql_query.h"

#include <QSqlQuery>
#include <QStandardItemModel>

namespace lectora {

namespace {

// Only the root node sets kRootRole; class nodes lack it, so isRoot reads false for them.
constexpr int kCodeRole = Qt::UserRole + 1;
constexpr int kLevelRole = Qt::UserRole + 2;
constexpr int kRootRole = Qt::UserRole + 3;

// Columns are read by name, so every query passed in must select LMBH, LMMC, LMNL and PLMH.
QList<ClassRow> readRows(QSqlQuery &q)
{
    QList<ClassRow> rows;
    while (q.next())
        rows << ClassRow { q.value(QStringLiteral("LMBH")).toString(),
            q.value(QStringLiteral("LMMC")).toString(), q.value(QStringLiteral("LMNL")).toInt(),
            q.value(QStringLiteral("PLMH")).toString() };
    return rows;
}

QStandardItem *makeNode(const ClassRow &row)
{
    // No root flag is set here, so a node made from any row counts as a class node.
    auto *item = new QStandardItem(classNodeText(row.code, row.name));
    item->setEditable(false);
    item->setData(row.code, kCodeRole);
    item->setData(row.level, kLevelRole);
    return item;
}

} // namespace

QString classNodeText(const QString &code, const QString &name)
{
    // For example, code "A1" and name "Maps" give "A1 Maps".
    return code + QLatin1Char(' ') + name;
}

int maxClassLevel(QSqlDatabase db)
{
    // load() clamps this value to at least 0 before using it as a size.
    return scalar(db, QStringLiteral("SELECT MAX(LMNL) FROM TSG_LMB")).toInt();
}

QList<ClassRow> topClasses(QSqlDatabase db)
{
    // A top class is a row whose parent code is either an empty string or NULL.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT LMBH, LMMC, LMNL, PLMH FROM TSG_LMB "
                       "WHERE (PLMH = '') OR (PLMH IS NULL) ORDER BY LMBH"));
    return readRows(q);
}

QList<ClassRow> childClasses(QSqlDatabase db, const QString &code)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT LMBH, LMMC, LMNL, PLMH FROM TSG_LMB WHERE PLMH = ? ORDER BY Mey"),
        { code });
    return readRows(q);
}

ClassRow newClassRow(const QString &parentCode, int parentLevel)
{
    // The new code starts as the parent's code, so the operator only types the rest. For example,
    // parent "A1" at level 2 gives code "A1", level 3 and parent "A1".
    return ClassRow { parentCode, QString(), parentLevel + 1, parentCode };
}

ClassCodeCheck checkClassCode(const QString &code, const QString &parentCode)
{
    // Only the code is trimmed, and the prefix test is case-sensitive. With parent "A1", " A12 "
    // gives Fits and "B3" gives Borrowed. An empty parent code (the root) makes every non-blank
    // code Fits.
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return ClassCodeCheck::Blank;
    return trimmed.startsWith(parentCode) ? ClassCodeCheck::Fits : ClassCodeCheck::Borrowed;
}

QString borrowedCodeQuestion()
{
    return QStringLiteral("  当前分类号的前几位与上级分类号不符, 该分类号是否采用借号法？ ");
}

int countSubclasses(QSqlDatabase db, const QString &code)
{
    // Compared by prefix rather than LIKE, so "_" or "%" in a code match only themselves.
    return scalar(db,
        QStringLiteral("SELECT COUNT(*) FROM TSG_LMB WHERE SUBSTR(PLMH, 1, LENGTH(?)) = ?"),
        { code, code })
        .toInt();
}

QString deleteClassQuestion(const QString &name)
{
    return QStringLiteral("    您确定删除这条记录吗?      \r类目名称：") + name;
}

QString deleteSubclassesQuestion(int count)
{
    return QStringLiteral("  这个类目下还有%1个子类目，继续删除吗？  ").arg(count);
}

int deleteClass(QSqlDatabase db, const QString &code, const QString &parentCode)
{
    // IFNULL lets an empty parent match rows stored with either '' or NULL.
    QSqlQuery q = parentCode.isEmpty()
        ? execSql(db,
            QStringLiteral("DELETE FROM TSG_LMB WHERE LMBH = ? AND IFNULL(PLMH, '') = ''"),
            { code })
        : execSql(db, QStringLiteral("DELETE FROM TSG_LMB WHERE LMBH = ? AND PLMH = ?"),
            { code, parentCode });
    // numRowsAffected is -1 when the driver cannot report the count.
    return q.numRowsAffected();
}

QString storeClassFailedMessage(const QString &engineText)
{
    return QStringLiteral("写数据失败。\n") + engineText;
}

ClassTree::ClassTree(QSqlDatabase db)
    : m_db(db)
    , m_model(std::make_unique<QStandardItemModel>())
{ }

ClassTree::~ClassTree() = default;

void ClassTree::load()
{
    // clear() frees every node from an earlier load, including the previous m_root.
    m_model->clear();
    m_root = new QStandardItem(kClassTreeRoot);
    m_root->setEditable(false);
    m_root->setData(QString(), kCodeRole);
    // The root has an empty code and level 0, so newClassRow under it yields level-1 classes.
    m_root->setData(0, kLevelRole);
    m_root->setData(true, kRootRole);
    m_model->appendRow(m_root);

    // The last node added at each level; a class goes under the last one of the level
    // above it.
    QList<QStandardItem *> lastAtLevel(std::max(maxClassLevel(m_db), 0) + 1, nullptr);
    lastAtLevel[0] = m_root;
    // Example with a maximum level of 3: the list holds 4 slots, and a row of level 2 goes under
    // the last level-1 node added. If no level-1 node has come yet, it goes to the top of the
    // model. A level-0 row also goes to the top and takes slot 0, so later level-1 rows hang under
    // it.
    for (const ClassRow &row : topClasses(m_db)) {
        const int level = row.level;
        QStandardItem *parent
            = level >= 1 && level - 1 < lastAtLevel.size() ? lastAtLevel[level - 1] : nullptr;
        QStandardItem *node = makeNode(row);
        if (parent)
            parent->appendRow(node);
        else
            m_model->appendRow(node);
        if (level >= 0 && level < lastAtLevel.size())
            lastAtLevel[level] = node;
    }
}

bool ClassTree::select(QStandardItem *node, bool expanded)
{
    if (!node)
        return false;
    // A node that is expanded and already has children keeps them, and so does the root once load
    // filled it. A collapsed node is read again, which drops any deeper branches loaded before.
    if ((expanded && node->hasChildren()) || (isRoot(node) && node->hasChildren()))
        return false;
    const QList<ClassRow> rows = childClasses(m_db, codeOf(node));
    // When the database has no children for the node, its existing children are left as they are.
    if (rows.isEmpty())
        return false;
    node->removeRows(0, node->rowCount());
    for (const ClassRow &row : rows)
        node->appendRow(makeNode(row));
    return true;
}

bool ClassTree::isRoot(const QStandardItem *node)
{
    return node && node->data(kRootRole).toBool();
}

QString ClassTree::codeOf(const QStandardItem *node)
{
    return node ? node->data(kCodeRole).toString() : QString();
}

int ClassTree::levelOf(const QStandardItem *node)
{
    return node ? node->data(kLevelRole).toInt() : 0;
}

QStandardItem *ClassTree::childWithCode(QStandardItem *parent, const QString &code) const
{
    if (!parent)
        return nullptr;
    // Only direct children are searched; the first with the code wins.
    for (int i = 0; i < parent->rowCount(); ++i) {
        QStandardItem *child = parent->child(i);
        if (codeOf(child) == code)
            return child;
    }
    return nullptr;
}

QStandardItem *ClassTree::addChild(QStandardItem *parent, const ClassRow &row)
{
    // `parent` must not be null; it is used without a check.
    QStandardItem *node = makeNode(row);
    parent->appendRow(node);
    return node;
}

void ClassTree::updateChild(QStandardItem *parent, const QString &code, const ClassRow &row)
{
    // The node is found by its old code. Its level is left unchanged, and nothing happens when no
    // child matches.
    if (QStandardItem *child = childWithCode(parent, code)) {
        child->setText(classNodeText(row.code, row.name));
        child->setData(row.code, kCodeRole);
    }
}

void ClassTree::removeChild(QStandardItem *parent, const QString &code)
{
    // Removes only the node; the database row is untouched.
    if (QStandardItem *child = childWithCode(parent, code))
        parent->removeRow(child->row());
}

} // namespace lectora
