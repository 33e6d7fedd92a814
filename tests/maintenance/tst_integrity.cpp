/*
 * Tests the library's integrity checks and loan cleanup, both through the check functions and
 * through the windows built on them. The helpers insert titles, copies and loans straight into the
 * tables with SQL. plantFaults builds a library with one fault for each check kind and some sound
 * rows beside them. column and rowIdOf read a check's result back by re-running its stored select.
 * Each test opens its own TestTree as superuser, then either runs IntegrityCheck and corrects rows
 * with invertFlag and save, or drives IntegrityRepairWindow and LoanCleanupWindow while
 * ScriptedInteraction answers their prompts; a statement listener records the SQL that is issued.
 */
#include "maintenance/integrity_check.h"
#include "maintenance/integrity_repair_window.h"
#include "maintenance/loan_cleanup.h"
#include "maintenance/loan_cleanup_window.h"
#include "maintenance_fixture.h"
#include "platform/sql_query.h"
#include "platform/statement_progress.h"
#include "platform/table_schema.h"
#include "shell/list_print_dialog.h"
#include "test_tree.h"

#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;
using maintenance::IntegrityCheck;
using maintenance::IntegrityCheckKind;
using maintenance::IntegrityList;

namespace {

// Derives ISBN, PJH and SSH from the key so every title gets distinct values: key "DUP1" gives
// "ISBNDUP1", "PDUP1" and "SDUP1". fbs is the title's stated copy count and is bound as given.
void addTitle(QSqlDatabase db, const QString &key, const QString &title, QVariant fbs)
{
    execSql(db,
        "INSERT INTO TSG_TSGC (SJHRK, TITLE, ISBN, PJH, SSH, FBS) VALUES (?, ?, ?, ?, ?, ?)",
        { key, title, "ISBN" + key, "P" + key, "S" + key, fbs });
}

// Every copy gets sequence number 1. The lent flag is stored in JCYES as 0 or 1.
void addCopy(QSqlDatabase db, const QString &key, const QString &barcode, bool lent)
{
    execSql(db, "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES) VALUES (?, 1, ?, ?)",
        { key, barcode, int(lent) });
}

// The loan key is "LT" followed by the barcode and hsdate, so loans of one barcode on different
// dates get different keys: barcode "000006" with the default date gives "LT0000062024-03-01".
// returned is stored in HSBJ as 0 or 1.
void addLoan(
    QSqlDatabase db, const QString &barcode, bool returned, const QString &hsdate = "2024-03-01")
{
    execSql(db,
        "INSERT INTO TSG_TSLT (LTSJH, ZJNO, TXMBH, TITLE, JSDATE, HSDATE, HSBJ) "
        "VALUES (?, '0000000001', ?, '书', '2024-02-01', ?, ?)",
        { "LT" + barcode + hsdate, barcode, hsdate, int(returned) });
}

// A library with one fault of each kind and a sound title beside them.
void plantFaults(QSqlDatabase db)
{
    // The barcode index would refuse the duplicate; a damaged library may have one.
    execSql(db, "DROP INDEX IF EXISTS \"TSG_TXM_Index1\"");
    // SOUND stays out of every list until the end of checksFindOneFaultOfEachKind, where deleting
    // its only copy makes it the title without copies.
    addTitle(db, "SOUND", "完好的书", 1);
    addCopy(db, "SOUND", "000001", false);
    // No title row is ever inserted for key GONE.
    addCopy(db, "GONE", "000002", false); // copy without its title
    addTitle(db, "DUP1", "重复甲", 1);
    addTitle(db, "DUP2", "重复乙", 1);
    addCopy(db, "DUP1", "000003", false);
    // The same barcode under two titles can be inserted only because the index was dropped above.
    addCopy(db, "DUP2", "000003", false);
    addTitle(db, "THREE", "三本书", 3); // says 3, has 2
    addCopy(db, "THREE", "000004", false);
    addCopy(db, "THREE", "000005", false);
    addTitle(db, "LOANED", "借出未标", 1); // open loan, copy not flagged lent
    addCopy(db, "LOANED", "000006", false);
    addLoan(db, "000006", false);
    addTitle(db, "FLAGGED", "标记未借", 1); // flagged lent, no open loan
    addCopy(db, "FLAGGED", "000007", true);
    // This loan is returned, so barcode 000007 is flagged lent while having no open loan.
    addLoan(db, "000007", true);
    addTitle(db, "OUT", "正常借出", 1); // flagged lent with its open loan: sound
    addCopy(db, "OUT", "000008", true);
    addLoan(db, "000008", false);
}

// Re-runs the list's select and collects one field as strings, in the order the query returns the
// rows. The result therefore reflects the database as it is now, not as it was when the check ran.
QStringList column(QSqlDatabase db, const IntegrityList &list, const QString &field)
{
    QStringList values;
    QSqlQuery query = execSql(db, list.select);
    while (query.next())
        values << query.value(field).toString();
    return values;
}

// Returns the KEYROW of the first row with that barcode, which is the row id invertFlag expects.
// Returns -1 when no row has that barcode.
int rowIdOf(QSqlDatabase db, const IntegrityList &list, const QString &barcode)
{
    QSqlQuery query = execSql(db, list.select);
    while (query.next())
        if (query.value("TXMBH").toString() == barcode)
            return query.value("KEYROW").toInt();
    return -1;
}

} // namespace

