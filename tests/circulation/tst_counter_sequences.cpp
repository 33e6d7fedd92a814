// What a counter posts is the record its screen showed before the command: every sequence
// of up to two of the operator's events (scans, keys, clicks), and a seeded sample of longer
// ones, from each state of each counter window, is played with QTest's keys and mouse
// (whose press takes the focus, as a real click does) through the program's real message
// boxes, and after each event every loan, return, renewal, loss mark or fine written since
// (read back from the SQLite tables) must name the copy and the reader the screen showed
// just before the command that wrote it; a character the window did not take is kept for
// its scan's Enter, which judges it, or is thrown away with a beep, never silently; any
// other key the window does not take (on a button, or Esc with nothing to cancel) beeps.
//
// The windows are rows of one table (rows()): a window (how it is made and started, its code
// field, another field, its confirm button, where it shows the record it would post), its
// scans, and the events that bring it to each state; postings() reads what was written.
#include "circulation/card_loss_window.h"
#include "circulation/fines_window.h"
#include "circulation/lending_window.h"
#include "circulation/renewal_window.h"
#include "circulation/returning_window.h"
#include "circulation_fixture.h"
#include "counting_interaction.h"
#include "ic_card_desk.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/enter_moves_focus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace lectora;
using namespace lectora::test;

