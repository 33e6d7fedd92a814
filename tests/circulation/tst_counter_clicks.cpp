// The counters' cases of a stray key and a click, as a person gives them on a desktop: the
// program on an X server of its own with openbox, the keys typed by xdotool, the clicks
// made by xdotool's mouse, and what was written read back with sqlite3. A record is shown,
// a key is typed over it (into the code field, or on 确定 that has the focus) and 确定 is
// clicked: nothing is posted that was not shown, and the refusal is heard.
#include "app/all_windows.h"
#include "circulation_fixture.h"
#include "counting_interaction.h"
#include "outside_tools.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "x_session.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

QString copyCode(int n)
{
    return QStringLiteral("%1").arg(n, 15, 10, QLatin1Char('0'));
}

QString cardCode(int n)
{
    return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

// Counts the clicks the program has taken, as KeysTaken counts the keys.
class ClicksTaken : public QObject
{
public:
    ClicksTaken() { qApp->installEventFilter(this); }
    ~ClicksTaken() override { qApp->removeEventFilter(this); }
    ClicksTaken(const ClicksTaken &) = delete;
    ClicksTaken &operator=(const ClicksTaken &) = delete;
    int taken = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once for each click: at the window it reached.
        if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType())
            ++taken;
        return false;
    }
};

// One step of the operator: keys typed (xdotool type), keys named (xdotool key), or a
// click on the control of that object name.
struct Step
{
    // Script: xdotool commands as they are (a box answered in them, as the test cannot
    // while the box holds it in its event loop).
    enum Kind { Type, Key, Click, Script } kind;
    QString what;
};

} // namespace

Q_DECLARE_METATYPE(Step)

class TestCounterClicks : public QObject
{
    Q_OBJECT
public:
    explicit TestCounterClicks(XSession &x)
        : m_x(x)
    { }

private slots:
    void init() { LECTORA_REQUIRE_X_SESSION(m_x); }
    void aStrayKeyAndAClickPostNothingUnseen_data();
    void aStrayKeyAndAClickPostNothingUnseen();

private:
    bool play(QWidget *window, const Step &step);
    XSession &m_x;
};

