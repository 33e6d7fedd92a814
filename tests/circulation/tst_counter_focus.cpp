// The counters keep the scanner's place under a real window manager: twenty loans,
// returns and renewals in a row, typed as a scanner types them and every message answered
// by Enter, each leave the focus where the next scan goes, also while the machine is busy
// with other work. Offscreen a window never loses the activation, so these run on an X
// server of their own with openbox, the keys sent by xdotool. Each step goes on once the
// program has taken the keys typed (not once the machine looks quiet); the busy machine is
// two busy loops, the cores the test is given beside its own.
#include "app/all_windows.h"
#include "circulation_fixture.h"
#include "shell/app_state.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "x_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

constexpr int kScans = 20;
const QString kCard = QStringLiteral("0000000123");

QString barcodeOf(int i)
{
    return QStringLiteral("%1").arg(900 + i, 15, 10, QLatin1Char('0'));
}

QString readerOf(int i)
{
    return QStringLiteral("%1").arg(500 + i, 10, 10, QLatin1Char('0'));
}

QString keys(const QString &names)
{
    return QStringLiteral("xdotool key ") + names;
}

QString typed(const QString &text)
{
    return QStringLiteral("xdotool type --delay 5 ") + text;
}

// A scan and the operator's Enters after it: the Enters go as one xdotool command, since a
// process of its own for each key costs more than the key.
QString typedThenEnters(const QString &text, int enters)
{
    return typed(text) + QLatin1Char(';')
        + keys(QStringList(enters, QStringLiteral("Return")).join(QLatin1Char(' ')));
}

// Waits until the program's message is up, then answers it by Enter, as the operator does
// once he sees it.
QString answerMessage()
{
    return waitForActiveWindowCommand(kMessageTitle) + QStringLiteral(" && ") + keys("Return");
}

// The main window of a library with the circulation windows, shown on the X server.
struct Counter
{
    CirculationFixture f;
    WindowRegistry registry;
    std::unique_ptr<MainWindow> main;

private:
    const XSession &m_x;

public:
    explicit Counter(const XSession &x)
        : m_x(x)
    {
        // Whatever is on loan today is due well after the working date.
        f.addType(QStringLiteral("教师"), 5, kScans + 5, { { QStringLiteral("T"), { 50, 30 } } });
        registerAllWindows(registry);
    }

    // The operator starts typing once the window he opened is up and in front: the window
    // manager has activated the main window again after the wait box.
    bool settled()
    {
        return QTest::qWaitFor(
            [this] {
                return QApplication::activeWindow() == main.get()
                    && m_x.activeWindow() == main->winId();
            },
            20000);
    }

    bool show()
    {
        // The warning of a machine without a printer comes once the window is up; this
        // test is about the counters, so it is answered out of sight.
        ScriptedInteraction quiet;
        main = std::make_unique<MainWindow>(f.state(), f.tree.data(), registry);
        main->show();
        return settled();
    }

    QWidget *open(const QString &key)
    {
        main->dispatch(key);
        if (!settled())
            return nullptr;
        QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
        return sub && sub->widget()->objectName().toUpper() == key ? sub->widget() : nullptr;
    }
};

// Twenty copies and the reader 张三; for returns and renewals each copy is on loan to a
// reader of its own since three days, due in thirty.
void stockTwentyScans(CirculationFixture &f, const QString &window)
{
    const QDate lent = f.workDate.addDays(-3);
    for (int i = 0; i < kScans; ++i) {
        f.addCopy(barcodeOf(i), QStringLiteral("TP311"));
        if (window != QLatin1String("FORMTSGDZJS")) {
            f.addReader(readerOf(i), QStringLiteral("读者%1").arg(i), QStringLiteral("教师"), lent);
            f.addLoan(readerOf(i), barcodeOf(i), QStringLiteral("TP311"), lent, lent.addDays(30));
        }
    }
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("教师"), lent);
}

QString focusName()
{
    const QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() + QLatin1Char(' ') + focus->metaObject()->className()
                 : QStringLiteral("nothing");
}

} // namespace

class TestCounterFocus : public QObject
{
    Q_OBJECT
public:
    explicit TestCounterFocus(XSession &x)
        : m_x(x)
    { }

private slots:
    void init();
    void cleanup();
    void counterKeepsTheScannersPlace_data();
    void counterKeepsTheScannersPlace();

    void scannerPacePostsEachScanOnce_data();
    void scannerPacePostsEachScanOnce();