// Every test builds its own TestTree, so faults planted by one test never reach another.
class TestIntegrity : public QObject
{
    Q_OBJECT

private slots:
    void checksFindOneFaultOfEachKind()
    {
        TestTree tree;
        tree.openAsSuperUser();
        plantFaults(tree.db());
        IntegrityCheck check(tree.db());

        // Not const, because the same variable is reassigned after copies are deleted further
        // down.
        IntegrityList orphans = check.run(IntegrityCheckKind::Orphans);
        QCOMPARE(column(tree.db(), orphans, "TXMBH"), QStringList { "000002" });
        QCOMPARE(orphans.status, QStringLiteral("共有记录1条财产登记库中存在，管藏库没有"));
        // The first column of the orphan list is the lent flag.
        QCOMPARE(orphans.columns.at(0).caption, QStringLiteral("借出标志"));

        const IntegrityList duplicates = check.run(IntegrityCheckKind::DuplicateBarcodes);
        // Both titles that share barcode 000003 are listed, one row each.
        QCOMPARE(column(tree.db(), duplicates, "TITLE"), (QStringList { "重复甲", "重复乙" }));
        QCOMPARE(duplicates.status, QStringLiteral("共有记录2条"));

        // The orphan copy and the duplicates also make copy counts differ; the title
        // whose FBS says 3 with two copies is the planted one.
        const IntegrityList counts = check.run(IntegrityCheckKind::CopyCounts);
        QCOMPARE(column(tree.db(), counts, "TITLE"), QStringList { "三本书" });
        QCOMPARE(column(tree.db(), counts, "FBS"), QStringList { "3" });
        // AA holds the counted copies (2), shown beside the stated FBS (3).
        QCOMPARE(column(tree.db(), counts, "AA"), QStringList { "2" });
        QCOMPARE(counts.status, QStringLiteral("共有记录1条复本数与条码号对应错误"));

        const IntegrityList loans = check.run(IntegrityCheckKind::LoansOfCopiesNotLent);
        QCOMPARE(column(tree.db(), loans, "TXMBH"), QStringList { "000006" });
        // The flag is listed as the text "False", not as 0.
        QCOMPARE(column(tree.db(), loans, "JCYES"), QStringList { "False" });
        QCOMPARE(loans.status, QStringLiteral("共有记录1条借还书对应有误"));

        QStringList statements;
        // Running the check inside a lambda keeps the listener installed for this one run only.
        // The scope guard removes the listener even if run throws.
        const IntegrityList flagged = [&] {
            setStatementListener([&](QStringView sql) { statements << sql.toString(); });
            const auto stop = qScopeGuard([] { setStatementListener({}); });
            return check.run(IntegrityCheckKind::LentCopiesWithoutLoan);
        }();
        QCOMPARE(column(tree.db(), flagged, "TXMBH"), QStringList { "000007" });
        QCOMPARE(flagged.status, QStringLiteral("共有记录1条借还书对应有误"));
        // The work rows are filled by one statement that looks each lent copy's open
        // loans up by an index: a library with thousands of lent copies would otherwise
        // read every loan for each, and a check of several statements holds the window
        // between them.
        const QStringList filling = statements.filter(QRegularExpression("^INSERT"));
        QCOMPARE(filling.size(), 1);
        QStringList plan;
        QSqlQuery explained = execSql(tree.db(), "EXPLAIN QUERY PLAN " + filling.first());
        while (explained.next())
            plan << explained.value(QStringLiteral("detail")).toString();
        // The plan must look the alias l up once through an index and never scan it in full.
        QVERIFY2(plan.filter(QRegularExpression("^SEARCH l USING .*INDEX")).size() == 1,
            qPrintable(plan.join(" | ")));
        QVERIFY2(
            plan.filter(QRegularExpression("^SCAN l")).isEmpty(), qPrintable(plan.join(" | ")));

        // With every copy's title in place, the first tab lists the titles without copies.
        execSql(tree.db(), "DELETE FROM TSG_TXM WHERE TXMBH = '000002'");
        // With the orphan copy gone and SOUND left without copies, Orphans switches to listing
        // titles without copies.
        execSql(tree.db(), "DELETE FROM TSG_TXM WHERE SJHRK = 'SOUND'");
        orphans = check.run(IntegrityCheckKind::Orphans);
        QVERIFY(orphans.titlesWithoutCopies);
        QCOMPARE(column(tree.db(), orphans, "TITLE"), QStringList { "完好的书" });
        QCOMPARE(orphans.status, QStringLiteral("共有记录1条管藏库中存在，财产登记库没有"));
    }

