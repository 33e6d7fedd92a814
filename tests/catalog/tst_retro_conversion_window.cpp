/*
 * Qt tests that drive the retro conversion window and the staging functions behind it against a
 * test database tree, with a fixed clock and scripted answers to message boxes and dialogs. A
 * record is staged in TSG_SMYB with its copies in TSG_YBTXM, and each copy number is also
 * registered in TSG_TXMCK. Transfer copies the record into TSG_TSGC and its copies into TSG_TXM.
 * Each test builds its data, opens the window through openWindow, and checks the recorded prompt
 * texts and the rows left in the tables. The last test runs a second copy of this program and
 * kills it, then checks that the next opening of the window recovers.
 */
#include "catalog/catalogue_edit_panel.h"
#include "catalog/catalogue_search_dialogs.h"
#include "catalog/retro_conversion.h"
#include "catalog/retro_conversion_window.h"
#include "platform/sql_query.h"

#include "copies_script.h"
#include "table_rows.h"
#include "test_tree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include <cstdio>

using namespace lectora;
using namespace lectora::test;

namespace {

// Reads a single value from a query; values defaults to empty for SQL without placeholders.
QVariant value(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    return scalar(db, sql, values);
}

} // namespace

class TestRetroConversionWindow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and cleanup after it, so every test starts from
    // a freshly opened tree with emptied tables.
    void init();
    void cleanup();

    void stageCopyAndTransfer();
    void transferNeedsBothDates();
    void cataloguerFilter();
    void duplicateCancelAndDelete();
    void stagedAndCataloguedCopiesShareTheNumbers();
    void childAddsARecordUntilKilled();
    void killBeforeTheRecordsConfirm();

private:
    // Replaces any open window, so a test can reopen one to see what a fresh opening does.
    RetroConversionWindow *openWindow();
    QSqlDatabase db() const { return m_tree->db(); }

    // Set to the same day as WorkDate, so a new record's DGRQ defaults to that day.
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<TestTree> m_tree;
    // Gives the scripted answers to prompts and dialogs and collects the texts they showed; tests
    // clear it between steps.
    std::unique_ptr<ScriptedInteraction> m_ui;
    // Declared last, so if cleanup is skipped it is still destroyed before the tree and database
    // it was built on.
    std::unique_ptr<RetroConversionWindow> m_window;
};

void TestRetroConversionWindow::init()
{
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC));
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    m_tree->state().WorkDate = QDate(2026, 12, 14);
    m_ui = std::make_unique<ScriptedInteraction>();
    // Empties the staging, catalogue and copy tables so each test sees only the rows it inserts
    // itself.
    for (const char *table : { "TSG_TSGC", "TSG_TXM", "TSG_TXMCK", "TSG_SMYB", "TSG_YBTXM" })
        execSql(db(), QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Adds a second cataloguer. The combo box lists it at index 1, after the super user's own name
    // at index 0.
    execSql(db(), "INSERT INTO tsgyh (BJ, USERNAME, MENUCODE) VALUES ('1', 'ZL', '张丽')");
}

void TestRetroConversionWindow::cleanup()
{
    // Cancels an edit that is still open, so the window ends no test holding a half-entered record
    // or its copies.
    if (m_window && m_window->isEditing())
        m_window->cancel();
    // Tears down in the reverse order of use: window, then interaction, then tree. The installed
    // clock is cleared before m_clock is destroyed.
    m_window.reset();
    m_ui.reset();
    m_tree.reset();
    Clock::install(nullptr);
    m_clock.reset();
}

RetroConversionWindow *TestRetroConversionWindow::openWindow()
{
    m_window = std::make_unique<RetroConversionWindow>(m_tree->state(), db());
    m_window->show();
    m_window->activateWindow();
    // A window that never becomes active only logs a warning; the test still goes on.
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning("window not active");
    return m_window.get();
}

