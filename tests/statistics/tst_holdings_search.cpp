/*
 * Tests the holdings search against a small library that each test builds afresh in a test tree
 * opened as super user. A search goes from a HoldingsConditions of five boxes plus an exact/fuzzy
 * flag, through holdingsCondition (no statement when every box is empty) and
 * holdingsSearchStatement, to execSql. The window tests drive HoldingsSearchWindow through a
 * ScriptedInteraction: a dialog handler must be set before the button that opens the dialog is
 * clicked, and prompts are collected instead of shown. A HoldingsSearchMemory outlives each window
 * so that a later window can repeat the last confirmed search.
 */
#include "platform/sql_query.h"
#include "platform/statement_progress.h"
#include "statistics/holdings_search.h"
#include "statistics/holdings_search_dialogs.h"
#include "statistics/holdings_search_window.h"
#include "test_tree.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

using namespace lectora;

namespace {

// Every title gets the same date, a price of 1234.5 and FBS 3; its ISBN is "7-" followed by the
// key, and FLH is the first two characters of the call number, so "TP311/1" gets FLH "TP". The
// "exact ISBN" row searches "7-RK3" because of this.
void addTitle(QSqlDatabase db, const QString &key, const QString &title, const QString &author,
    const QString &ssh)
{
    execSql(db,
        QStringLiteral(
            "INSERT INTO TSG_TSGC (SJHRK, TITLE, DYZRZ, ISBN, SSH, FLH, BMRQ, HDFS, FBS) "
            "VALUES (?, ?, ?, ?, ?, ?, '2026-01-05', 1234.5, 3)"),
        { key, title, author, QStringLiteral("7-") + key, ssh, ssh.left(2) });
}

// XH is always 1 and JCYES is 1 only for a lent copy. writeOff is bound as given, so a null
// QVariant stores NULL while an empty string stores '', and fill uses both.
void addCopy(QSqlDatabase db, const QString &key, const QString &barcode, bool lent,
    const QVariant &writeOff)
{
    execSql(db,
        QStringLiteral(
            "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES, ZXNO) VALUES (?, 1, ?, ?, ?)"),
        { key, barcode, lent ? 1 : 0, writeOff });
}

// A small library: three titles; the first has three copies (one lent, one written off)
// and one with an empty write-off number, which is not written off.
void fill(QSqlDatabase db)
{
    addTitle(db, "RK1", "数据库原理", "王珊", "TP311/1");
    addTitle(db, "RK2", "数据结构", "严蔚敏", "TP311/2");
    // This title holds a quote and a percent sign so that the condition rows can check both match
    // only as plain text.
    addTitle(db, "RK3", "O'Brien 50% off", "O'Brien", "I712/3");
    // RK1's copies on the shelf are 001 and 004 (002 is lent, 003 written off), which gives the
    // "RK1:2" of the expected rows; RK2 has one copy and RK3 none, hence "RK2:1" and "RK3:0".
    addCopy(db, "RK1", "000000000000001", false, QVariant());
    addCopy(db, "RK1", "000000000000002", true, QVariant());
    addCopy(db, "RK1", "000000000000003", false, QStringLiteral("ZX1"));
    addCopy(db, "RK1", "000000000000004", false, QStringLiteral(""));
    addCopy(db, "RK2", "000000000000123", false, QVariant());
}

QStringList titlesOf(QSqlDatabase db, const HoldingsConditions &c)
{
    const std::optional<BuiltStatement> condition = holdingsCondition(c);
    if (!condition)
        return { QStringLiteral("<none>") };
    // Ordering by key makes the list comparison in conditions() independent of the engine's row
    // order.
    const BuiltStatement s = holdingsSearchStatement(*condition, QStringLiteral("ORDER BY SJHRK"));
    QSqlQuery q = execSql(db, s.sql, s.values);
    QStringList keys;
    while (q.next())
        keys << q.value("SJHRK").toString() + QLatin1Char(':') + q.value("SYS").toString();
    return keys;
}

// Searches the window for titles holding `text`, through its search dialog.
void searchTitlesWith(
    test::ScriptedInteraction &ui, HoldingsSearchWindow &window, const QString &text)
{
    // The handler answers the search dialog the click below opens: the text goes into the title
    // box, fuzzy mode is chosen and the dialog is accepted.
    ui.onDialog([text](QDialog &d) {
        auto &dialog = static_cast<HoldingsSearchConditionsDialog &>(d);
        dialog.Editsm->setText(text);
        dialog.RadioFuzzy->setChecked(true);
        return int(QDialog::Accepted);
    });
    window.SpeedButtonSearch->click();
}

} // namespace

