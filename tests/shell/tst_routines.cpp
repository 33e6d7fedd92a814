/*
 * Tests the shell's small routines against a clock the test controls: record keys built from a
 * moment and a millisecond counter, text trimming, digit-string increment and comparison, free
 * disk space and zero padding. Data-driven tests pair each `_data` table with a function that
 * fetches its columns row by row. Keys are checked twice, once through the clock and once through
 * the pure form given the moment directly. `Clock::install` swaps the clock that the no-argument
 * `NewRecordKey` reads, so it must be undone before the system-clock part.
 */
#include "platform/clock.h"
#include "shell/file_routines.h"
#include "shell/record_keys.h"
#include "shell/text_routines.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;

namespace {

// A clock standing at one moment whose millisecond counter moves on at every reading.
class FixedClock : public Clock
{
public:
    // The moment never changes, so any difference between two keys has to come from the tick.
    explicit FixedClock(const QDateTime &utc)
        : m_utc(utc)
    { }
    QDateTime nowUtc() const override { return m_utc; }
    // `msTick` is const, so the counter is mutable; each reading returns the current value and
    // then advances it, giving 1000, 1001 and so on.
    qint64 msTick() const override { return m_tick++; }

private:
    QDateTime m_utc;
    mutable qint64 m_tick = 1000;
};

} // namespace

class TestRoutines : public QObject
{
    Q_OBJECT
private slots:
    void recordKeyAtTimesOfDay_data();
    void recordKeyAtTimesOfDay();
    void recordKeysDiffer();
    void textHelpers();
    void incNumberString_data();
    void incNumberString();
    void compareNumberStrings_data();
    void compareNumberStrings();
    void diskFree();
    void padNumber_data();
    void padNumber();
};

void TestRoutines::recordKeyAtTimesOfDay_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("key");
    // The clock's counter gives 1 ms: it is read at 1000, then at 1001.
    QTest::newRow("00:10, 9 characters") << QTime(0, 10) << "18U0N0UYP";
    QTest::newRow("12:00, 10 characters") << QTime(12, 0) << "18U0NDPXC1";
    // The text is 18U0MP6V7K1; its first character is dropped.
    QTest::newRow("20:00, cut to the last 10") << QTime(20, 0) << "8U0MP6V7K1";
}

void TestRoutines::recordKeyAtTimesOfDay()
{
    QFETCH(QTime, time);
    QFETCH(QString, key);
    // The clock stands one millisecond past the row's time, while the pure form below is given the
    // row's time itself; both must produce the same key.
    FixedClock clock(QDateTime(QDate(2024, 3, 15), time.addMSecs(1), Qt::UTC));
    QCOMPARE(NewRecordKey(clock), key);
    // The pure form, given the same moment at UTC+8 (Beijing time).
    const QDateTime beijing
        = QDateTime(QDate(2024, 3, 15), time, Qt::UTC).toOffsetFromUtc(8 * 3600);
    // The same instant seen at a +8 offset must give the row's key.
    QCOMPARE(RecordKeyAt(beijing, 5001), key);
}

void TestRoutines::recordKeysDiffer()
{
    FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(9, 30), Qt::UTC));
    const QString a = NewRecordKey(clock);
    // Two calls on the same fixed clock differ only because the tick moved between them.
    QCOMPARE_NE(NewRecordKey(clock), a);
    // Without the wait, on a clock that stands still, keys still differ and follow on.
    const QString b = UnpacedRecordKey(clock);
    QVERIFY(b != a && UnpacedRecordKey(clock) != b);

    // From here on, calls with no clock read the fixed one. Installing nullptr afterwards returns
    // to the system clock before the loop below, so the local clock is never read once the test
    // has finished with it.
    Clock::install(&clock);
    QCOMPARE_NE(NewRecordKey(), NewRecordKey());
    Clock::install(nullptr);
    // On the system clock each call waits for the next millisecond.
    QStringList keys;
    for (int i = 0; i < 20; ++i)
        keys << NewRecordKey();
    // Twenty keys in a row stay twenty after duplicates are removed, so none of them repeat.
    keys.removeDuplicates();
    QCOMPARE(keys.size(), 20);
}