// A record typed in, given a copy, saved, counted and transferred; a second transfer asks.
void TestRetroConversionWindow::stageCopyAndTransfer()
{
    // With no records in the tables, every button that needs a current record starts disabled.
    RetroConversionWindow *w = openWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("回溯建库"));
    QCOMPARE(w->ComboBox2->currentText(), QStringLiteral("系统管理员"));
    for (QWidget *control :
        std::initializer_list<QWidget *> { w->SpeedButtondelet, w->SpeedButtonPrint,
            w->SpeedButton2, w->SpeedButton4, w->SpeedButton5, w->ButtonTXM, w->SpeedButtonedit })
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));

    // Entering an edit disables SpeedButton4 and the cataloguer combo box until the record is
    // saved.
    w->add();
    QVERIFY(w->isEditing());
    QVERIFY(!w->SpeedButton4->isEnabled() && !w->ComboBox2->isEnabled());
    CatalogueEditPanel *panel = w->Panel3;
    QCOMPARE(panel->text("DGRQ"), QStringLiteral("2026-12-14"));
    panel->setText("TITLE", QStringLiteral("红楼梦"));
    panel->setText("FLH", QStringLiteral("I242.4"));
    panel->setText("PJH", QString());
    // A wrong ISBN is asked about in this window's words; No keeps the operator on it.
    panel->setText("ISBN", QStringLiteral("7-02-000220-1"));
    // The scripted No is used for the ISBN prompt, and isbnExit then reports false.
    m_ui->answer(QMessageBox::No);
    QVERIFY(!panel->isbnExit());
    QCOMPARE(m_ui->texts(), QStringList { "ISBN号是新号，需要保存吗？  " });
    m_ui->clear();
    panel->setText("ISBN", QString());
    // The entered number 101 is stored left-padded to 15 digits as 000000000000101, and FBS counts
    // one copy.
    scriptCopies(*m_ui, QStringLiteral("101"));
    w->editCopies();
    QCOMPARE(panel->text("FBS"), QStringLiteral("1"));
    QVERIFY(w->save());

    // Without a shelf number the record has no call number yet, as a catalogued title.
    const QString key = w->currentKey();
    // BMR is the current cataloguer's name, and XSZR is 0 until the record is transferred.
    QCOMPARE(tableRows(db(), "SELECT TITLE, IFNULL(SSH, '-'), BMR, XSZR, FBS FROM TSG_SMYB"),
        QStringList { "红楼梦|-|系统管理员|0|1" });
    // The copy is written under the record's key both to the staging list and to the number
    // registry.
    QCOMPARE(tableRows(db(), "SELECT SJHRK, TXMBH FROM TSG_YBTXM"),
        QStringList { key + "|000000000000101" });
    QCOMPARE(tableRows(db(), "SELECT SJHRK, TXMBH FROM TSG_TXMCK"),
        QStringList { key + "|000000000000101" });
    QVERIFY(w->SpeedButton4->isEnabled());
    // Saves a screenshot only when LECTORA_SHOT_DIR is set; otherwise the step is skipped.
    const QString shot = qEnvironmentVariable("LECTORA_SHOT_DIR");
    if (!shot.isEmpty()) {
        w->resize(1000, 620);
        w->grab().save(shot + QStringLiteral("/retro_conversion.png"));
    }

    // The count of today's records.
    QStringList counted;
    // The callback presses Button1 to fill the count grid, reads each row as name=count, and then
    // closes the dialog.
    m_ui->onDialog([&counted](QDialog &dialog) {
        auto &count = dynamic_cast<RetroConversionCountDialog &>(dialog);
        count.Button1->click();
        for (int row = 0; row < count.DBGrid1->rowCount(); ++row)
            counted << count.DBGrid1->item(row, 0)->text() + "="
                    + count.DBGrid1->item(row, 1)->text();
        return int(QDialog::Rejected);
    });
    w->countPerCataloguer();
    QCOMPARE(counted, QStringList { "系统管理员=1" });

    // Transfer keeps the staged key in the catalogue and sets XSZR to 1 in the staging row. The
    // catalogue copy of the row keeps XSZR 0.
    w->transfer();
    QCOMPARE(m_ui->texts(), QStringList { "转库成功!" });
    QCOMPARE(tableRows(db(), "SELECT SJHRK, TITLE, IFNULL(SSH, '-'), XSZR, FBS FROM TSG_TSGC"),
        QStringList { key + "|红楼梦|-|0|1" });
    QCOMPARE(tableRows(db(), "SELECT TXMBH FROM TSG_TXM"), QStringList { "000000000000101" });
    QCOMPARE(value(db(), "SELECT XSZR FROM TSG_SMYB").toInt(), 1);

    // Again: the question, and No leaves everything as it is.
    m_ui->clear();
    // A record already marked as transferred brings up a question; answering No adds no second
    // copy to TSG_TXM.
    m_ui->answer(QMessageBox::No);
    w->transfer();
    QCOMPARE(m_ui->texts(), QStringList { "该书已转库，是否重复转库？" });
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_TXM").toInt(), 1);
}