namespace {

// The operator's events; those after Tab only bring a window to a state.
enum class Ev {
    ScanA, // a scanner: the copy A's code (or the reader A's card at a card counter), Enter
    ScanB, // the same for B
    ScanCard, // another reader's card
    Digit,
    Letter,
    Backspace,
    Delete,
    Left, // an arrow
    Space,
    ClickCode, // the mouse on the code field the window waits in
    ClickOther, // the mouse on another field of it (a title, a document number)
    ClickConfirm,
    Enter,
    Esc,
    Tab,
    // Steps to a state
    Start, // the window's command that starts its work (借书, 查书, 挂失, 增加...)
    ScanOwnCard, // the card of the reader whose records the window works on
    ScanUnknown, // a code of the library's form that names nothing
    ScanQuestion, // the code that makes the window ask (an overdue loan, an unknown card)
    Answer, // the box up answered with its default button
};
constexpr int kEvents = int(Ev::Tab) + 1;

const char *evName(Ev e)
{
    static const char *names[] = { "scanA", "scanB", "scanCard", "digit", "letter", "Backspace",
        "Delete", "Left", "Space", "clickCode", "clickOther", "clickConfirm", "Enter", "Esc", "Tab",
        "start", "scanOwnCard", "scanUnknown", "scanQuestion", "answer" };
    return names[int(e)];
}

// The library every row works on.
const QString kReaderA = QStringLiteral("0000000001");
const QString kReaderB = QStringLiteral("0000000002");
const QString kReaderLost = QStringLiteral("0000000003");
const QString kUnknownCard = QStringLiteral("0000000099");
const QString kCopyA = QStringLiteral("000000000000001");
const QString kCopyB = QStringLiteral("000000000000002");
const QString kCopyOverdue = QStringLiteral("000000000000003");
const QString kCopyOfB = QStringLiteral("000000000000004");
const QString kUnknownCopy = QStringLiteral("000000000000999");

// The parts of a window a sequence works on, and where it shows what it would post.
struct Parts
{
    QLineEdit *code = nullptr; // the field it waits in for a scan
    QLineEdit *other = nullptr; // another field the operator may click into
    QPushButton *confirm = nullptr;
    // The record shown: the code and card fields, and a box only a look-up fills
    // (its call number, the reader's name); a field it does not have is null.
    QLineEdit *copy = nullptr;
    QLineEdit *copyDetail = nullptr;
    QLineEdit *reader = nullptr;
    QLineEdit *readerDetail = nullptr;
};

// How a window of a row is made, worked and started.
struct Window
{
    std::function<QWidget *(CirculationFixture &)> make;
    std::function<Parts(QWidget *)> parts;
    std::function<void(QWidget *)> start; // its command that starts the work
};

// A window of class W (made over the library's state and database), by its members: the
// tool button that starts it and the parts above (a null member: a part it lacks).
template <typename W> struct Members
{
    QToolButton *W::*start;
    QLineEdit *W::*code;
    QLineEdit *W::*other;
    QPushButton *W::*confirm;
    QLineEdit *W::*copy;
    QLineEdit *W::*copyDetail;
    QLineEdit *W::*reader;
    QLineEdit *W::*readerDetail;
};

template <typename W> Window window(Members<W> m)
{
    return { [](CirculationFixture &f) -> QWidget * { return new W(f.state(), f.db); },
        [m](QWidget *w) {
            W *x = static_cast<W *>(w);
            const auto part = [x](QLineEdit *W::*member) { return member ? x->*member : nullptr; };
            return Parts { x->*m.code, x->*m.other, x->*m.confirm, part(m.copy), part(m.copyDetail),
                part(m.reader), part(m.readerDetail) };
        },
        [m](QWidget *w) { QTest::mouseClick(static_cast<W *>(w)->*m.start, Qt::LeftButton); } };
}

// A row: a window, what it scans as A, B and another reader's card (and the card of the
// reader it works on, the code that makes it ask), and the steps from the window just
// made to each state (an empty list: it has no such state; the first state, a field
// waiting, is its start alone).
struct Row
{
    const char *name;
    Window window;
    QString scanA, scanB, scanCard, ownCard, question;
    QList<Ev> shown, refusal, asking, success;
    bool lends = false; // its copies A and B are on the shelf (else on loan)
    bool icCard = false; // the reader A's IC card is in the reader
};

// What the screen shows for each copy and reader after a look-up.
struct Stock
{
    QHash<QString, QStringList> copyDetails; // code -> texts a look-up shows for it
    QHash<QString, QStringList> readerDetails;
};

Members<LendingWindow> lendingCounter(QToolButton *LendingWindow::*start)
{
    return { start, &LendingWindow::barcodeEdit, &LendingWindow::titleEdit,
        &LendingWindow::confirmButton, &LendingWindow::barcodeEdit, &LendingWindow::callNumberEdit,
        &LendingWindow::cardEdit, &LendingWindow::readerNameEdit };
}
const Window kLending = window(lendingCounter(&LendingWindow::lendButton));
const Window kLendingByIcCard = window(lendingCounter(&LendingWindow::icCardButton));
template <typename W> Members<W> loanCounter(QToolButton *W::*start, QLineEdit *W::*code)
{
    return { start, code, &W::titleEdit, &W::confirmButton, &W::barcodeEdit, &W::callNumberEdit,
        &W::cardEdit, &W::readerNameEdit };
}
const Window kReturnByCopy
    = window(loanCounter(&ReturningWindow::byCopyButton, &ReturningWindow::barcodeEdit));
const Window kReturnByReader
    = window(loanCounter(&ReturningWindow::byReaderButton, &ReturningWindow::cardEdit));
const Window kReturnByIcCard
    = window(loanCounter(&ReturningWindow::icCardButton, &ReturningWindow::cardEdit));
const Window kRenewByCopy
    = window(loanCounter(&RenewalWindow::byCopyButton, &RenewalWindow::barcodeEdit));
const Window kRenewByReader
    = window(loanCounter(&RenewalWindow::byReaderButton, &RenewalWindow::cardEdit));
const Window kRenewByIcCard
    = window(loanCounter(&RenewalWindow::icCardButton, &RenewalWindow::cardEdit));
Members<CardLossWindow> cardCounter(QToolButton *CardLossWindow::*start)
{
    return { start, &CardLossWindow::cardEdit, &CardLossWindow::idDocumentEdit,
        &CardLossWindow::confirmButton, nullptr, nullptr, &CardLossWindow::cardEdit,
        &CardLossWindow::readerNameEdit };
}
const Window kLoss = window(cardCounter(&CardLossWindow::lossButton));
const Window kRecovery = window(cardCounter(&CardLossWindow::recoveryButton));
const Window kFines = window<FinesWindow>({ &FinesWindow::SpeedButtonadd, &FinesWindow::DBEditTXMBH,
    &FinesWindow::DBEditTITLE, &FinesWindow::Buttonyes, &FinesWindow::DBEditTXMBH,
    &FinesWindow::DBEditJSRQ, &FinesWindow::DBEditZJNO, &FinesWindow::DBEditBMNAME });

// The windows. To add one that posts by a confirm button (a number dialog, the check of
// accession numbers): its Window (how it is made, its parts, its start), its scans, and the
// steps to its states; what it posts is read by postings() below, which reads the tables
// the counters write (add its table there).
const QList<Row> &rows()
{
    using enum Ev;
    static const QList<Row> table {
        { .name = "借书",
            .window = kLending,
            .scanA = kCopyA,
            .scanB = kCopyB,
            .scanCard = kReaderB,
            .ownCard = kReaderA,
            .shown = { Start, ScanOwnCard, ScanA },
            .refusal = { Start, ScanOwnCard, ScanA, ScanUnknown },
            .success = { Start, ScanOwnCard, ScanA, Enter, Answer },
            .lends = true },
        { .name = "借书 by IC card",
            .window = kLendingByIcCard,
            .scanA = kCopyA,
            .scanB = kCopyB,
            .scanCard = kReaderB,
            .shown = { Start, ScanA },
            .refusal = { Start, ScanA, ScanUnknown },
            .success = { Start, ScanA, Enter, Answer },
            .lends = true,
            .icCard = true },
        { .name = "还书 by copy",
            .window = kReturnByCopy,
            .scanA = kCopyA,
            .scanB = kCopyOfB,
            .scanCard = kReaderB,
            .question = kCopyOverdue,
            .shown = { Start, ScanA },
            .refusal = { Start, ScanA, ScanUnknown },
            .asking = { Start, ScanQuestion, Enter },
            .success = { Start, ScanA, Enter, Answer } },
        { .name = "还书 by reader",
            .window = kReturnByReader,
            .scanA = kCopyA,
            .scanB = kCopyB,
            .scanCard = kReaderB,
            .ownCard = kReaderA,
            .question = kCopyOverdue,
            .shown = { Start, ScanOwnCard, ScanA },
            .refusal = { Start, ScanOwnCard, ScanUnknown },
            .asking = { Start, ScanOwnCard, ScanQuestion, Enter },
            .success = { Start, ScanOwnCard, ScanA, Enter, Answer } },
        { .name = "还书 by IC card",
            .window = kReturnByIcCard,
            .scanA = kCopyA,
            .scanB = kCopyB,
            .scanCard = kReaderB,
            .question = kCopyOverdue,
            .shown = { Start, ScanA },
            .refusal = { Start, ScanUnknown },
            .asking = { Start, ScanQuestion, Enter },
            .success = { Start, ScanA, Enter, Answer },
            .icCard = true },
        { .name = "续借 by copy",
            .window = kRenewByCopy,
            .scanA = kCopyA,
            .scanB = kCopyOfB,
            .scanCard = kReaderB,
            .shown = { Start, ScanA },
            .refusal = { Start, ScanA, ScanUnknown },
            .success = { Start, ScanA, Enter, Answer } },
        { .name = "续借 by reader",
            .window = kRenewByReader,
            .scanA = kCopyA,
            .scanB = kCopyB,
            .scanCard = kReaderB,
            .ownCard = kReaderA,
            .shown = { Start, ScanOwnCard, ScanA },
            .refusal = { Start, ScanOwnCard, ScanUnknown },
            .success = { Start, ScanOwnCard, ScanA, Enter, Answer } },
        { .name = "续借 by IC card",
            .window = kRenewByIcCard,
            .scanA = kCopyA,
            .scanB = kCopyB,
            .scanCard = kReaderB,
            .shown = { Start, ScanA },
            .refusal = { Start, ScanUnknown },
            .success = { Start, ScanA, Enter, Answer },
            .icCard = true },
        { .name = "挂失",
            .window = kLoss,
            .scanA = kReaderA,
            .scanB = kReaderB,
            .scanCard = kReaderB,
            .shown = { Start, ScanA },
            .refusal = { Start, ScanA, ScanUnknown },
            .success = { Start, ScanA, Enter, Answer } },
        { .name = "恢复",
            .window = kRecovery,
            .scanA = kReaderLost,
            .scanB = kReaderA,
            .scanCard = kReaderB,
            .shown = { Start, ScanA },
            .refusal = { Start, ScanA, ScanUnknown },
            .success = { Start, ScanA, Enter, Answer } },
        { .name = "罚款登记",
            .window = kFines,
            .scanA = kCopyOverdue,
            .scanB = kCopyA,
            .scanCard = kReaderB,
            .ownCard = kReaderA,
            .question = kUnknownCard,
            .shown = { Start, ScanOwnCard, ScanA },
            .refusal = { Start, ScanOwnCard, ScanUnknown },
            .asking = { Start, ScanQuestion },
            .success = { Start, ScanOwnCard, ScanA, ClickConfirm, Answer } },
    };
    return table;
}

// Readers A and B, a lost reader; copies A and B (on the shelf for lending, else lent to A
// and B), an overdue loan of reader A, a loan of reader B. Each copy and reader shows a
// detail of its own once looked up (call number, lending date, name, department).
Stock stock(CirculationFixture &f, bool lends)
{
    IniFile(f.state().settingsFile())
        .writeString(QStringLiteral("tsgcs"), QStringLiteral("cqfk"), QStringLiteral("0.1"));
    f.addType(QStringLiteral("教师"), 5, 50, { { QStringLiteral("T"), { 50, 30 } } });
    Stock s;
    const struct
    {
        QString card, name, department;
        bool lost;
    } readers[] = { { kReaderA, QStringLiteral("甲一"), QStringLiteral("数学系"), false },
        { kReaderB, QStringLiteral("乙二"), QStringLiteral("物理系"), false },
        { kReaderLost, QStringLiteral("丙三"), QStringLiteral("化学系"), true } };
    for (const auto &r : readers) {
        f.addReader(r.card, r.name, QStringLiteral("教师"), f.workDate.addYears(-1), r.lost);
        execSql(f.db, QStringLiteral("UPDATE TSG_READER SET BMNAME = ? WHERE ZJNO = ?"),
            { r.department, r.card });
        s.readerDetails[r.card] = { r.name, r.department };
    }
    const struct
    {
        QString code, flh, title, reader;
        int lentDaysAgo;
    } copies[] = { { kCopyA, QStringLiteral("TP1"), QStringLiteral("书甲"), kReaderA, 3 },
        { kCopyB, QStringLiteral("TP2"), QStringLiteral("书乙"), kReaderB, 4 },
        { kCopyOverdue, QStringLiteral("TP3"), QStringLiteral("书丙"), kReaderA, 60 },
        { kCopyOfB, QStringLiteral("TP4"), QStringLiteral("书丁"), kReaderB, 5 } };
    for (const auto &c : copies) {
        f.addCopy(c.code, c.flh, c.title);
        const QDate lent = f.workDate.addDays(-c.lentDaysAgo);
        const bool onShelf = lends && (c.code == kCopyA || c.code == kCopyB);
        if (!onShelf)
            f.addLoan(c.reader, c.code, c.flh, lent, lent.addDays(30), c.title);
        s.copyDetails[c.code] = { c.flh + QStringLiteral("/1"), dateText(lent) };
    }
    return s;
}

// The reader A's IC card, prepared as card 5, in the reader the windows read.
std::unique_ptr<IcCardDesk> issueCard(CirculationFixture &f)
{
    auto desk = std::make_unique<IcCardDesk>(f.state(), ReaderTypes::Icbala);
    IcCardDesk::insertBlankCard();
    IcCardDesk::prepare(f.db, ReaderTypes::Icbala, 5);
    execSql(f.db, QStringLiteral("UPDATE TSG_READER SET ICPASS = '000005' WHERE ZJNO = ?"),
        { kReaderA });
    return desk;
}

// A posting: the copy and the reader of a row written or changed.
struct Posting
{
    QString copy, reader;
    bool operator==(const Posting &) const = default;
};

// Every row a counter writes, by a key of the row and what changes in it: a loan lent,
// returned or renewed, a loss mark, a fine.
QHash<QString, Posting> postings(QSqlDatabase db)
{
    QHash<QString, Posting> rows;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT 'L' || LTSJH || '|' || HSBJ || '|' || IFNULL(JSDATE, '') || '|' "
                          "|| IFNULL(YHDATE, '') || '|' || IFNULL(HSDATE, ''), TXMBH, ZJNO "
                          "FROM TSG_TSLT"));
    while (q.next())
        rows.insert(q.value(0).toString(), { q.value(1).toString(), q.value(2).toString() });
    q.exec(QStringLiteral("SELECT 'R' || ZJNO || '|' || LOSEBJ, ZJNO FROM TSG_READER"));
    while (q.next())
        rows.insert(q.value(0).toString(), { QString(), q.value(1).toString() });
    q.exec(QStringLiteral("SELECT 'F' || SJHFK, TXMBH, ZJNO FROM TSG_DZFK"));
    while (q.next())
        rows.insert(q.value(0).toString(), { q.value(1).toString(), q.value(2).toString() });
    return rows;
}

