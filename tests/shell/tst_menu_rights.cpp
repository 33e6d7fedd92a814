/*
 * Tests how rights rows become a menu tree and a set of feature keys an operator may open. The
 * data-driven test feeds hand-made rows to buildMenuTree and compares an indented outline of
 * captions and keys. The other two open a test database as the super user: one revokes a top-level
 * row and checks what grantedMenuKeys still returns; the other checks that the rows loaded for
 * TREL and SYS form a well-built tree, name every entry of featureKeys() on exactly one leaf, and
 * have the same shape for both operators.
 */
#include "platform/sql_query.h"
#include "shell/feature_keys.h"
#include "shell/menu_rights.h"
#include "test_tree.h"

#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

// Fields go in RightsRow's member order: level, code, caption, whether it opens a submenu, whether
// it is granted, and key. Captions are read as UTF-8 because they are Chinese; the rest are
// Latin-1. The key defaults to empty, as submenu rows carry none.
RightsRow row(const char *level, const char *bm, const char *caption, bool hasSub, bool granted,
    const char *key = "")
{
    return RightsRow { QString::fromLatin1(level), QString::fromLatin1(bm),
        QString::fromUtf8(caption), hasSub, granted, QString::fromLatin1(key) };
}

// Captions of a tree, one line per node, children indented.
QStringList outline(const QList<MenuNode> &nodes, const QString &indent = {})
{
    // Each node gives one line, its caption plus "=key" when it has a key (e.g.
    // "图书编目=FORMTSGTSBM"), and its children follow at once with two more spaces, so a whole tree
    // compares as one flat list.
    QStringList lines;
    for (const MenuNode &n : nodes) {
        lines << indent + n.caption + (n.key.isEmpty() ? QString() : QLatin1Char('=') + n.key);
        lines << outline(n.children, indent + QStringLiteral("  "));
    }
    return lines;
}

} // namespace

class TestMenuRights : public QObject
{
    Q_OBJECT

private slots:
    void tree_data()
    {
        QTest::addColumn<QList<RightsRow>>("rows");
        QTest::addColumn<QStringList>("expected");

        // Rows come ordered by level, then code.
        const QList<RightsRow> base {
            row("0", "1", "编目", true, true),
            row("0", "2", "流通", true, true),
            row("0", "3", "退出登记", false, true, "FORMTSGXTBF"),
            row("1", "11", "图书编目", false, true, "FORMTSGTSBM"),
            row("1", "12", "条码", true, true),
            row("1", "21", "读者", true, false),
            row("1", "22", "读者借书", false, true, "FORMTSGDZJS"),
            row("2", "121", "制作条码", false, true, "FORMTSGTMGL"),
            row("2", "122", "类目表", false, false, "FORMTSGTSLM"),
            row("2", "211", "读者登记", false, true, "FORMTSGDZDJ"),
        };
        // 读者 (code 21) is not granted, so 读者登记 (211) under it is gone though granted itself; 类目表
        // (122) is not granted and drops out of 条码; the top-level leaf 退出登记 keeps its key.
        QTest::newRow("granted subtree, ungranted node hides its children")
            << base
            << QStringList { "编目", "  图书编目=FORMTSGTSBM", "  条码", "    制作条码=FORMTSGTMGL",
                   "流通", "  读者借书=FORMTSGDZJS", "退出登记=FORMTSGXTBF" };

        // Row 0 is 编目 (code 1); revoking it also takes 图书编目, 条码 and 制作条码, which sit under it.
        QList<RightsRow> topRevoked = base;
        topRevoked[0].granted = false;
        QTest::newRow("revoked top level hides its whole subtree")
            << topRevoked
            << QStringList { "流通", "  读者借书=FORMTSGDZJS", "退出登记=FORMTSGXTBF" };

        QList<RightsRow> nothing = base;
        for (RightsRow &r : nothing)
            r.granted = false;
        QTest::newRow("nothing granted") << nothing << QStringList {};

        // A top-level caption with 帮助 in it keeps its node, but even its granted children do not
        // appear.
        QTest::newRow("a help submenu gets no rows of its own")
            << QList<RightsRow> { row("0", "1", "系统帮助", true, true),
                   row("1", "11", "说明", false, true, "FORMTSGTSBM") }
            << QStringList { "系统帮助" };
    }