    void soundLibraryShowsEmptyFirstTab()
    {
        TestTree tree;
        tree.openAsSuperUser();
        IntegrityCheck check(tree.db());
        const IntegrityList orphans = check.run(IntegrityCheckKind::Orphans);
        // An empty library gives count 0, and the status still uses the titles-without-copies
        // wording.
        QCOMPARE(orphans.count, 0);
        QCOMPARE(orphans.status, QStringLiteral("共有记录0条管藏库中存在，财产登记库没有"));
    }

    void correctionsAreSavedAndRowsWithBothFlagsRefused()
    {
        TestTree tree;
        tree.openAsSuperUser();
        plantFaults(tree.db());
        addTitle(tree.db(), "BOTH", "两个都改", 1);
        addCopy(tree.db(), "BOTH", "000009", false);
        addLoan(tree.db(), "000009", false);
        // Declared outside the block so the tables can be checked after the check is destroyed.
        QStringList workTables;
        {
            IntegrityCheck check(tree.db());
            IntegrityList loans = check.run(IntegrityCheckKind::LoansOfCopiesNotLent);
            // Two rows: 000006 and 000009 both have open loans while their copies are not flagged
            // lent.
            QCOMPARE(loans.count, 2);
            QVERIFY(check.invertFlag(loans, rowIdOf(tree.db(), loans, "000006"),
                QStringLiteral("财产登记库中借出标志")));
            const int both = rowIdOf(tree.db(), loans, "000009");
            QVERIFY(check.invertFlag(loans, both, QStringLiteral("财产登记库中借出标志")));
            // Both flags are now inverted on the same row, so save refuses that row.
            QVERIFY(check.invertFlag(loans, both, QStringLiteral("流通库中还书标志")));
            // A column that is not a flag cannot be inverted.
            QVERIFY(!check.invertFlag(loans, both, QStringLiteral("条形码")));
            const maintenance::IntegritySave saved = check.save(loans);
            // Only 000006 is corrected. No loan is closed, because the only closing was on the
            // refused row.
            QCOMPARE(saved.copiesCorrected, 1);
            QCOMPARE(saved.loansClosed, 0);
            QCOMPARE(saved.refused, QStringList { "000009" });
            QCOMPARE(
                scalar(tree.db(), "SELECT JCYES FROM TSG_TXM WHERE TXMBH = '000006'").toInt(), 1);
            QCOMPARE(
                scalar(tree.db(), "SELECT JCYES FROM TSG_TXM WHERE TXMBH = '000009'").toInt(), 0);
            QCOMPARE(
                scalar(tree.db(), "SELECT HSBJ FROM TSG_TSLT WHERE TXMBH = '000009'").toInt(), 0);
            // Corrected: neither check lists the copy any more.
            QCOMPARE(
                column(tree.db(), check.run(IntegrityCheckKind::LoansOfCopiesNotLent), "TXMBH"),
                QStringList { "000009" });
            QVERIFY(
                !column(tree.db(), check.run(IntegrityCheckKind::LentCopiesWithoutLoan), "TXMBH")
                     .contains("000006"));

            // Closing the loan instead.
            loans = check.run(IntegrityCheckKind::LoansOfCopiesNotLent);
            // A fresh run starts with no flags inverted, so inverting only the return flag on
            // 000009 is now accepted.
            QVERIFY(check.invertFlag(
                loans, rowIdOf(tree.db(), loans, "000009"), QStringLiteral("流通库中还书标志")));
            QCOMPARE(check.save(loans).loansClosed, 1);
            QCOMPARE(
                scalar(tree.db(), "SELECT HSBJ FROM TSG_TSLT WHERE TXMBH = '000009'").toInt(), 1);

            // A copy flagged lent without a loan is set free.
            const IntegrityList flagged = check.run(IntegrityCheckKind::LentCopiesWithoutLoan);
            QVERIFY(check.invertFlag(flagged, rowIdOf(tree.db(), flagged, "000007"),
                QStringLiteral("财产登记库中借出标志")));
            QCOMPARE(check.save(flagged).copiesCorrected, 1);
            QCOMPARE(
                scalar(tree.db(), "SELECT JCYES FROM TSG_TXM WHERE TXMBH = '000007'").toInt(), 0);
            QCOMPARE(check.run(IntegrityCheckKind::LentCopiesWithoutLoan).count, 0);
            // Captured while the check still exists; each table must be in TSGTMP.
            workTables = check.workTables();
            QVERIFY(!workTables.isEmpty());
            for (const QString &table : workTables)
                QVERIFY(tableExists(tree.db(), table, "TSGTMP"));
        }
        // The work tables go with the check.
        for (const QString &table : workTables)
            QVERIFY(!tableExists(tree.db(), table, "TSGTMP"));
    }

