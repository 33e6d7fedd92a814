#include "platform/money_dates.h"

#include <QRegularExpression>
#include <QtTest>

#include <limits>

using namespace lectora;

namespace {

// Whether the expression of a decimal number as typed (sign, whole part, decimals, blanks
// around them) takes `text`, and the number as it reads it, without the blanks.
std::optional<QString> numberByExpression(const QString &text)
{
    static const QRegularExpression decimal(
        QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch m = decimal.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1) + m.captured(2)
        + (m.capturedStart(3) < 0 ? QString() : QLatin1Char('.') + m.captured(3));
}

} // namespace

class TestMoneyDates : public QObject
{
    Q_OBJECT
private slots:
    void parseMoney_data();
    void parseMoney();
    void rateTimesUnits_data();
    void rateTimesUnits();
    void fieldsRoundTrip_data();
    void fieldsRoundTrip();
    void beyondTheField();
    void dates();
    void plainTextReadsAsTheExpressionSays();
};

void TestMoneyDates::parseMoney_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("fen");
    QTest::newRow("whole") << "12" << true << qint64(1200);
    QTest::newRow("one decimal") << "0.1" << true << qint64(10);
    QTest::newRow("leading point") << ".5" << true << qint64(50);
    QTest::newRow("trailing point") << "7." << true << qint64(700);
    // A double would make 28.4999... of these and round them down.
    QTest::newRow("half up on the third decimal") << "0.285" << true << qint64(29);
    QTest::newRow("half away from zero, negative") << "-1.005" << true << qint64(-101);
    QTest::newRow("below half") << "2.0149" << true << qint64(201);
    QTest::newRow("spaces and sign") << "  +3.20 " << true << qint64(320);
    QTest::newRow("letters") << "25.5元" << false << qint64(0);
    QTest::newRow("point alone") << "." << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    // A REAL keeps 15 significant digits exactly: 13 of yuan and the fen.
    QTest::newRow("13 digits of yuan") << "9999999999999.99" << true << qint64(999999999999999);
    QTest::newRow("leading zeros") << "0009999999999999" << true << qint64(999999999999900);
    QTest::newRow("14 digits of yuan") << "10000000000000" << false << qint64(0);
    QTest::newRow("17 digits, would wrap") << "11111111111111111" << false << qint64(0);
}

void TestMoneyDates::parseMoney()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, fen);
    const auto parsed = parseMoneyFen(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, fen);
}

void TestMoneyDates::rateTimesUnits_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<qint64>("fen"); // -1: the rate is refused
    // The product is exact and rounded once, half away from zero, on the fen.
    QTest::newRow("0.125, 10 days") << "0.125" << qint64(10) << qint64(125);
    QTest::newRow("0.125, 3 days: 0.375 up") << "0.125" << qint64(3) << qint64(38);
    QTest::newRow("0.125, 1 day: 0.125 down") << "0.125" << qint64(1) << qint64(13);
    QTest::newRow("0.1234, 7 days: 0.8638") << ".1234" << qint64(7) << qint64(86);
    QTest::newRow("0.005, 1 day: half up") << "0.005" << qint64(1) << qint64(1);
    QTest::newRow("0.0049, 1 day") << "0.0049" << qint64(1) << qint64(0);
    QTest::newRow("two decimals") << "0.10" << qint64(10) << qint64(100);
    QTest::newRow("whole yuan, trailing point") << "12." << qint64(2) << qint64(2400);
    QTest::newRow("trailing zeros take no room")
        << "1.500000000000000000000" << qint64(3) << qint64(450);
    QTest::newRow("no days") << "0.125" << qint64(0) << qint64(0);
    QTest::newRow("negative, half away from zero") << "-0.125" << qint64(3) << qint64(-38);
    QTest::newRow("beyond the field") << "99999" << qint64(20000000000LL) << qint64(-2);
    QTest::newRow("empty") << "" << qint64(1) << qint64(-1);
    QTest::newRow("point alone") << "." << qint64(1) << qint64(-1);
    QTest::newRow("two points") << "0.1.2" << qint64(1) << qint64(-1);
    QTest::newRow("letters") << "0.1元" << qint64(1) << qint64(-1);
    QTest::newRow("19 digits") << "1234567890.123456789" << qint64(1) << qint64(-1);
}

// A rate (the fee per day) is kept exact, and what a count of units costs is rounded
// once, never the rate itself.
void TestMoneyDates::rateTimesUnits()
{
    QFETCH(QString, rate);
    QFETCH(qint64, units);
    QFETCH(qint64, fen);
    const std::optional<MoneyRate> parsed = parseMoneyRate(rate);
    QCOMPARE(parsed.has_value(), fen != -1);
    if (!parsed)
        return;
    const std::optional<qint64> product = fenForUnits(units, *parsed);
    QCOMPARE(product.has_value(), fen != -2);
    if (product)
        QCOMPARE(*product, fen);
}

