#pragma once

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

namespace lectora {

// One rights row of an operator (tsgyh, BJ "0").
struct RightsRow
{
    QString level; // MENULEVEL: "0" top level, "1" to "5" deeper
    QString bm; // tree code; a child's code begins with its parent's
    QString caption; // MENUNAME
    bool hasSub = false; // HASSUB
    bool granted = false; // USEBJ
    QString key; // MENUCODE, upper-cased
};

// A menu item built from the granted rows: a command (key set, no children) or a
// submenu.
struct MenuNode
{
    QString key;
    QString caption;
    bool hasSub = false;
    QList<MenuNode> children;
};

// The rights rows of `operatorCode`, ordered by MENULEVEL, then BM. Throws DbError.
QList<RightsRow> loadRightsRows(QSqlDatabase db, const QString &operatorCode);

// The operator's menu tree: the granted top-level rows and, below each granted submenu,
// its granted children, recursively. A row not granted hides everything below it. A
// submenu whose caption contains "帮助" is left without children: the main window fills
// it with its fixed help items.
QList<MenuNode> buildMenuTree(const QList<RightsRow> &rows);

// The keys the operator can reach through his menu tree.
QSet<QString> menuKeys(const QList<MenuNode> &tree);

// The keys `operatorCode` holds: those his menu offers him. Throws DbError.
QSet<QString> grantedMenuKeys(QSqlDatabase db, const QString &operatorCode);

} // namespace lectora