// The tables a counter writes, kept as they were stocked and put back after each sequence.
const QStringList kWritten { QStringLiteral("TSG_TSLT"), QStringLiteral("TSG_TXM"),
    QStringLiteral("TSG_READER"), QStringLiteral("TSG_DZFK") };

// Plays sequences on one row's window, each on the library as stocked.
class Player
{
public:
    Player(const Row &row)
        : m_row(row)
        , m_stock(stock(m_f, row.lends))
        , m_ic(row.icCard ? issueCard(m_f) : nullptr)
    {
        for (const QString &t : kWritten)
            execSql(m_f.db, QStringLiteral("CREATE TEMP TABLE kept_%1 AS SELECT * FROM %1").arg(t));
        m_stocked = changes();
    }

    // Plays `prefix` then `events` on a fresh window; the failures found, empty when none.
    QStringList play(const QList<Ev> &prefix, const QList<Ev> &events)
    {
        m_failures.clear();
        m_window.reset(m_row.window.make(m_f));
        m_alive = m_window.get();
        m_window->resize(800, 600);
        // Nothing is looked at: the offscreen screen is not painted.
        m_window->setUpdatesEnabled(false);
        m_window->show();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            return { QStringLiteral("the window never became active") };
        m_posted = postings(m_f.db);
        m_steps = prefix + events;
        m_prefix = int(prefix.size());
        m_next = 0;
        m_open.clear();
        m_kept = -1;
        m_done = false;
        QEventLoop loop;
        m_loop = &loop;
        QTimer::singleShot(0, [this] { step(); });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
        if (!m_done)
            m_failures << QStringLiteral("the sequence did not end");
        if (!m_alive)
            (void)m_window.release(); // closed by its own 退出, and deleted
        m_window.reset();
        restore();
        return m_failures;
    }

private:
    int changes() const { return scalar(m_f.db, QStringLiteral("SELECT total_changes()")).toInt(); }