    void windowRunsChecksAndSaves()
    {
        TestTree tree;
        tree.openAsSuperUser();
        plantFaults(tree.db());
        ScriptedInteraction interaction;
        // Allocated on the heap and deleted at the end of the test. On construction, status panel
        // 3 already shows the first tab's status.
        auto *window = new IntegrityRepairWindow(tree.state(), tree.db());
        QCOMPARE(window->StatusPanels.at(3)->text(),
            QStringLiteral("共有记录1条财产登记库中存在，管藏库没有"));
        // The hidden key column stays out of sight.
        QVERIFY(window->grids.at(0)->isColumnHidden(2));

        window->SpeedButtonPrint->click();
        // Printing here brings up a notice instead of the print dialog.
        QCOMPARE(interaction.texts(), QStringList { "当前无打印记录，请先选择打印记录" });
        QCOMPARE(interaction.prompts().first().title, QStringLiteral("提示框"));
        interaction.clear();

        // This tab lists the single open loan of the unflagged copy 000006.
        window->PageControl1->setCurrentIndex(3);
        QVERIFY(!window->Buttonsave->isHidden());
        QSqlQueryModel *model = window->model(3);
        QCOMPARE(model->rowCount(), 1);
        // The lent flag column is found by its header caption, so the test does not depend on its
        // position.
        int lentColumn = -1;
        for (int i = 0; i < model->columnCount(); ++i)
            if (model->headerData(i, Qt::Horizontal).toString()
                == QStringLiteral("财产登记库中借出标志"))
                lentColumn = i;
        QVERIFY(lentColumn >= 0);
        // A double-click inverts the flag in the model, and save then writes it to the copy.
        window->gridDoubleClick(model->index(0, lentColumn));
        QCOMPARE(model->index(0, lentColumn).data().toString(), QStringLiteral("True"));
        window->Buttonsave->click();
        QCOMPARE(scalar(tree.db(), "SELECT JCYES FROM TSG_TXM WHERE TXMBH = '000006'").toInt(), 1);

        // The list prints through the shared list print dialog, in the form without sums.
        window->PageControl1->setCurrentIndex(2);
        // The dialog handler builds the document and returns Rejected, so nothing is actually
        // printed.
        bool printed = false;
        interaction.onDialog([&](QDialog &dialog) {
            auto &print = static_cast<ListPrintDialog &>(dialog);
            print.ButtonAll->click();
            // Paper wide enough for every column: what passes the page is not printed.
            print.ComboBoxzz->setCurrentIndex(report::Paper::Custom);
            print.MaskEditkd->setText("1200");
            const report::Document document = print.buildDocument();
            QStringList names;
            QStringList texts;
            for (const report::DocItem &item : document.pageAt(0).items) {
                names << item.name;
                texts << item.text;
            }
            // The title and its stated count must both be printed. Neither a total nor a sum of
            // FBS may appear, and the export button must be hidden.
            printed = texts.contains(QStringLiteral("三本书")) && texts.contains("3")
                && !names.contains(QStringLiteral("total"))
                && !names.contains(QStringLiteral("sumFBS"), Qt::CaseInsensitive)
                && print.ButtonExport->isHidden();
            return int(QDialog::Rejected);
        });
        window->SpeedButtonPrint->click();
        QVERIFY(printed);
        QVERIFY(interaction.prompts().isEmpty());
        // The last tab also shows the save button.
        window->PageControl1->setCurrentIndex(4);
        QVERIFY(!window->Buttonsave->isHidden());
        delete window;
    }

