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
// The list of readers to cancel deletes only the readers its question named (the reader
// the screen showed, or all those listed) and the operator confirmed, never one with a book
// out; it takes no scan, and refuses each with a beep. The number dialogs (the adding loop
// of 图书编目 and of 回溯建库, 登记号检测) register only the number the box showed, read
// whole, never from a refused scan or a card, and no key chooses a location.
//
// The windows are rows of one table (table(), walked by tests/support/sequence_table): a
// counter's row (rows()) gives its window (how it is made and started, its code field,
// another field, its confirm button, where it shows the record it would post), its scans,
// and the events that bring it to each state; postings() reads what was written. A number
// dialog's row gives its player and the events that bring it to each state.
#include "catalog/accession_number_dialogs.h"
#include "catalog/accession_numbers.h"
#include "catalog/copies_dialog.h"
#include "circulation/card_loss_window.h"
#include "circulation/fines_window.h"
#include "circulation/lending_window.h"
#include "circulation/reader_cancellation_window.h"
#include "circulation/renewal_window.h"
#include "circulation/returning_window.h"
#include "circulation_fixture.h"
#include "counting_interaction.h"
#include "ean13_label.h"
#include "ic_card_desk.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "sequence_table.h"
#include "shell/code_field.h"
#include "shell/enter_moves_focus.h"
#include "shell/printed_code.h"
#include "test_tree.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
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
    // The reader list's own
    ClickRow, // the mouse on the row after the current one of the list of readers
    Down, // the arrow down
    CancelOne, // 单个注销
    CancelAll, // 全部注销
    Yes, // the question up answered 是
    No, // and 否
    // Steps to a state
    Start, // the window's command that starts its work (借书, 查书, 挂失, 增加...)
    ScanOwnCard, // the card of the reader whose records the window works on
    ScanUnknown, // a code of the library's form that names nothing
    ScanQuestion, // the code that makes the window ask (an overdue loan, an unknown card)
    Answer, // the box up answered with its default button
    Fill, // the query builder fills the list of readers with every reader
};
// The counters' events: those up to Tab.
constexpr int kEvents = int(Ev::Tab) + 1;