    void aScanAfterAnyKeysLandsInItsField_data();
    void aScanAfterAnyKeysLandsInItsField();

private:
    // Runs one operator's step and waits until it has ended and the focus is on `place`.
    bool step(const QString &script, const QWidget *place, int scan);
    void send(const QString &script) { m_keys->send(script); }
    bool keysTaken() const { return m_keys->allTaken(); }

    XSession &m_x;
    std::unique_ptr<XKeyboard> m_keys;
    std::unique_ptr<BoxWatch> m_boxes;
};

void TestCounterFocus::init()
{
    LECTORA_REQUIRE_X_SESSION(m_x);
    m_keys = std::make_unique<XKeyboard>(m_x);
    m_boxes = std::make_unique<BoxWatch>();
}

void TestCounterFocus::cleanup()
{
    if (m_boxes)
        QVERIFY2(m_boxes->unanswered().isEmpty(),
            qPrintable(QStringLiteral("a box nobody answered: ")
                + m_boxes->unanswered().join(QLatin1Char('|'))));
    m_boxes.reset();
    m_keys.reset();
}

bool TestCounterFocus::step(const QString &script, const QWidget *place, int scan)
{
    send(script);
    if (!m_keys->waitTaken(60000)) {
        qWarning("scan %d: %s", scan, qPrintable(m_x.scriptOutput()));
        return false;
    }
    // The window manager gives the activation back a moment after a message closes, which
    // a busy machine may put off for seconds. A person scans the next copy once he sees the
    // window active again: keys typed before the window manager has given it the keyboard
    // back reach no window at all, whatever the program does (a slow machine widens that
    // moment).
    if (!QTest::qWaitFor([this, place] { return m_keys->ready(place); }, 30000)) {
        qWarning("scan %d: %s does not have the keyboard: %s", scan,
            qPrintable(place->objectName()), qPrintable(m_keys->report()));
        return false;
    }
    return true;
}

void TestCounterFocus::counterKeepsTheScannersPlace_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("busy");
    for (const bool busy : { false, true }) {
        const char *load = busy ? ", busy machine" : "";
        QTest::addRow("读者借书%s", load) << "FORMTSGDZJS" << busy;
        QTest::addRow("读者还书%s", load) << "FORMTSGDZHS" << busy;
        QTest::addRow("图书续借%s", load) << "FORMTSGTSXJ" << busy;
    }
}

void TestCounterFocus::counterKeepsTheScannersPlace()
{
    QFETCH(QString, window);
    QFETCH(bool, busy);

    Counter counter(m_x);
    CirculationFixture &f = counter.f;
    stockTwentyScans(f, window);
    QVERIFY(counter.show());
    QWidget *w = counter.open(window);
    QVERIFY(w);
    auto *barcode = w->findChild<QLineEdit *>(QStringLiteral("Editcch"));
    auto *confirm = w->findChild<QPushButton *>(QStringLiteral("Buttonyes"));
    QVERIFY(barcode && confirm);

    std::unique_ptr<CpuLoad> load;
    if (busy)
        load = std::make_unique<CpuLoad>();

    if (window == QLatin1String("FORMTSGDZJS")) {
        // One reader borrows twenty copies: F5, his card, then each copy scanned, the loan
        // confirmed by Enter and its message answered by Enter.
        QVERIFY(step(keys("F5") + QLatin1Char(';') + typedThenEnters(kCard, 1), barcode, 0));
        for (int i = 0; i < kScans; ++i)
            QVERIFY(step(typedThenEnters(barcodeOf(i), 2) + QLatin1Char(';') + answerMessage(),
                barcode, i + 1));
        QCOMPARE(
            f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE ZJNO = ? AND HSBJ = 0"),
                { kCard }),
            kScans);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE JCYES = 1")), kScans);
    } else if (window == QLatin1String("FORMTSGDZHS")) {
        // Twenty copies come back: F12 once, then each copy scanned, the return confirmed
        // by Enter and its message answered by Enter.
        QVERIFY(step(keys("F12"), barcode, 0));
        for (int i = 0; i < kScans; ++i)
            QVERIFY(step(typedThenEnters(barcodeOf(i), 2) + QLatin1Char(';') + answerMessage(),
                barcode, i + 1));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE HSBJ = 1")), kScans);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE JCYES = 1")), 0);
    } else {
        // Twenty readers renew their loan: F5, the card, Enter on 确认 and the message
        // answered by Enter; the focus is back in the card field, and F5 takes the next
        // reader.
        auto *card = w->findChild<QLineEdit *>(QStringLiteral("MaskEditjsz"));
        QVERIFY(card);
        for (int i = 0; i < kScans; ++i) {
            QVERIFY(step(keys("F5") + QLatin1Char(';') + typedThenEnters(readerOf(i), 2)
                    + QLatin1Char(';') + answerMessage(),
                card, i + 1));
            // The renewed loan waits for a fresh choice before 确认 takes an Enter again.
            QVERIFY(!confirm->isEnabled());
        }
        QCOMPARE(
            f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE HSBJ = 0 AND JSDATE = ?"),
                { dateToField(f.workDate) }),
            kScans);
    }
}

