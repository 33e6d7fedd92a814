#include "platform/gbk.h"
#include "reading_after_refusals.h"

#include <QtTest>

using namespace lectora;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// What an exact reading is, from converters made for these bytes alone: the GB18030 text
// of the bytes when it is written back as the same bytes.
std::optional<QString> roundTrip(QByteArrayView bytes)
{
    QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    const QByteArray back = encoder.encode(text);
    if (encoder.hasError() || back != bytes)
        return std::nullopt;
    return text;
}

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, outside GBK
const QString kExtB = QString::fromUtf8("\xF0\xA0\x80\x80"); // U+20000, CJK extension B
} // namespace

class TestGbk : public QObject
{
    Q_OBJECT
private slots:
    void bytes_data();
    void bytes();
    void cutsKeepWholeCharacters_data();
    void cutsKeepWholeCharacters();
    void padding_data();
    void padding();
    void exactReadingAfterARefusal_data();
    void exactReadingAfterARefusal();
    void exactReadingIsTheConvertersRoundTrip();
};

void TestGbk::bytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("ascii") << "abc" << QByteArray("abc");
    QTest::newRow("chinese") << "a中文" << QByteArray::fromHex("61d6d0cec4");
    QTest::newRow("emoji in GB18030") << kEmoji + "x" << QByteArray::fromHex("9439fc3678");
    QTest::newRow("extension B in GB18030") << kExtB << QByteArray::fromHex("95328236");
    // The encoder kept between calls reads GBK again after one it could not hold.
    QTest::newRow("chinese after GB18030") << "中" << QByteArray::fromHex("d6d0");
    QTest::newRow("empty") << "" << QByteArray();
}

void TestGbk::bytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(toGbk(text), encoded);
    QCOMPARE(gbkLength(text), int(encoded.size()));
    // Only GBK itself: nothing for a text that needs GB18030.
    const bool inGbk = !text.contains(kEmoji) && !text.contains(kExtB);
    QCOMPARE(toGbkOnly(text), inGbk ? std::optional(encoded) : std::nullopt);
    QCOMPARE(fromGbk(encoded), text);
}

void TestGbk::cutsKeepWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("mid");
    // from 0 is gbkLeft.
    QTest::newRow("left before a wide char") << "a中文" << 0 << 2 << "a";
    QTest::newRow("left through a wide char") << "a中文" << 0 << 3 << "a中";
    QTest::newRow("left one byte of chinese") << "中文" << 0 << 1 << "";
    QTest::newRow("left inside a 4-byte char") << kEmoji + "x" << 0 << 3 << "";
    QTest::newRow("left whole 4-byte char") << kEmoji + "x" << 0 << 4 << kEmoji;
    QTest::newRow("left longer than text") << "abc" << 0 << 10 << "abc";
    QTest::newRow("left zero") << "abc" << 0 << 0 << "";
    QTest::newRow("left negative") << "abc" << 0 << -1 << "";
    QTest::newRow("mid on boundaries") << "ab中文cd" << 2 << 4 << "中文";
    QTest::newRow("mid starting inside a char") << "ab中文cd" << 3 << 4 << "文c";
    QTest::newRow("mid after an extension B char") << kExtB + "中a" << 4 << 3 << "中a";
}

void TestGbk::cutsKeepWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(QString, mid);
    QCOMPARE(gbkMid(text, from, count), mid);
    if (from == 0)
        QCOMPARE(gbkLeft(text, count), mid);
}

void TestGbk::padding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("right");
    QTest::newRow("short") << "中文" << 5 << "中文 ";
    QTest::newRow("exact") << "中文" << 4 << "中文";
    QTest::newRow("cut in a char, then padded") << "中文" << 3 << "中 ";
    QTest::newRow("ascii") << "ab" << 4 << "ab  ";
}

void TestGbk::padding()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, right);
    QCOMPARE(gbkPadRight(text, width), right);
    QCOMPARE(gbkLength(right), width);
}

// A file's reader keeps one decoder for all its values: the values refused before must
// neither let a later bad value through as other characters nor refuse a sound one. The
// characters expected are those iconv's GB18030 gives for the bytes.
void TestGbk::exactReadingAfterARefusal_data()
{
    QTest::addColumn<QList<QByteArray>>("before"); // each refused
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<QString>>("text");
    const QByteArray noCharacter = QByteArray::fromHex("ffff");
    const QByteArray badTrail = QByteArray::fromHex("8041");
    const QByteArray cut = QByteArray::fromHex("b1");
    const QByteArray badFourByte = QByteArray::fromHex("813081ff");
    const std::optional<QString> refused;
    QTest::newRow("bad after bad") << QList { noCharacter } << noCharacter << refused;
    QTest::newRow("bad trail byte after bad") << QList { noCharacter } << badTrail << refused;
    QTest::newRow("cut after bad") << QList { noCharacter } << cut << refused;
    QTest::newRow("bad after cut") << QList { cut } << noCharacter << refused;
    QTest::newRow("bad four bytes after bad") << QList { badTrail } << badFourByte << refused;
    QTest::newRow("bad inside sound text after two bad")
        << QList { noCharacter, cut } << QByteArray::fromHex("b1b1ffffb1b1") << refused;
    QTest::newRow("good after bad") << QList { noCharacter } << QByteArray::fromHex("b1b1")
                                    << std::optional(QStringLiteral("北"));
    QTest::newRow("good after cut")
        << QList { cut } << QByteArray::fromHex("b1b1") << std::optional(QStringLiteral("北"));
    QTest::newRow("good after two bad")
        << QList { badTrail, badFourByte } << QByteArray::fromHex("61b1b162")
        << std::optional(QStringLiteral("a北b"));
    QTest::newRow("good four bytes after bad")
        << QList { noCharacter } << QByteArray::fromHex("81308130")
        << std::optional(QString(QChar(0x80)));
}

void TestGbk::exactReadingAfterARefusal()
{
    QFETCH(QList<QByteArray>, before);
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<QString>, text);
    ExactGbkDecoder decoder;
    lectora::test::compareReadingAfterRefusals(decoder, ExactGbkDecoder(), before, bytes, text);
}

QTEST_GUILESS_MAIN(TestGbk)
// Every two-byte pair alone, and many values of ASCII, pairs, four-byte characters and
// stray bytes mixed (a fixed seed), read by one decoder in turn as a file's values are:
// each reads as the converters' own round trip of its bytes says, or not at all.
void TestGbk::exactReadingIsTheConvertersRoundTrip()
{
    ExactGbkDecoder decoder;
    QList<QByteArray> pairs;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0x30; trail <= 0xFF; ++trail) {
            const QByteArray pair { char(lead), char(trail) };
            QCOMPARE(decoder.decode(pair), roundTrip(pair));
            pairs << pair;
        }
    }
    const QList<QByteArray> pieces { "A", " ", "0", "\xA1\xA1", "\xB0\xA1", "\x81\x30\x81\x30",
        "\x95\x32\x82\x36", "\x80", "\xFF", "\xA1", "\xAA\xA1", "\xFE\xFE", "\xA2\xE3" };
    QRandomGenerator random(99);
    for (int n = 0; n < 3000; ++n) {
        QByteArray value;
        for (int k = int(random.bounded(6)); k >= 0; --k)
            value += random.bounded(2) ? pieces.at(random.bounded(pieces.size()))
                                       : pairs.at(random.bounded(pairs.size()));
        QCOMPARE(decoder.decode(value), roundTrip(value));
    }
}

#include "tst_gbk.moc"