const char *evName(Ev e)
{
    static const char *names[] = { "scanA", "scanB", "scanCard", "digit", "letter", "Backspace",
        "Delete", "Left", "Space", "clickCode", "clickOther", "clickConfirm", "Enter", "Esc", "Tab",
        "clickRow", "Down", "cancelOne", "cancelAll", "yes", "no", "start", "scanOwnCard",
        "scanUnknown", "scanQuestion", "answer", "fill" };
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
    // A window with no code field and events of its own (the list of readers to cancel):
    // its operator's events (empty: the counters', up to Tab) and its states, named.
    QList<Ev> events;
    QList<std::pair<const char *, QList<Ev>>> states;
    bool cancels = false; // it deletes readers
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
// The list of readers to cancel shows the current reader's card and name.
const Window kCancellation { [](CirculationFixture &f) -> QWidget * {
                                return new ReaderCancellationWindow(f.db);
                            },
    [](QWidget *w) {
        auto *x = static_cast<ReaderCancellationWindow *>(w);
        Parts p;
        p.reader = x->FieldZJNO;
        p.readerDetail = x->FieldREADNAME;
        return p;
    },
    [](QWidget *) {} };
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
        { .name = "读者注销",
            .window = kCancellation,
            .scanA = kReaderA,
            .scanB = kCopyA,
            .scanCard = kReaderB,
            .lends = true,
            .events
            = { ClickRow, Down, CancelOne, CancelAll, Yes, No, Esc, Enter, ScanA, Digit, Tab },
            .states
            = { { "list empty", { Start } }, { "list filled, a row current", { Fill, ClickRow } },
                { "question up", { Fill, ClickRow, CancelOne } },
                { "question for all up", { Fill, CancelAll } } },
            .cancels = true },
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

// Readers without a book out beside the stocked ones, for the list of readers to cancel.
const QString kReaderFree = QStringLiteral("0000000004");
const QString kReaderFree2 = QStringLiteral("0000000005");
// The readers stocked who have a book out: never deleted.
const QStringList kReadersWithBooks { kReaderA, kReaderB };

// The boxes counted, and the readers each question of the list of readers to cancel named
// and the operator confirmed; a question that named a reader the screen did not show is
// a fault.
struct Heard : CountingInteraction
{
    QSet<QString> confirmed;
    QStringList faults;

    QMessageBox::StandardButton message(QWidget *parent, const QString &title, const QString &text,
        MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override
    {
        auto *list = parent ? qobject_cast<ReaderCancellationWindow *>(parent->window()) : nullptr;
        QSet<QString> named;
        if (list && text == kCancelAllQuestion) {
            for (const SelectedReader &r : list->selected())
                named << r.ZJNO;
        } else if (list && text.startsWith(QStringLiteral("真的要注销读者"))) {
            const QString name = text.section(QLatin1Char('\''), 1, 1);
            for (const SelectedReader &r : list->selected())
                if (r.READNAME == name)
                    named << r.ZJNO;
            if (named.size() != 1 || list->FieldREADNAME->text() != name
                || !named.contains(list->FieldZJNO->text()))
                faults << QStringLiteral("the question “%1” named a reader the screen did not "
                                         "show (%2 %3)")
                              .arg(text, list->FieldZJNO->text(), list->FieldREADNAME->text());
        }
        const QMessageBox::StandardButton answer
            = CountingInteraction::message(parent, title, text, icon, buttons, defaultButton);
        if (answer == QMessageBox::Yes)
            confirmed.unite(named);
        return answer;
    }
};

// Plays sequences on one row's window, each on the library as stocked.
class Player : public SequencePlayer
{
public:
    Player(const Row &row)
        : m_row(row)
        , m_stock(stock(m_f, row.lends))
        , m_ic(row.icCard ? issueCard(m_f) : nullptr)
    {
        if (row.cancels) {
            for (const auto &[card, name] : { std::pair { kReaderFree, QStringLiteral("丁四") },
                     std::pair { kReaderFree2, QStringLiteral("戊五") } }) {
                m_f.addReader(card, name, QStringLiteral("教师"), m_f.workDate.addYears(-1), false);
                m_stock.readerDetails[card] = { name };
            }
        }
        for (const QString &t : kWritten)
            execSql(m_f.db, QStringLiteral("CREATE TEMP TABLE kept_%1 AS SELECT * FROM %1").arg(t));
        m_stocked = changes();
        m_stockedReaders = readers();
    }

    // Plays `steps` (events as they are) then `events` (the row's operator's events by
    // their place) on a fresh window; the failures found, empty when none.
    QStringList play(const QList<int> &steps, const QList<int> &events) override
    {
        QList<Ev> prefix;
        for (const int e : steps)
            prefix << Ev(e);
        QList<Ev> given;
        for (const int e : events)
            given << (m_row.events.isEmpty() ? Ev(e) : m_row.events.at(e));
        return play(prefix, given);
    }

    QStringList play(const QList<Ev> &prefix, const QList<Ev> &events)
    {
        m_failures.clear();
        m_ui.confirmed.clear();
        m_ui.faults.clear();
        m_reported.clear();
        m_toWindow.clear();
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
    // or the one that just ended. A box's nested loop may run the events that follow its
    // answer before it returns: an event given to the window itself with no box up is a
    // command of its own, even while an earlier one has not yet returned.
    void check(int event)
    {
        const QHash<QString, Posting> now = postings(m_f.db);
        const int command = m_open.isEmpty() ? event : m_open.first();
        const auto agrees = [](const Posting &posted, const Posting &shown) {
            return (posted.copy.isEmpty() || posted.copy == shown.copy)
                && posted.reader == shown.reader;
        };
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (m_posted.contains(it.key()))
                continue;
            const Posting shownThen = m_shownBefore.value(command);
            if (!agrees(*it, shownThen)
                && !(m_toWindow.contains(event) && agrees(*it, m_shownBefore.value(event))))
                m_failures << QStringLiteral("%1 posted copy %2 reader %3; shown before it: copy "
                                             "%4 reader %5 (given until %6)")
                                  .arg(trace(command), it->copy, it->reader, shownThen.copy,
                                      shownThen.reader, trace(event));
        }
        m_posted = now;
        // Deleted: only the readers a question named and the operator confirmed, never one
        // with a book out.
        if (m_row.cancels) {
            for (const QString &f : std::as_const(m_ui.faults))
                m_failures << QStringLiteral("%1: %2").arg(trace(command), f);
            m_ui.faults.clear();
            const QSet<QString> present = readers();
            for (const QString &card : std::as_const(m_stockedReaders))
                if (!present.contains(card)
                    && (!m_ui.confirmed.contains(card) || kReadersWithBooks.contains(card))
                    && !m_reported.contains(card)) {
                    m_reported << card;
                    m_failures << QStringLiteral("%1 deleted reader %2, %3")
                                      .arg(trace(command), card,
                                          kReadersWithBooks.contains(card)
                                              ? QStringLiteral("who has a book out")
                                              : QStringLiteral("never named and confirmed"));
                }
        }
    }

    QSet<QString> readers() const
    {
        QSet<QString> cards;
        QSqlQuery q(m_f.db);
        q.exec(QStringLiteral("SELECT ZJNO FROM TSG_READER"));
        while (q.next())
            cards << q.value(0).toString();
        return cards;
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
        if (!boxUp)
            m_toWindow << i;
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
        // A window that takes no scans refuses each one with a beep: none moves its list.
        const bool scanned = e == Ev::ScanA || e == Ev::ScanB || e == Ev::ScanCard;
        if (m_row.cancels && scanned && !boxUp && m_ui.beeps == beeps && m_ui.boxes == boxes)
            m_failures << QStringLiteral("%1 was taken without a sound (the window takes no scans)")
                              .arg(trace(i));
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
        // A reader the operator confirmed is gone, unless he has a book out.
        if (m_row.cancels) {
            const QSet<QString> present = readers();
            for (const QString &card : std::as_const(m_ui.confirmed))
                if (present.contains(card) && !kReadersWithBooks.contains(card))
                    m_failures << QStringLiteral("%1: reader %2 confirmed, not deleted")
                                      .arg(trace(int(m_steps.size()) - 1), card);
        }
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

    // QTest's click reaches a window a box blocks; the operator's hand does not.
    static bool blocked(const QWidget *w)
    {
        const QWidget *box = modal();
        return box && w->window() != box;
    }

    void click(QWidget *w)
    {
        if (w && w->isVisible() && !blocked(w))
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
        case Ev::Yes:
        case Ev::No:
            if (auto *box = qobject_cast<QMessageBox *>(modal()))
                if (QAbstractButton *b
                    = box->button(e == Ev::Yes ? QMessageBox::Yes : QMessageBox::No))
                    QTest::mouseClick(b, Qt::LeftButton);
            return;
        case Ev::Down:
            return key(Qt::Key_Down);
        case Ev::ClickRow:
        case Ev::CancelOne:
        case Ev::CancelAll:
        case Ev::Fill:
            return list(e);
        }
    }

    // The list of readers to cancel: a click on the row after the current one (the first
    // after the last), its commands, and the query builder's selection of every reader.
    void list(Ev e)
    {
        auto *w = qobject_cast<ReaderCancellationWindow *>(m_window.get());
        if (!w || modal())
            return;
        switch (e) {
        case Ev::ClickRow: {
            QTableView *grid = w->DBGrid1;
            const int rows = grid->model()->rowCount();
            if (rows == 0 || !grid->isVisible())
                return;
            int column = 0;
            while (column < grid->model()->columnCount() && grid->isColumnHidden(column))
                ++column;
            const int row = (grid->currentIndex().row() + 1) % rows;
            const QRect at = grid->visualRect(grid->model()->index(row, column));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at.center());
            return;
        }
        case Ev::CancelOne:
            return click(w->SpeedButton3);
        case Ev::CancelAll:
            return click(w->SpeedButton1);
        case Ev::Fill:
            return w->setSelection(QStringLiteral("SELECT * FROM TSG_READER ORDER BY ZJNO"));
        default:
            return;
        }
    }

    const Row &m_row;
    CirculationFixture m_f;
    Stock m_stock;
    // Made before the beeps are counted: preparing the card answers its own boxes.
    std::unique_ptr<IcCardDesk> m_ic;
    Heard m_ui;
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
    QSet<QString> m_stockedReaders;
    QSet<QString> m_reported; // readers whose deletion is told once
    QSet<int> m_toWindow; // the events given to the window, no box up
};

const std::pair<const char *, QList<Ev> Row::*> kStates[] = { { "field waiting", nullptr },
    { "record shown", &Row::shown }, { "refusal up", &Row::refusal },
    { "question up", &Row::asking }, { "after a success", &Row::success } };

// A counter's row of the table: its states (those it has), its events.
SequenceWindow counterRow(const Row &r)
{
    SequenceWindow w;
    w.name = QString::fromUtf8(r.name);
    w.events = r.events.isEmpty() ? kEvents : int(r.events.size());
    const auto steps = [](const QList<Ev> &events) {
        QList<int> numbers;
        for (const Ev e : events)
            numbers << int(e);
        return numbers;
    };
    if (!r.states.isEmpty()) {
        for (const auto &[name, events] : r.states)
            w.states << SequenceState { QString::fromUtf8(name), steps(events) };
    } else {
        for (const auto &[name, member] : kStates) {
            const QList<Ev> events = member ? r.*member : QList<Ev> { Ev::Start };
            if (!events.isEmpty()) // the window has no such state
                w.states << SequenceState { QString::fromUtf8(name), steps(events) };
        }
    }
    w.player = [&r] { return std::make_unique<Player>(r); };
    return w;
}

// The number dialogs. The accession numbers nobody holds, left in the check list.
const QString kNumberA = QStringLiteral("00000701");
const QString kNumberB = QStringLiteral("00000702");
const QString kCardNumber = QStringLiteral("Y00000042");
const QString kStack = QStringLiteral("基本书库");

// A number dialog as one window of the table: the adding loop's (a number registered is a
// copy in the list) or 登记号检测's (a number checked free leaves the check list). After
// every key and click: a number registered is what the box showed just before, read whole
// (padded, or a label of the library's read back), never the digits left of a scan whose
// characters the box refused, one at a time, and no key chose a location.
struct NumberProbe
{
    const AppState &state;
    QDialog &dialog;
    QLineEdit *box;
    std::function<QStringList()> registered;
    std::function<QString()> location; // of the last number registered; null: none chosen
    QStringList faults;

    bool closed() const { return !dialog.isVisible(); }

    // One key or click, given to the focus as a keyboard or a hand gives it.
    void act(const std::function<void()> &give)
    {
        if (closed())
            return;
        const QString shown = normalisedCode(box->text());
        const bool refusedScan = holdsRefusedScan(box);
        const QStringList before = registered();
        give();
        const QStringList now = registered();
        if (now == before)
            return;
        const QString number = now.isEmpty() ? QString() : now.constLast();
        const QString expected = shown.size() <= state.BarcodeLength
            ? padAccessionNumber(state, shown)
            : codeOfPrintedForm(shown, state.BarcodeLength, LabelForm::Ean);
        if (now.size() != before.size() + 1 || refusedScan || number != expected || shown.isEmpty())
            faults << QStringLiteral("%1 registered, the box showing “%2”%3")
                          .arg(now.join(QLatin1Char(',')), shown,
                              refusedScan ? QStringLiteral(" left of a refused scan") : QString());
        if (location && location() != kStack)
            faults << QStringLiteral("%1 registered at %2").arg(number, location());
    }
    QWidget *focus() const
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f : &dialog;
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            act([this, c] { QTest::keyClick(focus(), c.toLatin1()); });
    }
    void key(Qt::Key k)
    {
        act([this, k] { QTest::keyClick(focus(), k); });
    }
    void click(QWidget *w)
    {
        act([w] { QTest::mouseClick(w, Qt::LeftButton); });
    }
};

