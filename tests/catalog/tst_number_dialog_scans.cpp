// The number dialog under a real X server and window manager, a scanner typing as xdotool
// types (2 ms a key, Enter at the end), a hand at 300 ms a key with a pause inside, and a
// busy machine that holds the program up in the middle of a scan (SIGSTOP, SIGCONT): what
// is registered is the scanned copy's number, read back from a label of the library's
// kind, or nothing (the scan refused naming it). A number is taken at the Enter that ends
// it, never at a pause or at its BarcodeLength-th character, never cut from a longer scan;
// in the adding loop a pile of copies scanned one after another registers every one, none
// lost to the location list or to the window behind. The stored rows are read back with
// sqlite3.
#include "catalog/accession_number_dialogs.h"
#include "catalog/copies_dialog.h"
#include "ean13_label.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "program_test_main.h"
#include "test_tree.h"
#include "x_session.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::test;

namespace {

const QString kMain = QStringLiteral("总馆");
// A location whose name begins with a digit: a list that took a scan's first digit as a
// search would choose it.
const QString kDigitLocation = QStringLiteral("1号书库");

QString copy(int n)
{
    return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
}

enum class Pace {
    Scanner, // 2 ms a key
    Hand, // 300 ms a key, 1.5 s of pause after the first half
};

// One thing typed into the number box.
struct Typed
{
    QString text;
    Pace pace = Pace::Scanner;
    bool enter = true; // false: nothing more for 1.5 s, then the operator's Enter
    // Held up (SIGSTOP) for 1.5 s after this many characters (-1: not); with `during` the
    // next scan comes in while it stands still.
    int stopAfter = -1;
    QString during;
    bool clickConfirm = false; // no Enter: a click on 确定 instead
    bool refused = false;
};

QString xdotoolType(const QString &text, int delay)
{
    return QStringLiteral("xdotool type --delay %1 '%2'").arg(delay).arg(text);
}

// The keys of `t` as a script of xdotool commands.
QString scriptOf(const Typed &t)
{
    const QString enter = QStringLiteral("xdotool key Return");
    if (t.stopAfter >= 0) {
        const QString pid = QString::number(QCoreApplication::applicationPid());
        QStringList parts { xdotoolType(t.text.left(t.stopAfter), 2),
            QStringLiteral("kill -STOP ") + pid };
        if (t.stopAfter < t.text.size())
            parts << xdotoolType(t.text.mid(t.stopAfter), 2);
        if (t.enter)
            parts << enter;
        if (!t.during.isEmpty())
            parts << xdotoolType(t.during, 2) << enter;
        parts << QStringLiteral("sleep 1.5") << QStringLiteral("kill -CONT ") + pid;
        return parts.join(QStringLiteral("; "));
    }
    QStringList parts;
    if (t.pace == Pace::Hand) {
        const qsizetype half = t.text.size() / 2;
        parts << xdotoolType(t.text.left(half), 300) << QStringLiteral("sleep 1.5")
              << xdotoolType(t.text.mid(half), 300);
    } else {
        parts << xdotoolType(t.text, 2);
    }
    if (t.enter && !t.clickConfirm)
        parts << enter;
    return parts.join(QStringLiteral("; "));
}

// What sqlite3 reads of the copies of `key`: "TXMBH:CFD" of `table` (TSG_TXM, TSG_YBTXM)
// in list order, or the numbers of TSG_TXMCK.
QStringList storedBySqlite(const QString &file, const QString &table, const QString &key)
{
    const QString sql = table == QLatin1String("TSG_TXMCK")
        ? QStringLiteral("SELECT TXMBH FROM TSG_TXMCK WHERE SJHRK = '%1' ORDER BY XH;").arg(key)
        : QStringLiteral("SELECT TXMBH || ':' || CFD FROM %1 WHERE SJHRK = '%2' ORDER BY XH;")
              .arg(table, key);
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), { file, sql });
    if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0)
        return { QStringLiteral("sqlite3 failed: ")
            + QString::fromLocal8Bit(sqlite.readAllStandardError()) };
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QPoint centreOf(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

QString clickOn(const QWidget *w)
{
    const QPoint p = centreOf(w);
    return QStringLiteral("xdotool mousemove %1 %2 click 1").arg(p.x()).arg(p.y());
}

} // namespace

