#include "app/all_windows.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/browse_edit_controller.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "test_tree.h"
#include "x_session.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

// The menu items of `key` in a menu and its submenus.
QList<QAction *> itemsOf(QWidget *menu, const QString &key)
{
    QList<QAction *> items;
    for (QAction *action : menu->actions()) {
        if (action->menu())
            items += itemsOf(action->menu(), key);
        else if (action->data().toString() == key)
            items << action;
    }
    return items;
}

XSession *session = nullptr;

bool maximisedByTheWindowManager(QWidget *window)
{
    const QString state = session->windowProperty(window->winId(), QStringLiteral("_NET_WM_STATE"));
    return state.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT"))
        && state.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

// The status bar, with its first panel, ends on the screen.
bool statusBarOnTheScreen(MainWindow &window)
{
    QLabel *panel = window.statusPanel(0);
    const QPoint bottom = panel->mapToGlobal(QPoint(0, panel->height() - 1));
    return window.screen()->geometry().contains(bottom);
}

// Returns once the window manager has handled every request made before: it has taken a
// new window in (openbox gives a window its frame extents when it manages it).
bool windowManagerCaughtUp()
{
    QWidget probe;
    probe.resize(50, 50);
    probe.show();
    return QTest::qWaitFor([&] {
        return session->windowProperty(probe.winId(), QStringLiteral("_NET_FRAME_EXTENTS"))
            .contains(QLatin1Char('='));
    });
}

// The field of `window` labelled `caption`.
QLineEdit *fieldLabelled(QWidget *window, const QString &caption)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text().remove(QLatin1Char('&')).trimmed() != caption)
            continue;
        if (auto *buddy = qobject_cast<QLineEdit *>(label->buddy()))
            return buddy;
        if (auto *form = qobject_cast<QFormLayout *>(label->parentWidget()->layout())) {
            int row = -1;
            QFormLayout::ItemRole role;
            form->getWidgetPosition(label, &row, &role);
            if (QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole))
                if (auto *line = qobject_cast<QLineEdit *>(item->widget()))
                    return line;
        }
    }
    return nullptr;
}

} // namespace