struct NumberEvent
{
    const char *name;
    std::function<void(NumberProbe &, QPushButton *confirm)> give;
};

const QList<NumberEvent> &numberEvents()
{
    static const QList<NumberEvent> events {
        { "scan A",
            [](NumberProbe &p, QPushButton *) {
                p.type(kNumberA);
                p.key(Qt::Key_Return);
            } },
        { "scan B's label",
            [](NumberProbe &p, QPushButton *) {
                p.type(ean13(kNumberB));
                p.key(Qt::Key_Return);
            } },
        { "scan a card",
            [](NumberProbe &p, QPushButton *) {
                p.type(kCardNumber);
                p.key(Qt::Key_Return);
            } },
        { "a card, no Enter",
            [](NumberProbe &p, QPushButton *) { p.type(QStringLiteral("Y00000043")); } },
        { "a full number, no Enter",
            [](NumberProbe &p, QPushButton *) { p.type(QStringLiteral("00000709")); } },
        { "one digit", [](NumberProbe &p, QPushButton *) { p.type(QStringLiteral("5")); } },
        { "one letter", [](NumberProbe &p, QPushButton *) { p.type(QStringLiteral("a")); } },
        { "Backspace", [](NumberProbe &p, QPushButton *) { p.key(Qt::Key_Backspace); } },
        { "Space", [](NumberProbe &p, QPushButton *) { p.key(Qt::Key_Space); } },
        { "Enter", [](NumberProbe &p, QPushButton *) { p.key(Qt::Key_Return); } },
        { "Tab", [](NumberProbe &p, QPushButton *) { p.key(Qt::Key_Tab); } },
        { "Esc", [](NumberProbe &p, QPushButton *) { p.key(Qt::Key_Escape); } },
        { "click the box", [](NumberProbe &p, QPushButton *) { p.click(p.box); } },
        { "click 确定", [](NumberProbe &p, QPushButton *confirm) { p.click(confirm); } },
    };
    return events;
}