class TestHoldingsSearch : public QObject
{
    Q_OBJECT
private slots:
    void conditions_data();
    void conditions();
    void barcodePadding();
    void copyListBindsItsKey();
    void windowSearchesAndShows();
    void returnKeepsThePlaceWithoutReadingAgain();
    void figuresThatCannotBeReadAreToldNotGuessed();
};

void TestHoldingsSearch::conditions_data()
{
    // Each row fills the five boxes in this order; the fixture builds HoldingsConditions from them
    // by position.
    QTest::addColumn<QStringList>("boxes"); // title, author, isbn, call number, barcode
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QStringList>("found"); // key:copies on the shelf

    QTest::newRow("all boxes empty")
        << QStringList { "", "", "", "", "" } << true << QStringList { "<none>" };
    QTest::newRow("exact title and author")
        << QStringList { "数据库原理", "王珊", "", "", "" } << true << QStringList { "RK1:2" };
    QTest::newRow("exact title, other author")
        << QStringList { "数据库原理", "严蔚敏", "", "", "" } << true << QStringList {};
    // "数据" begins both stored titles, yet an exact search matches whole titles only and finds
    // neither.
    QTest::newRow("exact title is whole")
        << QStringList { "数据", "", "", "", "" } << true << QStringList {};
    QTest::newRow("fuzzy one character")
        << QStringList { "数", "", "", "", "" } << false << QStringList { "RK1:2", "RK2:1" };
    QTest::newRow("exact call number")
        << QStringList { "", "", "", "TP311/2", "" } << true << QStringList { "RK2:1" };
    QTest::newRow("exact ISBN") << QStringList { "", "", "7-RK3", "", "" } << true
                                << QStringList { "RK3:0" };
    // The barcode of the lent copy still finds its title, and the shelf count stays 2.
    QTest::newRow("exact barcode")
        << QStringList { "", "", "", "", "000000000000002" } << true << QStringList { "RK1:2" };
    QTest::newRow("unknown barcode")
        << QStringList { "", "", "", "", "000000000000999" } << true << QStringList {};
    // Among the fill barcodes only "000000000000123" contains "12", so only RK2 is expected.
    QTest::newRow("fuzzy barcode")
        << QStringList { "", "", "", "", "12" } << false << QStringList { "RK2:1" };
    QTest::newRow("quote is text")
        << QStringList { "", "O'Brien", "", "", "" } << true << QStringList { "RK3:0" };
    QTest::newRow("percent is text")
        << QStringList { "50%", "", "", "", "" } << false << QStringList { "RK3:0" };
    // A lone "%" would match every title if it reached the pattern as a wildcard; only the title
    // that holds it is expected.
    QTest::newRow("percent finds no other")
        << QStringList { "%", "", "", "", "" } << false << QStringList { "RK3:0" };
    // The quoted text finds nothing, so it is taken as a value to search for and not as part of
    // the statement.
    QTest::newRow("no injection") << QStringList { "x' OR '1'='1", "", "", "", "" } << false
                                  << QStringList {};
}

void TestHoldingsSearch::conditions()
{
    QFETCH(QStringList, boxes);
    QFETCH(bool, exact);
    QFETCH(QStringList, found);
    // A fresh tree for each data row keeps rows from one case out of the next.
    test::TestTree tree;
    tree.openAsSuperUser();
    fill(tree.db());
    const HoldingsConditions c { boxes[0], boxes[1], boxes[2], boxes[3], boxes[4], exact };
    QCOMPARE(titlesOf(tree.db(), c), found);
}

