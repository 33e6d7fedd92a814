// A scan typed where no field waits for it (the focus on a tool button or the window
// itself) is refused with a beep, every time it comes: the operator at the desk hears each
// refused scan, the second and the third as the first. A scan that goes into the field the
// window waits in is not refused and makes no sound. The windows are worked through the
// main window as the operator opens them; the beeps are heard through the program's one
// interaction layer.
#include "counter_desk.h"
#include "shell/tool_panel.h"
#include "window_walk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <utility>
#include <vector>

using namespace lectora;
using namespace lectora::test;

namespace {

const QString kCard = QStringLiteral("0000000123");
const QString kCopy = QStringLiteral("000000000000777");

// Where the focus is when a scan comes.
enum class Focus { Window, Button, ToolButton };

using Desk = CounterDesk;

// A scanner's characters, each to whatever has the focus as it comes, then its Enter.
void scan(Desk &desk, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    desk.press(Qt::Key_Return);
}

bool takesFocus(const QWidget *w)
{
    return w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus);
}

// The tool buttons of `window` that Tab reaches.
QList<QToolButton *> reachedToolButtons(QWidget *window)
{
    QList<QToolButton *> reached;
    for (ToolPanel *panel : window->findChildren<ToolPanel *>())
        for (QToolButton *button : panel->findChildren<QToolButton *>())
            if (button->focusPolicy() == Qt::TabFocus)
                reached << button;
    return reached;
}

// The control of kind `focus` in `window` a refused scan is typed on; the window itself
// for Focus::Window.
QWidget *controlOf(QWidget *window, Focus focus)
{
    switch (focus) {
    case Focus::Window:
        return window;
    case Focus::Button:
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (!qobject_cast<QToolButton *>(b) && takesFocus(b))
                return b;
        return nullptr;
    case Focus::ToolButton:
        for (QToolButton *b : reachedToolButtons(window))
            if (b->isEnabled() && b->isVisible())
                return b;
        return nullptr;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Focus)

class TestRefusedScans : public QObject
{
    Q_OBJECT

private slots:
    void eachRefusedScanBeeps_data();
    void eachRefusedScanBeeps();
    void aScanIntoTheWaitingFieldIsSilent_data();
    void aScanIntoTheWaitingFieldIsSilent();
};

void TestRefusedScans::eachRefusedScanBeeps_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Focus>("focus");
    QTest::addColumn<bool>("modal"); // the window is a dialog
    // The counters before their command: nothing waits for a scan.
    const struct
    {
        const char *name;
        const char *key;
        QList<Focus> focus;
    } counters[] = {
        { "借书", "FORMTSGDZJS", { Focus::Window } },
        { "还书", "FORMTSGDZHS", { Focus::Window } },
        { "续借", "FORMTSGTSXJ", { Focus::Window } },
        { "罚款登记", "FORMTSGDZFK", { Focus::Window } },
    };
    const char *focusNames[] = { "the window", "a button", "a tool button" };
    for (const auto &c : counters)
        for (const Focus focus : c.focus)
            QTest::addRow("%s, %s", c.name, focusNames[int(focus)])
                << QString::fromLatin1(c.key) << focus << false;
    // Every window whose tool buttons Tab reaches: a scan typed on one is refused there.
    Desk desk;
    QStringList keys = desk.registry.keys();
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        std::unique_ptr<QWidget> w(desk.registry.create(key, desk.f.state(), nullptr));
        if (w && !reachedToolButtons(w.get()).isEmpty())
            QTest::addRow("%s, a tool button", qPrintable(key))
                << key << Focus::ToolButton << (qobject_cast<QDialog *>(w.get()) != nullptr);
    }
}

