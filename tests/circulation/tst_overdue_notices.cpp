/*
 * Tests overdue notices: the statement builder, the notices window and the stored sort order.
 * makeLoans writes nine loans relative to kToday, and barcodesOf reduces each result row to its
 * barcode's last digit. The data rows check which open loans are due on a date, text matching with
 * literal % and quotes, and order clauses taken from storage. ScriptedInteraction drives the
 * conditions, print and sort dialogs to check search, cancel, printing, engine errors and that a
 * chosen order reaches the ini file and the next window.
 */
#include "circulation/overdue_notices.h"
#include "circulation/overdue_notices_window.h"
#include "platform/sql_query.h"

#include "circulation_fixture.h"
#include "page_fit.h"
#include "platform/ini_file.h"
#include "shell/list_print_dialog.h"
#include "shell/settings.h"
#include "shell/sort_dialog.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QToolButton>

using namespace lectora;
using namespace lectora::test;

// Lets QTest data columns and QFETCH carry OverdueConditions.
Q_DECLARE_METATYPE(lectora::OverdueConditions)

namespace {

// Every due date in makeLoans is an offset from this day, and the window's date picker starts on
// it.
const QDate kToday(2024, 3, 15);

// Loans of several readers: open ones due in the past, today and tomorrow, a returned
// one whose copy is lent again, and titles with "%" and a double quote.
void makeLoans(CirculationFixture &f)
{
    // dueOffset is in days from kToday; returned sets HSBJ on the loan.
    struct Loan
    {
        const char *barcode;
        const char *name;
        const char *title;
        const char *flh;
        int dueOffset;
        bool returned;
    };
    const Loan loans[] = {
        { "000000000000001", "张三", "计算机网络", "TP393", -10, false },
        { "000000000000002", "李四", "计算方法", "O241", -1, false },
        { "000000000000003", "王五", "数据库原理", "TP311", 0, false },
        { "000000000000004", "赵六", "明天到期", "I247", 1, false },
        { "000000000000005", "钱七", "已还的书", "K81", -20, true },
        { "000000000000005", "孙八", "已还的书", "K81", -2, false },
        { "000000000000006", "周九", "增长50%的秘密", "F27", -3, false },
        { "000000000000007", "吴十", "他说\"你好\"", "I712", -3, false },
        { "000000000000008", "郑一", "增长500倍", "F27", -3, false },
    };
    // n numbers the loans for their LTSJH and the ten-digit ZJNO.
    int n = 0;
    for (const Loan &l : loans) {
        // The loan is dated 30 days before its due date, and HSDATE is set to the due date.
        execSql(f.db,
            "INSERT INTO TSG_TSLT (LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, "
            "TSFLH, JSDATE, YHDATE, HSDATE, HSBJ) VALUES (?, ?, ?, '学生', '信息系', ?, ?, ?, ?, "
            "?, "
            "?, ?, ?)",
            { QStringLiteral("LT%1").arg(++n), QStringLiteral("%1").arg(n, 10, 10, QChar('0')),
                QString::fromUtf8(l.name), QString::fromLatin1(l.barcode),
                QString::fromUtf8(l.title), QString::fromLatin1(l.flh) + "/1",
                QString::fromLatin1(l.flh), dateToField(kToday.addDays(l.dueOffset - 30)),
                dateToField(kToday.addDays(l.dueOffset)), dateToField(kToday.addDays(l.dueOffset)),
                l.returned ? 1 : 0 });
    }
}

QStringList barcodesOf(QSqlDatabase db, const BuiltStatement &statement)
{
    QStringList barcodes;
    QSqlQuery rows = execSql(db, statement.sql, statement.values);
    while (rows.next())
        barcodes << rows.value(QStringLiteral("TXMBH")).toString().right(1);
    return barcodes;
}

} // namespace