void TestCounterFocus::scannerPacePostsEachScanOnce_data()
{
    counterKeepsTheScannersPlace_data();
}

// The twenty scans at a scanner's pace: the code typed in well under 50 ms and its Enter,
// then the operator's Enter for the posting 0.3 s later, without looking whether the
// counter shows the loan yet; the message he answers once it is in front. Each scan posts
// once.
void TestCounterFocus::scannerPacePostsEachScanOnce()
{
    QFETCH(QString, window);
    QFETCH(bool, busy);

    Counter counter(m_x);
    CirculationFixture &f = counter.f;
    const bool lending = window == QLatin1String("FORMTSGDZJS");
    stockTwentyScans(f, window);
    QVERIFY(counter.show());
    QWidget *w = counter.open(window);
    QVERIFY(w);
    const bool renewal = window == QLatin1String("FORMTSGTSXJ");
    auto *field = w->findChild<QLineEdit *>(
        renewal ? QStringLiteral("MaskEditjsz") : QStringLiteral("Editcch"));
    QVERIFY(field);

    std::unique_ptr<CpuLoad> load;
    if (busy)
        load = std::make_unique<CpuLoad>();

    // The command that starts the work (and, lending, the reader's card), as the operator
    // gives it.
    if (lending)
        QVERIFY(step(keys("F5") + QLatin1Char(';') + typedThenEnters(kCard, 1), field, 0));
    else
        QVERIFY(step(keys(renewal ? "F5" : "F12"), field, 0));

    const auto postedSoFar = [&f, lending, renewal] {
        if (lending)
            return f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT"));
        if (renewal)
            return f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE JSDATE = ?"),
                { dateToField(f.workDate) });
        return f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE HSBJ = 1"));
    };
    // The operator scans the next code once he sees the counter take keys again: its scan
    // field. His Enters come at a scanner's pace after the scan, 0.3 s apart, without
    // looking whether the loan is up yet; the message each posting raises he answers once
    // he sees it in front. Driven by a timer, since a message holds the test's own wait
    // inside its event loop.
    int started = 0;
    int answered = 0;
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, this, [&] {
        if (!keysTaken())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (m_keys->ready(box)) {
                send(keys("Return"));
                ++answered;
            }
            return;
        }
        if (QApplication::focusWidget() != field || postedSoFar() < started
            || !m_keys->ready(field))
            return;
        if (started == kScans) {
            driver.stop();
            return;
        }
        const QString code = renewal ? readerOf(started) : barcodeOf(started);
        send(QStringLiteral("xdotool type --delay 2 %1; xdotool key Return sleep 0.3 key Return")
                 .arg(code));
        ++started;
    });
    QElapsedTimer clock;
    clock.start();
    driver.start();
    QTRY_VERIFY2_WITH_TIMEOUT(!driver.isActive(),
        qPrintable(QStringLiteral("%1 scans typed, %2 posted, %3 messages answered; %4")
                       .arg(started)
                       .arg(postedSoFar())
                       .arg(answered)
                       .arg(m_keys->report())),
        120000);

    int posted = 0;
    if (lending) {
        posted = f.count(
            QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE ZJNO = ? AND HSBJ = 0"), { kCard });
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")), kScans);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE JCYES = 1")), kScans);
    } else if (renewal) {
        posted = f.count(
            QStringLiteral(
                "SELECT COUNT(*) FROM TSG_TSLT WHERE HSBJ = 0 AND JSDATE = ? AND HSDATE = ?"),
            { dateToField(f.workDate), dateToField(f.workDate.addDays(30)) });
    } else {
        posted = f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE HSBJ = 1"));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE JCYES = 1")), 0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 0);
    }
    qInfo("%s: %d of %d scans posted, %d lost, in %lld ms", qPrintable(window), posted, kScans,
        kScans - posted, qint64(clock.elapsed()));
    QCOMPARE(posted, kScans);
}

