// One long statement of the library behind the wait box: while it runs, the box comes up,
// is drawn under a real window manager and moves; keys typed meanwhile wait (and arrive
// after it), and so do the program's timers, which could otherwise start a statement on
// the connection whose statement is running. A box the caller showed just before the
// statement is drawn too. The statement is long by its rows: it goes on until what is
// checked has been seen, so no timing is assumed.
#include "platform/database_connection.h"
#include "platform/sql_query.h"
#include "platform/statement_progress.h"
#include "shell/wait_box.h"
#include "x_session.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

#include <functional>
#include <memory>

using namespace lectora;
using namespace lectora::test;

namespace {

XSession *session = nullptr;

// Rows enough that a watcher that never lets the event loop run ends the statement in a
// few seconds and fails, instead of hanging.
constexpr qint64 kRowCap = 30'000'000;

// Called for each row of the long statement: true to go on.
std::function<bool()> g_goOn;

void goOn(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, g_goOn && g_goOn() ? 1 : 0);
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The visible wait box, or none.
WaitBox *shownBox()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<WaitBox *>(window); box && box->isVisible())
            return box;
    return nullptr;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestStatementWait : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void longStatementMovesTheBoxAndHoldsInputAndTimers_data();
    void longStatementMovesTheBoxAndHoldsInputAndTimers();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QSqlDatabase m_db;
};

void TestStatementWait::init()
{
    LECTORA_REQUIRE_X_SESSION(*session);
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = openDatabaseFile(QStringLiteral("statement-wait"), m_dir->filePath("l.sqlite"), true);
    QCOMPARE(sqlite3_create_function(
                 handleOf(m_db), "go_on", 0, SQLITE_UTF8, nullptr, goOn, nullptr, nullptr),
        SQLITE_OK);
    // The box at once and a pass through the event loop at every look of the watcher.
    showWaitBoxForLongWork(0, 0);
}

void TestStatementWait::cleanup()
{
    g_goOn = {};
    showWaitBoxForLongWork();
    m_db = QSqlDatabase();
    closeDatabase(QStringLiteral("statement-wait"));
}

void TestStatementWait::longStatementMovesTheBoxAndHoldsInputAndTimers_data()
{
    QTest::addColumn<bool>("callersBox");
    QTest::newRow("the watcher's box") << false;
    QTest::newRow("a box shown just before the statement") << true;
}

void TestStatementWait::longStatementMovesTheBoxAndHoldsInputAndTimers()
{
    QFETCH(bool, callersBox);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("statement-wait-edit"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    QTRY_VERIFY(edit.hasFocus());

    int ticks = 0;
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();
    QTRY_VERIFY(ticks > 0);

    std::unique_ptr<WaitBox> own;
    if (callersBox)
        own = ShowWaitBox({}, QStringLiteral("正在查找有误的数据，请稍候..."), {});
    ticks = 0;
    PaintCounter animation;
    WaitBox *box = nullptr;
    bool typing = false;
    bool heldDuringStatement = true;
    qint64 rows = 0;
    g_goOn = [&] {
        if (++rows % 1000 != 0)
            return true;
        heldDuringStatement = heldDuringStatement && ticks == 0 && edit.text().isEmpty();
        if (!box && (box = shownBox()))
            box->Animate1->installEventFilter(&animation);
        // The keys are the edit's: typed once it has the keyboard, with the box up.
        if (box && !typing && session->hasKeyboard(&edit)) {
            session->startScript(QStringLiteral("xdotool type --delay 2 abc"));
            typing = true;
        }
        // Drawn and moving: the animation painted frame after frame, and the keys typed.
        return !(typing && session->scriptDone() && animation.paints >= 3);
    };
    const qint64 counted = scalar(m_db,
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < ? AND go_on()) SELECT COUNT(*) FROM n"),
        { kRowCap })
                               .toLongLong();
    g_goOn = {};
    QVERIFY2(counted < kRowCap, "the statement ran to its end without the box drawn and moving");
    QVERIFY(heldDuringStatement);
    QVERIFY(edit.text().isEmpty());
    if (callersBox)
        QCOMPARE(box, own.get());
    own.reset();

    // The keys and timers were held back, not lost; the watcher's box goes after the work.
    QTRY_COMPARE(edit.text(), QStringLiteral("abc"));
    QTRY_VERIFY(ticks > 0);
    QTRY_VERIFY(!shownBox());
}

int main(int argc, char **argv)
{
    XSession x11;
    session = &x11;
    x11.start(); // the test cases skip or fail with its reason when it could not start
    const auto application = makeProgramApplication(argc, argv);
    TestStatementWait test;
    return runTests(&test, argc, argv);
}

#include "tst_statement_wait_x11.moc"