class TestOverdueNotices : public QObject
{
    Q_OBJECT
private slots:
    void noticesForADate_data();
    void noticesForADate();
    void valuesAreNeverStatementText();
    void storedOrder_data();
    void storedOrder();
    void windowSearchCancelAndPrint();
    void orderSurvivesTheWindow();
};

void TestOverdueNotices::noticesForADate_data()
{
    QTest::addColumn<int>("dueOffset");
    QTest::addColumn<OverdueConditions>("conditions");
    QTest::addColumn<QStringList>("barcodes");

    const OverdueConditions none;
    // Barcode 4 is due tomorrow, and barcode 5 appears once: only 孙八's open loan, not the returned
    // one.
    QTest::newRow("open loans due today or earlier")
        << 0 << none << QStringList { "1", "2", "3", "5", "6", "7", "8" };
    QTest::newRow("tomorrow's loan from tomorrow on")
        << 1 << none << QStringList { "1", "2", "3", "4", "5", "6", "7", "8" };
    OverdueConditions fuzzy;
    fuzzy.fuzzy = true;
    fuzzy.TITLE = "计算";
    fuzzy.TSFLH = "TP";
    // Both titles contain 计算, but only 计算机网络 has a class containing TP.
    QTest::newRow("partial title and class") << 0 << fuzzy << QStringList { "1" };
    OverdueConditions exact;
    exact.TITLE = "计算";
    QTest::newRow("exact title matches whole titles only") << 0 << exact << QStringList {};
    OverdueConditions barcode;
    // The padding gives the fifteen-character barcode, and a title of only spaces adds no
    // condition.
    barcode.TXMBH = padNoticeBarcode("3", 15);
    barcode.TITLE = "   ";
    QTest::newRow("padded barcode, blank title ignored") << 0 << barcode << QStringList { "3" };
    OverdueConditions percent;
    percent.fuzzy = true;
    percent.TITLE = "50%";
    // The % is taken literally, so 增长500倍 (barcode 8) does not match 50%.
    QTest::newRow("percent sign as typed") << 0 << percent << QStringList { "6" };
    OverdueConditions quote;
    quote.fuzzy = true;
    quote.TITLE = "\"你好\"";
    QTest::newRow("double quote as typed") << 0 << quote << QStringList { "7" };
    OverdueConditions reader;
    reader.READNAME = "孙八";
    // Of the two loans of copy 5, only the open one is a notice.
    QTest::newRow("the returned loan's copy lent again") << 0 << reader << QStringList { "5" };
}

void TestOverdueNotices::noticesForADate()
{
    QFETCH(int, dueOffset);
    QFETCH(OverdueConditions, conditions);
    QFETCH(QStringList, barcodes);
    CirculationFixture f;
    makeLoans(f);
    const BuiltStatement statement
        = overdueNoticeStatement(f.db, kToday.addDays(dueOffset), conditions, "ORDER BY TXMBH");
    QStringList found = barcodesOf(f.db, statement);
    QCOMPARE(found, barcodes);
}

void TestOverdueNotices::valuesAreNeverStatementText()
{
    CirculationFixture f;
    OverdueConditions c;
    c.TITLE = "x') OR 1=1 --";
    c.READNAME = "张三";
    c.BMNAME = "信息系";
    const BuiltStatement statement = overdueNoticeStatement(f.db, kToday, c, {});
    QVERIFY(!statement.sql.contains("OR 1=1"));
    QVERIFY(!statement.sql.contains("张三"));
    // The injected text and the names stay out of the SQL; three text conditions give four bound
    // values.
    QCOMPARE(statement.values.size(), 4);
    // The fixture has no loans, and the injected OR does not widen the match.
    QCOMPARE(barcodesOf(f.db, statement), QStringList {});
}