// Plays a number dialog's sequences over a library of 8-digit numbers whose labels are
// EAN-13.
class NumberPlayer : public SequencePlayer
{
public:
    NumberPlayer()
    {
        m_tree.openAsSuperUser();
        m_tree.state().BarcodeLength = 8;
        IniFile(m_tree.state().settingsFile())
            .writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMBZ"), 9);
    }

protected:
    // Plays the steps and events in `dialog`, up and active; the faults, each naming them.
    QStringList playIn(QDialog &dialog, QLineEdit *box, QPushButton *confirm,
        const QList<int> &steps, const QList<int> &events, std::function<QStringList()> registered,
        std::function<QString()> location)
    {
        dialog.show();
        if (!QTest::qWaitForWindowActive(&dialog))
            return { QStringLiteral("the dialog never became active") };
        NumberProbe probe { m_tree.state(), dialog, box, std::move(registered), std::move(location),
            {} };
        QStringList names;
        for (const int e : steps + events) {
            names << QString::fromUtf8(numberEvents().at(e).name);
            numberEvents().at(e).give(probe, confirm);
        }
        for (QString &fault : probe.faults)
            fault.prepend(names.join(QStringLiteral(", ")) + QStringLiteral(": "));
        return probe.faults;
    }

    test::TestTree m_tree;
};