void TestHoldingsSearch::barcodePadding()
{
    // Zeros are added on the left up to the width, a text already that long is left as it is, and
    // at most 20 zeros are added: "1" at width 30 gives 21 characters.
    QCOMPARE(padHoldingsBarcode(QStringLiteral("123"), 15), QStringLiteral("000000000000123"));
    QCOMPARE(padHoldingsBarcode(QStringLiteral("123"), 3), QStringLiteral("123"));
    QCOMPARE(padHoldingsBarcode(QStringLiteral("1"), 30).size(), 21); // at most 20 zeros

    // The dialog pads in exact mode, not in fuzzy mode.
    HoldingsSearchConditionsDialog dialog(CopyCodeRule { 15, {} });
    // The rule passed to the dialog has length 15, so "123" becomes fifteen characters in exact
    // mode.
    dialog.Edittxm->setText(QStringLiteral("123"));
    QCOMPARE(dialog.conditions().barcode, QStringLiteral("000000000000123"));
    dialog.RadioFuzzy->setChecked(true);
    QCOMPARE(dialog.conditions().barcode, QStringLiteral("123"));
}

void TestHoldingsSearch::copyListBindsItsKey()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    fill(tree.db());
    HoldingsCopiesDialog dialog;
    dialog.showCopies(tree.db(), QStringLiteral("RK1"));
    // All four copies of RK1 are listed, lent and written-off ones included; column 2 shows the
    // lent state as text.
    QCOMPARE(dialog.model()->rowCount(), 4);
    QCOMPARE(dialog.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("借出否"));
    QCOMPARE(dialog.model()->index(0, 2).data().toString(), QStringLiteral("未借出"));
    QCOMPARE(dialog.model()->index(1, 2).data().toString(), QStringLiteral(" 已借"));
    // A key holding a quote matches no copy and gives zero rows, so the key is bound as a value.
    dialog.showCopies(tree.db(), QStringLiteral("x' OR '1'='1"));
    QCOMPARE(dialog.model()->rowCount(), 0);
}

void TestHoldingsSearch::windowSearchesAndShows()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    fill(tree.db());
    // The memory is declared outside the inner scope so that the second window below sees the
    // search the first one confirmed.
    HoldingsSearchMemory memory;
    {
        HoldingsSearchWindow window(tree.state(), tree.db(), memory);
        window.resize(900, 600);
        window.show();
        QCOMPARE(window.browseModel()->rowCount(), 0);

        // Cancelled before any confirmed search: nothing.
        ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
        window.SpeedButtonSearch->click();
        QVERIFY(!window.isOpen());

        // Nothing to list or print yet.
        window.SpeedButtonCopies->click();
        window.SpeedButtonPrint->click();
        QCOMPARE(ui.texts(),
            (QStringList { "当前无记录，请先选择记录", "当前无打印记录，请先选择打印记录" }));
        ui.clear();

        // The fuzzy "数" finds RK1 and RK2. The first row, RK1, is current, so the shelf box shows
        // its 2, right-aligned in five characters.
        searchTitlesWith(ui, window, QStringLiteral("数"));
        QVERIFY(window.isOpen());
        QCOMPARE(window.browseModel()->rowCount(), 2);
        QCOMPARE(window.StatusBar1[2]->text(), QStringLiteral("共有记录2条"));
        QCOMPARE(window.EditShelf->text(), QStringLiteral("    2"));
        QCOMPARE(window.recordBox("TITLE")->text(), QStringLiteral("数据库原理"));
        QVERIFY(window.ScrollBoxMarc->widget());
        QVERIFY(!window.ScrollBoxMarc->widget()->findChildren<QLabel *>().isEmpty());

        // The copy list of the current title.
        int copies = -1;
        // The copy list opens as a dialog; the handler reads its row count before rejecting it.
        ui.onDialog([&](QDialog &d) {
            copies = static_cast<HoldingsCopiesDialog &>(d).model()->rowCount();
            return int(QDialog::Rejected);
        });
        window.SpeedButtonCopies->click();
        QCOMPARE(copies, 4);

        // Moving to the second row (RK2) updates the shelf box to that title's single copy.
        window.DBGrid1->setCurrentIndex(window.browseModel()->index(1, 0));
        QCOMPARE(window.EditShelf->text(), QStringLiteral("    1"));
        // Screenshots are saved only when LECTORA_SHOTS names a directory; the test checks nothing
        // in them.
        if (!qEnvironmentVariableIsEmpty("LECTORA_SHOTS")) {
            window.grab().save(qEnvironmentVariable("LECTORA_SHOTS") + "/holdings_browse.png");
            window.PageControl1->setCurrentIndex(HoldingsSearchWindow::Marc);
            window.grab().save(qEnvironmentVariable("LECTORA_SHOTS") + "/holdings_marc.png");
            window.PageControl1->setCurrentIndex(HoldingsSearchWindow::Record);
            window.grab().save(qEnvironmentVariable("LECTORA_SHOTS") + "/holdings_record.png");
        }
    }
    // A new window repeats the last confirmed search when its dialog is cancelled.
    HoldingsSearchWindow again(tree.state(), tree.db(), memory);
    ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
    again.SpeedButtonSearch->click();
    QCOMPARE(again.browseModel()->rowCount(), 2);
}