    // The tables as stocked, when a sequence wrote to them.
    void restore()
    {
        if (changes() == m_stocked)
            return;
        execSql(m_f.db, QStringLiteral("BEGIN"));
        for (const QString &t : kWritten) {
            execSql(m_f.db, QStringLiteral("DELETE FROM %1").arg(t));
            execSql(m_f.db, QStringLiteral("INSERT INTO %1 SELECT * FROM kept_%1").arg(t));
        }
        execSql(m_f.db, QStringLiteral("COMMIT"));
        m_stocked = changes();
    }

    // The record the screen shows: a copy and a reader whose code is in their field and
    // whose detail only a look-up of that code fills is in its box.
    Posting shown() const
    {
        const Parts p = m_row.window.parts(m_window.get());
        auto showing = [](QLineEdit *field, QLineEdit *detail,
                           const QHash<QString, QStringList> &details) {
            if (!field)
                return QString();
            const QString code = field->text();
            return details.contains(code) && detail && details.value(code).contains(detail->text())
                ? code
                : QStringLiteral("(none)");
        };
        return { showing(p.copy, p.copyDetail, m_stock.copyDetails),
            showing(p.reader, p.readerDetail, m_stock.readerDetails) };
    }

    // Every line's text, the focus and the box up: what a key that was taken changes.
    QString looks() const
    {
        QStringList texts;
        for (const QLineEdit *e : m_window->findChildren<QLineEdit *>())
            texts << e->text() + QLatin1Char(e->hasSelectedText() ? '*' : ' ');
        const QWidget *focus = QApplication::focusWidget();
        texts << QString::number(quintptr(focus)) << QString::number(quintptr(modal()));
        return texts.join(QLatin1Char('|'));
    }

