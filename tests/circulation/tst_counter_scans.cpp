// A scan at the counter is data, never a command: typed by xdotool as a scanner types it
// (its characters, then Enter) on an X server with openbox, into each counter at each
// moment the operator meets (its field waiting, 确定 focused on another loan, a question
// up, a refusal up), in each form a label or a slip of the hand gives it. The fines
// register is a counter too: its operator scans the copy a fine is for. Whatever the
// moment, the loans and fees read back afterwards are exactly those of what was scanned:
// the copy its label was printed for, or nothing at all.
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
    EanNotPrinted
};
enum class Moment {
    FieldWaiting,
    ConfirmFocused,
    QuestionUp,
    RefusalUp,
    CardQuestionUp,
    DeleteQuestionUp
};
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

private:
    bool quiet(QWidget *window) const;

    XSession &m_x;
    std::unique_ptr<MainWindow> m_main;
};

void TestCounterScans::init()
{
    if (!m_x.running())
        QSKIP(qPrintable(m_x.why()));
}

bool TestCounterScans::quiet(QWidget *window) const
{
    const QWidget *focus = QApplication::focusWidget();
    return m_x.scriptDone() && !QApplication::activeModalWidget() && focus
        && window->isAncestorOf(focus) && m_x.activeWindow() == m_main->winId();
}