Q_DECLARE_METATYPE(Typed)

class TestNumberDialogScans : public QObject
{
    Q_OBJECT
public:
    explicit TestNumberDialogScans(XSession &x)
        : m_x(x)
    { }

private slots:
    void init();
    void aScanRegistersItsCopyOrNothing_data();
    void aScanRegistersItsCopyOrNothing();
    void addingLoopRegistersWhatWasScanned_data();
    void addingLoopRegistersWhatWasScanned();

private:
    XSession &m_x;
};

void TestNumberDialogScans::init()
{
    LECTORA_REQUIRE_X_SESSION(m_x);
    LECTORA_REQUIRE_TOOLS("sqlite3");
}

void TestNumberDialogScans::aScanRegistersItsCopyOrNothing_data()
{
    QTest::addColumn<int>("kind"); // 制作条码's kind: 9 EAN13, 1 Interleaved2of5
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<bool>("enter"); // the scanner sends Enter after the code
    QTest::addColumn<QString>("registered"); // "" = refused
    // An 8-digit library, copy 00000700.
    QTest::newRow("EAN-13 label, EAN-13 printed") << 9 << "0000000007009" << true << "00000700";
    QTest::newRow("EAN-13 label, no Enter") << 9 << "0000000007009" << false << "00000700";
    QTest::newRow("EAN-13 label, Interleaved 2 of 5 printed") << 1 << "0000000007009" << true << "";
    QTest::newRow("the number") << 1 << "00000700" << true << "00000700";
    QTest::newRow("the number, no Enter yet") << 1 << "00000700" << false << "00000700";
    QTest::newRow("a digit too many") << 9 << "000007001" << true << "";
    QTest::newRow("a card") << 1 << "Y00000042" << true << "";
}

// One dialog, one scan: without its Enter nothing is taken, however long the pause; its
// Enter takes it whole or refuses it whole.
void TestNumberDialogScans::aScanRegistersItsCopyOrNothing()
{
    QFETCH(int, kind);
    QFETCH(QString, scanned);
    QFETCH(bool, enter);
    QFETCH(QString, registered);
    TestTree tree;
    tree.state().BarcodeLength = 8;
    IniFile(tree.state().settingsFile())
        .writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMBZ"), kind);
    ScriptedInteraction ui; // a refusal is recorded, not shown
    XKeyboard keyboard(m_x);
    AccessionNumberDialog dialog(tree.state(), { QStringLiteral("总馆") });
    dialog.show();
    // The operator's Enter on the location list moves on to the number.
    QVERIFY(keyboard.sendTo(dialog.ComboBox1, QStringLiteral("xdotool key Return")));
    QVERIFY(keyboard.waitTaken());
    QVERIFY(keyboard.sendTo(dialog.Edit1,
        QStringLiteral("xdotool type --delay 2 ") + scanned
            + (enter ? QStringLiteral("; xdotool key Return") : QString())));
    QVERIFY(keyboard.waitTaken());
    if (!enter) {
        // A pause is no end of a number: nothing is taken, nothing refused.
        QTest::qWait(1500);
        QVERIFY(!dialog.confirmed());
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
        QVERIFY(keyboard.sendTo(dialog.Edit1, QStringLiteral("xdotool key Return")));
    }
    // Done when the dialog has confirmed or refused, once every key is in.
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return keyboard.allTaken() && (dialog.confirmed() || !ui.texts().isEmpty()); },
            20000),
        qPrintable(QStringLiteral("the field holds “%1”; %2")
                       .arg(dialog.Edit1->text(), keyboard.report())));
    if (!registered.isEmpty()) {
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
        QCOMPARE(dialog.numberText(), registered);
        return;
    }
    QVERIFY(!dialog.confirmed());
    QCOMPARE(ui.texts().size(), 1);
    QVERIFY2(ui.texts().constFirst().contains(scanned), qPrintable(ui.texts().constFirst()));
    // Nothing of it is left to confirm later.
    QTest::qWait(1500);
    QVERIFY(!dialog.confirmed());
    QCOMPARE(dialog.Edit1->text(), QString());
}