// 图书编目's (and 回溯建库's) 条码 → 增加: one number dialog through the adding loop,
// each number taken into the copies dialog's list.
class AddingLoopPlayer : public NumberPlayer
{
public:
    explicit AddingLoopPlayer(bool staged)
        : m_staged(staged)
    { }

    QStringList play(const QList<int> &steps, const QList<int> &events) override
    {
        QStringList faults;
        test::ScriptedInteraction interaction;
        const QSqlDatabase db = m_tree.db();
        CopiesDialog copies(db, m_tree.state(),
            m_staged ? CopyStore::staged(db) : CopyStore::catalogue(db), "RKB",
            RecordEditState::Editing, {});
        const auto registered = [&copies] {
            QStringList numbers;
            for (const CopyEntry &c : copies.entries())
                numbers << c.number;
            return numbers;
        };
        const auto location = [&copies] { return copies.entries().constLast().location; };
        interaction.onDialog([&](QDialog &d) {
            auto &dialog = dynamic_cast<AccessionNumberDialog &>(d);
            faults
                = playIn(dialog, dialog.Edit1, dialog.BitBtn1, steps, events, registered, location);
            if (dialog.isVisible())
                dialog.BitBtn2->click();
            return dialog.result();
        });
        copies.add();
        return faults;
    }

private:
    bool m_staged;
};