void TestCounterFocus::aScanAfterAnyKeysLandsInItsField_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("onFrame");
    const QStringList sequences { QStringLiteral("Tab"), QStringLiteral("shift+Tab"),
        QStringLiteral("Escape Tab"), QStringLiteral("Escape shift+Tab"),
        QStringLiteral("Tab Tab Tab Tab Tab"), QStringLiteral("shift+Tab shift+Tab shift+Tab"),
        QStringLiteral("Escape Escape Tab Escape") };
    struct Counter
    {
        const char *name;
        const char *key;
        const char *command;
        const char *field;
    };
    for (const Counter &c : { Counter { "读者借书", "FORMTSGDZJS", "F5", "Editjszh" },
             Counter { "图书续借", "FORMTSGTSXJ", "F5", "MaskEditjsz" },
             Counter { "读者还书", "FORMTSGDZHS", "F12", "Editcch" } }) {
        for (const QString &keys : sequences)
            QTest::addRow("%s, %s, %s", c.name, qPrintable(keys), c.command)
                << c.key << keys << c.command << c.field << false;
        // Begun, then left by Esc and walked by Tab: the command starts it again.
        QTest::addRow("%s, %s Escape Tab, %s", c.name, c.command, c.command)
            << c.key << QStringLiteral("%1 Escape Tab").arg(QLatin1String(c.command)) << c.command
            << c.field << false;
        // The focus on the MDI frame around the window, where a Tab of the main window or
        // an activation late on a busy machine leaves it: the keys are the window's still.
        QTest::addRow("%s, the focus on its frame, %s", c.name, c.command)
            << c.key << QStringLiteral("Escape") << c.command << c.field << true;
        // Begun, then walked by Tab onto its buttons: the scan goes into the field the
        // work waits in, not to a button.
        // (At 读者还书 one Tab or two Shift+Tab land in its title field, a field of its own
        // for a search.)
        const bool returning = QLatin1String(c.key) == QLatin1String("FORMTSGDZHS");
        for (const char *walk : { "Tab Tab", "Tab Tab Tab", "shift+Tab shift+Tab" })
            if (!returning || QLatin1String(walk) != QLatin1String("shift+Tab shift+Tab"))
                QTest::addRow("%s, %s %s, scan", c.name, c.command, walk)
                    << c.key
                    << QStringLiteral("%1 %2").arg(QLatin1String(c.command), QLatin1String(walk))
                    << QString() << c.field << false;
    }
}

// Whatever keys the operator pressed at an idle counter (Esc, Tab, Shift+Tab), the
// keyboard stays with the window: its command key starts the work and the scan that
// follows lands in the field the work calls for.
void TestCounterFocus::aScanAfterAnyKeysLandsInItsField()
{
    QFETCH(QString, window);
    QFETCH(QString, before);
    QFETCH(QString, command);
    QFETCH(QString, field);
    QFETCH(bool, onFrame);
    Counter counter(m_x);
    QVERIFY(counter.show());
    QWidget *w = counter.open(window);
    QVERIFY(w);
    auto *target = w->findChild<QLineEdit *>(field);
    QVERIFY(target);
    if (onFrame) {
        QMdiSubWindow *frame = counter.main->mdiArea()->activeSubWindow();
        frame->setFocus(Qt::TabFocusReason);
        QVERIFY2(QApplication::focusWidget() != frame, qPrintable(focusName()));
    }
    // The card typed is no reader's: left in its field, the counter would say so as it goes.
    const auto typedAway = qScopeGuard([target] { target->clear(); });
    const QString scan = field == QLatin1String("Editcch") ? barcodeOf(1) : readerOf(1);
    send(keys(before) + QLatin1Char(';')
        + (command.isEmpty() ? QString() : keys(command) + QLatin1Char(';')) + typed(scan));
    // The program takes the keys as soon as it gets to them, which a busy machine may put
    // off for seconds.
    QTRY_VERIFY_WITH_TIMEOUT(keysTaken(), 60000);
    QTRY_VERIFY2_WITH_TIMEOUT(target->text() == scan,
        qPrintable(
            QStringLiteral("typed \"%1\", the focus on %2").arg(target->text(), focusName())),
        60000);
    QVERIFY2(target->hasFocus(), qPrintable(focusName()));
    QCOMPARE(counter.main->mdiArea()->activeSubWindow()->widget(), w);
}

LECTORA_X_TEST_MAIN(TestCounterFocus)

#include "tst_counter_focus.moc"
