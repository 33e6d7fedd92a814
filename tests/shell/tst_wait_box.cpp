#include "platform/connection_state.h"
#include "platform/database_connection.h"
#include "platform/report/report.h"
#include "platform/sql_query.h"
#include "platform/work_progress.h"
#include "shell/wait_box.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

#include <memory>
#include <thread>

using namespace lectora;

namespace {

// A one-pixel GIF: something QMovie can play, whatever the file is called.
const QByteArray kTinyGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// pause(i): waits a millisecond at every thousandth row, so a statement lasts at least as
// long as its rows say, however fast the machine.
void pauseAtThousands(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_int64(values[0]) % 1000 == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sqlite3_result_int(context, 0);
}

// Notes whether an event posted to it was delivered.
class Delivery : public QObject
{
public:
    bool delivered = false;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        delivered = true;
        return true;
    }
};

} // namespace

class TestWaitBox : public QObject
{
    Q_OBJECT
private slots:
    void animationChosen_data();
    void animationChosen();
    void longMessageIsShownWhole_data();
    void longMessageIsShownWhole();
    void longWorkShowsItsProgress_data();
    void longWorkShowsItsProgress();
    void statementsInARowTurnTheEventLoop();
    void worksOfOneActionShareTheirTurns();
};

void TestWaitBox::animationChosen_data()
{
    QTest::addColumn<QString>("animName");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("aviFile"); // created in PubDir when not empty
    QTest::addColumn<QByteArray>("aviBytes");
    QTest::addColumn<WaitAnimationKind>("kind");
    QTest::addColumn<QString>("shownMessage");

    const QString design = QStringLiteral("正在查找, 请稍候...");
    QTest::newRow("findfile in lower case keeps the design message")
        << "findfile"
        << ""
        << "" << QByteArray() << WaitAnimationKind::FindFile << design;
    QTest::newRow("empty name, no .avi")
        << ""
        << ""
        << "" << QByteArray() << WaitAnimationKind::FindComputer << design;
    QTest::newRow("find folder with a message")
        << "FindFolder"
        << "正在备份..."
        << "" << QByteArray() << WaitAnimationKind::FindFolder << "正在备份...";
    QTest::newRow("file that cannot be played") << "scan"
                                                << ""
                                                << "SCAN.AVI" << QByteArray("RIFF....AVI LIST")
                                                << WaitAnimationKind::FindComputer << design;
    QTest::newRow("playable file, name case-blind")
        << "Scan"
        << ""
        << "scan.avi" << kTinyGif << WaitAnimationKind::Movie << design;
}

void TestWaitBox::animationChosen()
{
    QFETCH(QString, animName);
    QFETCH(QString, message);
    QFETCH(QString, aviFile);
    QFETCH(QByteArray, aviBytes);
    QFETCH(WaitAnimationKind, kind);
    QFETCH(QString, shownMessage);

    QTemporaryDir pub;
    if (!aviFile.isEmpty()) {
        QFile file(pub.filePath(aviFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(aviBytes);
    }
    std::unique_ptr<WaitBox> box(ShowWaitBox(animName, message, pub.path() + "/"));
    QCOMPARE(box->animationKind(), kind);
    QCOMPARE(box->PanelMessage->text(), shownMessage);
    QVERIFY(box->isVisible());
    QCOMPARE(box->size(), QSize(347, 48));
    QVERIFY(box->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    if (kind == WaitAnimationKind::Movie)
        QCOMPARE(box->animationFile(), pub.filePath(aviFile));
}

void TestWaitBox::longMessageIsShownWhole_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("plain") << false;
    QTest::newRow("with its cancel button") << true;
}

// A restore of a large library tells its table and the rows loaded so far: the box grows
// to the text, around its centre, instead of cutting it at both ends.
void TestWaitBox::longMessageIsShownWhole()
{
    QFETCH(bool, cancel);
    std::unique_ptr<WaitBox> box(ShowWaitBox({}, QStringLiteral("正在装入"), {}));
    if (cancel)
        box->allowCancel();
    const QSize before = box->size();
    const QPoint centre = box->geometry().center();
    const QString text
        = QStringLiteral("正在装入第10/30个表\"流通信息库\"，共607676行，已装入262144行..");
    box->setMessage(text);
    QCOMPARE(box->message(), text);
    QVERIFY(box->width() > before.width());
    QCOMPARE(box->height(), before.height());
    QVERIFY(qAbs(box->geometry().center().x() - centre.x()) <= 1);
    QCoreApplication::processEvents();
    const QLabel *label = box->PanelMessage;
    QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(text),
        qPrintable(QStringLiteral("%1 < %2")
                       .arg(label->contentsRect().width())
                       .arg(label->fontMetrics().horizontalAdvance(text))));
    QVERIFY(!cancel || box->ButtonCancel->geometry().right() < box->width());

    // A shorter text after it keeps the width: the box does not jump.
    const int grown = box->width();
    box->setMessage(QStringLiteral("正在展开"));
    QCOMPARE(box->width(), grown);
}

void TestWaitBox::longWorkShowsItsProgress_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("long enough for the box") << 0;
    QTest::newRow("shorter than the box's delay") << 3600 * 1000;
}