void TestCounterClicks::aStrayKeyAndAClickPostNothingUnseen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("query"); // read back with sqlite3 after the steps
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("beeps");
    const auto type = [](const QString &t) { return Step { Step::Type, t }; };
    const auto key = [](const QString &k) { return Step { Step::Key, k }; };
    const auto click = [](const QString &name) { return Step { Step::Click, name }; };
    const QString scanEnd = QStringLiteral("Return");
    // Enter on 确定, and Enter again once its message is up.
    const Step enterAnswered { Step::Script,
        QStringLiteral("xdotool key Return; ") + waitForActiveWindowCommand(kMessageTitle)
            + QStringLiteral(" && xdotool key Return") };
    QTest::newRow("读者借书: copy 1 shown, \"5\", click 确定")
        << "FORMTSGDZJS"
        << QList<Step> { key("F5"), type(cardCode(5)), key(scanEnd), type(copyCode(1)),
               key(scanEnd), type("5"), click("Buttonyes") }
        << "SELECT COUNT(*) FROM TSG_TSLT WHERE JSDATE = '2024-03-15'"
        << "0" << true;
    QTest::newRow("读者借书: copy 1 shown, Space on 确定, Enter")
        << "FORMTSGDZJS"
        << QList<Step> { key("F5"), type(cardCode(5)), key(scanEnd), type(copyCode(1)),
               key(scanEnd), key("space"), enterAnswered }
        << "SELECT group_concat(TXMBH) FROM TSG_TSLT WHERE JSDATE = '2024-03-15'" << copyCode(1)
        << true;
    QTest::newRow("读者还书 by copy: copy 2 shown, \"5\", click 确定")
        << "FORMTSGDZHS"
        << QList<Step> { key("F12"), type(copyCode(2)), key(scanEnd), type("5"),
               click("Buttonyes") }
        << "SELECT COUNT(*) FROM TSG_TSLT WHERE HSBJ = 1"
        << "0" << true;
    QTest::newRow("图书续借 by copy: copy 2 shown, \"46\", click 确认")
        << "FORMTSGTSXJ"
        << QList<Step> { click("SpeedButtonPrint"), type(copyCode(2)), key(scanEnd), type("46"),
               click("Buttonyes") }
        << "SELECT COUNT(*) FROM TSG_TSLT WHERE JSDATE = '2024-03-15'"
        << "0" << true;
    QTest::newRow("借书证挂失: reader 13 shown, the card field clicked, Backspace, \"2\", 确定")
        << "FORMTSGDZGS"
        << QList<Step> { click("SpeedButtongs"), type(cardCode(13)), key(scanEnd),
               click("Editjszh"), key("BackSpace"), type("2"), click("Buttonyes") }
        << "SELECT COUNT(*) FROM TSG_READER WHERE LOSEBJ <> 0"
        << "0" << true;
    QTest::newRow("读者罚款登记: copy 3's fine, copy 46 scanned in 书名, click 确定")
        << "FORMTSGDZFK"
        << QList<Step> { key("Insert"), type(cardCode(24)), key(scanEnd), type(copyCode(3)),
               key(scanEnd), click("DBEditTITLE"), type(copyCode(46)), key(scanEnd),
               click("Buttonyes") }
        << "SELECT group_concat(TXMBH || ' ' || TITLE || ' ' || CQTS) FROM TSG_DZFK"
        << copyCode(46) + QStringLiteral(" 书46 5") << false;
    // The window's command letter, as on every window: Alt+Y saves the fine on screen, and
    // beeps while there is none to save.
    QTest::newRow("读者罚款登记: copy 3's fine computed, Alt+Y")
        << "FORMTSGDZFK"
        << QList<Step> { key("Insert"), type(cardCode(24)), key(scanEnd), type(copyCode(3)),
               key(scanEnd), key("alt+y") }
        << "SELECT group_concat(TXMBH || ' ' || CQTS) FROM TSG_DZFK"
        << copyCode(3) + QStringLiteral(" 10") << false;
    QTest::newRow("读者罚款登记: only the card entered, Alt+Y")
        << "FORMTSGDZFK"
        << QList<Step> { key("Insert"), type(cardCode(24)), key(scanEnd), key("alt+y") }
        << "SELECT COUNT(*) FROM TSG_DZFK"
        << "0" << true;
}

bool TestCounterClicks::play(QWidget *window, const Step &step)
{
    KeysTaken keys;
    ClicksTaken clicks;
    QString script;
    switch (step.kind) {
    case Step::Type:
        script = QStringLiteral("xdotool type --delay 2 '%1'").arg(step.what);
        break;
    case Step::Key:
        script = QStringLiteral("xdotool key %1").arg(step.what);
        break;
    case Step::Script:
        script = step.what;
        break;
    case Step::Click: {
        auto *target = window->findChild<QWidget *>(step.what);
        if (!target || !target->isVisible())
            return false;
        const QPoint at = target->mapToGlobal(QPoint(6, target->height() / 2));
        script = QStringLiteral("xdotool mousemove --sync %1 %2 click 1").arg(at.x()).arg(at.y());
        break;
    }
    }
    keys.sent(keysIn(script));
    m_x.startScript(script);
    // A command's letter presses its button as a click shows it: down, then released.
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    return QTest::qWaitFor(
        [&] {
            return m_x.scriptDone() && keys.allTaken()
                && (step.kind != Step::Click || clicks.taken > 0)
                && std::none_of(buttons.cbegin(), buttons.cend(),
                    [](const QAbstractButton *b) { return b->isDown(); });
        },
        60000);
}

