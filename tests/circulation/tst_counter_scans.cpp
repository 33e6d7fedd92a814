// A scan at the counter is data, never a command: typed by xdotool as a scanner types it
// (its characters, then Enter) on an X server with openbox, into each counter at each
// moment the operator meets (its field waiting, 确定 focused on another loan, a question
// up, a refusal up), in each form a label or a slip of the hand gives it. The fines
// register is a counter too: its operator scans the copy a fine is for. Whatever the
// moment, the loans and fees read back afterwards are exactly those of what was scanned:
// the copy its label was printed for, or nothing at all. A question is answered by the
// operator's keys alone (a card that begins with Y or N answers nothing), a refusal or a
// stray key costs no later scan, and leaving the program asks whether to leave and
// nothing more. The driver goes on once the program has taken the keys it typed (not once
// the machine looks quiet), and fails a box nobody answers within seconds.
#include "app/all_windows.h"
#include "circulation_fixture.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "x_session.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <utility>

using namespace lectora;
using namespace lectora::test;

namespace {

// The copy scanned, another of the same reader's (on screen or being returned when the
// scan comes), a reader's card, and the reader holding both copies.
constexpr int kScanned = 123;
constexpr int kOther = 12; // what a cut to the first digits of "0" + code would read
constexpr int kOthersLoan = 456; // lent to the other reader
const QString kReader = QStringLiteral("0000000001");
const QString kOtherReader = QStringLiteral("0000000024");

QString code(int n, int length)
{
    return QStringLiteral("%1").arg(n, length, 10, QLatin1Char('0'));
}

// The EAN-13 a label of the code carries: made up to 12 digits, then its check digit.
QString ean13(const QString &codeText)
{
    const QString body = codeText.rightJustified(12, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (body.at(i).unicode() - u'0') * (i % 2 ? 3 : 1);
    return body + QChar(u'0' + (10 - sum % 10) % 10);
}

// The label forms as the library prints them, and each where the library prints another
// kind: there the same characters are a code typed with a digit too many.
enum class Form {
    Code,
    LeadingZero,
    Ean,
    OneLonger,
    ReaderCard,
    OthersLoan,
    LeadingZeroNotPrinted,
    EanNotPrinted,
    YCard,
    NCard,
    LeadingSpace
};
enum class Moment {
    FieldWaiting,
    ConfirmFocused,
    QuestionUp,
    RefusalUp,
    CardQuestionUp,
    DeleteQuestionUp,
    AfterRefusal, // a refusal answered by Enter just before
    AfterStrayKey // a key typed at the idle window, then its command clicked
};
// Cards whose numbers begin with the letters of a question's answers.
const QString kYCard = QStringLiteral("Y000000042");
const QString kNCard = QStringLiteral("N000000042");
// A card number no reader has, typed where a reader's card is asked for.
const QString kNoReader = QStringLiteral("0000000099");

struct Row
{
    QString window;
    QString command; // the key that starts the counter's work, or the tool button pressed
    bool byReader;
};

QString focusName()
{
    const QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() + QLatin1Char(' ') + focus->metaObject()->className()
                 : QStringLiteral("nothing");
}

} // namespace

Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(Moment)

class TestCounterScans : public QObject
{
    Q_OBJECT
public:
    explicit TestCounterScans(XSession &x)
        : m_x(x)
    { }

private slots:
    void init();
    void aScanPostsWhatWasScannedOrNothing_data();
    void aScanPostsWhatWasScannedOrNothing();
    void leavingAsksOnlyWhetherToLeave_data();
    void leavingAsksOnlyWhetherToLeave();

private:
    bool quiet(QWidget *window) const;
    void send(const QString &script);