// Three scans typed one after another where nothing waits for them: each is refused with
// a beep, and nothing is asked, pressed or posted.
void TestRefusedScans::eachRefusedScanBeeps()
{
    QFETCH(QString, window);
    QFETCH(Focus, focus);
    QFETCH(bool, modal);
    Desk desk;
    // The scans at the window, shown.
    const auto refuseThree = [&](QWidget *w) {
        desk.ui.clear();
        QWidget *control = controlOf(w, focus);
        QVERIFY2(control, "no such control in the window");
        control->setFocus();
        QCOMPARE(QApplication::focusWidget(), control);
        std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> presses;
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            presses.emplace_back(
                b->objectName(), std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
        for (const QString &scanned : { kCard, kCopy, QStringLiteral("Y000000042") }) {
            const int before = desk.ui.beeps();
            scan(desk, scanned);
            QVERIFY2(desk.ui.beeps() > before, qPrintable(scanned));
            QCOMPARE(QApplication::focusWidget(), control);
        }
        QCOMPARE(desk.ui.texts(), QStringList());
        for (const auto &[name, pressed] : presses)
            QVERIFY2(pressed->isEmpty(), qPrintable(name));
    };
    // A window that is a dialog runs modally: the scans come while it runs.
    bool ranModally = false;
    if (modal)
        desk.ui.onDialog([&](QDialog &d) {
            ranModally = true;
            d.show();
            d.activateWindow();
            // As the modal loop would have it: the dialog is the active window.
            if (QTest::qWaitFor([&d] {
                    QApplication::setActiveWindow(&d);
                    return QApplication::activeWindow() == &d;
                }))
                refuseThree(&d);
            return int(QDialog::Rejected);
        });
    // What a window asks as it opens is answered; the refusals come after.
    answerEverything(desk.ui);
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    if (modal) {
        desk.main->dispatch(window);
        QVERIFY(ranModally);
    } else {
        QWidget *w = desk.open(window);
        QVERIFY(w);
        refuseThree(w);
    }
    if (QTest::currentTestFailed())
        return;
    // The one loan still open as it was, no fine.
    QCOMPARE(scalar(desk.f.db,
                 QStringLiteral("SELECT COUNT(*) || '/' || SUM(HSBJ = 0) || '/' || MAX(YHDATE) "
                                "FROM TSG_TSLT"))
                 .toString(),
        QStringLiteral("1/1/") + dateToField(desk.f.workDate.addDays(20)).toString());
    QCOMPARE(scalar(desk.f.db, QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")).toInt(), 0);
}

void TestRefusedScans::aScanIntoTheWaitingFieldIsSilent_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("field");
    QTest::newRow("借书, a card") << "FORMTSGDZJS" << int(Qt::Key_F5) << kCard << "Editjszh";
    QTest::newRow("还书, a copy") << "FORMTSGDZHS" << int(Qt::Key_F12) << kCopy << "Editcch";
    QTest::newRow("还书, a card") << "FORMTSGDZHS" << int(Qt::Key_F11) << kCard << "maskedit1";
    QTest::newRow("续借, a card") << "FORMTSGTSXJ" << int(Qt::Key_F5) << kCard << "MaskEditjsz";
}

// Refused scans first, then the counter's command: the next scan, typed on a button, goes
// into the field that waits for it, without a sound.
void TestRefusedScans::aScanIntoTheWaitingFieldIsSilent()
{
    QFETCH(QString, window);
    QFETCH(int, command);
    QFETCH(QString, scanned);
    QFETCH(QString, field);
    Desk desk;
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *w = desk.open(window);
    QVERIFY(w);
    w->setFocus();
    scan(desk, scanned);
    scan(desk, scanned);
    const int refused = desk.ui.beeps();
    QVERIFY(refused > 0);

    QTest::keyClick(desk.main->windowHandle(), Qt::Key(command));
    auto *waiting = w->findChild<QLineEdit *>(field);
    QVERIFY(waiting && waiting->hasFocus());
    // The focus taken off the field: on a button where one takes it, else on the window.
    QWidget *button = controlOf(w, Focus::Button);
    (button ? button : w)->setFocus();
    std::optional<QSignalSpy> entered;
    entered.emplace(waiting, &QLineEdit::returnPressed);
    scan(desk, scanned);
    QCOMPARE(desk.ui.beeps(), refused);
    QCOMPARE(entered->size(), 1);
}

QTEST_MAIN(TestRefusedScans)
#include "tst_refused_scans.moc"
