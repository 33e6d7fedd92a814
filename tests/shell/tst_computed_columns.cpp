/*
 * Tests the card end-date helpers and the report columns that ComputedColumns computes from a
 * small library database. cardEndDate checks the unpadded printed form and the ISO form of a
 * card's end date. lendingValidity checks the last day on which lending still accepts a card. The
 * two database tests fill a fresh TestTree through makeLibrary and then read counts back. One lays
 * out a list report whose computed cells come from that data; the other checks that the batch
 * lookups agree with the single-row ones.
 */
#include "shell/card_validity.h"
#include "shell/computed_columns.h"
#include "shell/list_report_forms.h"

#include "platform/sql_query.h"
#include "test_tree.h"

#include <QtTest>

using namespace lectora;
using namespace lectora::report;

namespace {

// Readers of one type (card years 4) and one of another (1 year); copies of two titles.
void makeLibrary(QSqlDatabase db)
{
    // LT_LIMT is the card length in years, and it is looked up by the type name (LXMC), which is
    // what READLX holds.
    execSql(db,
        "INSERT INTO TSG_LTCS (LXBH, LXMC, LT_LIMT) VALUES ('01', '学生', 4), ('02', '教师', 1)");
    // Reader 0004 has a NULL issue date, which gives the empty end date in the laid-out report.
    execSql(db,
        "INSERT INTO TSG_READER (ZJNO, READNAME, READLX, SENDDATE) VALUES "
        "('0001', '张三', '学生', '2000-03-15'), ('0002', '李四', '学生', '2021-09-01'), "
        "('0003', '王五', '教师', '2024-02-29'), ('0004', '赵六', '教师', NULL)");
    // Only rows with HSBJ 0 count as open, so 0001 has 2 open loans out of 3 rows, and 0003 has 1.
    execSql(db,
        "INSERT INTO TSG_TSLT (LTSJH, ZJNO, TXMBH, HSBJ) VALUES ('LT1', '0001', 'B1', 0), "
        "('LT2', '0001', 'B2', 0), ('LT3', '0001', 'B3', 1), ('LT4', '0003', 'B4', 0)");
    // Copies on the shelf are rows with JCYES 0 and a NULL ZXNO: RK1 gives B3 and B6, so 2; RK2's
    // only copy is lent, so 0.
    execSql(db,
        "INSERT INTO TSG_TXM (SJHRK, TXMBH, JCYES, ZXNO) VALUES ('RK1', 'B1', 1, NULL), "
        "('RK1', 'B2', 1, NULL), ('RK1', 'B3', 0, NULL), ('RK1', 'B5', 0, '000001'), "
        "('RK1', 'B6', 0, NULL), ('RK2', 'B4', 1, NULL)");
}

} // namespace

class TestComputedColumns : public QObject
{
    Q_OBJECT
private slots:
    void cardEndDate_data();
    void cardEndDate();
    void lendingValidity_data();
    void lendingValidity();
    void columnsOfALaidOutReport();
    void manyRowsAtOnce();
};

void TestComputedColumns::cardEndDate_data()
{
    QTest::addColumn<QDate>("sent");
    QTest::addColumn<int>("years");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << QDate(2000, 3, 15) << 4 << "2004-3-15"
                           << "2004-03-15";
    // 2025 has no 29 February, so the end date falls back to the 28th.
    QTest::newRow("29 February into a common year") << QDate(2024, 2, 29) << 1 << "2025-2-28"
                                                    << "2025-02-28";
    QTest::newRow("29 February into a leap year") << QDate(2024, 2, 29) << 4 << "2028-2-29"
                                                  << "2028-02-29";
    // Zero years gives the issue date itself.
    QTest::newRow("no years") << QDate(2024, 5, 1) << 0 << "2024-5-1"
                              << "2024-05-01";
    // An invalid issue date yields an empty string in both forms.
    QTest::newRow("no issue date") << QDate() << 4 << ""
                                   << "";
}

void TestComputedColumns::cardEndDate()
{
    QFETCH(QDate, sent);
    QFETCH(int, years);
    QFETCH(QString, printed);
    QFETCH(QString, shown);
    QCOMPARE(cardEndDateText(sent, years), printed);
    QCOMPARE(cardEndDateIso(sent, years), shown);
}