void TestRetroConversionWindow::transferNeedsBothDates()
{
    // Each record lacks one date: RKA has no DGRQ and RKB has no BMRQ. The message names the
    // missing date.
    execSql(db(),
        "INSERT INTO TSG_SMYB (SJHRK, TITLE, FLH, BMRQ, DGRQ, BMR) VALUES "
        "('RKA', '甲', 'A1', '2026-12-01', NULL, '张丽'), "
        "('RKB', '乙', 'A1', NULL, '2026-12-01', '张丽')");
    RetroConversionWindow *w = openWindow();
    for (const auto &[key, text] :
        { std::pair { "RKA", QStringLiteral("  当前记录的到馆日期为空，系统无法转库，请补上！") },
            std::pair {
                "RKB", QStringLiteral("  当前记录的编目日期为空，系统无法转库，请补上！") } }) {
        m_ui->clear();
        QVERIFY(w->moveToKey(QLatin1String(key)));
        w->transfer();
        QCOMPARE(m_ui->texts(), QStringList { text });
        QCOMPARE(m_ui->prompts().constFirst().title, QStringLiteral("Vantry软件"));
    }
    // Neither refused transfer wrote a catalogue row or marked its staging row.
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_TSGC").toInt(), 0);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_SMYB WHERE XSZR = 1").toInt(), 0);
}

// A chosen cataloguer shows his records; "过滤" down hides those already transferred,
// also after choosing another cataloguer.
void TestRetroConversionWindow::cataloguerFilter()
{
    // Each cataloguer has one record not yet transferred (XSZR 0) and one transferred (XSZR 1).
    execSql(db(),
        "INSERT INTO TSG_SMYB (SJHRK, TITLE, BMR, XSZR) VALUES ('K1', '一', '张丽', 0), "
        "('K2', '二', '张丽', 1), ('K3', '三', '系统管理员', 0), ('K4', '四', '系统管理员', 1)");
    RetroConversionWindow *w = openWindow();
    const auto shown = [w] {
        QStringList keys;
        for (int row = 0; row < w->Tabletsgc->rowCount(); ++row)
            keys << w->Tabletsgc->record(row).value("SJHRK").toString();
        return keys;
    };
    QCOMPARE(shown(), QStringList({ "K1", "K2", "K3", "K4" }));
    w->ComboBox2->setCurrentIndex(1);
    // The change handler is called directly with the index just set.
    w->ComboBox2Change(1);
    QCOMPARE(shown(), QStringList({ "K1", "K2" }));
    // SpeedButton3 is a toggle; checked, it hides rows with XSZR 1 for whichever cataloguer is
    // chosen.
    w->SpeedButton3->click();
    QVERIFY(w->SpeedButton3->isChecked());
    QCOMPARE(shown(), QStringList { "K1" });
    w->ComboBox2->setCurrentIndex(0);
    w->ComboBox2Change(0);
    QCOMPARE(shown(), QStringList { "K3" });
    w->SpeedButton3->click();
    QCOMPARE(shown(), QStringList({ "K3", "K4" }));
}