    XSession &m_x;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<KeysTaken> m_keys;
};

void TestCounterScans::send(const QString &script)
{
    m_keys->sent(keysIn(script));
    m_x.startScript(script);
}

void TestCounterScans::init()
{
    LECTORA_REQUIRE_X_SESSION(m_x);
    m_keys = std::make_unique<KeysTaken>();
}

bool TestCounterScans::quiet(QWidget *window) const
{
    const QWidget *focus = QApplication::focusWidget();
    return m_x.scriptDone() && m_keys->allTaken() && !QApplication::activeModalWidget() && focus
        && window->isAncestorOf(focus) && m_x.activeWindow() == m_main->winId();
}

void TestCounterScans::aScanPostsWhatWasScannedOrNothing_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("byReader");
    QTest::addColumn<Form>("form");
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<bool>("letters"); // a question answered by the letter of its button
    const struct
    {
        const char *name;
        Row row;
        QList<Moment> moments;
    } counters[] = {
        { "借书", { "FORMTSGDZJS", "F5", false },
            { Moment::FieldWaiting, Moment::ConfirmFocused, Moment::RefusalUp,
                Moment::AfterRefusal } },
        { "还书 F12", { "FORMTSGDZHS", "F12", false },
            { Moment::FieldWaiting, Moment::ConfirmFocused, Moment::QuestionUp, Moment::RefusalUp,
                Moment::AfterRefusal } },
        { "还书 F11", { "FORMTSGDZHS", "F11", true },
            { Moment::ConfirmFocused, Moment::QuestionUp, Moment::RefusalUp,
                Moment::AfterRefusal } },
        { "续借 F5", { "FORMTSGTSXJ", "F5", true },
            { Moment::ConfirmFocused, Moment::RefusalUp, Moment::AfterRefusal } },
        { "续借 查书", { "FORMTSGTSXJ", "SpeedButtonPrint", false },
            { Moment::FieldWaiting, Moment::ConfirmFocused, Moment::RefusalUp, Moment::AfterRefusal,
                Moment::AfterStrayKey } },
        { "罚款登记", { "FORMTSGDZFK", "Insert", false },
            { Moment::FieldWaiting, Moment::ConfirmFocused, Moment::QuestionUp, Moment::RefusalUp,
                Moment::AfterRefusal } },
    };
    const struct
    {
        const char *name;
        Form form;
    } forms[] = { { "code", Form::Code }, { "0+code", Form::LeadingZero }, { "EAN", Form::Ean },

        { "one digit longer, no printed form", Form::OneLonger },
        { "a reader's card", Form::ReaderCard } };
    const char *moments[] = { "field waiting", "确定 focused", "question up", "refusal up",
        "card question up", "delete question up", "after a refusal", "after a stray key" };
    const bool asMoment[] = { true, true, true, true, true, true, false, false };
    for (const auto &c : counters) {
        // A label of a kind the library does not print is refused whole, at the counter's
        // first moment.
        const Moment first = c.moments.constFirst();
        for (const auto &f :
            { std::pair { "0+code, the library prints EAN-13", Form::LeadingZeroNotPrinted },
                std::pair { "EAN, the library prints Interleaved 2 of 5", Form::EanNotPrinted } })
            QTest::addRow("%s, %s, %s", c.name, moments[int(first)], f.first)
                << c.row.window << c.row.command << c.row.byReader << f.second << first << false;
        for (const Moment m : c.moments) {
            // The moments after the fact: a code and a card are enough to show the scan is
            // read.
            for (const auto &f : forms)
                if (asMoment[int(m)] || f.form == Form::Code || f.form == Form::ReaderCard)
                    QTest::addRow("%s, %s, %s", c.name, moments[int(m)], f.name)
                        << c.row.window << c.row.command << c.row.byReader << f.form << m << false;
            // At a reader's list, a copy another reader holds is not his to return or renew.
            if (c.row.byReader && asMoment[int(m)])
                QTest::addRow("%s, %s, a copy another reader holds", c.name, moments[int(m)])
                    << c.row.window << c.row.command << c.row.byReader << Form::OthersLoan << m
                    << false;
            // A scan that begins with a blank is the scan, wherever the focus is.
            if (m == Moment::FieldWaiting || m == Moment::ConfirmFocused)
                QTest::addRow("%s, %s, a blank before the code", c.name, moments[int(m)])
                    << c.row.window << c.row.command << c.row.byReader << Form::LeadingSpace << m
                    << false;
        }
    }
    // The fines register's other questions: a scan while it asks about an unknown card is
    // refused once it is answered 否, for the focus is then on 取消; one while it asks
    // whether to delete a fine deletes nothing, and is refused by the register's list.
    for (const Moment m : { Moment::CardQuestionUp, Moment::DeleteQuestionUp })
        QTest::addRow("罚款登记, %s, code", moments[int(m)])
            << QStringLiteral("FORMTSGDZFK") << QStringLiteral("Insert") << false << Form::Code << m
            << false;
    // Every question the counters raise, a card beginning with an answer's letter scanned
    // into it, then answered by the operator's letter and Enter: the card answers nothing,
    // the letter does.
    const struct
    {
        const char *name;
        Row row;
        Moment moment;
    } questions[] = {
        { "还书 F12", { "FORMTSGDZHS", "F12", false }, Moment::QuestionUp },
        { "还书 F11", { "FORMTSGDZHS", "F11", true }, Moment::QuestionUp },
        { "罚款登记", { "FORMTSGDZFK", "Insert", false }, Moment::QuestionUp },
        { "罚款登记", { "FORMTSGDZFK", "Insert", false }, Moment::CardQuestionUp },
        { "罚款登记", { "FORMTSGDZFK", "Insert", false }, Moment::DeleteQuestionUp },
    };
    for (const auto &q : questions)
        for (const auto &[name, form] : { std::pair { "code", Form::Code },
                 std::pair { "a card beginning with Y", Form::YCard },
                 std::pair { "a card beginning with N", Form::NCard } })
            QTest::addRow(
                "%s, %s, %s, answered by its letter", q.name, moments[int(q.moment)], name)
                << q.row.window << q.row.command << q.row.byReader << form << q.moment << true;
}

