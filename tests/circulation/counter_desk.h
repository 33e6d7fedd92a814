#pragma once

#include "app/all_windows.h"
#include "circulation_fixture.h"
#include "shell/enter_moves_focus.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

#include <memory>

namespace lectora::test {

// The main window with every window registered, over a reader (card 0000000123) with one
// open loan (copy 000000000000777), the help pages in the tree and the program's keys.
struct CounterDesk
{
    CirculationFixture f;
    ScriptedInteraction ui;
    WindowRegistry registry;
    std::unique_ptr<MainWindow> main;

    CounterDesk()
    {
        f.addType(QStringLiteral("学生"), 2, 5);
        f.addReader(QStringLiteral("0000000123"), QStringLiteral("张三"), QStringLiteral("学生"),
            f.workDate);
        f.addCopy(QStringLiteral("000000000000777"), QStringLiteral("K81"));
        f.addLoan(QStringLiteral("0000000123"), QStringLiteral("000000000000777"),
            QStringLiteral("K81"), f.workDate, f.workDate.addDays(20));
        // The help pages open through the desktop; the test takes the page it is given.
        f.state().HelpFile = f.tree.root() + QStringLiteral("help/index.html");
        QFile::copy(QStringLiteral(":/data/help/index.html"), f.state().HelpFile);
        // The keys as the program has them from its start.
        installKeyboardRules();
        registerAllWindows(registry);
        main = std::make_unique<MainWindow>(f.state(), f.tree.data(), registry);
        main->resize(1100, 800);
        main->show();
    }

    // Opens (or brings back) a window through the dispatcher, as its menu item does.
    QWidget *open(const QString &key)
    {
        main->dispatch(key);
        // The offscreen platform activates the wait box shown while the window is made,
        // and nothing after it; a desktop's window manager gives the main window back.
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main.get()))
            return nullptr;
        QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
        return sub && sub->widget()->objectName().toUpper() == key ? sub->widget() : nullptr;
    }

    // A key as the keyboard sends it: to the active window, which gives it to whatever
    // has the focus there.
    void press(Qt::Key key) { QTest::keyClick(main->windowHandle(), key); }
    // Typed or scanned text, ended by Enter, into the focused control.
    void scan(const QString &text)
    {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClicks(focus, text);
        press(Qt::Key_Return);
    }
};

} // namespace lectora::test