// The duplicate check copies a catalogued title into a new staged record; cancelling a
// new record drops the copies entered for it; delete asks and keeps catalogued numbers.
void TestRetroConversionWindow::duplicateCancelAndDelete()
{
    execSql(db(),
        "INSERT INTO TSG_TSGC (SJHRK, TITLE, DYZRZ, FLH, BMRQ, FBS) VALUES "
        "('RKC', '红楼梦', '曹雪芹', 'I242.4', '2026-01-05', 0)");
    RetroConversionWindow *w = openWindow();
    // The callback searches for 红楼, presses Button3 and accepts. F2 then starts a new staged
    // record filled from the catalogued title, under a new RK key.
    m_ui->onDialog([](QDialog &dialog) {
        auto &check = dynamic_cast<RetroDuplicateCheckDialog &>(dialog);
        check.Edit1->setText(QStringLiteral("红楼"));
        check.Button3->click();
        return int(QDialog::Accepted);
    });
    QTest::keyClick(w->DBGrid1, Qt::Key_F2);
    QVERIFY(w->isEditing());
    QCOMPARE(w->Panel3->text("DYZRZ"), QStringLiteral("曹雪芹"));
    const QString key = w->Panel3->record().value("SJHRK").toString();
    QVERIFY(key.startsWith(QStringLiteral("RK")) && key != QLatin1String("RKC"));
    scriptCopies(*m_ui, QStringLiteral("7"));
    w->editCopies();
    // Copies entered through the dialog are written at once, before the record itself is saved.
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_YBTXM").toInt(), 1);
    // Cancelling the unsaved record removes its copies from both copy tables, and leaves no
    // staging row.
    w->cancel();
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_YBTXM").toInt(), 0);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_TXMCK").toInt(), 0);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_SMYB").toInt(), 0);

    // A transferred record deleted: the staging goes, the catalogue keeps its copy.
    execSql(db(),
        "INSERT INTO TSG_SMYB (SJHRK, TITLE, FLH, BMRQ, DGRQ, BMR, FBS) VALUES "
        "('RKS', '围城', 'I246', '2026-12-01', '2026-12-01', '张丽', 1)");
    // The record is staged and transferred through the library calls, then the window is reopened
    // so it lists the new row.
    QCOMPARE(saveStagedCopies(db(), "RKS", { { "000000000000008", "基本书库", false } }).status,
        SaveCopiesOutcome::Status::Saved);
    QCOMPARE(transferStagedRecord(db(), "RKS", false).status, TransferOutcome::Status::Transferred);
    w->SpeedButton3->setChecked(false);
    m_window.reset();
    w = openWindow();
    QVERIFY(w->moveToKey("RKS"));
    m_ui->clear();
    m_ui->answer(QMessageBox::Yes);
    // Delete asks with the title. After Yes only the staging row goes; the registered number and
    // the catalogue copy stay.
    QTest::keyClick(w->DBGrid1, Qt::Key_Delete);
    QCOMPARE(m_ui->texts(), QStringList { "确认删除图书《围城》的记录吗?" });
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_SMYB").toInt(), 0);
    QCOMPARE(tableRows(db(), "SELECT SJHRK, TXMBH FROM TSG_TXMCK"),
        QStringList { "RKS|000000000000008" });
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_TXM").toInt(), 1);
}

