/*
 * Tests the desk navigation map built from a set of granted feature keys: which key pictures and
 * group pictures are enabled, that every key picture has a caption, that clicking pictures turns
 * its pages, and that its exit label asks the main window's exit question. Pictures with tag 0
 * stand for one key each; the group pictures in kGroups lead to pages and are enabled according to
 * the keys granted. Each test builds its own TestTree; only the last opens it and a MainWindow.
 */
#include "shell/main_window.h"
#include "shell/menu_rights.h"
#include "shell/navigation_map.h"
#include "shell/window_registry.h"
#include "test_tree.h"

#include <QLabel>
#include <QMdiArea>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

// The six group pictures, in the order enabledGroups reports them and the expected lists give
// them.
const QStringList kGroups { "ImageInits", "Imagetscgs", "Imagetsbms", "Imagejstjs", "Imagetslts",
    "Imagelxcbw" };

// Sorted so the comparison does not depend on the order findChildren returns.
QStringList enabledPictures(const NavigationMap &map)
{
    QStringList names;
    for (DeskPicture *p : map.findChildren<DeskPicture *>()) {
        if (p->isEnabled() && p->tag() == 0)
            names << p->objectName();
    }
    names.sort();
    return names;
}

QStringList enabledGroups(const NavigationMap &map)
{
    QStringList names;
    for (const QString &g : kGroups) {
        if (map.picture(g)->isEnabled())
            names << g;
    }
    return names;
}

} // namespace

class TestNavigationMap : public QObject
{
    Q_OBJECT

private slots:
    void picturesFollowRights_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QStringList>("groups");

        // Expected pictures are named after their keys with FORM replaced by Image; a granted key
        // may light no picture, as FORMTSGYHGL in the third row shows.
        QTest::newRow("cataloguing only")
            << QStringList { "FORMTSGTSBM" } << QStringList { "ImageTSGTSBM" }
            << QStringList { "Imagetsbms" };
        QTest::newRow("open-day calendar without readers or lending")
            << QStringList { "FORMTSGKGRL" } << QStringList { "ImageTSGKGRL" }
            << QStringList { "Imagetslts" };
        QTest::newRow("a reader key lights the circulation group")
            << QStringList { "FORMTSGDZDJ", "FORMTSGQKZD", "FORMTSGYHGL" }
            << QStringList { "ImageTSGDZDJ", "ImageTSGQKZD" }
            << QStringList { "Imagetslts", "Imagelxcbw" };
        QTest::newRow("nothing") << QStringList {} << QStringList {} << QStringList {};
    }

    void picturesFollowRights()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, pictures);
        QFETCH(QStringList, groups);
        TestTree tree;
        const QSet<QString> granted(keys.begin(), keys.end());
        // No parent widget: the map stands alone, outside any main window.
        NavigationMap map(nullptr, tree.state(), granted);
        QCOMPARE(enabledPictures(map), pictures);
        QCOMPARE(enabledGroups(map), groups);
        // The sub-group pictures keep their state: a circulation page always leads on.
        QVERIFY(map.picture(QStringLiteral("ImageTSGDZGL"))->isEnabled());
        QVERIFY(map.picture(QStringLiteral("ImageTSGLTGL"))->isEnabled());
    }

    void everyKeyPictureNamesAKey()
    {
        TestTree tree;
        NavigationMap map(nullptr, tree.state(), {});
        int keyPictures = 0;
        for (DeskPicture *p : map.findChildren<DeskPicture *>()) {
            if (p->tag() != 0)
                continue;
            ++keyPictures;
            QVERIFY2(!p->caption().isEmpty(), qPrintable(p->objectName()));
        }
        // The count pins the number of key pictures, so one added or lost fails here.
        QCOMPARE(keyPictures, 41);
    }

    void pagesTurn()
    {
        TestTree tree;
        NavigationMap map(nullptr, tree.state(), { QStringLiteral("FORMTSGDZJS") });
        QCOMPARE(map.currentPage()->objectName(), QStringLiteral("Panel1"));
        // Clicking walks Panel1 to group page Panel51, then sub-group page Panel512, and Image8
        // and Image6 step back one page each.
        QTest::mouseClick(map.picture(QStringLiteral("Imagetslts")), Qt::LeftButton);
        QCOMPARE(map.currentPage()->objectName(), QStringLiteral("Panel51"));
        QTest::mouseClick(map.picture(QStringLiteral("ImageTSGLTGL")), Qt::LeftButton);
        QCOMPARE(map.currentPage()->objectName(), QStringLiteral("Panel512"));
        QTest::mouseClick(map.picture(QStringLiteral("Image8")), Qt::LeftButton);
        QCOMPARE(map.currentPage()->objectName(), QStringLiteral("Panel51"));
        QTest::mouseClick(map.picture(QStringLiteral("Image6")), Qt::LeftButton);
        QCOMPARE(map.currentPage()->objectName(), QStringLiteral("Panel1"));
    }

    void exitLabelAsksTheMainWindowQuestion()
    {
        ScriptedInteraction ui;
        TestTree tree;
        tree.openAsSuperUser();
        WindowRegistry registry;
        MainWindow main(tree.state(), tree.data(), registry);
        // openDesk opens the map as the child FORMTSGDESK. Answering No keeps the program up, and
        // exactly one prompt starting 是否退出 shows the label asked the same question as closing the
        // main window.
        main.openDesk();
        auto *map
            = qobject_cast<NavigationMap *>(main.FindChildForm(QStringLiteral("FORMTSGDESK")));
        QVERIFY(map);
        ui.answer(QMessageBox::No);
        map->openItem(map->LabelExit);
        QCOMPARE(ui.prompts().size(), 1);
        QVERIFY(ui.prompts().first().text.startsWith(QStringLiteral("是否退出")));
    }
};

QTEST_MAIN(TestNavigationMap)
#include "tst_navigation_map.moc"