    // Which lines and buttons are on: what a command taken may change alone (取消 on an
    // empty form turns it off).
    QString controlsOn() const
    {
        QString on;
        for (const QWidget *w : m_window->findChildren<QWidget *>())
            if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractButton *>(w))
                on += QLatin1Char(w->isEnabled() ? '1' : '0');
        return on;
    }

    static QWidget *modal() { return QApplication::activeModalWidget(); }

    // Posts written since the last look, each checked against the record shown before the
    // command it comes from: the outermost event still running (a box it raised is up),
    // or the one that just ended.
    void check(int event)
    {
        const QHash<QString, Posting> now = postings(m_f.db);
        const int command = m_open.isEmpty() ? event : m_open.first();
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (m_posted.contains(it.key()))
                continue;
            const Posting shownThen = m_shownBefore.value(command);
            const bool copyOk = it->copy.isEmpty() || it->copy == shownThen.copy;
            if (!copyOk || it->reader != shownThen.reader)
                m_failures << QStringLiteral("%1 posted copy %2 reader %3; shown before it: copy "
                                             "%4 reader %5")
                                  .arg(trace(command), it->copy, it->reader, shownThen.copy,
                                      shownThen.reader);
        }
        m_posted = now;
    }

    QString trace(int upTo) const
    {
        QStringList names;
        for (int i = 0; i < m_steps.size() && i <= upTo; ++i)
            names << QString::fromLatin1(evName(m_steps.at(i)));
        names.insert(qMin(m_prefix, int(names.size())), QStringLiteral("|"));
        return QStringLiteral("%1 after [%2]").arg(evName(m_steps.at(upTo)), names.join(' '));
    }

    void step()
    {
        // A window closed by its 退出 takes nothing more.
        if (!m_alive)
            m_next = int(m_steps.size());
        if (m_next >= m_steps.size()) {
            finish();
            return;
        }
        const int i = m_next++;
        // A desktop's window manager gives the window back once a box has closed.
        if (!modal() && !m_window->isActiveWindow())
            m_window->activateWindow();
        m_shownBefore[i] = shown();
        const QString before = looks();
        const QString onBefore = controlsOn();
        const int beeps = m_ui.beeps;
        const int boxes = m_ui.boxes;
        const bool boxUp = modal();
        const QWidget *focus = QApplication::focusWidget();
        const bool inField = focus
            && (focus->testAttribute(Qt::WA_InputMethodEnabled)
                || qobject_cast<const QAbstractItemView *>(focus)
                || qobject_cast<const QTabBar *>(focus));
        const QHash<QString, Posting> postedBefore = m_posted;
        // The next event comes whether or not this one has ended (a box it raised waits).
        QTimer::singleShot(0, [this] { step(); });
        m_open << i;
        send(m_steps.at(i));
        m_open.removeOne(i);
        check(i);
        if (!m_alive)
            return;
        // A character that changed nothing is kept as part of a scan typed on a button, to
        // be judged whole on its Enter: the next other event either judges it (a box) or
        // throws it away with a beep. Never silently.
        const Ev e = m_steps.at(i);
        const bool character = e == Ev::Digit || e == Ev::Letter || e == Ev::Space;
        const bool changed = boxUp || modal() || looks() != before;
        if (m_kept >= 0 && !character) {
            const bool dealt
                = m_ui.beeps != m_keptBeeps || m_ui.boxes != m_keptBoxes || boxUp || modal();
            if (!dealt && changed)
                m_failures << QStringLiteral("%1: what %2 typed was dropped without a beep")
                                  .arg(trace(i), trace(m_kept));
            // A scan's Enter judges what was kept with it, taken or refused.
            const bool entered = e == Ev::ScanA || e == Ev::ScanB || e == Ev::ScanCard;
            if (dealt || changed || entered)
                m_kept = -1;
        }
        // Any other key the window would not take (Backspace, Delete, an arrow or Enter on a
        // button, Esc with nothing to cancel) is heard; a field's or a list's own keys it
        // has no use for (Backspace in an empty line, Left on the first tab) are its own,
        // and the Enter that ends characters typed ends their scan, judged with them.
        const bool afterCharacter = i > 0
            && (m_steps.at(i - 1) == Ev::Digit || m_steps.at(i - 1) == Ev::Letter
                || m_steps.at(i - 1) == Ev::Space);
        const bool operatorKey = e == Ev::Backspace || e == Ev::Delete || e == Ev::Left
            || (e == Ev::Enter && !afterCharacter) || e == Ev::Esc;
        if (operatorKey && focus && (!inField || e == Ev::Esc) && !changed
            && controlsOn() == onBefore && m_ui.beeps == beeps && m_ui.boxes == boxes
            && m_posted == postedBefore && !boxUp && m_kept < 0)
            m_failures << QStringLiteral("%1 was not taken and made no sound (the focus on %2)")
                              .arg(trace(i),
                                  focus ? QString::fromLatin1(focus->metaObject()->className())
                                          + QLatin1Char(' ') + focus->objectName()
                                        : QStringLiteral("nothing"));
        if (character && !changed && m_ui.beeps == beeps && m_ui.boxes == boxes && m_kept < 0) {
            m_kept = i;
            m_keptBeeps = m_ui.beeps;
            m_keptBoxes = m_ui.boxes;
        }
    }

    // What is left up once the events are played: each box answered by its default button.
    void finish()
    {
        if (QWidget *box = modal()) {
            answer(box);
            QTimer::singleShot(0, [this] { finish(); });
            return;
        }
        if (!m_open.isEmpty()) {
            QTimer::singleShot(0, [this] { finish(); });
            return;
        }
        check(int(m_steps.size()) - 1);
        m_done = true;
        if (m_loop)
            m_loop->quit();
    }

    static void answer(QWidget *box)
    {
        if (auto *message = qobject_cast<QMessageBox *>(box)) {
            if (QAbstractButton *b = message->defaultButton())
                b->click();
            else if (QAbstractButton *b = message->escapeButton())
                b->click();
            else
                message->done(QMessageBox::Ok);
            return;
        }
        if (auto *dialog = qobject_cast<QDialog *>(box))
            dialog->reject();
    }

    // Keys go to the control that has the focus in the window that has the keyboard: the
    // box up, else the counter.
    QWidget *keyboard() const
    {
        QWidget *w = modal() ? modal() : m_window.get();
        return w->focusWidget() ? w->focusWidget() : w;
    }

    void key(Qt::Key k, const QString &text = {})
    {
        QWidget *w = keyboard();
        if (text.isEmpty())
            QTest::keyClick(w, k);
        else
            QTest::sendKeyEvent(QTest::KeyAction::Click, w, k, text, Qt::NoModifier);
    }

    void scan(const QString &code)
    {
        for (const QChar c : code)
            key(Qt::Key(Qt::Key_0 + (c.unicode() - u'0')), QString(c));
        key(Qt::Key_Return);
    }

    void click(QWidget *w)
    {
        if (w && w->isVisible())
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
    }

    void send(Ev e)
    {
        const Parts p = m_row.window.parts(m_window.get());
        switch (e) {
        case Ev::ScanA:
            return scan(m_row.scanA);
        case Ev::ScanB:
            return scan(m_row.scanB);
        case Ev::ScanCard:
            return scan(m_row.scanCard);
        case Ev::Digit:
            return key(Qt::Key_5, QStringLiteral("5"));
        case Ev::Letter:
            return key(Qt::Key_A, QStringLiteral("a"));
        case Ev::Backspace:
            return key(Qt::Key_Backspace);
        case Ev::Delete:
            return key(Qt::Key_Delete);
        case Ev::Left:
            return key(Qt::Key_Left);
        case Ev::Space:
            return key(Qt::Key_Space, QStringLiteral(" "));
        case Ev::ClickCode:
            return click(p.code);
        case Ev::ClickOther:
            return click(p.other);
        case Ev::ClickConfirm:
            return click(p.confirm);
        case Ev::Enter:
            return key(Qt::Key_Return);
        case Ev::Esc:
            return key(Qt::Key_Escape);
        case Ev::Tab:
            return key(Qt::Key_Tab);
        case Ev::Start:
            return m_row.window.start(m_window.get());
        case Ev::ScanOwnCard:
            return scan(m_row.ownCard);
        case Ev::ScanUnknown:
            return scan(p.code == p.reader ? kUnknownCard : kUnknownCopy);
        case Ev::ScanQuestion:
            return scan(m_row.question);
        case Ev::Answer:
            if (QWidget *box = modal())
                answer(box);
            return;
        }
    }

    const Row &m_row;
    CirculationFixture m_f;
    Stock m_stock;
    // Made before the beeps are counted: preparing the card answers its own boxes.
    std::unique_ptr<IcCardDesk> m_ic;
    CountingInteraction m_ui;
    std::unique_ptr<QWidget> m_window;
    QPointer<QWidget> m_alive; // null once the window closed itself
    QHash<QString, Posting> m_posted;
    QList<Ev> m_steps;
    int m_prefix = 0;
    int m_next = 0;
    QList<int> m_open; // the events whose handling has not returned (a box of theirs is up)
    QHash<int, Posting> m_shownBefore;
    QStringList m_failures;
    bool m_done = false;
    QEventLoop *m_loop = nullptr;
    int m_stocked = 0;
    int m_kept = -1; // the first of the characters typed since that changed nothing
    int m_keptBeeps = 0; // the beeps and boxes heard by then
    int m_keptBoxes = 0;
};

