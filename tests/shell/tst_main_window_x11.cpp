#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "test_tree.h"
#include "x_session.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

XSession *session = nullptr;

bool maximisedByTheWindowManager(QWidget *window)
{
    const QString state = session->windowProperty(window->winId(), QStringLiteral("_NET_WM_STATE"));
    return state.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT"))
        && state.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

// The status bar, with its first panel, ends on the screen.
bool statusBarOnTheScreen(TFormtsgmain &window)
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

} // namespace

class TestMainWindowX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!session->running())
            QSKIP(qPrintable(session->why()));
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QSKIP("xprop is not installed");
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
        TFormtsgmain window(tree.state(), tree.data(), registry);
        window.showMaximized();
        QTRY_VERIFY(maximisedByTheWindowManager(&window));
        QTRY_VERIFY(statusBarOnTheScreen(window));

        bool paused = false;
        window.setLoginRunner([&] {
            session->pauseWindowManager();
            paused = true;
            return true;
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
};

int main(int argc, char **argv)
{
    XSession x11;
    session = &x11;
    x11.start(); // the test cases skip with its reason when it could not start
    const auto application = makeProgramApplication(argc, argv);
    TestMainWindowX11 test;
    return runTests(&test, argc, argv);
}

#include "tst_main_window_x11.moc"