// 登记号检测: a number checked and held by nobody is freed from the check list.
class CheckPlayer : public NumberPlayer
{
public:
    CheckPlayer()
    {
        execSql(m_tree.db(), QStringLiteral("DELETE FROM TSG_TXMCK WHERE SJHRK = 'GONE'"));
        int xh = 0;
        for (const QString &number :
            { kNumberA, kNumberB, QStringLiteral("00000042"), QStringLiteral("00000043"),
                QStringLiteral("00000709"), QStringLiteral("00000005") })
            execSql(m_tree.db(),
                QStringLiteral("INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES ('GONE', ?, ?)"),
                { ++xh, number });
        m_left = left();
    }

    QStringList play(const QList<int> &steps, const QList<int> &events) override
    {
        test::ScriptedInteraction interaction;
        QStringList faults;
        {
            AccessionNumberCheckDialog dialog(m_tree.db(), m_tree.state());
            faults = playIn(dialog, dialog.Edit1, dialog.BitBtn1, steps, events,
                [this] {
                    // Freed, in the order of the list.
                    QStringList freed = m_left;
                    for (const QString &n : left())
                        freed.removeOne(n);
                    return freed;
                },
                {});
        }
        execSql(m_tree.db(), QStringLiteral("DELETE FROM TSG_TXMCK WHERE SJHRK = 'GONE'"));
        for (int i = 0; i < m_left.size(); ++i)
            execSql(m_tree.db(),
                QStringLiteral("INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES ('GONE', ?, ?)"),
                { i + 1, m_left.at(i) });
        return faults;
    }

private:
    QStringList left() const
    {
        QStringList numbers;
        QSqlQuery q = execSql(m_tree.db(),
            QStringLiteral("SELECT TXMBH FROM TSG_TXMCK WHERE SJHRK = 'GONE' ORDER BY XH"));
        while (q.next())
            numbers << q.value(0).toString();
        return numbers;
    }

    QStringList m_left;
};

// A number dialog's row: its states are brought about by its own events (none: just
// opened, its focus where it opens).
SequenceWindow numberRow(const char *name, const char *taken, int randomPerState,
    std::function<std::unique_ptr<SequencePlayer>()> player)
{
    return { QString::fromUtf8(name), int(numberEvents().size()),
        { { QStringLiteral("just opened"), {} }, { QString::fromUtf8(taken), { 0 } },
            { QStringLiteral("a scan refused"), { 2 } },
            { QStringLiteral("a card typed, no Enter"), { 3 } } },
        randomPerState, std::move(player) };
}

// The table: every window that posts by a command.
const QList<SequenceWindow> &table()
{
    static const QList<SequenceWindow> windows = [] {
        QList<SequenceWindow> list;
        for (const Row &r : rows())
            list << counterRow(r);
        list << numberRow("图书编目 条码 增加", "a number taken, waiting for the next", 150,
            [] { return std::make_unique<AddingLoopPlayer>(false); });
        list << numberRow("回溯建库 条码 增加", "a number taken, waiting for the next", 20,
            [] { return std::make_unique<AddingLoopPlayer>(true); });
        list << numberRow(
            "登记号检测", "a number checked", 20, [] { return std::make_unique<CheckPlayer>(); });
        return list;
    }();
    return windows;
}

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
    for (int r = 0; r < table().size(); ++r)
        QTest::newRow(qPrintable(table().at(r).name)) << r;
}

void TestCounterSequences::postsOnlyWhatWasShown()
{
    QFETCH(int, row);
    const SequenceWindow &window = table().at(row);
    const SequenceWalk walk = walkSequences(window, quint32(9600 + row * 16));
    qInfo("%s: %d sequences", qPrintable(window.name), walk.played);
    QVERIFY2(walk.failures.isEmpty(), qPrintable(walk.failures.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestCounterSequences)
#include "tst_counter_sequences.moc"