void TestMoneyDates::fieldsRoundTrip_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("text");
    QTest::newRow("real") << QVariant(12.3) << qint64(1230) << "12.30";
    QTest::newRow("negative small") << QVariant(-0.05) << qint64(-5) << "-0.05";
    QTest::newRow("text") << QVariant(QStringLiteral("4.5")) << qint64(450) << "4.50";
    QTest::newRow("null") << QVariant(QMetaType::fromType<double>()) << qint64(0) << "";
    QTest::newRow("empty text") << QVariant(QString()) << qint64(0) << "";
}

void TestMoneyDates::fieldsRoundTrip()
{
    QFETCH(QVariant, stored);
    QFETCH(qint64, fen);
    QFETCH(QString, text);
    QCOMPARE(fenFromField(stored), fen);
    QCOMPARE(moneyFieldText(stored), text);
    const QVariant field = moneyField(stored);
    QCOMPARE(field.isNull(), text.isEmpty());
    if (!text.isEmpty()) {
        QCOMPARE(fenFromField(field), fen);
        QCOMPARE(moneyText(fen), text);
    }
}

// A number stored before the limit held is no amount: it is neither turned into fen nor
// shown as one.
void TestMoneyDates::beyondTheField()
{
    QCOMPARE(storedMoneyFen(9999999999999.99).value_or(-1), qint64(999999999999999));
    QCOMPARE(storedMoneyFen(-0.05).value_or(-1), qint64(-5));
    QVERIFY(!storedMoneyFen(1.1e39));
    QVERIFY(!storedMoneyFen(std::numeric_limits<double>::infinity()));
    QVERIFY(!storedMoneyFen(std::numeric_limits<double>::quiet_NaN()));
    QCOMPARE(moneyFieldText(QVariant(1.1e39)), QStringLiteral("1.1e+39"));
}

void TestMoneyDates::dates()
{
    const QDate day(2024, 2, 29);
    QCOMPARE(dateText(day), QStringLiteral("2024-02-29"));
    QCOMPARE(dateToField(day).toString(), QStringLiteral("2024-02-29"));
    QVERIFY(dateToField(QDate()).isNull());
    QCOMPARE(dateText(QDate()), QString());
    QCOMPARE(dateFromField(QStringLiteral("2024-02-29 10:11:12")), day);
    QCOMPARE(dateFromField(QVariant(QDateTime(day, QTime(23, 59)))), day);
    QVERIFY(!dateFromField(QVariant()).isValid());
    QVERIFY(!dateFromText(QStringLiteral("2023-02-29")).isValid());
    QCOMPARE(dateFromText(QStringLiteral(" 2024-02-29 ")), day);
    // The fixed form is read and written directly: it must agree with the format string
    // on every text, the odd ones included.
    for (const char *text : { "0000-01-01", "0001-01-01", "9999-12-31", "2024-13-01", "2024-00-10",
             "2024-04-31", "2024-1-05", "2024/01/05", "2024-01-0x", "+024-01-05", "２０２４-01-05",
             "20240105", "2024-01-05 ", "" })
        QCOMPARE(dateFromText(QString::fromUtf8(text)),
            QDate::fromString(QString::fromUtf8(text).trimmed(), kDateFormat));
    for (const QDate &date : { QDate(1, 1, 1), QDate(999, 3, 4), QDate(9999, 12, 31),
             QDate(10000, 1, 1), QDate(-44, 3, 15) })
        QCOMPARE(dateText(date), date.toString(kDateFormat));
}

// Every text of up to five of blanks, signs, digits, points and a letter: a number where
// the expression takes it, the same as that number without its blanks; refused elsewhere.
// Plain text is read without the expression.
void TestMoneyDates::plainTextReadsAsTheExpressionSays()
{
    const QString alphabet = QStringLiteral(" \t+-059.x");
    QStringList texts { QString() };
    for (qsizetype from = 0; from < texts.size(); ++from) {
        if (texts.at(from).size() == 5)
            continue;
        for (const QChar ch : alphabet)
            texts << texts.at(from) + ch;
    }
    texts << QStringLiteral("00000000000001234.565") << QStringLiteral("99999999999999")
          << QStringLiteral(" 12345678901.23 ") << QStringLiteral("\v-0.005\f");
    for (const QString &text : std::as_const(texts)) {
        const std::optional<QString> number = numberByExpression(text);
        QVERIFY2(number ? parseMoneyFen(text) == parseMoneyFen(*number) : !parseMoneyFen(text),
            qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestMoneyDates)
#include "tst_money_dates.moc"