// Each row: the scan typed at the moment, every box answered by Enter, then one more
// Enter from the operator (on 确定 where the counter shows a loan). What is posted is the
// scanned copy's loan, return or renewal (or, 罚款登记, the scanned copy's loan taken up
// for the fine), or nothing: never another copy's, never a fee nobody asked for.
void TestCounterScans::aScanPostsWhatWasScannedOrNothing()
{
    QFETCH(QString, window);
    QFETCH(QString, command);
    QFETCH(bool, byReader);
    QFETCH(Form, form);
    QFETCH(Moment, moment);
    QFETCH(bool, letters);

    CirculationFixture f;
    // The library of an EAN label has codes EAN-13 can hold: eight digits. The main
    // window reads the code length from the settings, as the program does at login.
    const bool ean = form == Form::Ean || form == Form::EanNotPrinted;
    const int length = ean ? 8 : 15;
    IniFile(f.state().settingsFile())
        .writeInteger(QStringLiteral("tsgcs"), QStringLiteral("TXMLEN"), length);
    // The kind the library prints its labels in (制作条码's EAN13 or Interleaved2of5), for
    // codes of its length.
    const bool printsEan = form == Form::Ean || form == Form::LeadingZeroNotPrinted;
    IniFile(f.state().settingsFile())
        .writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMBZ"), printsEan ? 9 : 1);
    IniFile(f.state().settingsFile())
        .writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMCD"), length);
    f.state().BarcodeLength = quint8(length);
    const QString scanned = code(kScanned, length);
    const QString other = code(kOther, length);
    const QString text = [&] {
        switch (form) {
        case Form::Code:
            return scanned;
        case Form::LeadingZero:
        case Form::LeadingZeroNotPrinted:
            return QLatin1Char('0') + scanned;
        case Form::Ean:
        case Form::EanNotPrinted:
            return ean13(scanned);
        case Form::OneLonger:
            return QLatin1Char('9') + scanned;
        case Form::ReaderCard:
            return kOtherReader;
        case Form::OthersLoan:
            return code(kOthersLoan, length);
        case Form::YCard:
            return kYCard;
        case Form::NCard:
            return kNCard;
        case Form::LeadingSpace:
            return QLatin1Char(' ') + scanned;
        }
        return QString();
    }();
    const bool taken = form == Form::Code || form == Form::LeadingZero || form == Form::Ean
        || form == Form::LeadingSpace;
    const bool lettered = form == Form::YCard || form == Form::NCard;

    // Both copies lent to one reader; the other copy (on screen first) overdue, so that
    // its return asks the fee question. A copy with the reader card's digits exists too.
    const bool lending = window == QLatin1String("FORMTSGDZJS");
    const bool renewal = window == QLatin1String("FORMTSGTSXJ");
    const bool fines = window == QLatin1String("FORMTSGDZFK");
    f.addType(QStringLiteral("教师"), 5, 20, { { QStringLiteral("T"), { 10, 30 } } });
    f.addReader(kReader, QStringLiteral("张三"), QStringLiteral("教师"), f.workDate.addYears(-1));
    f.addReader(
        kOtherReader, QStringLiteral("李四"), QStringLiteral("教师"), f.workDate.addYears(-1));
    for (const QString &c : { scanned, other, code(kOtherReader.toInt(), length) })
        f.addCopy(c, QStringLiteral("TP311"), QStringLiteral("书%1").arg(c));
    if (!lending) {
        const QDate lent = f.workDate.addDays(-10);
        // The overdue copy comes first in the reader's list; the scanned one is not due yet
        // (a renewal may take it).
        f.addLoan(kReader, other, QStringLiteral("TP311"), lent.addDays(-30), lent);
        f.addLoan(kReader, scanned, QStringLiteral("TP311"), lent, f.workDate.addDays(20));
        f.addCopy(code(kOthersLoan, length), QStringLiteral("TP311"), QStringLiteral("他人借的书"));
        f.addLoan(kOtherReader, code(kOthersLoan, length), QStringLiteral("TP311"), lent,
            f.workDate.addDays(20));
        execSql(f.db, QStringLiteral("UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH IN (?, ?, ?)"),
            { scanned, other, code(kOthersLoan, length) });
    }
    if (moment == Moment::DeleteQuestionUp)
        execSql(f.db,
            QStringLiteral(
                "INSERT INTO TSG_DZFK (SJHFK, ZJNO, TXMBH, PAYED) VALUES ('F1', ?, ?, '1')"),
            { kReader, other });
    if (lending && moment == Moment::RefusalUp)
        f.addCopy(code(7, length), QStringLiteral("TP311"), QStringLiteral("借出的书"), true);

    WindowRegistry registry;
    registerAllWindows(registry);
    // A machine without a printer says so once the first window is up: answered out of
    // sight, as this is about the counters.
    auto noPrinter = std::make_unique<ScriptedInteraction>();
    // Declared before the main window's guard, so that it outlives the window: a box the
    // window would raise as it goes is failed too.
    BoxWatch watch;
    m_main = std::make_unique<MainWindow>(f.state(), f.tree.data(), registry);
    m_main->show();
    QVERIFY(QTest::qWaitFor([this] { return m_x.activeWindow() == m_main->winId(); }, 20000));
    const auto closeMain = qScopeGuard([this] { m_main.reset(); });
    m_main->dispatch(window);
    QWidget *w = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            QMdiSubWindow *sub = m_main->mdiArea()->activeSubWindow();
            w = sub ? sub->widget() : nullptr;
            return w && w->objectName().toUpper() == window && quiet(w);
        },
        20000));
    noPrinter.reset();

    // The operator's keys, each step once the program shows what he waits for. Driven by
    // a timer: a message box holds any wait of the test inside its own event loop. Boxes
    // are answered by Enter as they come, except the one the scan is typed into.
    auto *confirm = w->findChild<QPushButton *>(QStringLiteral("Buttonyes"));
    QVERIFY(confirm);
    const auto type = [](const QString &what) {
        return QStringLiteral("xdotool type --delay 2 '%1'; xdotool key Return").arg(what);
    };
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> run;
    };
    QList<Step> steps;
    bool answering = true;
    QStringList told;
    // Tracked as long as they live: the next box of the same call is built where the last
    // one stood, and must not pass for it.
    QPointer<const QMessageBox> answered;
    QPointer<const QMessageBox> held; // the box the scan was typed into
    bool heldStayed = false;
    const auto settled = [&] { return quiet(w) && !hasKeptKeys(); };
    const auto boxUp = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        return box && m_x.scriptDone() && m_keys->allTaken() && m_x.activeWindow() == box->winId()
            ? box
            : nullptr;
    };
    const auto then = [&](std::function<bool()> ready, std::function<void()> run) {
        steps.append({ std::move(ready), std::move(run) });
    };
    const auto keysAfterSettling
        = [&](const QString &script) { then(settled, [&, script] { send(script); }); };

    QStringList start;
    if (command.startsWith(QLatin1String("SpeedButton"))) {
        auto *button = w->findChild<QToolButton *>(command);
        QVERIFY(button);
        // A key typed with no field waiting, refused with a beep.
        if (moment == Moment::AfterStrayKey)
            keysAfterSettling(QStringLiteral("xdotool type x"));
        // Clicked as the operator clicks it; the field it opens then has the keys.
        then(settled, [this, button] {
            const QPoint centre = button->mapToGlobal(button->rect().center());
            send(QStringLiteral("xdotool mousemove %1 %2 click 1").arg(centre.x()).arg(centre.y()));
        });
        then([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; },
            [] {});
    } else if (moment != Moment::DeleteQuestionUp) {
        start << QStringLiteral("xdotool key %1").arg(command);
    }
    const bool cardTyped = moment != Moment::CardQuestionUp && moment != Moment::DeleteQuestionUp;
    // At the fines register the card's Enter goes on to 登记号, past the name it fills.
    if ((lending || byReader || fines) && cardTyped)
        start << type(kReader);
    if (!start.isEmpty())
        keysAfterSettling(start.join(QLatin1Char(';')));
    // Another loan on screen, 确定 focused: the overdue copy of the same reader (its return
    // asks the fee question), or at renewal another reader's copy, which may be renewed.
    if (!byReader && (moment == Moment::ConfirmFocused || (moment == Moment::QuestionUp && !fines)))
        keysAfterSettling(type(renewal ? code(kOthersLoan, length) : other));
    // The fines register moves on from field to field by Enter: its operator goes on to 确定
    // by Tab.
    std::function<void()> tabToConfirm = [&] {
        if (confirm->hasFocus())
            return;
        steps.prepend({ settled, tabToConfirm });
        send(QStringLiteral("xdotool key Tab"));
    };
    if (fines && moment == Moment::ConfirmFocused)
        then(settled, tabToConfirm);
    const QString scan = type(text);
    // The refusal the moments of a refusal begin with: a copy already lent (借书), a copy
    // not lent (还书, 续借), another reader's copy at a reader's list, a reader's card in
    // the fines register's copy field.
    const QString refusal = type(byReader ? code(kOthersLoan, length)
            : fines                       ? kOtherReader
                                          : code(7, length));
    if (moment == Moment::AfterRefusal) {
        // Told, and answered by Enter as it comes; the next scan then is the scan.
        keysAfterSettling(refusal);
        keysAfterSettling(scan);
    } else if (moment == Moment::AfterStrayKey) {
        keysAfterSettling(scan);
    } else if (moment != Moment::FieldWaiting && moment != Moment::ConfirmFocused) {
        // What brings the box up. A question: 确定 on the overdue loan (the fee question);
        // at the fines register a copy the library lacks, a card no reader has, or Delete
        // on a fine in its list. A
        // refusal: a copy already lent (借书), a copy not lent (还书, 续借), another reader's
        // copy at a reader's list, a reader's card in the fines register's copy field.
        const bool question = moment != Moment::RefusalUp;
        const QString trigger = moment == Moment::DeleteQuestionUp
            ? QStringLiteral("xdotool key Delete")
            : moment == Moment::CardQuestionUp ? type(kNoReader)
            : moment == Moment::QuestionUp
            ? (fines ? type(code(7, length)) : QStringLiteral("xdotool key Return"))
            : refusal;
        then(settled, [&, trigger] {
            answering = false;
            send(trigger);
        });
        then([&] { return boxUp() != nullptr; },
            [&] {
                held = boxUp();
                told << held->text();
                send(scan);
            });
        if (question) {
            // The scan is in; its Enter must not have answered. The operator answers by the
            // keys of the buttons (a 是/否 question has no Esc): Tab and Enter for the other
            // button than the one preselected, or that button's letter and Enter. The fee
            // question preselects 是: 否 returns with no fee. The fines register's preselect
            // 否: 是 to the copy's is back to its field, to put it right; 否 (Enter alone) to
            // the card's is on to 取消, and to Delete's keeps the fine.
            const bool yes = fines && moment == Moment::QuestionUp;
            const QString answer = letters ? QStringLiteral("xdotool type %1; xdotool key Return")
                                                 .arg(yes ? QLatin1Char('y') : QLatin1Char('n'))
                : moment != Moment::QuestionUp ? QStringLiteral("xdotool key Return")
                                               : QStringLiteral("xdotool key Tab Return");
            then([&] { return m_x.scriptDone() && m_keys->allTaken() && hasKeptKeys(); },
                [&, answer] {
                    heldStayed = QApplication::activeModalWidget() == held;
                    answering = true;
                    send(answer);
                });
        } else {
            then([&] { return m_x.scriptDone() && m_keys->allTaken(); }, [&] { answering = true; });
        }
    } else {
        keysAfterSettling(scan);
    }
    // The operator's one more Enter: on 确定 where it shows the scanned copy. (At a
    // reader's list 确定 always shows one of his loans, and his Enter returns or renews
    // it: pressed here only where the scanned one is shown.)
    if (!fines && (!byReader || taken))
        keysAfterSettling(QStringLiteral("xdotool key Return"));
    then(settled, [] {});

    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, this, [&] {
        if (answering) {
            if (const QMessageBox *box = boxUp(); box && box != answered && box != held) {
                answered = box;
                told << box->text();
                send(QStringLiteral("xdotool key Return"));
                return;
            }
        }
        if (!steps.isEmpty() && m_x.scriptDone() && steps.first().ready()) {
            const Step step = steps.takeFirst();
            step.run();
        }
    });
    driver.start();
    QTRY_VERIFY2_WITH_TIMEOUT(steps.isEmpty() || !watch.unanswered().isEmpty(),
        qPrintable(QStringLiteral("%1 steps left, the focus on %2, %3 of %4 keys taken, told: %5")
                       .arg(steps.size())
                       .arg(focusName())
                       .arg(m_keys->taken())
                       .arg(m_keys->sentCount())
                       .arg(told.join(QLatin1Char('|')))),
        120000);
    driver.stop();
    QVERIFY2(watch.unanswered().isEmpty(),
        qPrintable(
            QStringLiteral("a box nobody answered: %1; told: %2")
                .arg(watch.unanswered().join(QLatin1Char('|')), told.join(QLatin1Char('|')))));
    if (moment == Moment::QuestionUp || moment == Moment::CardQuestionUp
        || moment == Moment::DeleteQuestionUp)
        QVERIFY2(heldStayed, "the scan's Enter answered the question");

    const auto loans = [&f](const QString &where, const QString &c, QVariantList more = {}) {
        more.prepend(c);
        return f.count(
            QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE TXMBH = ? AND ") + where, more);
    };
    const int otherReaderCopy = loans(QStringLiteral("1"), code(kOtherReader.toInt(), length));
    QCOMPARE(otherReaderCopy, 0);
    if (!lending && !fines) // the other reader's loan stays as it was
        QCOMPARE(loans(QStringLiteral("HSBJ = 0 AND JSDATE <> ?"), code(kOthersLoan, length),
                     { dateToField(f.workDate) }),
            1);
    if (lending) {
        QCOMPARE(loans(QStringLiteral("HSBJ = 0"), scanned), taken ? 1 : 0);
        QCOMPARE(loans(QStringLiteral("1"), other), 0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE JCYES = 1")),
            (taken ? 1 : 0) + (moment == Moment::RefusalUp ? 1 : 0));
    } else if (renewal) {
        QCOMPARE(loans(QStringLiteral("JSDATE = ?"), scanned, { dateToField(f.workDate) }),
            taken ? 1 : 0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE JSDATE = ?"),
                     { dateToField(f.workDate) }),
            taken ? 1 : 0);
    } else if (fines) {
        // Taken up for the fine: the scanned copy's loan in the form, nothing booked yet.
        // With 确定 focused on the other copy's fine, or on 取消 after 否 to the card
        // question, the scan goes to 登记号 with its look-up (a reader's card to the card
        // field), and its Enter saves nothing.
        auto *field = w->findChild<QLineEdit *>(QStringLiteral("DBEditTXMBH"));
        QVERIFY(field);
        // The fine on screen: the other copy's, kept while a card goes to the card field,
        // or the one Delete asked about.
        const bool otherShown = moment == Moment::DeleteQuestionUp
            || (moment == Moment::ConfirmFocused && form == Form::ReaderCard);
        const bool unread = moment == Moment::DeleteQuestionUp;
        // A card with letters is no copy of the library: asked about, answered 否, and
        // left in the field unsaved.
        if (!lettered)
            QCOMPARE(field->text(), otherShown ? other : taken && !unread ? scanned : QString());
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")),
            moment == Moment::DeleteQuestionUp ? 1 : 0);
        QCOMPARE(loans(QStringLiteral("HSBJ = 1"), other), 0);
    } else {
        // The overdue copy is returned only where its return was confirmed (the question
        // answered 否: no fee row); the scanned one where it was scanned.
        QCOMPARE(loans(QStringLiteral("HSBJ = 1"), scanned), taken ? 1 : 0);
        QCOMPARE(loans(QStringLiteral("HSBJ = 1"), other), moment == Moment::QuestionUp ? 1 : 0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 0);
    }
    // Refused whole, naming what was scanned (checked last, so that a failure shows what
    // was posted first); at the fines register a scan while it asks about deleting a fine
    // is refused with a beep, unread, and a reader's card on 确定 is the card field's.
    const bool refusedUnread = fines
        && (moment == Moment::DeleteQuestionUp
            || (moment == Moment::ConfirmFocused && form == Form::ReaderCard));
    // A card with letters, after the question it was scanned into, is looked for as a
    // copy and told as none (the counter's own words, which name no code).
    if (!taken && !refusedUnread && !lettered) {
        QVERIFY2(std::any_of(told.cbegin(), told.cend(),
                     [&](const QString &t) { return t.contains(text); }),
            qPrintable(QStringLiteral("told: %1; the focus on %2")
                           .arg(told.join(QLatin1Char('|')), focusName())));
    }
}