void TestCounterClicks::aStrayKeyAndAClickPostNothingUnseen()
{
    QFETCH(QString, window);
    QFETCH(QList<Step>, steps);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    QFETCH(bool, beeps);
    LECTORA_REQUIRE_TOOLS("sqlite3");

    CirculationFixture f;
    IniFile(f.state().settingsFile())
        .writeString(QStringLiteral("tsgcs"), QStringLiteral("cqfk"), QStringLiteral("0.1"));
    f.addType(QStringLiteral("教师"), 5, 50, { { QStringLiteral("T"), { 50, 30 } } });
    // Readers 5, 7, 12, 13 and 24; copies 1 to 46. Copy 2 lent to reader 7, copy 5 to
    // reader 5, copy 46 to reader 24; copy 3 lent to reader 24, overdue 10 days, copy 46
    // overdue 5.
    for (const int r : { 5, 7, 12, 13, 24 })
        f.addReader(cardCode(r), QStringLiteral("读者%1").arg(r), QStringLiteral("教师"),
            f.workDate.addYears(-1));
    for (int c = 1; c <= 46; ++c)
        f.addCopy(copyCode(c), QStringLiteral("TP%1").arg(c), QStringLiteral("书%1").arg(c));
    const QDate lent = f.workDate.addDays(-5);
    f.addLoan(cardCode(7), copyCode(2), QStringLiteral("TP2"), lent, lent.addDays(30),
        QStringLiteral("书2"));
    f.addLoan(cardCode(5), copyCode(5), QStringLiteral("TP5"), lent, lent.addDays(30),
        QStringLiteral("书5"));
    const bool fines = window == QLatin1String("FORMTSGDZFK");
    f.addLoan(cardCode(24), copyCode(46), QStringLiteral("TP46"), lent.addDays(-30),
        fines ? f.workDate.addDays(-5) : lent.addDays(30), QStringLiteral("书46"));
    f.addLoan(cardCode(24), copyCode(3), QStringLiteral("TP3"), lent.addDays(-30),
        f.workDate.addDays(-10), QStringLiteral("书3"));

    WindowRegistry registry;
    registerAllWindows(registry);
    // The warning of a machine without a printer, once the first window is up: answered out
    // of sight.
    auto quiet = std::make_unique<ScriptedInteraction>();
    BoxWatch boxes;
    auto main = std::make_unique<MainWindow>(f.state(), f.tree.data(), registry);
    // All of it on the screen, for the mouse.
    main->setGeometry(0, 30, 1300, 700);
    main->show();
    QVERIFY(QTest::qWaitFor([&] { return m_x.activeWindow() == main->winId(); }, 20000));
    main->dispatch(window);
    QWidget *w = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
            w = sub ? sub->widget() : nullptr;
            return w && w->objectName().toUpper() == window && m_x.activeWindow() == main->winId();
        },
        20000));
    quiet.reset();
    CountingInteraction ui;
    const auto screen = [w, &ui] {
        QString fields;
        for (const QLineEdit *e : w->findChildren<QLineEdit *>())
            fields += e->objectName() + QLatin1Char('=') + e->text() + QLatin1Char(' ');
        const QWidget *focus = QApplication::focusWidget();
        return QStringLiteral("on screen: %1; the focus on %2; %3 beeps")
            .arg(fields, focus ? focus->objectName() : QStringLiteral("nothing"))
            .arg(ui.beeps);
    };
    for (const Step &step : steps)
        QVERIFY2(play(w, step), qPrintable(step.what + QLatin1String(": ") + screen()));
    QVERIFY2(boxes.unanswered().isEmpty(), qPrintable(boxes.unanswered().join('|')));

    QProcess sqlite;
    sqlite.start(outsideTool(QStringLiteral("sqlite3")), { f.db.databaseName(), query });
    QVERIFY(sqlite.waitForFinished(30000));
    const QString read = QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    QVERIFY2(read == expected,
        qPrintable(QStringLiteral("%1 gives \"%2\"; %3").arg(query, read, screen())));
    if (beeps)
        QVERIFY(ui.beeps > 0);
    main.reset();
}

int main(int argc, char **argv)
{
    // The server comes first: the application connects to it when it is made.
    XSession x;
    x.start();
    const auto application = makeProgramApplication(argc, argv);
    TestCounterClicks test(x);
    return runTests(&test, argc, argv);
}

#include "tst_counter_clicks.moc"