// One number, one copy: across staged and catalogued records, and under the key a
// transferred record shares with its catalogue title.
void TestRetroConversionWindow::stagedAndCataloguedCopiesShareTheNumbers()
{
    execSql(db(),
        "INSERT INTO TSG_SMYB (SJHRK, TITLE, BMRQ, DGRQ) VALUES "
        "('RKS', '甲', '2026-12-01', '2026-12-01'), ('RKT', '乙', '2026-12-01', '2026-12-01')");
    execSql(db(), "INSERT INTO TSG_TSGC (SJHRK, TITLE) VALUES ('RKC', '丙')");
    // Pads a short number to the stored 15 digits, so "1" becomes 000000000000001.
    const auto copy = [](const char *number) {
        return CopyEntry { QString::fromLatin1(number).rightJustified(15, u'0'), "基本书库",
            false };
    };
    QCOMPARE(saveCopies(db(), "RKC", { copy("1") }).status, SaveCopiesOutcome::Status::Saved);
    // Number 1 is already held by catalogued RKC, so the staged save is refused.
    QCOMPARE(
        saveStagedCopies(db(), "RKS", { copy("1") }).status, SaveCopiesOutcome::Status::Duplicate);
    QCOMPARE(saveStagedCopies(db(), "RKS", { copy("2"), copy("3") }).status,
        SaveCopiesOutcome::Status::Saved);
    // FBS follows the saved list: two copies give 2.
    QCOMPARE(value(db(), "SELECT FBS FROM TSG_SMYB WHERE SJHRK = 'RKS'").toInt(), 2);
    QCOMPARE(
        saveStagedCopies(db(), "RKT", { copy("3") }).status, SaveCopiesOutcome::Status::Duplicate);
    // The whole list is refused because number 2 is held by staged RKS, even though number 1 is
    // RKC's own.
    QCOMPARE(saveCopies(db(), "RKC", { copy("1"), copy("2") }).status,
        SaveCopiesOutcome::Status::Duplicate);
    // The refused saves left RKS's two staged copies unchanged.
    QCOMPARE(readStagedCopies(db(), "RKS").size(), 2);

    // Transferred, then given a copy in the catalogue and another in the staging: each
    // list's save keeps the other's numbers registered.
    QCOMPARE(transferStagedRecord(db(), "RKS", false).status, TransferOutcome::Status::Transferred);
    // After transfer, RKS is both a staged and a catalogued key. The two lists share it without
    // either refusing the other's numbers.
    QCOMPARE(saveCopies(db(), "RKS", { copy("2"), copy("3"), copy("4") }).status,
        SaveCopiesOutcome::Status::Saved);
    QCOMPARE(saveStagedCopies(db(), "RKS", { copy("2"), copy("3"), copy("5") }).status,
        SaveCopiesOutcome::Status::Saved);
    QCOMPARE(saveCopies(db(), "RKS", { copy("2"), copy("3"), copy("4") }).status,
        SaveCopiesOutcome::Status::Saved);
    // The registry holds the union of both lists: 5, from the staged list, survives the later
    // catalogue save that omits it.
    QCOMPARE(tableRows(db(), "SELECT TXMBH FROM TSG_TXMCK WHERE SJHRK = 'RKS' ORDER BY TXMBH"),
        QStringList(
            { "000000000000002", "000000000000003", "000000000000004", "000000000000005" }));
}

namespace {
// Environment variable that gives the child process the tree root; its presence marks the child
// run.
const char kChildTree[] = "LECTORA_RETRO_CHILD_TREE";
} // namespace

// Run by killBeforeTheRecordsConfirm as a process of its own: adds a staged record,
// enters three copies through the copies dialog (written at once), says so, and waits
// for its end before the record's own confirm.
void TestRetroConversionWindow::childAddsARecordUntilKilled()
{
    const QString root = qEnvironmentVariable(kChildTree);
    // In an ordinary run this test only skips; it does work only when started by
    // killBeforeTheRecordsConfirm.
    if (root.isEmpty())
        QSKIP("runs only as the process killBeforeTheRecordsConfirm kills");
    AppState &state = m_tree->state();
    // Points the state at the parent's tree, so the parent can read what this process writes after
    // it is killed.
    TDtsgData::deriveDirectories(state, root + QStringLiteral("BIN/"));
    state.WorkDate = QDate(2026, 12, 14);
    m_tree->data().openDatabases(state);
    RetroConversionWindow *w = openWindow();
    w->add();
    QVERIFY(w->isEditing());
    w->Panel3->setText("FLH", QStringLiteral("I242.4"));
    w->Panel3->setText("TITLE", QStringLiteral("红楼梦"));
    // A range entry that gives the three copies 990001 to 990003.
    scriptCopies(*m_ui, QStringLiteral("990001-990003"));
    w->editCopies();
    // The line is flushed at once, so the parent can read the key before it kills this process.
    std::printf("copies written %s\n", qPrintable(w->Panel3->record().value("SJHRK").toString()));
    std::fflush(stdout);
    // Waits forever; the record is never confirmed and the parent's kill ends the process.
    for (;;)
        QTest::qWait(1000);
}

