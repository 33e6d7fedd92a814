/*
 * Checks overdue-day counting against an open-day calendar the fixture writes into TSG_KGRL. Mode
 * "0" gives the plain number of days from the due date to the work date, and any other mode counts
 * open days from the due date through the work date. CalendarCoversRange and CountOpenDays are
 * tested on sparse months and reversed ranges, and a last case shows how the day cells past a
 * month's end count.
 */
#include "circulation/overdue_days.h"
#include "circulation_fixture.h"
#include "platform/sql_query.h"

#include <QtTest>

using namespace lectora;
using namespace lectora::test;

class TestOverdueDays : public QObject
{
    Q_OBJECT

private slots:
    void overdueDays_data();
    void overdueDays();
    void coversAndCounts();
    void cellsBeyondTheMonthCountOnlyWithTheSign();
};

void TestOverdueDays::overdueDays_data()
{
    // Each row gives a due date, a work date, a mode and the expected day count.
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QDate>("work");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("days");
    // Calendar: December 2023 and January 2024 with weekdays open; February 2024 missing.
    QTest::newRow("before due") << QDate(2024, 1, 10) << QDate(2024, 1, 9) << "0" << 0;
    QTest::newRow("on due, calendar") << QDate(2024, 1, 10) << QDate(2024, 1, 10) << "0" << 0;
    // The due day itself counts when it is open: January 10 is a Wednesday.
    QTest::newRow("on due, open day") << QDate(2024, 1, 10) << QDate(2024, 1, 10) << "1" << 1;
    // January 13 is a Saturday and closed, so it adds nothing.
    QTest::newRow("on due, closed day") << QDate(2024, 1, 13) << QDate(2024, 1, 13) << "1" << 0;
    QTest::newRow("next open day, calendar")
        << QDate(2024, 1, 12) << QDate(2024, 1, 15) << "0" << 3;
    // January 12 (Friday) and 15 (Monday) are the open days, so 2, against 3 in calendar mode.
    QTest::newRow("next open day, open days")
        << QDate(2024, 1, 12) << QDate(2024, 1, 15) << "1" << 2;
    // 2023-12-20..31 has 8 weekdays, 2024-01-01..10 has 8.
    QTest::newRow("over the year end") << QDate(2023, 12, 20) << QDate(2024, 1, 10) << "1" << 16;
    // February is missing, so the count falls back to the plain difference: 6 days to January 31
    // plus 5 gives 11.
    QTest::newRow("missing month falls back")
        << QDate(2024, 1, 25) << QDate(2024, 2, 5) << "1" << 11;
    QTest::newRow("any mode but 0 counts open days")
        << QDate(2024, 1, 12) << QDate(2024, 1, 15) << "2" << 2;
}

void TestOverdueDays::overdueDays()
{
    QFETCH(QDate, due);
    QFETCH(QDate, work);
    QFETCH(QString, mode);
    QFETCH(int, days);
    CirculationFixture f;
    f.addMonth(2023, 12, CirculationFixture::weekdays(2023, 12));
    f.addMonth(2024, 1, CirculationFixture::weekdays(2024, 1));
    OpenDayCalendar calendar(f.db);
    QCOMPARE(OverdueDays(calendar, due, work, mode), days);
}

void TestOverdueDays::coversAndCounts()
{
    CirculationFixture f;
    f.addMonth(2024, 1, { 2, 3 });
    f.addMonth(2024, 3, { 1, 31 });
    OpenDayCalendar calendar(f.db);
    QVERIFY(CalendarCoversRange(calendar, QDate(2024, 1, 5), QDate(2024, 1, 20)));
    // February has no calendar row, so a range reaching into March is not covered.
    QVERIFY(!CalendarCoversRange(calendar, QDate(2024, 1, 5), QDate(2024, 3, 1)));
    QVERIFY(!CalendarCoversRange(calendar, QDate(2025, 1, 5), QDate(2024, 1, 1)));
    // Missing months add nothing; both ends count.
    QCOMPARE(CountOpenDays(calendar, QDate(2024, 1, 3), QDate(2024, 3, 31)), 3);
    QCOMPARE(CountOpenDays(calendar, QDate(2024, 1, 4), QDate(2024, 3, 30)), 1);
    // A start after the end counts nothing.
    QCOMPARE(CountOpenDays(calendar, QDate(2025, 1, 1), QDate(2024, 1, 1)), 0);
}

void TestOverdueDays::cellsBeyondTheMonthCountOnlyWithTheSign()
{
    CirculationFixture f;
    f.addMonth(2023, 2, { 27 });
    // March 31 less a month is February 28, so only February 27 counts.
    QCOMPARE(
        CountOpenDays(OpenDayCalendar(f.db), QDate(2023, 2, 1), QDate(2023, 3, 31).addMonths(-1)),
        1);
    // Every calendar row now has D30 carrying the sign and a bare D31.
    execSql(f.db, QStringLiteral("UPDATE TSG_KGRL SET D30 = '30 .', D31 = '31'"));
    // The count runs through the 31st cell of every month but the last.
    f.addMonth(2023, 3, {});
    // February's 27th plus its D30 cell give 2; March, added with no open days, adds nothing.
    QCOMPARE(CountOpenDays(OpenDayCalendar(f.db), QDate(2023, 2, 1), QDate(2023, 3, 1)), 2);
}

QTEST_GUILESS_MAIN(TestOverdueDays)
#include "tst_overdue_days.moc"