void TestRoutines::textHelpers()
{
    // A count past the length returns the whole string, and a negative count returns an empty one.
    QCOMPARE(RightStr("abc", 5), QString("abc"));
    QCOMPARE(RightStr("abc", 2), QString("bc"));
    QCOMPARE(RightStr("abc", -1), QString());
    // Blanks are trimmed before the zeros are stripped, an all-zero string becomes empty, and only
    // leading zeros go, so "0a0" keeps its inner zero.
    QCOMPARE(StripLeadingZeros("000"), QString());
    QCOMPARE(StripLeadingZeros(" 0120 "), QString("120"));
    QCOMPARE(StripLeadingZeros("0a0"), QString("a0"));
}

void TestRoutines::incNumberString_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("result"); // "!" for a conversion error
    QTest::newRow("carry") << "0009"
                           << "0010";
    QTest::newRow("carry twice") << "0099"
                                 << "0100";
    // The length is kept and any carry past the first digit is lost, so "9" gives "0" and "999"
    // gives "000".
    QTest::newRow("single nine") << "9"
                                 << "0";
    QTest::newRow("carry out dropped") << "999"
                                       << "000";
    QTest::newRow("plain") << "123"
                           << "124";
    QTest::newRow("letter") << "12a"
                            << "!";
    // The whole string is validated, not only the digits the carry touches.
    QTest::newRow("letter the carry never reaches") << "A1"
                                                    << "!";
    QTest::newRow("blank") << " 1"
                           << "!";
    QTest::newRow("empty") << ""
                           << "!";
}

void TestRoutines::incNumberString()
{
    QFETCH(QString, s);
    QFETCH(QString, result);
    if (result == QLatin1String("!"))
        QVERIFY_THROWS_EXCEPTION(ConversionError, IncNumberString(s));
    else
        QCOMPARE(IncNumberString(s), result);
}

void TestRoutines::compareNumberStrings_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("result"); // 99 for a conversion error
    QTest::newRow("more digits") << "99"
                                 << "100" << 3;
    QTest::newRow("fewer digits") << "100"
                                  << "99" << -1;
    // After blanks and leading zeros are stripped, "12" against "13" gives 1, and the same holds
    // for the next row.
    QTest::newRow("leading blank and zero") << " 012"
                                            << "013" << 1;
    QTest::newRow("zeros stripped first") << "0012"
                                          << "13" << 1;
    QTest::newRow("same") << "12"
                          << "12" << 2;
    QTest::newRow("carry out kept, no match") << "99"
                                              << "10" << 2;
    // Both strip to nothing and count as equal.
    QTest::newRow("zeros only on both") << "000"
                                        << "0" << 2;
    QTest::newRow("letter") << "1a"
                            << "2" << 99;
    QTest::newRow("inner blank") << "1"
                                 << "2 3" << 99;
}

void TestRoutines::compareNumberStrings()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, result);
    if (result == 99)
        QVERIFY_THROWS_EXCEPTION(ConversionError, CompareNumberStrings(a, b));
    else
        QCOMPARE(CompareNumberStrings(a, b), result);
}

void TestRoutines::diskFree()
{
    QTemporaryDir tmp;
    QVERIFY(DiskFreeBytes(tmp.path()) > 0);
    // A path that does not exist gives -1 rather than zero.
    QCOMPARE(DiskFreeBytes(QStringLiteral("/no/such/place/at/all")), qint64(-1));
}

void TestRoutines::padNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("result");
    // Zeros go on the left up to the length; a longer input comes back unchanged, and an empty one
    // becomes all zeros.
    QTest::newRow("barcode") << "101" << 15 << "000000000000101";
    QTest::newRow("exact") << "1234" << 4 << "1234";
    QTest::newRow("longer stays") << "12345" << 3 << "12345";
    QTest::newRow("empty") << "" << 4 << "0000";
}

void TestRoutines::padNumber()
{
    QFETCH(QString, typed);
    QFETCH(int, length);
    QFETCH(QString, result);
    QCOMPARE(PadNumber(typed, length), result);
}

QTEST_GUILESS_MAIN(TestRoutines)
#include "tst_routines.moc"
