/*
 * Tests the write-off of library copies: number ranges, writing off and restoring single copies
 * and batches in TSG_TXM, the sort and condition statements, the condition dialog and its use
 * counts, the written-off list and its print, the batch dialog and the write-off window. Each slot
 * starts from a new TestTree opened as super user, with WorkDate set to m_day. Most slots seed the
 * same two titles and five copies through addHoldings. The dialog and window tests answer modal
 * dialogs through ScriptedInteraction callbacks, and compare the texts and prompts it records with
 * the expected messages.
 */
#include "catalog/batch_write_off_dialog.h"
#include "catalog/write_off.h"
#include "catalog/write_off_condition_dialog.h"
#include "catalog/write_off_window.h"
#include "catalog/written_off_print.h"

#include "page_fit.h"
#include "platform/money_dates.h"
#include "platform/report/document.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/post_messages.h"
#include "test_tree.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProxyStyle>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lectora;

namespace {

// Chooses the item `text` of one of the window's pop-up menus, as the operator does.
void chooseMenuItem(QWidget &window, const QString &text)
{
    // Searches every QAction below the window, menu items included. `return action->trigger()`
    // fires the first exact match and leaves at once, so only one item is ever chosen.
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == text)
            return action->trigger();
    // Reached only when no action matched. QFAIL marks the test failed but returns only from this
    // helper, so the caller's next steps still run.
    QFAIL(qPrintable(QStringLiteral("no menu item ") + text));
}

// Adds one TSG_TSGC title with a fixed author 王五, ISBN, class TP, call number TP/1 and FBS 1.
// `price` goes into HDFS, the column the total sums and the condition query refuses.
void addTitle(QSqlDatabase db, const QString &key, const QString &title, const QVariant &price)
{
    execSql(db,
        QStringLiteral("INSERT INTO TSG_TSGC (SJHRK, TITLE, DYZRZ, ISBN, FLH, SSH, HDFS, FBS) "
                       "VALUES (?, ?, '王五', '7-111-00000-0', 'TP', 'TP/1', ?, 1)"),
        { key, title, price });
}

// Adds one copy with XH 1 in 基本书库. `lent` becomes JCYES 1 or 0, and `number` and `date` go into
// ZXNO and ZXDATE.
void addCopy(QSqlDatabase db, const QString &key, const QString &barcode, bool lent = false,
    const QString &number = {}, const QString &date = {})
{
    execSql(db,
        QStringLiteral("INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, CFD, JCYES, ZXNO, ZXDATE) "
                       "VALUES (?, 1, ?, '基本书库', ?, ?, ?)"),
        { key, barcode, lent ? 1 : 0, textValue(number), textValue(date) });
}

// Gives one "barcode|ZXNO|ZXDATE|ZXREASON" line per copy, in barcode order, with missing values as
// empty text. A fresh copy 1 gives "000000000000001|||". Comparing two snapshots shows whether a
// step changed any copy's write-off fields.
QStringList writeoffFields(QSqlDatabase db)
{
    return stringColumn(db,
        QStringLiteral("SELECT TXMBH || '|' || IFNULL(ZXNO,'') || '|' || IFNULL(ZXDATE,'') || '|' "
                       "|| IFNULL(ZXREASON,'') FROM TSG_TXM ORDER BY TXMBH"));
}

// Pads to 15 digits, so 7 becomes "000000000000007", the form the copies are stored under.
QString barcode(int n)
{
    return QString::number(n).rightJustified(15, u'0');
}

// The sort dialog's answer: the list ordered by barcode.
void sortByBarcode(test::ScriptedInteraction &ui)
{
    // Answers the next modal dialog, which must be the sort dialog, since the cast assumes it. It
    // picks 财产登记号 and accepts, and the tests then expect the list in barcode order.
    ui.onDialog([](QDialog &dialog) {
        auto &sort = static_cast<WriteOffSortDialog &>(dialog);
        sort.ComboBox1->setCurrentIndex(sort.ComboBox1->findText("财产登记号"));
        return int(QDialog::Accepted);
    });
}

// Keeps the texts of the header sections painted through it.
class PaintedHeaders : public QProxyStyle
{
public:
    // Records the text of each CE_Header it paints, then paints normally. browsePageOfATab thereby
    // reads the row numbers actually drawn, not the model's rows.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        if (element == CE_Header)
            if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option))
                texts << header->text;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // This field is mutable because drawControl is const. The test clears it before each repaint,
    // so it holds one paint's headers.
    mutable QStringList texts;
};

} // namespace

// Each private slot is one test. init and cleanup run around every slot, and the _data slots feed
// their rows to the slot of the same name.
class TestWriteOff : public QObject
{
    Q_OBJECT

private:
    // Created in init and released in cleanup, so no slot sees another slot's rows.
    std::unique_ptr<test::TestTree> m_tree;
    QSqlDatabase db() const { return m_tree->db(); }
    // The working day. init sets it as WorkDate, and the window tests expect it as the default
    // write-off date.
    const QDate m_day { 2026, 12, 14 };