void TestCounterScans::leavingAsksOnlyWhetherToLeave_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("byExit"); // else the main window is taken apart
    const struct
    {
        const char *name;
        const char *window;
        const char *command;
    } counters[] = { { "借书", "FORMTSGDZJS", "F5" }, { "还书", "FORMTSGDZHS", "F12" },
        { "续借", "FORMTSGTSXJ", "F5" }, { "罚款登记", "FORMTSGDZFK", "Insert" } };
    for (const auto &c : counters) {
        // The fines register refuses to leave a fine being added (the program says so).
        if (QLatin1String(c.window) != QLatin1String("FORMTSGDZFK"))
            QTest::addRow("%s, 退出", c.name) << c.window << c.command << true;
        QTest::addRow("%s, taken apart", c.name) << c.window << c.command << false;
    }
}

// A code half typed into a counter's field when the program is left: leaving asks 是否退出
// and nothing more; the field checks nothing as its window goes (its refusal would stand
// over a window that is no longer there, and block the program's end).
void TestCounterScans::leavingAsksOnlyWhetherToLeave()
{
    QFETCH(QString, window);
    QFETCH(QString, command);
    QFETCH(bool, byExit);
    CirculationFixture f;
    f.addType(QStringLiteral("教师"), 5, 20, { { QStringLiteral("T"), { 10, 30 } } });
    f.addReader(kReader, QStringLiteral("张三"), QStringLiteral("教师"), f.workDate.addYears(-1));
    WindowRegistry registry;
    registerAllWindows(registry);
    BoxWatch watch;
    auto noPrinter = std::make_unique<ScriptedInteraction>();
    m_main = std::make_unique<MainWindow>(f.state(), f.tree.data(), registry);
    const auto closeMain = qScopeGuard([this] { m_main.reset(); });
    m_main->show();
    QVERIFY(QTest::qWaitFor([this] { return m_x.activeWindow() == m_main->winId(); }, 20000));
    m_main->dispatch(window);
    QWidget *w = m_main->FindChildForm(window);
    QVERIFY(w);
    QVERIFY(QTest::qWaitFor([&] { return quiet(w); }, 20000));
    noPrinter.reset();
    send(QStringLiteral("xdotool key %1; xdotool type 12").arg(command));
    QTRY_VERIFY_WITH_TIMEOUT(m_x.scriptDone() && m_keys->allTaken(), 60000);
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY2(field && field->text() == QLatin1String("12"), qPrintable(focusName()));

    ScriptedInteraction ui;
    ui.answer(QMessageBox::Yes);
    if (byExit)
        QVERIFY(m_main->close());
    else
        m_main.reset();
    const QStringList asked = ui.texts();
    QCOMPARE(asked.size(), byExit ? 1 : 0);
    if (byExit)
        QVERIFY2(asked.first().startsWith(QStringLiteral("是否退出")), qPrintable(asked.first()));
    m_main.reset();
    QVERIFY2(watch.unanswered().isEmpty(), qPrintable(watch.unanswered().join(QLatin1Char('|'))));
}

int main(int argc, char **argv)
{
    XSession x;
    x.start();
    const auto application = makeProgramApplication(argc, argv);
    TestCounterScans test(x);
    return runTests(&test, argc, argv);
}

#include "tst_counter_scans.moc"
