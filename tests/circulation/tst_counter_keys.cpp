// The counter windows are worked from the keyboard and the scanner: opened through the
// main window, they take their command keys and a scanned card at once, without a click.
#include "circulation/circulation_windows.h"
#include "circulation_fixture.h"
#include "shell/app_state.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

const QString kCard = QStringLiteral("0000000123");

// The main window with the circulation windows, over a reader with one open loan.
struct Desk
{
    CirculationFixture f;
    ScriptedInteraction ui;
    WindowRegistry registry;
    std::unique_ptr<TFormtsgmain> main;

    Desk()
    {
        f.addType(QStringLiteral("学生"), 2, 5);
        f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
        f.addCopy(QStringLiteral("000000000000777"), QStringLiteral("K81"));
        f.addLoan(kCard, QStringLiteral("000000000000777"), QStringLiteral("K81"), f.workDate,
            f.workDate.addDays(20));
        appState() = f.state();
        circulation::registerWindows(registry);
        main = std::make_unique<TFormtsgmain>(f.state(), f.tree.data(), registry);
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

} // namespace

class TestCounterKeys : public QObject
{
    Q_OBJECT

private slots:
    void keysWorkOnceOpened_data();
    void keysWorkOnceOpened();
    void keysFollowTheActiveCounter();
    void cardLossQueriesByKey();
};

void TestCounterKeys::keysWorkOnceOpened_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("field"); // the field the command starts in
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("nameBox"); // shows the reader found

    QTest::newRow("读者借书, F5 and a card") << "FORMTSGDZJS" << int(Qt::Key_F5) << "Editjszh"
                                             << "123"
                                             << "DBEdit1";
    QTest::newRow("读者还书, F11 and a card") << "FORMTSGDZHS" << int(Qt::Key_F11) << "maskedit1"
                                              << "123"
                                              << "DBEditname";
    QTest::newRow("读者还书, F12 and a barcode") << "FORMTSGDZHS" << int(Qt::Key_F12) << "Editcch"
                                                 << "777"
                                                 << "DBEditname";
    QTest::newRow("图书续借, F5 and a card") << "FORMTSGTSXJ" << int(Qt::Key_F5) << "MaskEditjsz"
                                             << "123"
                                             << "DBEdit2";
}

// Opened, the window takes its command key and the scanned card; after Esc has turned
// every field off again, the command key still works.
void TestCounterKeys::keysWorkOnceOpened()
{
    QFETCH(QString, window);
    QFETCH(int, command);
    QFETCH(QString, field);
    QFETCH(QString, scanned);
    QFETCH(QString, nameBox);

    Desk desk;
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *counter = desk.open(window);
    QVERIFY(counter);
    auto *start = counter->findChild<QLineEdit *>(field);
    auto *name = counter->findChild<QLineEdit *>(nameBox);
    QVERIFY(start && name);

    desk.press(Qt::Key(command));
    QVERIFY(start->hasFocus());
    desk.scan(scanned);
    QCOMPARE(name->text(), QStringLiteral("张三"));

    desk.press(Qt::Key_Escape);
    QVERIFY(!start->isEnabled() || !start->hasFocus());
    QVERIFY(name->text().isEmpty());
    desk.press(Qt::Key(command));
    QVERIFY(start->isEnabled() && start->hasFocus());
}

// Going back to a counter that is open already gives it the keys again.
void TestCounterKeys::keysFollowTheActiveCounter()
{
    Desk desk;
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *lending = desk.open(QStringLiteral("FORMTSGDZJS"));
    QWidget *returning = desk.open(QStringLiteral("FORMTSGDZHS"));
    QVERIFY(lending && returning);

    QCOMPARE(desk.open(QStringLiteral("FORMTSGDZJS")), lending);
    desk.press(Qt::Key_F5);
    QVERIFY(lending->findChild<QLineEdit *>(QStringLiteral("Editjszh"))->hasFocus());

    QCOMPARE(desk.open(QStringLiteral("FORMTSGDZHS")), returning);
    desk.press(Qt::Key_F12);
    QVERIFY(returning->findChild<QLineEdit *>(QStringLiteral("Editcch"))->hasFocus());
}

void TestCounterKeys::cardLossQueriesByKey()
{
    Desk desk;
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QVERIFY(desk.open(QStringLiteral("FORMTSGDZGS")));
    QString asked;
    desk.ui.onDialog([&asked](QDialog &dialog) {
        asked = dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    desk.press(Qt::Key_F3);
    QVERIFY(!asked.isEmpty());
}

QTEST_MAIN(TestCounterKeys)
#include "tst_counter_keys.moc"