    // Five copies of two titles; the third is lent, the fifth already written off.
    void addHoldings()
    {
        // RK2's price 3.14159 has digits beyond the fen, so writtenOffListByDate can check that
        // the total rounds rather than cuts.
        addTitle(db(), "RK1", "数据库系统概论", 12.5);
        addTitle(db(), "RK2", "编译原理", 3.14159);
        addCopy(db(), "RK1", barcode(1));
        addCopy(db(), "RK1", barcode(2));
        // Copy 3 is lent, so a write-off refuses it; the window tests clear JCYES first so that
        // every copy qualifies.
        addCopy(db(), "RK1", barcode(3), true);
        addCopy(db(), "RK2", barcode(4));
        // Copy 5 already carries ZXNO 0100, dated 2026-01-05. This makes 0100 a used number, shows
        // the copy on the written-off tab, and keeps it outside every December range.
        addCopy(db(), "RK2", barcode(5), false, "0100", "2026-01-05");
    }

private slots:
    void init()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        m_tree->state().WorkDate = m_day;
    }
    void cleanup() { m_tree.reset(); }

    // Rows hold a first number, a count and the full expected range.
    void numbering_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("numbers");
        // A first number with leading zeros keeps its width while the digits fit: "0009" runs to
        // "0011", and "099" carries into "100" without widening.
        QTest::newRow("leading zero keeps width")
            << "0009" << 3 << QStringList { "0009", "0010", "0011" };
        QTest::newRow("plain integer") << "9" << 3 << QStringList { "9", "10", "11" };
        QTest::newRow("0098 over five")
            << "0098" << 5 << QStringList { "0098", "0099", "0100", "0101", "0102" };
        // Without leading zeros the number simply grows, so 98 over five ends at 102.
        QTest::newRow("98 over five")
            << "98" << 5 << QStringList { "98", "99", "100", "101", "102" };
        QTest::newRow("leading zero fills up") << "099" << 2 << QStringList { "099", "100" };
        // Twenty nines exceed the 19 digits a signed 64-bit integer holds. The expected 21-digit
        // successor shows that the range is not limited to that size.
        QTest::newRow("beyond 64 bits grows")
            << "99999999999999999999" << 2
            << QStringList { "99999999999999999999", "100000000000000000000" };
    }
    void numbering()
    {
        QFETCH(QString, first);
        QFETCH(int, count);
        QFETCH(QStringList, numbers);
        QCOMPARE(writeoffNumberRange(first, count), numbers);
    }

    // One copy at a time: the checks refuse and store nothing; a good number stores the
    // three fields; restoring empties them.
    void singleWriteOffAndRestore()
    {
        addHoldings();
        const QStringList before = writeoffFields(db());
        // An empty number is refused first with its own message, which is compared exactly, spaces
        // included.
        const WriteoffEntry empty { "", m_day, "破损" };
        QCOMPARE(writeOffCopy(db(), barcode(1), empty).message,
            QStringLiteral("   注销号为空，不能注销！  "));
        // 0100 is held by copy 5, so copy 1 is refused as a duplicate.
        const WriteoffEntry used { "0100", m_day, "破损" };
        QCOMPARE(writeOffCopy(db(), barcode(1), used).message,
            QStringLiteral("   注销号重复，不能注销！  "));
        const WriteoffEntry lent { "0200", m_day, "丢失" };
        // Copy 3 is lent, so its refusal must be exactly lentCopyMessage for that barcode.
        QCOMPARE(writeOffCopy(db(), barcode(3), lent).message, lentCopyMessage(barcode(3)));
        // None of the three refusals wrote anything to any copy.
        QCOMPARE(writeoffFields(db()), before);

        // The entry refused for lent copy 3 succeeds on free copy 1. It stores 0200, m_day as
        // 2026-12-14, and 丢失.
        const WriteoffOutcome done = writeOffCopy(db(), barcode(1), lent);
        QCOMPARE(done.status, WriteoffOutcome::Status::Done);
        QCOMPARE(done.copies, 1);
        QCOMPARE(writeoffFields(db()).first(), barcode(1) + "|0200|2026-12-14|丢失");

        // The second barcode belongs to no copy. The count of 1 shows that an unknown barcode is
        // skipped, not treated as a failure.
        QCOMPARE(restoreCopies(db(), { barcode(1), "000000000009999" }).copies, 1);
        QCOMPARE(writeoffFields(db()), before);
        // Restore leaves real NULLs. The IFNULL snapshot alone cannot tell NULL from empty text.
        QVERIFY(scalar(db(), "SELECT ZXNO IS NULL AND ZXDATE IS NULL FROM TSG_TXM WHERE TXMBH = ?",
            { barcode(1) })
                    .toBool());
    }

    // A batch numbers its copies consecutively in one transaction; any refusal leaves
    // every copy as it was.
    void batchWriteOffAndRestore()
    {
        addHoldings();
        const QStringList before = writeoffFields(db());
        // The second number of the range is carried by a copy outside the batch.
        WriteoffOutcome outcome
            = writeOffCopies(db(), { barcode(1), barcode(2), barcode(4) }, "0099", m_day, "旧", 20);
        QCOMPARE(outcome.status, WriteoffOutcome::Status::Refused);
        QVERIFY(outcome.message.contains("0100"));
        // The lent copy 3 refuses the batch, so copy 1, earlier in the list, is not written
        // either.
        outcome = writeOffCopies(db(), { barcode(1), barcode(3) }, "0001", m_day, "旧", 20);
        QCOMPARE(outcome.message, lentCopyMessage(barcode(3)));
        // Two copies from 9999 would need 10000, five digits, past the width of 4 given last. So
        // the batch is refused.
        outcome = writeOffCopies(db(), { barcode(1), barcode(2) }, "9999", m_day, "旧", 4);
        QCOMPARE(outcome.status, WriteoffOutcome::Status::Refused);
        // After three refusals every field is as before, so no batch was partly written.
        QCOMPARE(writeoffFields(db()), before);

        // The unknown barcode 9999 is skipped without using a number. Copies 1, 2 and 4 get 0009,
        // 0010 and 0011. Had the unknown taken 0010, copy 2 would hold 0011.
        outcome = writeOffCopies(db(), { barcode(1), "000000000009999", barcode(2), barcode(4) },
            "0009", m_day, "内容陈旧", 20);
        QCOMPARE(outcome.status, WriteoffOutcome::Status::Done);
        QCOMPARE(outcome.copies, 3);
        QCOMPARE(stringColumn(
                     db(), "SELECT ZXNO FROM TSG_TXM WHERE ZXREASON = '内容陈旧' ORDER BY TXMBH"),
            QStringList({ "0009", "0010", "0011" }));

        // The three copies restored together are counted once each, and the snapshot matches the
        // start again.
        outcome = restoreCopies(db(), { barcode(1), barcode(2), barcode(4) });
        QCOMPARE(outcome.copies, 3);
        QCOMPARE(writeoffFields(db()), before);
    }

    // The sort field goes into the statement only when it is one of the list's columns.
    void sortOnlyByListColumns()
    {
        addHoldings();
        // A sort field carrying a second statement yields no statement at all.
        QVERIFY(!writeoffSortStatement(db(), "TITLE; DROP TABLE TSG_TXM"));
        // HDFS is a TSG_TSGC column but not a list column, so it is refused too.
        QVERIFY(!writeoffSortStatement(db(), "HDFS"));
        // Lower case is accepted, and the statement orders by the list's B.TXMBH in upper case.
        const auto sql = writeoffSortStatement(db(), "txmbh");
        QVERIFY(sql);
        QVERIFY(sql->endsWith("ORDER BY B.TXMBH"));
        // The built statement runs and lists all five copies, the lent and the written-off ones
        // included.
        QCOMPARE(stringColumn(db(), *sql).size(), 5);
    }

    // Typed values are bound, never spliced, and an "or" does not loosen the join.
    void conditionQueryBindsValues()
    {
        addHoldings();
        // The title's quote and percent sign would break a spliced literal or act as a pattern, so
        // only binding finds it as typed.
        addTitle(db(), "RK3", "O'Brien 100%", 1);
        addCopy(db(), "RK3", barcode(6));
        // The offered fields are TSG_TSGC's fields less kWriteoffQueryExcludeFields. The next
        // checks confirm TITLE is offered and HDFS is not.
        const QList<QueryField> fields
            = loadQueryFields(db(), "TSG_TSGC", kWriteoffQueryExcludeFields);
        QStringList allowed;
        for (const QueryField &f : fields)
            allowed << f.field;
        QVERIFY(allowed.contains("TITLE"));
        QVERIFY(!allowed.contains("HDFS"));
        // Returns the loaded field of that name, or an empty QueryField when none matches.
        auto field = [&](const QString &name) {
            for (const QueryField &f : fields)
                if (f.field == name)
                    return f;
            return QueryField {};
        };

        QueryConditionList conditions;
        conditions.add(Connective::None, field("TITLE"), QueryRelation::Contains, ValuePage::Str,
            "O'Brien 100%");
        BuiltStatement statement = copyQueryStatement(db(), conditions.conditions(), allowed);
        // The typed text is absent from the SQL, so it travels in statement.values.
        QVERIFY(!statement.sql.contains("Brien"));
        // Swapping the select list for B.TXMBH returns barcodes only. Only copy 6's title contains
        // the text.
        QCOMPARE(stringColumn(db(), statement.sql.replace("A.*,B.*", "B.TXMBH"), statement.values),
            QStringList { barcode(6) });

        // Adding "or title equals 编译原理" adds RK2's copies 4 and 5, and nothing else. So the Or
        // stays within the conditions and does not widen the title-copy join.
        conditions.add(
            Connective::Or, field("TITLE"), QueryRelation::Equal, ValuePage::Str, "编译原理");
        statement = copyQueryStatement(db(), conditions.conditions(), allowed);
        QCOMPARE(stringColumn(db(), statement.sql.replace("A.*,B.*", "B.TXMBH") + " ORDER BY 1",
                     statement.values),
            QStringList({ barcode(4), barcode(5), barcode(6) }));
        // With no conditions every copy is listed: six after RK3's copy was added.
        QCOMPARE(stringColumn(db(), copyQueryStatement(db(), {}, allowed).sql).size(), 6);

        // A condition on HDFS, which is missing from `allowed`, throws QueryBuildError instead of
        // producing a statement.
        QVERIFY_THROWS_EXCEPTION(QueryBuildError,
            copyQueryStatement(db(),
                { QueryCondition { Connective::None, QueryField { "HDFS", "价格", 10, "$", 0 },
                    QueryRelation::Equal, ValuePage::Int, "1" } },
                allowed));
        // The query barcode is padded to 20 characters: 17 zeros before "123".
        QCOMPARE(copyQueryBarcode("123"), QString(17, u'0') + "123");
    }

    // The dialog: a pick counts at once, typed text is found literally, the result fills the
    // caller's list, and a new activation offers each field once.
    void conditionDialog()
    {
        addHoldings();
        addTitle(db(), "RK3", "O'Brien 100%", 1);
        addCopy(db(), "RK3", barcode(6));
        test::ScriptedInteraction ui;
        QSqlQueryModel list;
        // `list` is the caller's model that the dialog fills, so it is declared before the dialog
        // and outlives it.
        WriteOffConditionDialog dialog(m_tree->state(), db(),
            CopyQueryRequest { kWriteoffQueryExcludeFields, "TSG_TSGC", &list });
        const int offered = dialog.dbcomboboxzd->count();
        const int title = dialog.dbcomboboxzd->findText("正题名");
        dialog.dbcomboboxzd->setCurrentIndex(title);
        // QComboBox emits activated only on a user's choice, not on setCurrentIndex, so the test
        // emits it. The pick is then counted in fsysdata at once.
        emit dialog.dbcomboboxzd->activated(title);
        QCOMPARE(scalar(db(),
                     "SELECT Ffrequence FROM fsysdata WHERE Ftable = 'TSG_TSGC' AND "
                     "Ffield = 'TITLE'")
                     .toInt(),
            1);
        // The relation combo's indexes follow QueryRelation's values, so the cast selects
        // Contains.
        dialog.dbcomboboxgx->setCurrentIndex(int(QueryRelation::Contains));
        // "100%" must match literally: only RK3's title holds it, so one row is expected.
        dialog.editstr->setText("100%");
        dialog.addCondition();
        dialog.PageControl1->setCurrentIndex(1);
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.record(0).value("TXMBH").toString(), barcode(6));
        // A successful search shows no prompt.
        QVERIFY(ui.prompts().isEmpty());

        // Reloading offers the same number of fields, each once. 正题名, now the most used, comes
        // first.
        dialog.reloadFields();
        QCOMPARE(dialog.dbcomboboxzd->count(), offered);
        QCOMPARE(dialog.dbcomboboxzd->itemText(0), "正题名");
        // Rejecting the dialog empties the caller's list again.
        dialog.reject();
        QCOMPARE(list.rowCount(), 0);
    }

    // 确定 is enabled from the start: pressed before any search it lists what the
    // conditions select (every copy without one); 取消 leaves the list empty. Neither says
    // anything.
    void conditionQueryConfirmedAtOnce_data()
    {
        QTest::addColumn<QString>("title"); // a condition on the title, or none
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("listed");
        // With no condition all five copies are listed, the lent and the written-off ones
        // included. The title condition gives RK2's two copies.
        QTest::newRow("no condition, 确定") << QString() << true << 5;
        QTest::newRow("a condition, 确定") << "编译原理" << true << 2;
        QTest::newRow("no condition, 取消") << QString() << false << 0;
    }
    void conditionQueryConfirmedAtOnce()
    {
        QFETCH(QString, title);
        QFETCH(bool, confirmed);
        QFETCH(int, listed);
        addHoldings();
        test::ScriptedInteraction ui;
        WriteOffWindow window(m_tree->state(), db());
        window.show();
        // Answers the condition dialog. A disabled 确定 is answered Rejected, which lists nothing
        // and so fails the row's count.
        ui.onDialog([&](QDialog &dialog) -> int {
            auto &query = static_cast<WriteOffConditionDialog &>(dialog);
            if (!title.isEmpty()) {
                const int field = query.dbcomboboxzd->findText("正题名");
                query.dbcomboboxzd->setCurrentIndex(field);
                emit query.dbcomboboxzd->activated(field);
                query.dbcomboboxgx->setCurrentIndex(int(QueryRelation::Equal));
                query.editstr->setText(title);
                query.addCondition();
            }
            if (!query.Button1->isEnabled())
                return QDialog::Rejected;
            (confirmed ? query.Button1 : query.Button2)->click();
            // Returns the dialog's own result after the click, so 确定 and 取消 each report what the
            // button did.
            return dialog.result();
        });
        // SpeedButtoncx opens the condition dialog that the callback above answers.
        window.SpeedButtoncx->click();
        QCOMPARE(ui.texts(), QStringList());
        QCOMPARE(window.list()->rowCount(), listed);
        // SpeedButtonzx is enabled exactly when the list has rows.
        QCOMPARE(window.SpeedButtonzx->isEnabled(), listed > 0);
    }

    // A use count at the limit renumbers the counts into a sequence without gaps.
    void useCountsCompacted()
    {
        // Every count is set to 0, then TITLE and ISBN to 7, and DYZRZ to 32767, the largest
        // signed 16-bit value.
        execSql(db(), "UPDATE fsysdata SET Ffrequence = '0' WHERE Ftable = 'TSG_TSGC'");
        execSql(db(),
            "UPDATE fsysdata SET Ffrequence = '7' WHERE Ftable = 'TSG_TSGC' AND Ffield IN "
            "('TITLE', 'ISBN')");
        execSql(db(),
            "UPDATE fsysdata SET Ffrequence = '32767' WHERE Ftable = 'TSG_TSGC' AND "
            "Ffield = 'DYZRZ'");
        // Returns true when it compacted. The distinct counts 0, 7 and 32767 become 0, 1 and 2, in
        // the same order, and equal counts stay equal.
        QVERIFY(compactQueryUseCounts(db(), "TSG_TSGC"));
        auto count = [&](const char *f) {
            return scalar(db(),
                "SELECT Ffrequence FROM fsysdata WHERE Ftable = 'TSG_TSGC' AND "
                "Ffield = ?",
                { QString::fromLatin1(f) })
                .toInt();
        };
        QCOMPARE(count("FLH"), 0);
        QCOMPARE(count("TITLE"), 1);
        QCOMPARE(count("ISBN"), 1);
        QCOMPARE(count("DYZRZ"), 2);
        // With 2 as the highest count there is nothing to compact, so it returns false.
        QVERIFY(!compactQueryUseCounts(db(), "TSG_TSGC"));
        // An ordinary pick adds one, so FLH goes from 0 to 1.
        countCopyQueryPick(db(), "TSG_TSGC", "FLH");
        QCOMPARE(count("FLH"), 1);
    }

    void totalText_data()
    {
        QTest::addColumn<qint64>("fen");
        QTest::addColumn<QString>("text");
        // The amount is in fen and always printed with two decimals: 700 fen is ￥7.00.
        QTest::newRow("nothing") << qint64(0) << "￥0.00";
        QTest::newRow("12.5") << qint64(1250) << "￥12.50";
        QTest::newRow("7") << qint64(700) << "￥7.00";
        QTest::newRow("3.14") << qint64(314) << "￥3.14";
    }
    void totalText()
    {
        QFETCH(qint64, fen);
        QFETCH(QString, text);
        QCOMPARE(writtenOffTotalText(fen), text);
    }

    // The list of a date range holds only the copies written off in it, and its total is
    // the sum of their prices rounded to the fen, printed under the price column.
    void writtenOffListByDate()
    {
        addHoldings();
        // 2.226 rounds to 2.23, which with RK2's 3.14 gives the 5.37 checked below.
        addTitle(db(), "RK3", "离散数学", 2.226);
        // Copy 6 is written off on the 14th, the range's last day, and copy 7 on the 10th, its
        // first day. Copy 8 falls on the 15th, outside the range.
        addCopy(db(), "RK3", barcode(6), false, "0101", "2026-12-14");
        addCopy(db(), "RK2", barcode(7), false, "0102", "2026-12-10");
        addCopy(db(), "RK1", barcode(8), false, "0103", "2026-12-15");
        const QDate from(2026, 12, 10), to(2026, 12, 14);
        const WrittenOffStatement statement = writtenOffStatement(from, to);
        // Two rows, copies 6 and 7, show that the range includes both ends. Copy 5 (January) and
        // copy 8 are left out.
        QCOMPARE(
            stringColumn(db(), statement.sql, statement.values), QStringList({ "王五", "王五" }));
        // 3.14159 and 2.226 are 3.14 and 2.23: 5.37, where cutting would give 5.36.
        QCOMPARE(writtenOffTotalFen(db(), from, to), qint64(537));
        // A range without write-offs totals 0 fen.
        QCOMPARE(writtenOffTotalFen(db(), QDate(2025, 1, 1), QDate(2025, 2, 1)), qint64(0));

        WrittenOffPrintDialog dialog(m_tree->state(), db());
        dialog.setRange(from, to);
        // The print dialog offers eight columns for the range.
        QCOMPARE(dialog.offered().size(), 8);
        // Each column is given as field, caption and width.
        dialog.setPrintColumns({ { "TITLE", "正题名", 120 }, { "TXMBH", "登记号", 130 },
            { "ZXDATE", "注销日期", 90 }, { "ZXNO", "注销号", 60 } });
        const report::Document document = dialog.buildDocument();
        LECTORA_REQUIRE_TOOLS("pdftotext");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("list.pdf");
        QVERIFY(writePdf(document, pdf));
        QProcess tool;
        // -layout keeps the printed columns apart in the text, and the tool gets 30 seconds.
        tool.start("pdftotext", { "-layout", pdf, "-" });
        QVERIFY(tool.waitForFinished(30000));
        const QString text = QString::fromUtf8(tool.readAllStandardOutput());
        for (const QString &expected : { QStringLiteral("注销图书清单"), QStringLiteral("合计总价"),
                 QStringLiteral("￥5.37"), barcode(6), barcode(7), QStringLiteral("2.23") })
            QVERIFY2(text.contains(expected), qPrintable(expected + "\n" + text));
        // Copy 8, outside the range, and copy 1, never written off, must not be printed.
        QVERIFY2(!text.contains(barcode(8)) && !text.contains(barcode(1)), qPrintable(text));
    }

    // A usual choice of columns, at the widths ticking gives them, prints whole on the
    // default page, the price column after them included.
    void writtenOffListFitsTheDefaultPaper()
    {
        addHoldings();
        WrittenOffPrintDialog dialog(m_tree->state(), db());
        // Ticks the five columns as the operator does. Each caption must match exactly one item.
        for (const char *caption : { "索书号", "正题名", "第一责任者", "登记号", "注销日期" }) {
            const auto found = dialog.CheckListBoxzd->findItems(caption, Qt::MatchExactly);
            QVERIFY2(found.size() == 1, qPrintable(caption));
            dialog.setTick(dialog.CheckListBoxzd->row(found.first()), true);
        }
        QCOMPARE(dialog.printColumns().size(), 5);
        const report::Document document = dialog.buildDocument();
        // On failure the message gives the printed right edge.
        QVERIFY2(test::fitsPageWidth(document),
            qPrintable(QString::number(test::printedRightEdge(document))));
        // A fitting choice gives no width warning.
        QVERIFY(dialog.widthWarning().isEmpty());
    }

    // The dialog shows the last number and refuses a range that reaches a used number.
    void batchDialog()
    {
        test::ScriptedInteraction ui;
        QStringList asked;
        WriteoffBatchRequest request;
        // Five rows to number, with numbers of at most four characters.
        request.rowCount = 5;
        request.numberMaxLength = 4;
        // Receives the whole range the first number implies and returns the first used one.
        // `asked` keeps the range for the check below.
        request.usedNumber = [&](const QStringList &numbers) -> std::optional<QString> {
            asked = numbers;
            if (numbers.contains("0101"))
                return QStringLiteral("0101");
            return std::nullopt;
        };
        BatchWriteOffDialog dialog(request);
        // Typed letters are dropped, so "0a09b8" becomes "0098".
        QTest::keyClicks(dialog.EditBIN, "0a09b8");
        QCOMPARE(dialog.EditBIN->text(), "0098");
        // 0098 over five rows reaches 0101, which the callback reports as used. The message names
        // it and OK stays disabled.
        dialog.checkFirstNumber();
        QCOMPARE(ui.texts(), QStringList { "  注销号0101已经用过，请重新输入！  " });
        QVERIFY(!dialog.ButtonOK->isEnabled());
        QCOMPARE(asked, QStringList({ "0098", "0099", "0100", "0101", "0102" }));

        ui.clear();
        dialog.EditBIN->setText("0001");
        dialog.checkFirstNumber();
        // From 0001 five rows end at 0005, shown in EditEND.
        QCOMPARE(dialog.EditEND->text(), "0005");
        QVERIFY(dialog.ButtonOK->isEnabled());
        // Past the field's four digits the batch would not fit.
        dialog.EditBIN->setText("9998");
        dialog.checkFirstNumber();
        QVERIFY(!dialog.ButtonOK->isEnabled());
        // The range past four digits is refused with one prompt.
        QCOMPARE(ui.prompts().size(), 1);

        ui.clear();
        dialog.EditBIN->clear();
        // OK is enabled by hand so that the click reaches the check for an empty first number.
        dialog.ButtonOK->setEnabled(true);
        dialog.ButtonOK->click();
        QCOMPARE(ui.texts(), QStringList { "  请输入注销批号!    " });
        // The empty number is refused with its message and leaves the result unconfirmed.
        QVERIFY(!dialog.result().confirmed);
        dialog.EditBIN->setText("0001");
        dialog.EditRSN->setText("破损");
        dialog.ButtonOK->click();
        // A confirmed result carries the first and last numbers and the reason typed.
        QVERIFY(dialog.result().confirmed);
        QCOMPARE(dialog.result().firstNumber, "0001");
        QCOMPARE(dialog.result().lastNumber, "0005");
        QCOMPARE(dialog.result().reason, "破损");
    }

    // The window: the sort fills the list, a batch over the whole list asks with its count
    // first, and the written-off copies move to the other tab.
    void windowBatchWriteOff()
    {
        addHoldings();
        // Clears the lent flag so that every unwritten copy can be written off.
        execSql(db(), "UPDATE TSG_TXM SET JCYES = 0");
        test::ScriptedInteraction ui;
        WriteOffWindow window(m_tree->state(), db());
        window.show();
        // Before any list, write-off, restore and print are disabled.
        QVERIFY(!window.SpeedButtonzx->isEnabled());
        QVERIFY(!window.SpeedButtonhf->isEnabled());
        QVERIFY(!window.SpeedButtonPrint->isEnabled());

        sortByBarcode(ui);
        window.SpeedButtonpx->click();
        // The list holds all five copies, but this tab shows only the four without a write-off.
        // Copy 5 belongs to the other tab.
        QCOMPARE(window.list()->rowCount(), 5);
        QCOMPARE(window.shownBarcodes(),
            QStringList({ barcode(1), barcode(2), barcode(3), barcode(4) }));
        QVERIFY(window.SpeedButtonzx->isEnabled());

        // Yes answers the question that comes before the batch dialog.
        ui.answer(QMessageBox::Yes);
        ui.onDialog([](QDialog &dialog) {
            auto &batch = static_cast<BatchWriteOffDialog &>(dialog);
            batch.EditBIN->setText("0001");
            batch.checkFirstNumber();
            batch.EditRSN->setText("破损");
            batch.ButtonOK->click();
            return int(QDialog::Accepted);
        });
        chooseMenuItem(window, QStringLiteral("批量注销图书"));
        // The question counts the four copies on the tab, not the list's five rows.
        QCOMPARE(ui.texts().first(), batchWriteoffQuestion(4));
        // All four copies leave this tab, and the other tab then shows all five.
        QVERIFY(window.shownBarcodes().isEmpty());
        window.TabControlgczx->setCurrentIndex(1);
        QCOMPARE(window.shownBarcodes().size(), 5);
        QVERIFY(window.SpeedButtonhf->isEnabled());
        QVERIFY(window.SpeedButtonPrint->isEnabled());
        // Numbers are given from 0001 in the list's barcode order.
        QCOMPARE(
            stringColumn(db(), "SELECT ZXNO FROM TSG_TXM WHERE ZXREASON = '破损' ORDER BY TXMBH"),
            QStringList({ "0001", "0002", "0003", "0004" }));
        // Saves an image of the window in the temporary directory; nothing compares it.
        window.grab().save(QDir::temp().filePath("lectora_write_off_window.png"));
    }

    // One copy at a time: the edit opens on the current copy, Esc closes it unchanged, the
    // confirm writes the copy off, and a copy deleted meanwhile is not written.
    void windowWritesOffTheCurrentCopy()
    {
        addHoldings();
        execSql(db(), "UPDATE TSG_TXM SET JCYES = 0");
        test::ScriptedInteraction ui;
        WriteOffWindow window(m_tree->state(), db());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        sortByBarcode(ui);
        window.SpeedButtonpx->click();
        // The sort makes copy 1 the current copy.
        QCOMPARE(window.DBEdittxmbh->text(), barcode(1));

        // The item opens the edit panel and locks the tabs while it is open.
        chooseMenuItem(window, QStringLiteral("注销当前图书"));
        QVERIFY(window.Panelbj->isEnabled() && window.Buttonyes->isEnabled());
        QVERIFY(!window.TabControlgczx->isEnabled());
        // The date is prefilled with the working day.
        QCOMPARE(window.DBEditzxrq->text(), dateText(m_day));
        window.DBEditzxh->setText("0007");
        // Esc closes the panel, unlocks the tabs and drops the number typed.
        QTest::keyClick(window.DBEditzxh, Qt::Key_Escape);
        QVERIFY(!window.Panelbj->isEnabled() && window.TabControlgczx->isEnabled());
        QVERIFY(window.DBEditzxh->text().isEmpty());

        chooseMenuItem(window, QStringLiteral("注销当前图书"));
        window.DBEditzxh->setText("0007");
        window.DBEditzxyy->setText("破损");
        // An impossible date is refused with the edit kept, never stored as no date.
        window.DBEditzxrq->setText("2026-02-30");
        window.Buttonyes->click();
        QCOMPARE(ui.texts().last(), QStringLiteral("注销日期不是有效日期：2026-02-30"));
        QVERIFY(window.Panelbj->isEnabled());
        QCOMPARE(window.DBEditzxrq->text(), QStringLiteral("2026-02-30"));
        // The refused date stored nothing on copy 1.
        QVERIFY(scalar(db(), "SELECT ZXNO FROM TSG_TXM WHERE TXMBH = ?", { barcode(1) })
                    .toString()
                    .isEmpty());
        window.DBEditzxrq->setText(dateText(m_day));
        window.Buttonyes->click();
        QVERIFY(!window.Panelbj->isEnabled());
        QCOMPARE(
            scalar(db(), "SELECT ZXDATE FROM TSG_TXM WHERE TXMBH = ?", { barcode(1) }).toString(),
            dateText(m_day));
        QCOMPARE(
            scalar(db(), "SELECT ZXNO FROM TSG_TXM WHERE TXMBH = ?", { barcode(1) }).toString(),
            QStringLiteral("0007"));
        // The written-off copy leaves the tab, and the next copy, 2, becomes current.
        QVERIFY(!window.shownBarcodes().contains(barcode(1)));
        QCOMPARE(window.DBEdittxmbh->text(), barcode(2));

        chooseMenuItem(window, QStringLiteral("注销当前图书"));
        // Copy 2 is deleted behind the window's back while its edit is open.
        execSql(db(), "DELETE FROM TSG_TXM WHERE TXMBH = ?", { barcode(2) });
        window.DBEditzxh->setText("0008");
        window.Buttonyes->click();
        // Saving finds the row gone, says so, closes the panel and refreshes the list without copy
        // 2.
        QCOMPARE(ui.texts().last(),
            QStringLiteral("这条记录已在别处被删除，不能保存修改；列表已刷新。"));
        QVERIFY(!window.Panelbj->isEnabled());
        QVERIFY(!window.shownBarcodes().contains(barcode(2)));
    }

    // The list of one tab: its rows are numbered 1, 2, 3 ... whichever copies the other
    // tab holds, and Ctrl+End and Ctrl+Home take the highlight with the current copy.
    void browsePageOfATab()
    {
        addHoldings();
        // Giving copy 2 a number moves it to the written-off tab, leaving copies 1, 3 and 4 on the
        // first tab.
        execSql(db(), "UPDATE TSG_TXM SET ZXNO = '0101' WHERE TXMBH = ?", { barcode(2) });
        test::ScriptedInteraction ui;
        PaintedHeaders painted;
        WriteOffWindow window(m_tree->state(), db());
        // The style is set on the vertical header only, so `painted` records row numbers and
        // nothing else.
        window.DBGrid1->verticalHeader()->setStyle(&painted);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        sortByBarcode(ui);
        window.SpeedButtonpx->click();
        // Page 1 of PageControlqpll holds the grid whose numbers are read.
        window.PageControlqpll->setCurrentIndex(1);
        QTableView *grid = window.DBGrid1;
        auto numbers = [&] {
            painted.texts.clear();
            // repaint paints at once, so `painted` is filled before the lambda returns.
            grid->verticalHeader()->viewport()->repaint();
            return painted.texts;
        };
        auto highlighted = [grid] {
            QList<int> rows;
            for (const QModelIndex &index : grid->selectionModel()->selectedRows())
                rows << index.row();
            return rows;
        };

        QCOMPARE(window.shownBarcodes(), QStringList({ barcode(1), barcode(3), barcode(4) }));
        // Rows are numbered 1 to 3 even though copy 2 sits between them in the list.
        QCOMPARE(numbers(), QStringList({ "1", "2", "3" }));
        grid->setFocus();
        // Ctrl+End and Ctrl+Home must keep the current column.
        const int column = grid->currentIndex().column();
        // Ctrl+End makes the last copy current, and the edit fields follow it.
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(window.DBEdittxmbh->text(), barcode(4));
        // The highlight is exactly the current row, not the old one or several rows.
        QCOMPARE(highlighted(), QList<int> { grid->currentIndex().row() });
        QCOMPARE(grid->currentIndex().column(), column);
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(window.DBEdittxmbh->text(), barcode(1));
        QCOMPARE(highlighted(), QList<int> { grid->currentIndex().row() });

        window.TabControlgczx->setCurrentIndex(1);
        QCOMPARE(window.shownBarcodes(), QStringList({ barcode(2), barcode(5) }));
        // The other tab numbers its rows from 1 as well.
        QCOMPARE(numbers(), QStringList({ "1", "2" }));
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(window.DBEdittxmbh->text(), barcode(5));
        QCOMPARE(highlighted(), QList<int> { grid->currentIndex().row() });
    }
};

// Creates the application and runs every private slot. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestWriteOff)
#include "tst_write_off.moc"