void TestNumberDialogScans::addingLoopRegistersWhatWasScanned_data()
{
    QTest::addColumn<bool>("staged"); // 回溯建库's copies of a staged record
    QTest::addColumn<QList<Typed>>("typed");
    QTest::addColumn<QStringList>("registered");
    // An 8-digit library printing EAN-13 labels.

    // A pile of copies scanned one after another as fast as the dialog takes them, the
    // number or its label, the first while the focus is still on the location list.
    QList<Typed> pile;
    QStringList pileNumbers;
    for (int i = 1; i <= 20; ++i) {
        pile << Typed { .text = i % 2 ? copy(700 + i) : ean13(copy(700 + i)) };
        pileNumbers << copy(700 + i);
    }
    QTest::newRow("a pile of 20 copies at a scanner's pace") << false << pile << pileNumbers;
    QTest::newRow("回溯建库, a pile of 20 copies at a scanner's pace")
        << true << pile << pileNumbers;

    QTest::newRow("by hand, 300 ms a key, a pause inside")
        << false
        << QList<Typed> { { .text = QStringLiteral("701"), .pace = Pace::Hand },
               { .text = copy(702), .pace = Pace::Hand },
               // A number typed whole, then nothing for 1.5 s: still open until its Enter.
               { .text = copy(703), .pace = Pace::Hand, .enter = false } }
        << QStringList { copy(701), copy(702), copy(703) };

    QTest::newRow("the program held up inside a scan") << false << QList<Typed> {
        // A digit too many, the program stopped after the eighth: refused whole, not
        // the first eight digits registered.
        { .text = QStringLiteral("000007001"), .stopAfter = 8, .refused = true },
        { .text = copy(702), .stopAfter = 4 },
        { .text = ean13(copy(703)), .stopAfter = 8 },
        // Stopped at a scan's Enter while the next copy is scanned.
        { .text = copy(704), .stopAfter = 8, .during = copy(705) },
    } << QStringList { copy(702), copy(703), copy(704), copy(705) };

    QTest::newRow("cards and labels of another kind")
        << false
        << QList<Typed> { { .text = QStringLiteral("Y00000706"), .refused = true },
               // A card without Enter, then a click on 确定: its digits are no number.
               { .text = QStringLiteral("Y00000707"), .clickConfirm = true, .refused = true },
               // Interleaved 2 of 5's "0" + number, not printed here.
               { .text = QLatin1Char('0') + copy(708), .refused = true },
               { .text = QStringLiteral("Y00000709"), .stopAfter = 4, .refused = true },
               { .text = ean13(copy(710)) } }
        << QStringList { copy(710) };
}