// A long layout and its printing to PDF keep the program's timers (its repaints among
// them) running from their start; once they have run the delay the box comes up with
// where they stand, and it goes after them.
void TestWaitBox::longWorkShowsItsProgress()
{
    QFETCH(int, delayMs);
    showWaitBoxForLongWork(delayMs, 0);
    const auto restore = qScopeGuard([] { showWaitBoxForLongWork(); });
    report::Report r;
    r.detail.height = 20;
    r.detail.add(report::Element::dataField(QRectF(0, 0, 200, 20), QStringLiteral("N")));
    report::TableRows rows({ QStringLiteral("N") });
    for (int n = 1; n <= 3000; ++n)
        rows.addRow({ n });

    int ticks = 0;
    QStringList seen;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<WaitBox *>(window); box && box->isVisible())
                seen << box->message();
    });
    tick.start();
    const report::Document document = report::layout(r, rows);
    QTemporaryDir dir;
    QVERIFY(report::writePdf(document, dir.filePath("long.pdf")));
    tick.stop();

    QVERIFY(ticks > document.pageCount());
    if (delayMs > 0) {
        QVERIFY(seen.isEmpty());
        return;
    }
    QVERIFY(!seen.isEmpty());
    QVERIFY(seen.first().startsWith(QStringLiteral("正在排版，第")));
    QVERIFY(seen.first().endsWith(QStringLiteral("/3000条记录...")));
    QVERIFY(seen.last().startsWith(QStringLiteral("正在打印，第")));
    QVERIFY(seen.last().endsWith(QStringLiteral("/%1页...").arg(document.pageCount())));
    QCoreApplication::processEvents();
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<WaitBox *>(window) || !window->isVisible());
}

// A window that runs statement after statement, each shorter than the repaint interval,
// stands still for their sum: the event loop is turned once it has stood still that long,
// not only once one statement has run that long.
void TestWaitBox::statementsInARowTurnTheEventLoop()
{
    constexpr int kRepaintMs = 60;
    showWaitBoxForLongWork(3600 * 1000, kRepaintMs);
    QTemporaryDir dir;
    const QString name = QStringLiteral("statements-in-a-row");
    const auto restore = qScopeGuard([&] {
        showWaitBoxForLongWork();
        closeDatabase(name);
    });
    {
        const QSqlDatabase db = openDatabaseFile(name, dir.filePath("l.sqlite"), true);
        QCOMPARE(sqlite3_create_function(engineHandle(db), "pause", 1, SQLITE_UTF8, nullptr,
                     pauseAtThousands, nullptr, nullptr),
            SQLITE_OK);
        QCoreApplication::processEvents();
        Delivery delivery;
        QCoreApplication::postEvent(&delivery, new QEvent(QEvent::User));
        QElapsedTimer chain;
        chain.start();
        // Ten statements of at least 20 ms each: no one of them runs the repaint interval.
        int deliveredAfter = -1;
        for (int n = 0; n < 10; ++n) {
            scalar(db,
                QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r "
                               "WHERE i < 20000) SELECT SUM(pause(i)) FROM r"));
            if (delivery.delivered && deliveredAfter < 0)
                deliveredAfter = n;
        }
        QVERIFY2(deliveredAfter >= 0,
            qPrintable(QStringLiteral("the event loop stood still %1 ms").arg(chain.elapsed())));
    }
}

// Works that follow one another within one action (the rows read, then laid out) are one
// wait: the second is due for a pass through the event loop as soon as the first would have
// been, not a whole turn after its own start, which would leave the windows unpainted for
// two turns and more. Back in the event loop, the next action's work starts its own turn.
void TestWaitBox::worksOfOneActionShareTheirTurns()
{
    constexpr int kTurnMs = 100;
    showWaitBoxForLongWork(3600 * 1000, kTurnMs);
    const auto restore = qScopeGuard([] { showWaitBoxForLongWork(); });
    WorkWatcher *watcher = workWatcher();
    QVERIFY(watcher);
    {
        WorkProgress reading(kReadingRows);
        reading.step(1);
    }
    QThread::msleep(kTurnMs + 50);
    {
        WorkProgress layout(QStringLiteral("正在排版，第%1/%2条记录..."));
        QVERIFY(watcher->due());
    }
    QTest::qWait(10);
    {
        WorkProgress next(kReadingRows);
        QVERIFY(!watcher->due());
    }
}

QTEST_MAIN(TestWaitBox)
#include "tst_wait_box.moc"