    void tree()
    {
        QFETCH(QList<RightsRow>, rows);
        QFETCH(QStringList, expected);
        const QList<MenuNode> tree = buildMenuTree(rows);
        QCOMPARE(outline(tree), expected);
        // Only the top level is checked: a node that opens a submenu must never carry a key.
        for (const MenuNode &n : tree) {
            if (n.hasSub)
                QVERIFY(n.key.isEmpty());
        }
    }

    void grantedKeysFollowTheMenu()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        // A child left granted under a revoked parent is not reachable, so not held.
        execSql(db,
            QStringLiteral("UPDATE tsgyh SET USEBJ = 0 WHERE USERNAME = 'SYS' AND BJ = '0' "
                           "AND MENULEVEL = '0' AND MENUNAME = '图书编目'"));
        // SYS's top-level 图书编目 row is revoked above; its key must be gone while a circulation key
        // stays, and TREL and an operator with no rows hold nothing.
        const QSet<QString> keys = grantedMenuKeys(db, QStringLiteral("SYS"));
        QVERIFY(!keys.contains(QStringLiteral("FORMTSGTSBM")));
        QVERIFY(keys.contains(QStringLiteral("FORMTSGDZJS")));
        QVERIFY(grantedMenuKeys(db, QStringLiteral("TREL")).isEmpty());
        QVERIFY(grantedMenuKeys(db, QStringLiteral("NOBODY")).isEmpty());
    }

    // The shipped template must offer every feature key exactly once, in a tree the
    // operators manager can edit, and the super user must hold all of it.
    void shippedTemplateCoversEveryKey()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();

        QSet<QString> tableKeys;
        for (const FeatureKey &k : featureKeys())
            tableKeys.insert(k.key);

        for (const QString &op : { QStringLiteral("TREL"), QStringLiteral("SYS") }) {
            const QList<RightsRow> rows = loadRightsRows(db, op);
            QSet<QString> codes;
            QMultiHash<QString, QString> leafKeys;
            for (const RightsRow &r : rows) {
                QVERIFY2(!codes.contains(r.bm), qPrintable(r.bm));
                codes.insert(r.bm);
            }
            // Codes grow one character per level and start with their parent's code: a level-2
            // code such as "121" needs "12" to be present.
            for (const RightsRow &r : rows) {
                const int level = r.level.toInt();
                QCOMPARE(r.bm.size(), level + 1);
                if (level > 0)
                    QVERIFY2(codes.contains(r.bm.left(level)), qPrintable(r.bm));
                if (level == 0) {
                    QVERIFY(!r.caption.contains(QStringLiteral("帮助")));
                    QVERIFY(r.caption != QLatin1String("CZLINE"));
                }
                QVERIFY(!r.caption.isEmpty());
                if (r.hasSub) {
                    QVERIFY(r.key.isEmpty());
                } else {
                    QVERIFY2(tableKeys.contains(r.key), qPrintable(r.key));
                    leafKeys.insert(r.key, r.bm);
                }
            }
            // The set comparison proves every feature key is on some leaf; the multihash size
            // matching the key count then proves no key is on two leaves.
            QCOMPARE(QSet<QString>(leafKeys.keyBegin(), leafKeys.keyEnd()), tableKeys);
            QCOMPARE(leafKeys.size(), tableKeys.size());
        }
        QCOMPARE(grantedMenuKeys(db, QStringLiteral("SYS")).size(), featureKeys().size());

        // Both operators hold the same tree.
        const QString shape = QStringLiteral(
            "SELECT MENULEVEL, BM, MENUNAME, HASSUB, IFNULL(MENUCODE,'') FROM tsgyh "
            "WHERE BJ = '0' AND USERNAME = ? ORDER BY MENULEVEL, BM");
        QSqlQuery a = execSql(db, shape, { QStringLiteral("TREL") });
        QSqlQuery b = execSql(db, shape, { QStringLiteral("SYS") });
        // Rows are walked in step, level then code, comparing all five columns; the final check
        // catches SYS having rows TREL lacks.
        while (a.next()) {
            QVERIFY(b.next());
            for (int i = 0; i < 5; ++i)
                QCOMPARE(a.value(i), b.value(i));
        }
        QVERIFY(!b.next());
    }
};

QTEST_GUILESS_MAIN(TestMenuRights)
#include "tst_menu_rights.moc"