void TestCounterScans::aScanPostsWhatWasScannedOrNothing_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("byReader");
    QTest::addColumn<Form>("form");
    QTest::addColumn<Moment>("moment");
    const struct
    {
        const char *name;
        Row row;
        QList<Moment> moments;
    } counters[] = {
        { "借书", { "FORMTSGDZJS", "F5", false },
            { Moment::FieldWaiting, Moment::ConfirmFocused, Moment::RefusalUp } },
        { "还书 F12", { "FORMTSGDZHS", "F12", false },
            { Moment::FieldWaiting, Moment::ConfirmFocused, Moment::QuestionUp,
                Moment::RefusalUp } },
        { "还书 F11", { "FORMTSGDZHS", "F11", true },
            { Moment::ConfirmFocused, Moment::QuestionUp, Moment::RefusalUp } },
        { "续借 F5", { "FORMTSGTSXJ", "F5", true }, { Moment::ConfirmFocused, Moment::RefusalUp } },
        { "续借 查书", { "FORMTSGTSXJ", "SpeedButtonPrint", false },
            { Moment::FieldWaiting, Moment::ConfirmFocused, Moment::RefusalUp } },
        { "罚款登记", { "FORMTSGDZFK", "Insert", false },
            { Moment::FieldWaiting, Moment::ConfirmFocused, Moment::QuestionUp,
                Moment::RefusalUp } },
    };
    const struct
    {
        const char *name;
        Form form;
    } forms[] = { { "code", Form::Code }, { "0+code", Form::LeadingZero }, { "EAN", Form::Ean },

        { "one digit longer, no printed form", Form::OneLonger },
        { "a reader's card", Form::ReaderCard } };
    const char *moments[] = { "field waiting", "确定 focused", "question up", "refusal up",
        "card question up", "delete question up" };
    for (const auto &c : counters) {
        // A label of a kind the library does not print is refused whole, at the counter's
        // first moment.
        const Moment first = c.moments.constFirst();
        for (const auto &f :
            { std::pair { "0+code, the library prints EAN-13", Form::LeadingZeroNotPrinted },
                std::pair { "EAN, the library prints Interleaved 2 of 5", Form::EanNotPrinted } })
            QTest::addRow("%s, %s, %s", c.name, moments[int(first)], f.first)
                << c.row.window << c.row.command << c.row.byReader << f.second << first;
        for (const Moment m : c.moments) {
            for (const auto &f : forms)
                QTest::addRow("%s, %s, %s", c.name, moments[int(m)], f.name)
                    << c.row.window << c.row.command << c.row.byReader << f.form << m;
            // At a reader's list, a copy another reader holds is not his to return or renew.
            if (c.row.byReader)
                QTest::addRow("%s, %s, a copy another reader holds", c.name, moments[int(m)])
                    << c.row.window << c.row.command << c.row.byReader << Form::OthersLoan << m;
        }
    }
    // The fines register's other questions: a scan while it asks about an unknown card is
    // refused once it is answered 否, for the focus is then on 取消; one while it asks
    // whether to delete a fine deletes nothing, and is refused by the register's list.
    for (const Moment m : { Moment::CardQuestionUp, Moment::DeleteQuestionUp })
        QTest::addRow("罚款登记, %s, code", moments[int(m)])
            << QStringLiteral("FORMTSGDZFK") << QStringLiteral("Insert") << false << Form::Code
            << m;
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
        }
        return QString();
    }();
    const bool taken = form == Form::Code || form == Form::LeadingZero || form == Form::Ean;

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
        return QStringLiteral("xdotool type --delay 2 %1; xdotool key Return").arg(what);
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
        return box && m_x.scriptDone() && m_x.activeWindow() == box->winId() ? box : nullptr;
    };
    const auto then = [&](std::function<bool()> ready, std::function<void()> run) {
        steps.append({ std::move(ready), std::move(run) });
    };
    const auto keysAfterSettling
        = [&](const QString &script) { then(settled, [&, script] { m_x.startScript(script); }); };

    QStringList start;
    if (command.startsWith(QLatin1String("SpeedButton"))) {
        auto *button = w->findChild<QToolButton *>(command);
        QVERIFY(button);
        then(settled, [button] { button->click(); });
    } else if (moment != Moment::DeleteQuestionUp) {
        start << QStringLiteral("xdotool key %1").arg(command);
    }
    const bool cardTyped = moment != Moment::CardQuestionUp && moment != Moment::DeleteQuestionUp;
    if ((lending || byReader || fines) && cardTyped) {
        start << type(kReader);
        if (fines) // on past the name to 登记号
            start << QStringLiteral("xdotool key Return");
    }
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
        m_x.startScript(QStringLiteral("xdotool key Tab"));
    };
    if (fines && moment == Moment::ConfirmFocused)
        then(settled, tabToConfirm);
    const QString scan = type(text);
    if (moment != Moment::FieldWaiting && moment != Moment::ConfirmFocused) {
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
            : type(byReader ? code(kOthersLoan, length)
                    : fines ? kOtherReader
                            : code(7, length));
        then(settled, [&, trigger] {
            answering = false;
            m_x.startScript(trigger);
        });
        then([&] { return boxUp() != nullptr; },
            [&] {
                held = boxUp();
                told << held->text();
                m_x.startScript(scan);
            });
        if (question) {
            // The scan is in; its Enter must not have answered. The operator answers by the
            // keys of the buttons (a 是/否 question has no Esc, and a letter after a scan is
            // refused): Tab and Enter for the other button than the one preselected. The
            // fee question preselects 是: 否 returns with no fee. The fines register's
            // preselect 否: 是 to the copy's is back to its field, to put it right; 否 (Enter
            // alone) to the card's is on to 取消, and to Delete's keeps the fine.
            const QString answer = moment != Moment::QuestionUp
                ? QStringLiteral("xdotool key Return")
                : QStringLiteral("xdotool key Tab Return");
            then([&] { return m_x.scriptDone() && hasKeptKeys(); },
                [&, answer] {
                    heldStayed = QApplication::activeModalWidget() == held;
                    answering = true;
                    m_x.startScript(answer);
                });
        } else {
            then([&] { return m_x.scriptDone(); }, [&] { answering = true; });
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
                m_x.startScript(QStringLiteral("xdotool key Return"));
                return;
            }
        }
        if (!steps.isEmpty() && m_x.scriptDone() && steps.first().ready()) {
            const Step step = steps.takeFirst();
            step.run();
        }
    });
    driver.start();
    QTRY_VERIFY2_WITH_TIMEOUT(steps.isEmpty(),
        qPrintable(QStringLiteral("%1 steps left, the focus on %2, told: %3")
                       .arg(steps.size())
                       .arg(focusName(), told.join(QLatin1Char('|')))),
        120000);
    driver.stop();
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
        // With 确定 focused on the other copy's fine the scan is refused, and its Enter
        // saves nothing; after 否 to a question it is refused too (the focus on 取消).
        auto *field = w->findChild<QLineEdit *>(QStringLiteral("DBEditTXMBH"));
        QVERIFY(field);
        // The fine on screen: the one being registered, or the one Delete asked about.
        const bool otherShown
            = moment == Moment::ConfirmFocused || moment == Moment::DeleteQuestionUp;
        QCOMPARE(field->text(),
            otherShown                                     ? other
                : taken && moment < Moment::CardQuestionUp ? scanned
                                                           : QString());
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
    // was posted first); at the fines register with 确定 focused on a fine, every scan is
    // refused with a beep, unread.
    if (!taken && !(fines && moment == Moment::ConfirmFocused)) {
        QVERIFY2(std::any_of(told.cbegin(), told.cend(),
                     [&](const QString &t) { return t.contains(text); }),
            qPrintable(QStringLiteral("told: %1; the focus on %2")
                           .arg(told.join(QLatin1Char('|')), focusName())));
    }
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