// Brought back to the front after ">|" on a long list, the window stays on its row without
// reading the list again, and the shelf counts shown follow a copy added meanwhile.
void TestHoldingsSearch::returnKeepsThePlaceWithoutReadingAgain()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    fill(tree.db());
    // The 600 extra titles all hold "数", so with RK1 and RK2 the search lists 602 rows; keys are
    // padded to five digits, as in RKX00042.
    for (int i = 0; i < 600; ++i)
        addTitle(tree.db(), QStringLiteral("RKX%1").arg(i, 5, 10, QChar('0')),
            QStringLiteral("数学习题集第%1册").arg(i), QStringLiteral("编者"), "O13/1");
    HoldingsSearchMemory memory;
    HoldingsSearchWindow window(tree.state(), tree.db(), memory);
    window.resize(900, 600);
    window.show();
    searchTitlesWith(ui, window, QStringLiteral("数"));
    window.DBGrid1->setFocus();
    // Ctrl+End moves to the last row, 601. That row's key is read from the model, and the title it
    // names has no copies, so its shelf count is 0.
    QTest::keyClick(window.DBGrid1, Qt::Key_End, Qt::ControlModifier);
    KeyedListModel *model = window.browseModel();
    const int last = window.DBGrid1->currentIndex().row();
    QCOMPARE(last, 601);
    QCOMPARE(model->rowCount(), 602);
    const QString key = model->record(last).value("SJHRK").toString();
    const int shelf = model->record().indexOf("SYS");
    QCOMPARE(model->index(last, shelf).data().toInt(), 0);
    QCOMPARE(window.EditShelf->text(), QStringLiteral("    0"));

    // A copy is added to that title after the list was read; the listener records every statement
    // run from here on, and the guard removes it however the test ends.
    addCopy(tree.db(), key, "000000000009999", false, QVariant());
    QStringList statements;
    setStatementListener([&](QStringView sql) { statements << sql.toString(); });
    const auto stop = qScopeGuard([] { setStatementListener({}); });
    // activated() stands for the window being brought back to the front.
    window.activated();
    QCOMPARE(window.DBGrid1->currentIndex().row(), last);
    QCOMPARE(model->rowCount(), 602);
    // The rows are not looked for again: only the pages drawn are read.
    for (const QString &sql : std::as_const(statements))
        QVERIFY2(!sql.startsWith(QLatin1String("SELECT a.rowid")), qPrintable(sql));
    QCOMPARE(window.EditShelf->text(), QStringLiteral("    1"));
    QCOMPARE(model->index(last, shelf).data().toInt(), 1);
}