void TestOverdueNotices::storedOrder_data()
{
    QTest::addColumn<QString>("clause");
    QTest::addColumn<QStringList>("barcodes");
    QTest::newRow("reader name descending")
        << "ORDER BY READNAME DESC" << QStringList { "8", "3", "2", "1", "5", "6", "7" };
    // Due offsets -10, -3 (6, 7, 8 by barcode), -2, -1 and 0 give this order.
    QTest::newRow("due date, then barcode")
        << "ORDER BY YHDATE, TXMBH" << QStringList { "1", "6", "7", "8", "5", "2", "3" };
    // The clause is dropped whole, so order is unspecified and the test sorts before comparing.
    QTest::newRow("no dictionary field: left out")
        << "ORDER BY TXMBH; DELETE FROM TSG_TSLT"
        << QStringList { "1", "2", "3", "5", "6", "7", "8" };
}

void TestOverdueNotices::storedOrder()
{
    QFETCH(QString, clause);
    QFETCH(QStringList, barcodes);
    CirculationFixture f;
    makeLoans(f);
    const BuiltStatement statement = overdueNoticeStatement(f.db, kToday, {}, clause);
    QStringList found = barcodesOf(f.db, statement);
    // Only the two accepted clauses have an order worth checking.
    if (!clause.startsWith("ORDER BY READNAME") && !clause.startsWith("ORDER BY YHDATE"))
        found.sort();
    QCOMPARE(found, barcodes);
    // All nine loans remain, so the appended DELETE never ran.
    QCOMPARE(f.count("SELECT COUNT(*) FROM TSG_TSLT"), 9);
}

void TestOverdueNotices::windowSearchCancelAndPrint()
{
    CirculationFixture f;
    makeLoans(f);
    ScriptedInteraction ui;
    OverdueNoticesWindow window(f.state(), f.db);
    QCOMPARE(window.DateTimePickerYhdate->date(), kToday);
    QCOMPARE(window.QueryWReturn()->rowCount(), 0);

    // Printing before a search.
    window.SpeedButtonPrint->click();
    QCOMPARE(ui.texts(), QStringList { "当前无打印记录，请先选择打印记录" });
    QCOMPARE(ui.prompts().first().icon, MessageIcon::Error);
    ui.clear();

    ui.onDialog([](QDialog &d) {
        auto &dialog = static_cast<OverdueNoticeConditionsDialog &>(d);
        dialog.RadioButtonFuzzy->setChecked(true);
        dialog.EditSortNo->setText("TP");
        dialog.EditTsTxm->setText("");
        dialog.grab().save(QDir::tempPath() + "/lectora_overdue_conditions.png");
        dialog.BitBtnok->click();
        return dialog.result();
    });
    // Fuzzy class TP with an empty barcode finds loans 1 (TP393) and 3 (TP311).
    window.SpeedButtonSearch->click();
    QCOMPARE(window.QueryWReturn()->rowCount(), 2);
    QCOMPARE(window.StatusBar1[2]->text(), QString("共有记录2条"));
    QCOMPARE(
        window.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QString("借书证号"));

    // Cancelling the dialog leaves the list and its count.
    ui.onDialog([](QDialog &d) {
        static_cast<OverdueNoticeConditionsDialog &>(d).BitBtnCancel->click();
        return int(QDialog::Rejected);
    });
    // A rejected conditions dialog runs no search and raises no prompt.
    window.SpeedButtonSearch->click();
    QCOMPARE(window.QueryWReturn()->rowCount(), 2);
    QCOMPARE(window.StatusBar1[2]->text(), QString("共有记录2条"));
    QVERIFY(ui.prompts().isEmpty());

    // The notice's usual columns, the due date among them, print whole on its paper.
    bool fits = false;
    ui.onDialog([&fits](QDialog &d) {
        auto &dialog = static_cast<ListPrintDialog &>(d);
        for (const char *caption : { "借书证号", "读者姓名", "条码号", "书名", "应还日期" }) {
            const auto found
                = dialog.CheckListBoxzd->findItems(QString::fromUtf8(caption), Qt::MatchExactly);
            if (found.size() == 1)
                dialog.setTick(dialog.CheckListBoxzd->row(found.first()), true);
        }
        // fits holds only if all five captions were ticked, the document fits the page width and
        // no width warning is shown.
        fits = dialog.printColumns().size() == 5 && test::fitsPageWidth(dialog.buildDocument())
            && dialog.widthWarning().isEmpty();
        return int(QDialog::Rejected);
    });
    window.SpeedButtonPrint->click();
    QVERIFY(fits);

    window.grab().save(QDir::tempPath() + "/lectora_overdue_notices.png");

    // A search the engine refuses is one box, the window's words first and then why; the
    // list is empty, no count of an earlier search stays.
    ui.clear();
    // Renaming the table makes the next search fail in the database engine.
    execSql(f.db, "ALTER TABLE TSG_TSLT RENAME TO TSG_TSLT_GONE");
    ui.onDialog([](QDialog &d) {
        static_cast<OverdueNoticeConditionsDialog &>(d).BitBtnok->click();
        return d.result();
    });
    window.SpeedButtonSearch->click();
    QCOMPARE(ui.prompts().size(), 1);
    QVERIFY2(ui.texts().constFirst().startsWith(QStringLiteral("  警告：系统查询出错。\n"))
            && ui.texts().constFirst().contains("TSG_TSLT"),
        qPrintable(ui.texts().constFirst()));
    execSql(f.db, "ALTER TABLE TSG_TSLT_GONE RENAME TO TSG_TSLT");
    // After the failed search the list is empty and the status count is blank.
    QCOMPARE(window.QueryWReturn()->rowCount(), 0);
    QCOMPARE(window.StatusBar1[2]->text(), QString());
}