// Killed between the copies' confirm and the record's: the staged copies and their numbers
// stay, a number they hold is refused naming the record never saved, and the next opening
// of the window removes them and says which, so the numbers can be given again.
void TestRetroConversionWindow::killBeforeTheRecordsConfirm()
{
    // Yields the key of the staged record the killed child left behind.
    const QString key = killChildOnceItsCopiesAreWritten(
        kChildTree, m_tree->root(), QStringLiteral("childAddsARecordUntilKilled"));
    QVERIFY(key.startsWith(QStringLiteral("RK")));

    const QStringList numbers { "000000000990001", "000000000990002", "000000000990003" };
    const QString staged = QStringLiteral("SELECT TXMBH FROM TSG_YBTXM WHERE SJHRK = '%1' ORDER BY "
                                          "TXMBH")
                               .arg(key);
    QCOMPARE(tableRows(db(), staged), numbers);
    // The child's three numbers are left in both copy tables, while no staging row was ever saved.
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_TXMCK WHERE SJHRK = ?", { key }).toInt(), 3);
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_SMYB").toInt(), 0);
    execSql(db(),
        "INSERT INTO TSG_SMYB (SJHRK, TITLE, BMRQ, DGRQ) VALUES ('RKN', '围城', '2026-12-01', "
        "'2026-12-01')");
    // A copy for another record that reuses a held number is refused, and the message names the
    // unsaved record's key.
    const SaveCopiesOutcome held
        = saveStagedCopies(db(), "RKN", { { numbers.first(), "基本书库", false } });
    QCOMPARE(held.status, SaveCopiesOutcome::Status::Duplicate);
    QCOMPARE(held.message,
        QStringLiteral("登记号重复，请重新输入！\n登记号000000000990001已由一条未保存的新书目（%1）"
                       "的复本占用，重新打开图书编目或回溯建库窗口即可清除。")
            .arg(key));

    const QString removed = QStringLiteral("删除了从未保存的新书目 %1 留下的复本 %2")
                                .arg(key, numbers.join(QLatin1Char(',')));
    // The window's opening must log this line at info level with the lectora: prefix; the test
    // fails if it is not logged.
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("lectora: ") + removed));
    // Opening the window removes copies whose staging record does not exist and tells the operator
    // which ones.
    openWindow();
    QCOMPARE(m_ui->texts(),
        QStringList { removed
            + QStringLiteral("。\n这些复本是为一条没有保存下来的新书目录入的，"
                             "它们的登记号现在可以重新使用。") });
    QCOMPARE(tableRows(db(), staged), QStringList());
    QCOMPARE(value(db(), "SELECT COUNT(*) FROM TSG_TXMCK WHERE SJHRK = ?", { key }).toInt(), 0);
    // Once removed, the number can be given to another record.
    QCOMPARE(saveStagedCopies(db(), "RKN", { { numbers.first(), "基本书库", false } }).status,
        SaveCopiesOutcome::Status::Saved);

    // Nothing is left to tell at the next opening.
    m_ui->clear();
    m_window.reset();
    openWindow();
    QCOMPARE(m_ui->texts(), QStringList());
}

// Creates the application and runs each private slot as a test, calling init and cleanup around
// each one.
QTEST_MAIN(TestRetroConversionWindow)
#include "tst_retro_conversion_window.moc"