// Lending counts card years of 365 days, so over a leap day the card ends a day before
// the expiry date the lists show.
void TestComputedColumns::lendingValidity_data()
{
    QTest::addColumn<QDate>("sent");
    QTest::addColumn<int>("years");
    QTest::addColumn<QDate>("lastDay");

    QTest::newRow("no leap day") << QDate(2025, 3, 15) << 1 << QDate(2026, 3, 15);
    // 4 × 365 = 1460 days from 2024-03-01 reaches 2028-02-29, one day short of 2028-03-01 because
    // the span crosses the 2028 leap day.
    QTest::newRow("over a leap day") << QDate(2024, 3, 1) << 4 << QDate(2028, 2, 29);
    QTest::newRow("from 29 February") << QDate(2024, 2, 29) << 1 << QDate(2025, 2, 28);
    QTest::newRow("no years") << QDate(2024, 5, 1) << 0 << QDate(2024, 5, 1);
}

void TestComputedColumns::lendingValidity()
{
    QFETCH(QDate, sent);
    QFETCH(int, years);
    QFETCH(QDate, lastDay);
    QVERIFY(isCardValid(sent, years, lastDay));
    // The day after the last day is refused, and an invalid issue date is never valid.
    QVERIFY(!isCardValid(sent, years, lastDay.addDays(1)));
    QVERIFY(!isCardValid(QDate(), years, lastDay));
}

void TestComputedColumns::columnsOfALaidOutReport()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    makeLibrary(tree.db());

    // Several readers of one type each show their own end date; the type is the row's.
    TableRows rows({ "ZJNO", "READLX", "SJHRK" });
    rows.addRow({ "0001", "学生", "RK1" });
    rows.addRow({ "0002", "学生", "RK2" });
    rows.addRow({ "0003", "教师", "RK1" });
    rows.addRow({ "0004", "教师", "RK2" });
    ListReportRequest request;
    request.columns = {
        { "ZJNO", "借书证号", 80, ListColumnType::Text },
        { "JSZS", "借书总数", 60, ListColumnType::Text, true },
        { "SHRQ", "证件失效日期", 90, ListColumnType::Text, true },
        { "SYS", "剩余", 60, ListColumnType::Text, true },
    };
    const ComputedColumns computed(tree.db());
    const Document doc
        = layout(buildListReport(RecommendationListForm::style(), request, &computed), rows);
    QStringList texts;
    for (const DocItem &item : doc.pageAt(0).items)
        if (item.band == BandKind::Detail && item.kind == DocItem::Kind::Text)
            texts << item.text;
    // Each row yields card, loans, end date and shelf count in column order. For example, 0002: 0
    // loans, 2021-09-01 plus 4 years gives 2025-9-1, and RK2 has 0 on the shelf.
    QCOMPARE(texts,
        (QStringList { "0001", "2", "2004-3-15", "2", "0002", "0", "2025-9-1", "0", "0003", "1",
            "2025-2-28", "2", "0004", "0", "", "0" }));
}

void TestComputedColumns::manyRowsAtOnce()
{
    test::TestTree tree;
    tree.openAsSuperUser();
    makeLibrary(tree.db());
    const ComputedColumns computed(tree.db());

    const QHash<QString, int> loans
        = computed.openLoansOf({ "0001", "0002", "0003", "0001", "", "9999" });
    QCOMPARE(loans.value("0001"), 2);
    QCOMPARE(loans.value("0003"), 1);
    QVERIFY(!loans.contains("0002"));
    for (const char *card : { "0001", "0002", "0003" })
        QCOMPARE(loans.value(card), computed.openLoans(card));

    const QHash<QString, int> shelf = computed.copiesOnShelfOf({ "RK1", "RK2" });
    QCOMPARE(shelf.value("RK1"), 2);
    QCOMPARE(shelf.value("RK2"), 0);
    QCOMPARE(shelf.value("RK1"), computed.copiesOnShelf("RK1"));

    // Keys are type names, not the LXBH codes.
    QCOMPARE(computed.cardYearsByType(), (QHash<QString, int> { { "学生", 4 }, { "教师", 1 } }));
}

QTEST_MAIN(TestComputedColumns)
#include "tst_computed_columns.moc"