void TestOverdueNotices::orderSurvivesTheWindow()
{
    CirculationFixture f;
    makeLoans(f);
    ScriptedInteraction ui;
    {
        // The first window sets a descending reader-name order through the sort dialog.
        OverdueNoticesWindow window(f.state(), f.db);
        ui.onDialog([](QDialog &d) {
            auto &dialog = static_cast<SortDialog &>(d);
            // The first row is selected before the search, so a selection exists even if 读者姓名 is
            // not found.
            dialog.ListBoxFldSource->setCurrentRow(0);
            for (int i = 0; i < dialog.ListBoxFldSource->count(); ++i)
                if (dialog.ListBoxFldSource->item(i)->text().trimmed() == "读者姓名")
                    dialog.ListBoxFldSource->setCurrentRow(i);
            dialog.addSelected(false);
            dialog.SpeedButtonDesc->click();
            dialog.BitBtnOK->click();
            return int(QDialog::Accepted);
        });
        window.SpeedButtonSetOrd->click();
        QCOMPARE(window.sortOrder().clause, QString("ORDER BY READNAME DESC"));
        QVERIFY(window.StatusBar1[3]->text().contains("读者姓名"));
    }
    // Read after the first window is gone: the order is stored under Formtsgjsch in tsgcshcs.ini.
    QCOMPARE(ReadPubIniString(
                 f.state().PubDir, QStringLiteral("tsgcshcs.ini"), "Formtsgjsch", "OrderLine"),
        QString("ORDER BY READNAME DESC"));

    // The next window searches in that order.
    OverdueNoticesWindow window(f.state(), f.db);
    QVERIFY(window.StatusBar1[3]->text().contains("读者姓名"));
    ui.onDialog([](QDialog &d) {
        static_cast<OverdueNoticeConditionsDialog &>(d).BitBtnok->click();
        return int(QDialog::Accepted);
    });
    // Default conditions find the seven notices for kToday; column 1 holds reader names.
    window.SpeedButtonSearch->click();
    QStringList names;
    for (int r = 0; r < window.QueryWReturn()->rowCount(); ++r)
        names << window.QueryWReturn()->index(r, 1).data().toString();
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
    // The names must already be in descending QString order.
    QCOMPARE(names, sorted);
    QCOMPARE(names.size(), 7);
}

QTEST_MAIN(TestOverdueNotices)
#include "tst_overdue_notices.moc"