class TestMainWindowX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LECTORA_REQUIRE_X_SESSION(*session);
        LECTORA_REQUIRE_TOOLS("xprop");
        QCoreApplication::setApplicationName(QStringLiteral("Orvane图书馆管理信息系统"));
    }

    void staysMaximisedWhenTheWindowManagerIsLate_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("重新登录") << QString();
        QTest::newRow("帮助 → 示例数据") << QStringLiteral("SAMPLE");
    }

    // The window manager stops while the operator logs in again and catches up later.
    void staysMaximisedWhenTheWindowManagerIsLate()
    {
        QFETCH(QString, key);
        ScriptedInteraction ui;
        TestTree tree;
        tree.openAsSuperUser();
        WindowRegistry registry;
        MainWindow window(tree.state(), tree.data(), registry);
        window.showMaximized();
        QTRY_VERIFY(maximisedByTheWindowManager(&window));
        QTRY_VERIFY(statusBarOnTheScreen(window));

        bool paused = false;
        window.setLoginRunner([&] {
            session->pauseWindowManager();
            paused = true;
            return LoginOutcome::LoggedIn;
        });
        const auto resume = qScopeGuard([] { session->resumeWindowManager(); });
        if (key.isEmpty())
            window.ToolButtonDL->trigger();
        else
            window.dispatch(key);
        QVERIFY(paused);
        QTest::qWait(1500);
        session->resumeWindowManager();

        QVERIFY(windowManagerCaughtUp());
        QVERIFY(window.isVisible());
        QTRY_VERIFY(maximisedByTheWindowManager(&window));
        QTRY_VERIFY(statusBarOnTheScreen(window));
        QVERIFY(window.isMaximized());
    }

    void exitWithAnOpenRecord_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("leaving");
        const QString catalogue = QStringLiteral("FORMTSGTSBM");
        const QString title = QStringLiteral("正题名");
        QTest::newRow("图书编目, Alt+F4") << catalogue << title << "alt+F4"
                                          << "退出";
        // What the frame's close box and the task bar send: a close of the main window.
        QTest::newRow("图书编目, 关闭框") << catalogue << title << "close"
                                          << "退出";
        QTest::newRow("图书编目, 菜单 退出") << catalogue << title << "EXIT"
                                             << "退出";
        QTest::newRow("图书编目, 工具条 退出") << catalogue << title << "quit"
                                               << "退出";
        QTest::newRow("图书编目, 重新登录") << catalogue << title << "relogin"
                                            << "重新登录";
        QTest::newRow("图书编目, 示例数据") << catalogue << title << "SAMPLE"
                                            << "切换示例数据";
        // Chosen from a menu, whose item toggles its check mark as it is clicked.
        QTest::newRow("图书编目, 菜单 示例数据") << catalogue << title << "menu SAMPLE"
                                                 << "切换示例数据";
        QTest::newRow("图书编目, 右键菜单 示例数据") << catalogue << title << "popup SAMPLE"
                                                     << "切换示例数据";
        const QString readers = QStringLiteral("FORMTSGDZDJ");
        QTest::newRow("读者登记, Alt+F4") << readers << "读者姓名"
                                          << "alt+F4"
                                          << "退出";
        QTest::newRow("读者登记, 重新登录") << readers << "读者姓名"
                                            << "relogin"
                                            << "重新登录";
    }

    // Every way out of the program, and of the operator's login, with a record being
    // added: the way out is refused naming the window, which comes forward with the keys in
    // the field that was being typed; nothing is stored, nothing lost, nothing switched.
    void exitWithAnOpenRecord()
    {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, path);
        QFETCH(QString, leaving);
        ScriptedInteraction ui;
        TestTree tree;
        tree.openAsSuperUser();
        WindowRegistry registry;
        registerAllWindows(registry);
        MainWindow main(tree.state(), tree.data(), registry);
        bool loggedIn = false;
        main.setLoginRunner([&] {
            loggedIn = true;
            return LoginOutcome::LoggedIn;
        });
        main.show();
        QVERIFY(QTest::qWaitFor(
            [&] { return main.isActiveWindow() && session->activeWindow() == main.winId(); },
            20000));
        main.dispatch(window);
        QWidget *editing = main.FindChildForm(window);
        QVERIFY(editing);
        // A second window opened after it, in front: the refusal brings the right one back.
        main.dispatch(QStringLiteral("FORMTSGCBS"));
        main.BringChildToFront(window);
        QLineEdit *typed = fieldLabelled(editing, field);
        QVERIFY(typed);
        QTRY_VERIFY(main.isActiveWindow());
        QVERIFY(session->keysTo(editing, { QStringLiteral("key"), QStringLiteral("Insert") }));
        auto *controller = editing->findChild<BrowseEditController *>();
        QTRY_VERIFY(controller->isEditing());
        typed->setFocus(Qt::TabFocusReason);
        QVERIFY(session->keysTo(typed,
            { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
                QStringLiteral("UnsavedTitle") }));
        QTRY_COMPARE(typed->text(), QStringLiteral("UnsavedTitle"));
        main.BringChildToFront(QStringLiteral("FORMTSGCBS"));
        QTRY_VERIFY(!typed->hasFocus());
        const bool sampleBefore
            = IniFile(tree.state().settingsFile())
                  .readBool(QStringLiteral("TSG_CSCS"), QStringLiteral("SAMPBZ"), false);

        ui.clear();
        if (path == QLatin1String("alt+F4"))
            QVERIFY(session->keysTo(&main, { QStringLiteral("key"), path }));
        else if (path == QLatin1String("close"))
            main.close();
        else if (path == QLatin1String("quit"))
            main.ToolButtonquit->trigger();
        else if (path == QLatin1String("relogin"))
            main.ToolButtonDL->trigger();
        else if (path.endsWith(QLatin1String(" SAMPLE")))
            itemsOf(path.startsWith(QLatin1String("menu")) ? static_cast<QWidget *>(main.menuBar())
                                                           : main.popupMenu(),
                QStringLiteral("SAMPLE"))
                .constFirst()
                ->trigger();
        else
            main.dispatch(path);

        QTRY_COMPARE(ui.texts().size(), 1);
        const QString refusal = ui.texts().constFirst();
        QVERIFY2(refusal.contains(editing->windowTitle()) && refusal.contains(leaving),
            qPrintable(refusal));
        QVERIFY(main.isVisible());
        QVERIFY(!loggedIn);
        QCOMPARE(IniFile(tree.state().settingsFile())
                     .readBool(QStringLiteral("TSG_CSCS"), QStringLiteral("SAMPBZ"), false),
            sampleBefore);
        // Both 示例数据 items show the library still in use, so the next choice switches
        // the right way.
        const QList<QAction *> sampleItems = itemsOf(main.menuBar(), QStringLiteral("SAMPLE"))
            + itemsOf(main.popupMenu(), QStringLiteral("SAMPLE"));
        QCOMPARE(sampleItems.size(), 2);
        for (const QAction *item : sampleItems)
            QCOMPARE(item->isChecked(), sampleBefore);
        QVERIFY(controller->isEditing());
        QCOMPARE(main.mdiArea()->activeSubWindow()->widget(), editing);
        QTRY_VERIFY(typed->hasFocus());
        QCOMPARE(typed->text(), QStringLiteral("UnsavedTitle"));

        // Cancelled there, the way out is open again: the program's own question comes.
        controller->cancel();
        ui.clear();
        ui.answer(QMessageBox::No);
        main.close();
        QCOMPARE(ui.texts().size(), 1);
        QVERIFY(ui.texts().constFirst().startsWith(QStringLiteral("是否退出")));
    }
};

int main(int argc, char **argv)
{
    XSession x11;
    session = &x11;
    x11.start(); // the test cases skip or fail with its reason when it could not start
    const auto application = makeProgramApplication(argc, argv);
    TestMainWindowX11 test;
    return runTests(&test, argc, argv);
}

#include "tst_main_window_x11.moc"