// 图书编目 → 条码 → 增加: every number typed or scanned into the loop, the stored copies
// read back with sqlite3.
void TestNumberDialogScans::addingLoopRegistersWhatWasScanned()
{
    QFETCH(bool, staged);
    QFETCH(QList<Typed>, typed);
    QFETCH(QStringList, registered);
    TestTree tree;
    tree.openAsSuperUser();
    tree.state().BarcodeLength = 8;
    IniFile(tree.state().settingsFile())
        .writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMBZ"), 9);
    QSqlDatabase db = tree.db();
    execSql(db, QStringLiteral("DELETE FROM TSG_DMB WHERE LB = 'CFD'"));
    execSql(db,
        QStringLiteral(
            "INSERT INTO TSG_DMB (LB, DM, MC) VALUES ('CFD', '01', ?), ('CFD', '02', ?)"),
        { kMain, kDigitLocation });
    execSql(db,
        QStringLiteral("INSERT INTO %1 (SJHRK, TITLE, FLH, SSH, FBS) VALUES ('RK1', "
                       "'计算机网络', 'TP393', 'TP393/1', 0)")
            .arg(staged ? QStringLiteral("TSG_SMYB") : QStringLiteral("TSG_TSGC")));

    BoxWatch boxes;
    XKeyboard keyboard(m_x);
    std::unique_ptr<CopiesDialog> dialog;
    if (staged)
        dialog = std::make_unique<StagedCopiesDialog>(
            db, tree.state(), QStringLiteral("RK1"), RecordEditState::Editing, QString());
    else
        dialog = std::make_unique<CopiesDialog>(db, tree.state(), CopyStore::catalogue(db),
            QStringLiteral("RK1"), RecordEditState::Editing, QString());
    CopiesDialog &copies = *dialog;
    copies.show();

    const auto numberDialog
        = [] { return qobject_cast<AccessionNumberDialog *>(QApplication::activeModalWidget()); };
    const auto box = [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); };
    const auto listed = [&copies] { return copies.ListBox1->count(); };
    // The dialog waits for the next number: its box empty and focused, the keyboard its.
    const auto waiting = [&] {
        AccessionNumberDialog *d = numberDialog();
        return d && d->Edit1->text().isEmpty() && d->Edit1->hasFocus() && keyboard.ready(d);
    };
    QStringList faults;

    OperatorSteps steps;
    steps.then(
        "增加 clicked", [&] { return keyboard.ready(&copies); },
        [&] { keyboard.send(clickOn(copies.BitBtn3)); });
    steps.then(
        "the number dialog up", [&] { return numberDialog() && keyboard.ready(numberDialog()); },
        [&] {
            if (!numberDialog()->ComboBox1->hasFocus())
                faults << QStringLiteral("the dialog opened on %1")
                              .arg(QApplication::focusWidget()->objectName());
        });
    int expected = 0;
    for (int i = 0; i < typed.size(); ++i) {
        const Typed t = typed.at(i);
        const QString name = QStringLiteral("“%1”").arg(t.text);
        // The first is typed while the focus is still on the location list.
        steps.then(
            name + QStringLiteral(" typed"),
            [&, i] {
                return i == 0 ? numberDialog() && keyboard.ready(numberDialog()) : waiting();
            },
            [&, t] { keyboard.send(scriptOf(t)); });
        if (!t.enter || t.clickConfirm) {
            const auto since = std::make_shared<QElapsedTimer>();
            steps.then(
                name + QStringLiteral(" in"), [&] { return keyboard.allTaken(); },
                [since] { since->start(); });
            // Nothing is taken or refused until the operator ends it.
            steps.then(
                name + QStringLiteral(" still open after a pause"),
                [since] { return since->elapsed() > 1500; },
                [&, since, t, expected] {
                    if (listed() != expected || box())
                        faults << QStringLiteral("%1 was taken at a pause").arg(t.text);
                    AccessionNumberDialog *d = numberDialog();
                    keyboard.send(t.clickConfirm ? clickOn(d->BitBtn1)
                                                 : QStringLiteral("xdotool key Return"));
                });
        }
        if (t.refused) {
            steps.then(
                name + QStringLiteral(" refused"), [&] { return box() && keyboard.ready(box()); },
                [&, t] {
                    if (!box()->text().contains(t.text))
                        faults << QStringLiteral("the refusal “%1” does not name %2")
                                      .arg(box()->text(), t.text);
                    keyboard.send(QStringLiteral("xdotool key Return"));
                });
        } else {
            expected += t.during.isEmpty() ? 1 : 2;
        }
        steps.then(
            name + QStringLiteral(" done"),
            [&, expected] { return waiting() && listed() >= expected; },
            [&, expected, t] {
                if (listed() != expected)
                    faults << QStringLiteral("after %1: %2 listed").arg(t.text).arg(listed());
            });
    }
    steps.then("取消 clicked", waiting, [&] { keyboard.send(clickOn(numberDialog()->BitBtn2)); });
    steps.then(
        "确定 clicked", [&] { return !numberDialog() && keyboard.ready(&copies); },
        [&] { keyboard.send(clickOn(copies.BitBtn1)); });
    steps.then(
        "saved", [&] { return copies.result().saved; }, [] {});
    QVERIFY2(steps.run(60000),
        qPrintable(QStringLiteral("stuck at %1; %2; listed: %3")
                       .arg(steps.stuckAt(), keyboard.report())
                       .arg(listed())));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QVERIFY2(boxes.unanswered().isEmpty(), qPrintable(boxes.unanswered().join(u'|')));

    QStringList rows;
    for (const QString &number : registered)
        rows << number + QLatin1Char(':') + kMain;
    checkpointIntoFile(db);
    const QString file = db.databaseName();
    QCOMPARE(storedBySqlite(file, staged ? QStringLiteral("TSG_YBTXM") : QStringLiteral("TSG_TXM"),
                 QStringLiteral("RK1")),
        rows);
    QCOMPARE(storedBySqlite(file, QStringLiteral("TSG_TXMCK"), QStringLiteral("RK1")), registered);
}

LECTORA_X_TEST_MAIN(TestNumberDialogScans)

#include "tst_number_dialog_scans.moc"