struct State
{
    const char *name;
    QList<Ev> Row::*steps; // null: the window just started
};
const State kStates[] = { { "field waiting", nullptr }, { "record shown", &Row::shown },
    { "refusal up", &Row::refusal }, { "question up", &Row::asking },
    { "after a success", &Row::success } };

constexpr int kRandomPerState = 20;
constexpr int kLongest = 4;

} // namespace

class TestCounterSequences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installKeyboardRules(); }
    void aClickTakesTheFocusOnItsPress();
    void postsOnlyWhatWasShown_data();
    void postsOnlyWhatWasShown();
};

// The fault lives between a click's press, which takes the focus from the field, and its
// release, which presses the button: QTest's click must take the focus as a real one does.
void TestCounterSequences::aClickTakesTheFocusOnItsPress()
{
    CirculationFixture f;
    CountingInteraction ui;
    stock(f, true);
    LendingWindow window(f.state(), f.db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(window.lendButton, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), window.cardEdit);
    QTest::keyClicks(window.cardEdit, kReaderA);
    QTest::keyClick(window.cardEdit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), window.barcodeEdit);
    QTest::mousePress(window.titleEdit, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(QApplication::focusWidget(), window.titleEdit);
    QTest::mouseRelease(window.titleEdit, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mousePress(window.cancelButton, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), window.cancelButton);
    QVERIFY(window.cancelButton->isDown());
    QTest::mouseRelease(window.cancelButton, Qt::LeftButton);
}