// A find larger than the first rows read is counted apart: a count the engine cannot finish
// (a damaged page past those rows) is told and no figure of the rows read so far stands
// for it. A shelf count that cannot be read leaves its box empty, told.
void TestHoldingsSearch::figuresThatCannotBeReadAreToldNotGuessed()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    test::ScriptedInteraction ui;
    fill(tree.db());
    // 1500 extra titles make the find larger than the first rows read, so its total must be
    // counted apart.
    for (int i = 0; i < 1500; ++i)
        addTitle(tree.db(), QStringLiteral("RKX%1").arg(i, 5, 10, QChar('0')),
            QStringLiteral("数学习题集第%1册").arg(i), QStringLiteral("编者"), "O13/1");
    // The last leaf of the table and of each of its indexes: the count reaches one of
    // them whichever it scans, the first rows read do not.
    test::checkpointIntoFile(tree.db());
    // For the table and for each index of it with a root page, dbstat's leaf with the greatest
    // path is taken as its last leaf.
    const int pageSize = scalar(tree.db(), "PRAGMA page_size").toInt();
    QList<qint64> lastLeaves;
    for (const QString &btree : stringColumn(tree.db(),
             "SELECT name FROM sqlite_master WHERE tbl_name = 'TSG_TSGC' AND rootpage > 0"))
        lastLeaves << scalar(tree.db(),
            "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' "
            "ORDER BY path DESC LIMIT 1",
            { btree })
                          .toLongLong();
    QFile file(tree.db().databaseName());
    QVERIFY(file.open(QIODevice::ReadWrite));
    for (const qint64 last : std::as_const(lastLeaves)) {
        // Pages are numbered from 1, so page n starts at (n - 1) * pageSize; requiring n > 1 keeps
        // page 1 untouched.
        QVERIFY(last > 1);
        QVERIFY(file.seek((last - 1) * pageSize));
        QCOMPARE(file.write(QByteArray(pageSize, '\xA5')), qint64(pageSize));
    }
    file.close();
    // The pages read to find the leaves are read again from the file.
    execSql(tree.db(), "PRAGMA shrink_memory");

    HoldingsSearchMemory memory;
    HoldingsSearchWindow window(tree.state(), tree.db(), memory);
    searchTitlesWith(ui, window, QStringLiteral("数"));
    QVERIFY(window.isOpen());
    QVERIFY(window.browseModel()->rowCount() > 0);
    // The count that cannot finish gives exactly one error prompt and leaves the status bar's
    // count empty, while RK1's shelf count, read from intact pages, still shows 2.
    QCOMPARE(ui.prompts().size(), 1);
    QCOMPARE(ui.prompts().constFirst().icon, MessageIcon::Error);
    QCOMPARE(window.StatusBar1[2]->text(), QString());
    QCOMPARE(window.EditShelf->text(), QStringLiteral("    2"));

    ui.clear();
    // Renaming the copy table makes every shelf count fail; moving to another row then prompts
    // once, naming the table, and leaves the shelf box empty.
    execSql(tree.db(), "ALTER TABLE TSG_TXM RENAME TO TSG_TXM_GONE");
    window.DBGrid1->setCurrentIndex(window.browseModel()->index(1, 0));
    QCOMPARE(ui.prompts().size(), 1);
    QVERIFY2(ui.texts().constFirst().contains("TSG_TXM"), qPrintable(ui.texts().constFirst()));
    QCOMPARE(window.EditShelf->text(), QString());

    // The list's shelf counts, read again as when the window is brought back, say they
    // cannot be read, never the figure stored with the title; told once, however many
    // cells ask.
    ui.clear();
    // rereadPages reads the visible pages again, as happens when the window comes back; cells 0, 1
    // and 0 again are asked, and each must read "（读不出）".
    window.browseModel()->rereadPages();
    const int shelf = window.browseModel()->record().indexOf(QStringLiteral("SYS"));
    QVERIFY(shelf >= 0);
    for (const int row : { 0, 1, 0 })
        QCOMPARE(window.browseModel()->index(row, shelf).data().toString(),
            QStringLiteral("（读不出）"));
    // QTRY_COMPARE keeps processing events until the prompt count matches or it times out, so a
    // prompt that arrives through the event loop is still seen, and a second would fail the count.
    QTRY_COMPARE(ui.prompts().size(), 1);
    QCOMPARE(ui.prompts().constFirst().icon, MessageIcon::Error);
    QVERIFY2(ui.texts().constFirst().contains("TSG_TXM"), qPrintable(ui.texts().constFirst()));
}

QTEST_MAIN(TestHoldingsSearch)
#include "tst_holdings_search.moc"