    // A tab opened runs its check's statement once: the count and the status come from
    // the rows the list shows, not from a count of their own.
    void eachCheckRunsItsStatementOnce()
    {
        TestTree tree;
        tree.openAsSuperUser();
        plantFaults(tree.db());
        ScriptedInteraction interaction;
        IntegrityRepairWindow window(tree.state(), tree.db());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList statements;
        setStatementListener([&](QStringView sql) { statements << sql.toString(); });
        const auto stop = qScopeGuard([] { setStatementListener({}); });
        // The window opens on the first tab, so tab 0 comes last, after another tab has become
        // current.
        for (const int tab : { 1, 2, 3, 4, 0 }) {
            statements.clear();
            QTabBar *bar = window.PageControl1->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
            QCOMPARE(window.PageControl1->currentIndex(), tab);
            const QSqlQueryModel *model = window.model(tab);
            // The model's statement is matched by its exact text and must appear exactly once
            // among the recorded statements.
            QCOMPARE(statements.count(model->query().lastQuery()), 1);
            for (const QString &sql : std::as_const(statements))
                QVERIFY2(!sql.startsWith(QStringLiteral("SELECT COUNT(*)")), qPrintable(sql));
            QVERIFY(model->rowCount() > 0);
            // The status count is the number of rows the model holds.
            QVERIFY(window.StatusPanels.at(3)->text().startsWith(
                QStringLiteral("共有记录%1条").arg(model->rowCount())));
        }
    }

    void cleanupDeletesReturnedLoansUpToTheDate()
    {
        TestTree tree;
        tree.openAsSuperUser();
        addLoan(tree.db(), "1", true, "2024-03-01"); // returned on the day: deleted
        addLoan(tree.db(), "2", true, "2024-03-02"); // a day later: kept
        addLoan(tree.db(), "3", false, "2020-01-01"); // open: kept
        addLoan(tree.db(), "4", true, "2019-05-05"); // long ago: deleted
        QCOMPARE(maintenance::loanCleanupQuestion(QDate(2024, 3, 1)),
            QStringLiteral("真要清除“2024-03-01”以前图书流通记录吗?"));
        // The cutoff is inclusive and applies to returned loans only: 2024-03-01 and 2019-05-05
        // are deleted, while the open 2020 loan and the 2024-03-02 loan are kept.
        QCOMPARE(maintenance::deleteReturnedLoans(tree.db(), QDate(2024, 3, 1)), 2);
        QCOMPARE(stringColumn(tree.db(), "SELECT TXMBH FROM TSG_TSLT ORDER BY TXMBH"),
            (QStringList { "2", "3" }));
    }

    void cleanupWindowAsksAndLogsEachRun()
    {
        TestTree tree;
        tree.openAsSuperUser();
        addLoan(tree.db(), "1", true, "1999-10-01");
        ScriptedInteraction interaction;
        auto *window = new LoanCleanupWindow(tree.state(), tree.db());
        // The picker's starting date is 1999-10-10, after the one returned loan of 1999-10-01.
        QCOMPARE(window->DateTimePicker1->date(), QDate(1999, 10, 10));
        // Answering No leaves the table untouched and writes nothing to the memo.
        interaction.answer(QMessageBox::No);
        window->SpeedButtonqc->click();
        QCOMPARE(scalar(tree.db(), "SELECT COUNT(*) FROM TSG_TSLT").toInt(), 1);
        QVERIFY(window->Memo1->toPlainText().isEmpty());
        interaction.answer(QMessageBox::Yes);
        window->SpeedButtonqc->click();
        // The second run finds nothing left to delete, yet it still logs a success line.
        interaction.answer(QMessageBox::Yes);
        window->SpeedButtonqc->click();
        QCOMPARE(scalar(tree.db(), "SELECT COUNT(*) FROM TSG_TSLT").toInt(), 0);
        QCOMPARE(window->Memo1->toPlainText(), QStringLiteral("清理成功！\n清理成功！"));
        // Three runs means three questions, one for each click.
        QCOMPARE(interaction.prompts().size(), 3);
        QCOMPARE(interaction.prompts().first().title, QStringLiteral("Vantry科技"));
        delete window;
    }
};

QTEST_MAIN(TestIntegrity)
#include "tst_integrity.moc"