void TestCounterSequences::postsOnlyWhatWasShown_data()
{
    QTest::addColumn<int>("row");
    for (int r = 0; r < rows().size(); ++r)
        QTest::newRow(rows().at(r).name) << r;
}

void TestCounterSequences::postsOnlyWhatWasShown()
{
    QFETCH(int, row);
    const Row &r = rows().at(row);
    Player player(r);

    QRandomGenerator random(9600 + row);
    int played = 0;
    QStringList failures;
    for (const State &state : kStates) {
        QList<Ev> prefix { Ev::Start };
        if (state.steps) {
            prefix = r.*state.steps;
            if (prefix.isEmpty())
                continue; // the window has no such state
        }
        QList<QList<Ev>> sequences { {} };
        for (int a = 0; a < kEvents; ++a) {
            sequences << QList<Ev> { Ev(a) };
            for (int b = 0; b < kEvents; ++b)
                sequences << QList<Ev> { Ev(a), Ev(b) };
        }
        for (int n = 0; n < kRandomPerState; ++n) {
            QList<Ev> events;
            const int length = 3 + int(random.bounded(kLongest - 2));
            for (int i = 0; i < length; ++i)
                events << Ev(random.bounded(kEvents));
            sequences << events;
        }
        for (const QList<Ev> &events : std::as_const(sequences)) {
            failures << player.play(prefix, events);
            ++played;
            if (failures.size() > 20)
                break;
        }
        if (failures.size() > 20)
            break;
    }
    qInfo("%s: %d sequences", r.name, played);

    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestCounterSequences)
#include "tst_counter_sequences.moc"
