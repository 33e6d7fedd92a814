/*
 * Turns an operator's rights rows from the tsgyh table into a menu tree and into the set of keys
 * that tree reaches. loadRightsRows reads the rows ordered by level, then code. buildMenuTree
 * takes the granted level "0" rows, and nodeOf and childrenOf recurse into each granted submenu;
 * they rely on that ordering to find a parent's children side by side. menuKeys flattens the tree
 * back into keys, and grantedMenuKeys chains the three steps.
 */
#include "menu_rights.h"

#include "platform/sql_query.h"

#include <QSqlQuery>

namespace lectora {

namespace {

const QString kHelpCaption = QStringLiteral("帮助");

// The children of the row at `parent`: rows one level deeper whose code begins with the
// parent's. Rows are ordered by level and code, so they stand together.
QList<MenuNode> childrenOf(const QList<RightsRow> &rows, qsizetype parent);

MenuNode nodeOf(const QList<RightsRow> &rows, qsizetype index)
{
    const RightsRow &row = rows.at(index);
    MenuNode node;
    node.caption = row.caption;
    node.hasSub = row.hasSub;
    // A command row keeps its key. A submenu row gets its granted children, unless its caption
    // contains the help caption, in which case its children stay empty.
    if (!row.hasSub)
        node.key = row.key;
    else if (!row.caption.contains(kHelpCaption))
        node.children = childrenOf(rows, index);
    return node;
}

QList<MenuNode> childrenOf(const QList<RightsRow> &rows, qsizetype parent)
{
    const RightsRow &p = rows.at(parent);
    // Levels are compared as strings, so a parent at level "1" looks only for rows whose level is
    // exactly "2".
    const QString childLevel = QString::number(p.level.toInt() + 1);
    QList<MenuNode> children;
    // Skips to the first row at the child level whose code begins with the parent's code. The next
    // loop stops at the first row that fails this test, so it depends on the level-then-code order
    // to keep matching rows together. For example, parent "01" takes "0101" and "0102" and stops
    // at "02…".
    qsizetype i = 0;
    while (i < rows.size() && !(rows.at(i).level == childLevel && rows.at(i).bm.startsWith(p.bm)))
        ++i;
    for (; i < rows.size() && rows.at(i).level == childLevel && rows.at(i).bm.startsWith(p.bm);
         ++i) {
        // A row that is not granted is dropped together with everything below it, because its
        // children are reached only through it.
        if (rows.at(i).granted)
            children << nodeOf(rows, i);
    }
    return children;
}

} // namespace

QList<RightsRow> loadRightsRows(QSqlDatabase db, const QString &operatorCode)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT MENULEVEL, BM, MENUNAME, HASSUB, USEBJ, MENUCODE "
                       "FROM tsgyh WHERE BJ = '0' AND USERNAME = ? "
                       "ORDER BY MENULEVEL, BM"),
        { operatorCode });
    QList<RightsRow> rows;
    while (q.next()) {
        RightsRow row;
        row.level = q.value(QStringLiteral("MENULEVEL")).toString();
        row.bm = q.value(QStringLiteral("BM")).toString();
        row.caption = q.value(QStringLiteral("MENUNAME")).toString();
        // HASSUB and USEBJ are read as integers, and any non-zero value counts as true.
        row.hasSub = q.value(QStringLiteral("HASSUB")).toInt() != 0;
        row.granted = q.value(QStringLiteral("USEBJ")).toInt() != 0;
        row.key = q.value(QStringLiteral("MENUCODE")).toString().toUpper();
        rows << row;
    }
    return rows;
}

QList<MenuNode> buildMenuTree(const QList<RightsRow> &rows)
{
    QList<MenuNode> tree;
    // The loop stops at the first row whose level is not "0". The ordering puts all top-level rows
    // first.
    for (qsizetype i = 0; i < rows.size() && rows.at(i).level == QLatin1String("0"); ++i) {
        if (rows.at(i).granted)
            tree << nodeOf(rows, i);
    }
    return tree;
}

QSet<QString> menuKeys(const QList<MenuNode> &tree)
{
    QSet<QString> keys;
    // A submenu adds its children's keys recursively, so a help submenu with no children adds
    // none. A command with an empty key adds nothing, and repeated keys collapse in the set.
    for (const MenuNode &node : tree) {
        if (node.hasSub)
            keys.unite(menuKeys(node.children));
        else if (!node.key.isEmpty())
            keys.insert(node.key);
    }
    return keys;
}

QSet<QString> grantedMenuKeys(QSqlDatabase db, const QString &operatorCode)
{
    return menuKeys(buildMenuTree(loadRightsRows(db, operatorCode)));
}

} // namespace lectora
