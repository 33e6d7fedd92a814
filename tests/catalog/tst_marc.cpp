/*
 * Tests the ISO 2709 writer and reader, the price parser, the display builder, and the catalogue
 * import and export against the TSG_TSGC table. Helpers in the anonymous namespace build records
 * byte by byte the way another system would write them. Some helpers then damage those records by
 * rewriting directory digits or leader digits, or supply seeded random bytes. Each data-driven
 * slot reads its rows from the matching `_data` table through QFETCH. Database tests open a
 * TestTree as super user and pin time with a FixedClock. Written files are cross-checked with
 * yaz-marcdump, whose output is compared with yazLines rendered from this code's own read-back.
 */
#include "catalog/cnmarc_template.h"
#include "catalog/marc_import_export.h"
#include "catalog/marc_iso2709.h"
#include "platform/database_error.h"
#include "platform/gbk.h"
#include "platform/sql_query.h"

#include "failing_fstat.h"
#include "file_bytes.h"
#include "outside_text.h"
#include "test_tree.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

using namespace lectora;
using namespace lectora::test;

namespace {

// The instant that every FixedClock here reports. writerIsReadByYaz and exportThenImport compare
// 005 with its local-time form, so the expected text follows the machine's time zone rather than
// UTC.
const QDateTime kNowUtc(QDate(2026, 12, 14), QTime(6, 30, 15), Qt::UTC);

// One record as yaz-marcdump prints it in its line format (converted to UTF-8).
QString yazLines(const QByteArray &leader, const MarcRecord &record)
{
    // The 24-byte leader is its own first line. Each field follows on one line, and an empty line
    // closes the record, so a file of two identical records renders as this string twice.
    QString out = QString::fromLatin1(leader) + QLatin1Char('\n');
    for (const MarcField &f : record.fields) {
        // Control fields print their data after a single blank, with no indicators or subfield
        // codes.
        if (f.isControlField()) {
            out += f.tag + QLatin1Char(' ') + f.data + QLatin1Char('\n');
            continue;
        }
        // The two indicators follow the tag directly. For example, 200 with indicators "1 " and $a
        // 书名 renders as "200 1  $a 书名", so the blank indicator makes two blanks before the "$".
        out += f.tag + QLatin1Char(' ') + f.indicators;
        for (const MarcSubfield &s : f.subfields)
            out += QStringLiteral(" $") + s.code + QLatin1Char(' ') + s.value;
        out += QLatin1Char('\n');
    }
    return out + QLatin1Char('\n');
}

// exitCode keeps -1 when yazDump gives up on the process, so a later QCOMPARE against 0 fails
// instead of passing on an empty result.
struct YazResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs yaz-marcdump to read ISO 2709 and print its line format, converting text from `from` to
// UTF-8. GB18030 is the default because the writer emits GB18030 for characters GBK lacks, as
// exportNamesCharactersOutsideGbk shows.
YazResult yazDump(const QString &file, const QString &from = QStringLiteral("GB18030"))
{
    QProcess p;
    p.start(QStringLiteral("yaz-marcdump"),
        { QStringLiteral("-i"), QStringLiteral("marc"), QStringLiteral("-o"),
            QStringLiteral("line"), QStringLiteral("-f"), from, QStringLiteral("-t"),
            QStringLiteral("UTF-8"), file });
    // waitForFinished returns false on a 30-second timeout or when the process cannot start.
    // Either way the default result, with exit code -1, is returned.
    if (!p.waitForFinished(30000))
        return {};
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

// The records of an exchange file without their line ends: ISO 2709 as any reader expects.
QByteArray withoutLineEnds(const QByteArray &file)
{
    QByteArray out;
    // Splitting on LF removes every LF. A CR is removed only when it ends a piece, so
    // "rec\r\nrec\r\n" becomes "recrec". This needs records that contain no LF of their own, which
    // writerIsReadByYaz checks for the writer's output.
    for (const QByteArray &line : file.split('\n'))
        out += line.endsWith('\r') ? line.chopped(1) : line;
    return out;
}

// A record made by hand, byte by byte, as another system would write it.
QByteArray foreignRecord(const QList<QPair<QByteArray, QByteArray>> &fields, char level = 'm')
{
    // Each directory entry is 12 bytes: a 3-byte tag, 4 length digits that count the field
    // terminator, and 5 digits giving the field's start within the data. For example, { "001", "x"
    // } gives the field "x\x1E" and the entry "001000200000".
    QByteArray directory;
    QByteArray data;
    for (const auto &[tag, body] : fields) {
        const QByteArray field = body + '\x1E';
        directory += tag + QByteArray::number(field.size()).rightJustified(4, '0')
            + QByteArray::number(data.size()).rightJustified(5, '0');
        data += field;
    }
    // A directory terminator and a record terminator close the record, so a record with no fields
    // still has a 1-byte directory and 1 byte of data.
    directory += '\x1E';
    data += '\x1D';
    // The base address is the 24-byte leader plus the directory and its terminator. Two fields
    // give 24 + 2*12 + 1 = 49.
    const int base = 24 + int(directory.size());
    // Leader layout: 5 length digits, then "nam0 22" at positions 5–11, 5 base digits at 12–16,
    // and "   450 " at 17–23. rightJustified never truncates, so a length over 99999 yields six
    // digits and a 25-byte leader, which the "longer than 99,999 bytes" row repairs.
    QByteArray leader = QByteArray::number(base + data.size()).rightJustified(5, '0') + "nam0 22"
        + QByteArray::number(base).rightJustified(5, '0') + "   450 ";
    // Position 7 holds the bibliographic level. The default 'm' leaves the leader unchanged, and
    // 's' makes the serial record in importForeignFile.
    leader[7] = level;
    return leader + directory + data;
}

QByteArray gbk(const char *utf8)
{
    // Turns a UTF-8 literal into the GBK bytes that a foreign file would hold.
    return toGbk(QString::fromUtf8(utf8));
}

// 001 "L1", 200 $a 题名 $f 某某著 (17 bytes from data position 3) and 210 $a 北京, with the
// 200 entry's length changed by `delta`: its stated end no longer at its terminator.
QByteArray lyingDirectory(int delta)
{
    // 001 is "L1\x1E", 3 bytes, so 200 starts at data position 3. 200 holds 2 indicators, "\x1Fa",
    // 4 bytes of 题名, "\x1Ff", 6 bytes of 某某著 and a terminator: 2+2+4+2+6+1 = 17 bytes.
    QByteArray bytes = foreignRecord({ { "001", "L1" },
        { "200",
            "1 \x1F"
            "a" + gbk("题名")
                + "\x1F"
                  "f"
                + gbk("某某著") },
        { "210",
            "  \x1F"
            "a" + gbk("北京") } });
    // Offset 24 + 12 + 3 is the length digits of the second directory entry, the 200 one. A delta
    // of 3 writes 0020, and -5 writes 0012.
    bytes.replace(24 + 12 + 3, 4, QByteArray::number(17 + delta).rightJustified(4, '0'));
    return bytes;
}

// One record of 20,881 bytes whose 606 field (20,805 bytes) is over what four length
// digits hold: its directory entry says 0000, as some writers put it; the leader's
// length is right.
QByteArray overLongField()
{
    // The 606 field starts as the single byte "0" only so that foreignRecord gives it a directory
    // entry and a start position. Its body is replaced below.
    QByteArray bytes = foreignRecord({ { "001", "L2" },
        { "200",
            "1 \x1F"
            "a" + gbk("长字段") },
        { "606", "0" } });
    bytes.chop(3); // the placeholder, its field terminator and the record terminator
    // The new 606 body is "1 \x1Fa" (4 bytes) plus 5200 × 4 GBK bytes plus a terminator: 4 + 20800
    // + 1 = 20805 bytes.
    bytes += "1 \x1F"
             "a"
        + gbk("主题").repeated(5200) + "\x1E\x1D";
    // Offset 24 + 24 + 3 is the length digits of the third entry, the 606 one.
    bytes.replace(24 + 24 + 3, 4, "0000");
    // The leader's length is set to the real size: 24 + 37 of directory + 3 (001) + 11 (200) +
    // 20805 + 1 terminator = 20881.
    bytes.replace(0, 5, QByteArray::number(bytes.size()).rightJustified(5, '0'));
    return bytes;
}

// Bytes that are no exchange file, the same in every run.
QByteArray randomBytes(int size, unsigned seed)
{
    // A fixed seed gives the same sequence on every run. Each byte is the low 8 bits of one 32-bit
    // draw.
    std::mt19937 generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(generator() & 0xFF);
    return bytes;
}

CatalogRow fullRow()
{
    // A row with a value in every column the exchange maps. FJ carries leading and trailing blanks
    // that import is expected to trim. HDFS and FBS are numbers rather than text.
    return CatalogRow {
        { "SJHRK", "RK0A1B2C3D4E" },
        { "TITLE", "红楼梦" },
        { "BLTITLE", "A Dream of Red Mansions" },
        { "FTITLE", "校注本" },
        { "DYZRZ", "曹雪芹" },
        { "QTZRZ", "高鹗" },
        { "BBBC", "第3版" },
        { "CBD", "北京" },
        { "CBZ", "人民文学出版社" },
        { "CBRQ", "2008.7" },
        { "YJCS", "1606页" },
        { "TB", "图" },
        { "KB", "32开" },
        { "FJ", "  光盘1张 " },
        { "CBM", "中国古典文学读本丛书" },
        { "CBBZ", "编委会" },
        { "ISBN", "978-7-02-005944-9" },
        { "ZD", "平装本" },
        { "HDFS", 59.7 },
        { "ZPYZ", "chi" },
        { "WXLX", "普通图书" },
        { "FLMC", "据程乙本校注" },
        { "ZTC", "章回小说-中国-清代" },
        { "FLH", "I242.47" },
        { "PJH", "12-1" },
        { "JS", "上" },
        { "FBS", 3 },
        { "BMRQ", "2026-11-30" },
        { "SSH", "I242.47/12-1" },
    };
}

} // namespace

// Each `_data` slot fills a table that QtTest runs through its same-named slot, one row at a time.
class TestMarc : public QObject
{
    Q_OBJECT

private slots:
    void writerIsReadByYaz_data();
    void writerIsReadByYaz();
    void lengthLimits_data();
    void lengthLimits();
    void malformedRecords_data();
    void malformedRecords();
    void price_data();
    void price();
    void display();
    void exportThenImport();
    void importForeignFile();
    void importIsOneTransaction();
    void importTakesExactlyOrCounts_data();
    void importTakesExactlyOrCounts();
    void importDecidesEncodingOnTheWholeFile_data();
    void importDecidesEncodingOnTheWholeFile();
    void exportNamesCharactersOutsideGbk();
    void exportKeepsAFileWhoseLengthCannotBeRead();
};

void TestMarc::writerIsReadByYaz_data()
{
    // `tags` lists the field tags catalogueRecordToMarc must produce, in order. An empty column
    // adds no field, although 001, 005, 010 and 200 appear even for a title-only row.
    QTest::addColumn<CatalogRow>("row");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("title only") << CatalogRow { { "SJHRK", "0AB12CD34E" }, { "TITLE", "书名" } }
                                << QStringList { "001", "005", "010", "200" };
    QTest::newRow("every column") << fullRow()
                                  << QStringList { "001", "005", "010", "101", "200", "205", "210",
                                         "215", "225", "300", "606", "905" };
    // U+20000 and U+2A6D6 are not in GBK: they must come back, not turn into "?".
    QTest::newRow("outside GBK") << CatalogRow { { "SJHRK", "K1" }, { "TITLE", "𠀀字𪛖" },
        { "HDFS", 0.0 } } << QStringList { "001", "005", "010", "200" };
    // The title mixes CR LF, lone LF, lone CR and the three ISO 2709 separator bytes. None of
    // these may reach the written bytes, or a reader would cut the record short.
    QTest::newRow("line breaks and separators") << CatalogRow {
        { "SJHRK", "K2" }, { "TITLE", "上\r\n中\n下\r末\x1D\x1E\x1F!" }, { "FLMC", "a\nb" }
    } << QStringList { "001", "005", "010", "200", "300" };
}

void TestMarc::writerIsReadByYaz()
{
    QFETCH(CatalogRow, row);
    QFETCH(QStringList, tags);
    // The record is built from the local form of the fixed instant, which is where its 005 value
    // comes from.
    const MarcRecord record = catalogRecordToMarc(row, kNowUtc.toLocalTime());
    QStringList written;
    for (const MarcField &f : record.fields)
        written << f.tag;
    QCOMPARE(written, tags);
    // The first field, 001, carries SJHRK unchanged.
    QCOMPARE(record.fields.at(0).data, row.value("SJHRK").toString());

    const QByteArray bytes = writeIso2709(record);
    // The leader's first five digits must equal the total byte count, since readers locate the
    // next record by them.
    QCOMPARE(bytes.size(), bytes.left(5).toInt());
    // No CR or LF inside a record, so that export can put each record on a line of its own.
    QVERIFY(!bytes.contains('\n') && !bytes.contains('\r'));
    QCOMPARE(bytes.back(), '\x1D');

    // Our own reader gives the record back; values lose only line breaks and separators.
    const MarcRecord back = readIso2709(bytes);
    QCOMPARE(back.leader, QString::fromLatin1(bytes.left(24)));
    QCOMPARE(back.fields.size(), record.fields.size());
    const QString title = back.field("200")->subfieldText('a');
    QVERIFY(!title.contains('\n') && !title.contains('\r') && !title.contains(QChar(0x1E)));
    // Only the line-break row contains '\n'. Its title comes back with each CR LF pair, lone LF,
    // lone CR and separator byte turned into one space, so "上\r\n中" becomes "上 中" and the three
    // separators become three spaces.
    if (!row.value("TITLE").toString().contains('\n'))
        QCOMPARE(title, row.value("TITLE").toString());
    else
        QCOMPARE(title, QStringLiteral("上 中 下 末   !"));

    QTemporaryDir dir;
    const QString file = dir.filePath("one.mrc");
    // Two copies, each followed by CR LF, as export writes them. The stripped copy is what a
    // strict reader expects.
    writeFile(file, bytes + "\r\n" + bytes + "\r\n");
    writeFile(dir.filePath("strip.mrc"), withoutLineEnds(readFile(file)));
    LECTORA_REQUIRE_TOOLS("yaz-marcdump");
    const YazResult dump = yazDump(dir.filePath("strip.mrc"));
    QCOMPARE(dump.exitCode, 0);
    QCOMPARE(dump.err, QString());
    // The expected text is rendered from this code's own read-back, so any disagreement between
    // the two readers shows up as a mismatch.
    const QString expected = yazLines(bytes.left(24), back);
    QCOMPARE(dump.out, expected + expected);

    // Read as it stands, the file holds nothing but the records and their line ends (the
    // reader passes over the CR LF between the two records byte by byte, and stops at
    // the last one, too short for a record).
    QString raw = yazDump(file).out;
    // Exactly one skipped CR and one skipped LF must appear, both between the two records. The
    // trailing CR LF ends the read without a note, being too short for a leader.
    QCOMPARE(raw.count(QStringLiteral("<!-- Skipping bad byte 13 (0x0D)")), 1);
    QCOMPARE(raw.count(QStringLiteral("<!-- Skipping bad byte 10 (0x0A)")), 1);
    // With the skip notes removed, what remains must be exactly the two records.
    raw.remove(QRegularExpression(QStringLiteral("<!-- Skipping bad byte 1[03] [^\n]*-->\n")));
    QCOMPARE(raw, expected + expected);
}

void TestMarc::lengthLimits_data()
{
    // `fieldBytes` is the byte count of the single $a value.
    QTest::addColumn<int>("fieldBytes");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("refused"); // -1: written
    // A field's length counts its two indicators, "\x1Fa" and its terminator.
    QTest::newRow("field at 9999") << 9999 - 5 << 1 << -1;
    // One more content byte gives a field length of 10000, which the writer refuses with
    // FieldTooLong.
    QTest::newRow("field at 10000") << 10000 - 5 << 1 << int(MarcError::FieldTooLong);
    // Twelve fields of 9005 bytes each stay under the field limit, but their 108060 data bytes
    // exceed the 99999 that five leader digits hold.
    QTest::newRow("record over 99999") << 9000 << 12 << int(MarcError::RecordTooLong);
}

void TestMarc::lengthLimits()
{
    QFETCH(int, fieldBytes);
    QFETCH(int, fields);
    QFETCH(int, refused);
    MarcRecord record;
    for (int i = 0; i < fields; ++i)
        record.fields << MarcField::variable("300", "  ",
            { { 'a', QString(fieldBytes / 2, QChar(0x4E2D)) + QString(fieldBytes % 2, 'x') } });
    try {
        const QByteArray bytes = writeIso2709(record);
        // Reached only when writing succeeded, so a row that expected a refusal fails here. A
        // refused write jumps to the catch, which compares the kind.
        QCOMPARE(refused, -1);
        QTemporaryDir dir;
        writeFile(dir.filePath("long.mrc"), bytes);
        LECTORA_REQUIRE_TOOLS("yaz-marcdump");
        const YazResult dump = yazDump(dir.filePath("long.mrc"));
        QCOMPARE(dump.exitCode, 0);
        // yaz must show the whole run of characters, proving the 9999-byte field was read to its
        // end.
        QVERIFY(dump.out.contains(QString(fieldBytes / 2, QChar(0x4E2D))));
    } catch (const MarcError &e) {
        QCOMPARE(int(e.kind()), refused);
    }
}

void TestMarc::malformedRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail"); // checked when not empty
    // In `good`, 001 "x\x1E" occupies data bytes 0–1, so 200 starts at 2. The directory has 2*12 +
    // 1 = 25 bytes.
    const QByteArray good = foreignRecord({ { "001", "x" },
        { "200",
            "1 \x1F"
            "atitle" } });
    // 23 bytes, one short of a leader.
    QTest::newRow("shorter than the leader") << good.left(23) << int(MarcError::TooShort) << "";
    // A leader followed by one 12-byte entry and no 0x1E anywhere.
    QByteArray noTerminator = good.left(24) + "001000200000";
    QTest::newRow("no directory terminator") << noTerminator << int(MarcError::BadDirectory) << "";
    QByteArray ragged = good;
    // Removing the first byte of the second entry leaves 24 directory bytes, which is not 12n + 1.
    ragged.remove(24 + 12, 1); // directory of 23 bytes
    QTest::newRow("ragged directory") << ragged << int(MarcError::BadDirectory) << "";
    QByteArray letters = good;
    // Offset 24 + 3 is the first entry's length digits.
    letters.replace(24 + 3, 4, "00x2");
    QTest::newRow("length not digits") << letters << int(MarcError::BadDirectory) << "";
    QByteArray outside = good;
    // Offset 24 + 12 + 7 is the second entry's start digits, now 900, far past the data.
    outside.replace(24 + 12 + 7, 5, "00900");
    QTest::newRow("field beyond the data") << outside << int(MarcError::BadDirectory) << "";
    QByteArray lengthLetters = good;
    lengthLetters.replace(0, 5, "0x1A2");
    QTest::newRow("record length not digits") << lengthLetters << int(MarcError::BadLeader) << "";
    QByteArray base = good;
    // The base address moves 12 bytes past where the directory really ends. The reader blames the
    // leader rather than the directory.
    base.replace(12, 5, QByteArray::number(good.mid(12, 5).toInt() + 12).rightJustified(5, '0'));
    QTest::newRow("base address beside the directory") << base << int(MarcError::BadLeader) << "";
    // The detail quotes the stated length and start together with the 17 bytes the field really
    // has up to its terminator.
    QTest::newRow("field end past its terminator")
        << lyingDirectory(3) << int(MarcError::BadDirectory)
        << QStringLiteral(
               "目录中 200 字段的长度 0020、起始位置 00003 与数据不符：该字段实有 17 字节");
    QTest::newRow("field end short of its terminator")
        << lyingDirectory(-5) << int(MarcError::BadDirectory)
        << QStringLiteral(
               "目录中 200 字段的长度 0012、起始位置 00003 与数据不符：该字段实有 17 字节");
    // A length of 0026 runs through the 200 terminator into the 210 field.
    QTest::newRow("field swallowing its neighbour")
        << lyingDirectory(9) << int(MarcError::BadDirectory)
        << QStringLiteral(
               "目录中 200 字段的长度 0026、起始位置 00003 与数据不符：该字段实有 17 字节");
    QByteArray midField = good;
    // Offset 24 + 12 + 3 covers the second entry's length and start. 200 really starts at 2, so
    // 00004 points inside it.
    midField.replace(24 + 12 + 3, 9, "000300004"); // 200 said to start inside itself
    QTest::newRow("field start inside a field")
        << midField << int(MarcError::BadDirectory)
        << QStringLiteral(
               "目录中 200 字段的长度 0003、起始位置 00004 与数据不符：起始位置不在字段开头");
    QTest::newRow("field over 9999 bytes, length 0000")
        << overLongField() << int(MarcError::FieldTooLong)
        << QStringLiteral("606 字段有 20805 字节");
    // A record with no fields, and below one with control fields only, both fail as NoDataField.
    QTest::newRow("no fields") << foreignRecord({}) << int(MarcError::NoDataField) << "";
    QTest::newRow("control fields only") << foreignRecord({ { "001", "x" }, { "005", "20261214" } })
                                         << int(MarcError::NoDataField) << "";
    // The detail keeps the text that decodes and writes each undecodable byte as \xHH in place.
    QTest::newRow("bytes that are no GBK")
        << foreignRecord({ { "200",
               "1 \x1F"
               "a" + gbk("红")
                   + "\xFF\x80" + gbk("与黑") + "U" } })
        << int(MarcError::NotGbk) << QStringLiteral("红\\xFF\\x80与黑U");
    // 0x81 is a GBK lead byte with no trail byte before the field terminator.
    QTest::newRow("a lead byte at the end") << foreignRecord({ { "200",
        "1 \x1F"
        "aA\x81" } }) << int(MarcError::NotGbk)
                                            << QStringLiteral("A\\x81");
    // Raw UTF-8 Chinese is reported as its own kind, Utf8Text, not as NotGbk.
    QTest::newRow("UTF-8 text") << foreignRecord({ { "200",
        "1 \x1F"
        "a" + QByteArray("红与黑UTF8") } })
                                << int(MarcError::Utf8Text) << QStringLiteral("红与黑UTF8");
}

void TestMarc::malformedRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QString, detail);
    try {
        readIso2709(bytes);
        // Any return from readIso2709 fails the row, since every row is malformed.
        QFAIL("read a malformed record");
    } catch (const MarcError &e) {
        QCOMPARE(int(e.kind()), kind);
        // The detail is compared only for rows that give one.
        if (!detail.isEmpty())
            QCOMPARE(e.detail(), detail);
    }
}

void TestMarc::price_data()
{
    QTest::addColumn<QString>("text");
    // `fen` is hundredths of a yuan.
    QTest::addColumn<qint64>("fen"); // -1: no amount, -2: refused
    QTest::newRow("currency letters") << "CNY1280.00" << qint64(128000);
    QTest::newRow("unit after") << "25.5元" << qint64(2550);
    // The third decimal is dropped: 12.345 gives 1234 fen.
    QTest::newRow("yuan sign, three decimals") << "￥12.345" << qint64(1234);
    QTest::newRow("blanks") << "  7 " << qint64(700);
    // Only the first amount counts when the subfield holds several.
    QTest::newRow("repeated subfield") << "12.50; 13.00" << qint64(1250);
    QTest::newRow("no digit") << "价格不详" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
    // The field keeps 13 digits of yuan; more would wrap, so the record is refused.
    QTest::newRow("13 digits") << "9999999999999.99" << qint64(999999999999999);
    // Seven leading zeros are ignored, leaving thirteen nines of yuan, or 999999999999900 fen.
    QTest::newRow("leading zeros take no room")
        << "00000009999999999999" << qint64(999999999999900);
    // Fourteen significant digits of yuan are refused rather than wrapped.
    QTest::newRow("14 digits") << "12345678901234" << qint64(-2);
    QTest::newRow("17 digits") << "CNY11111111111111111.00" << qint64(-2);
    QTest::newRow("40 digits") << QString(40, '1') << qint64(-2);
    QTest::newRow("two points") << "1.2.3" << qint64(-2);
}

void TestMarc::price()
{
    QFETCH(QString, text);
    QFETCH(qint64, fen);
    try {
        const std::optional<qint64> value = marcPrice(text);
        // No amount arrives as nullopt and compares as -1. A refusal arrives as a thrown
        // MarcError, and the catch checks that the row expected -2.
        QCOMPARE(value.value_or(-1), fen);
    } catch (const MarcError &e) {
        QCOMPARE(fen, qint64(-2));
        QCOMPARE(int(e.kind()), int(MarcError::BadPrice));
        // The detail names subfield 010$d and quotes the input inside the typographic quotes.
        QCOMPARE(e.detail(), QStringLiteral("010$d “%1”").arg(text));
    }
}

void TestMarc::display()
{
    QStringList tags;
    QStringList subfields;
    // Fills the ten template tags and their ten subfield entries that buildMarcDisplay lays out.
    BuildMarcTemplate(tags, subfields);
    QCOMPARE(tags.size(), 10);
    QCOMPARE(subfields.size(), 10);
    // A local time. Its time of day becomes part of the 005 shown below.
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 8, 7));

    // Title only: leader, 001, 005 and 200; the numbers are those of the record those
    // lines make, checked against the writer.
    const CatalogRow titleOnly { { "SJHRK", "0AB12CD34E" }, { "TITLE", "书名" },
        { "ISBN", QVariant() }, { "HDFS", QVariant() }, { "BMRQ", "2026-11-30" } };
    const MarcDisplay d = buildMarcDisplay(titleOnly, tags, subfields, now);
    QStringList texts;
    for (const MarcDisplayLabel &l : d.labels)
        texts << QStringLiteral("%1,%2,%3,%4").arg(l.left).arg(l.top).arg(l.isTag).arg(l.text);
    // The same fields written by hand. Its bytes give the expected leader text and record length.
    MarcRecord same;
    same.fields << MarcField::control("001", "0AB12CD34E")
                << MarcField::control("005", "20261130090807.0")
                << MarcField::variable("200", "1 ", { { 'a', "书名" } });
    const QByteArray bytes = writeIso2709(same);
    // Lines are 24 pixels apart starting at top 24. Tags sit at left 35 and contents at left 60,
    // and the leader is one label prefixed with its caption. Two empty labels at tops 120 and 144
    // follow the last field.
    QCOMPARE(texts,
        (QStringList { QStringLiteral("35,24,0,记录头标:") + QString::fromLatin1(bytes.left(24)),
            "35,48,1,001", "60,48,0,0AB12CD34E", "35,72,1,005", "60,72,0,20261130090807.0",
            "35,96,1,200", "60,96,0,1 $a书名", "35,120,0,", "35,144,0," }));
    // recordLength equals what writeIso2709 produces for the same fields.
    QCOMPARE(d.recordLength, int(bytes.size()));

    // Every entry of the template in order, with only the columns that hold a value.
    CatalogRow row = fullRow();
    // With CBBZ gone, the 225 line loses that subfield while keeping its other text.
    row.remove("CBBZ");
    const MarcDisplay full = buildMarcDisplay(row, tags, subfields, now);
    QStringList contents;
    for (const MarcDisplayLabel &l : full.labels)
        if (!l.isTag && l.top >= 96 && !l.text.isEmpty())
            contents << l.text;
    // 010 comes first, with HDFS shown as 59.7 rather than in the currency form yaz prints from
    // the file.
    QCOMPARE(contents.first(), QStringLiteral("  $a978-7-02-005944-9$b平装本$d59.7"));
    // The seventh line is 225, with first indicator 2.
    QCOMPARE(contents.at(6), QStringLiteral("2 $a中国古典文学读本丛书"));
    // The last line is 905, in the order $c PJH, $d FLH, $f FBS, $v JS.
    QCOMPARE(contents.last(), QStringLiteral("  $c12-1$dI242.47$f3$v上"));
    QCOMPARE(contents.size(), 10);
}

void TestMarc::exportThenImport()
{
    TestTree tree;
    tree.openAsSuperUser();
    // WorkDate is what import stamps into BMRQ and DGRQ, checked at the end.
    tree.state().WorkDate = QDate(2026, 12, 14);
    FixedClock clock(kNowUtc);
    QSqlDatabase db = tree.db();

    const CatalogRow row = fullRow();
    QStringList columns;
    QVariantList values;
    for (auto it = row.begin(); it != row.end(); ++it) {
        columns << it.key();
        values << it.value();
    }
    // Five columns the exchange does not carry. They must come back null after the round trip.
    columns << "BLCBM"
            << "FCBM"
            << "PH"
            << "FYZ"
            << "CONTFILE";
    values << "并列丛编"
           << "分丛编"
           << "P1"
           << "F1"
           << "A.PDF";
    execSql(db,
        QStringLiteral("INSERT INTO TSG_TSGC (%1) VALUES (%2)")
            .arg(columns.join(','), QStringList(values.size(), "?").join(',')),
        values);
    // RK2 has a title only, and its first character is outside GBK.
    execSql(db, "INSERT INTO TSG_TSGC (SJHRK, TITLE) VALUES ('RK2', '𠀀只有题名')");

    QTemporaryDir dir;
    const QString file = marcExportFileName(dir.filePath("out"));
    // Applying marcExportFileName to its own result changes nothing.
    QCOMPARE(marcExportFileName(file), file);
    QCOMPARE(exportCatalogRecords(db, file, {}, clock).written, 2);
    // The second export appends to the same file, so the file holds three records: both rows, then
    // RK2 again.
    QCOMPARE(exportCatalogRecords(db, file, { "RK2" }, clock).written, 1);

    const QByteArray bytes = readFile(file);
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting on LF gives three record lines and the empty piece after the last LF.
    QCOMPARE(lines.size(), 4); // three records and the end
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < 3; ++i)
        QVERIFY(lines.at(i).endsWith("\x1D\r"));
    writeFile(dir.filePath("strip.mrc"), withoutLineEnds(bytes));
    LECTORA_REQUIRE_TOOLS("yaz-marcdump");
    const YazResult dump = yazDump(dir.filePath("strip.mrc"));
    QCOMPARE(dump.exitCode, 0);
    QCOMPARE(dump.err, QString());
    // One 001 line per record.
    QCOMPARE(dump.out.count(QStringLiteral("\n001 ")), 3);
    QVERIFY(
        dump.out.contains(QStringLiteral("010    $a 978-7-02-005944-9 $b 平装本 $d ￥59.70\n")));
    // The blanks around FJ are trimmed in 215 $e.
    QVERIFY(dump.out.contains(QStringLiteral("215    $a 1606页 $c 图 $d 32开 $e 光盘1张\n")));
    // A row with no ISBN or price still gets a 010 with an empty $z, and its title outside GBK
    // reads back through GB18030.
    QVERIFY(dump.out.contains(QStringLiteral("010    $z \n200 1  $a 𠀀只有题名\n")));
    QVERIFY(dump.out.contains(
        QStringLiteral("005 ") + kNowUtc.toLocalTime().toString("yyyyMMddHHmmss") + ".0\n"));

    // Emptying the table means only imported rows remain to be checked.
    execSql(db, "DELETE FROM TSG_TSGC");
    const MarcImportResult result = importMarcFile(db, file, tree.state(), clock);
    QCOMPARE(result.imported, 3);
    QVERIFY(result.malformedRecords.isEmpty());

    // Only the full row has an ISBN, so exactly one row must match.
    QSqlQuery q = execSql(db, "SELECT * FROM TSG_TSGC WHERE ISBN IS NOT NULL");
    QVERIFY(q.next());
    const CatalogRow back = catalogRowFrom(q.record());
    QVERIFY(!q.next());
    const QStringList exchanged { "TITLE", "BLTITLE", "FTITLE", "DYZRZ", "QTZRZ", "BBBC", "CBD",
        "CBZ", "CBRQ", "YJCS", "TB", "KB", "CBM", "CBBZ", "ISBN", "ZD", "ZPYZ", "WXLX", "FLMC",
        "ZTC", "FLH", "PJH", "JS" };
    for (const QString &c : exchanged)
        QCOMPARE(catalogText(back, c), catalogText(row, c));
    // The price comes back from 010 $d as the same number.
    QCOMPARE(back.value("HDFS").toDouble(), 59.7);
    QCOMPARE(catalogText(back, "FJ"), QStringLiteral("光盘1张"));
    // None of these columns survives the exchange.
    for (const char *c : { "FBS", "SSH", "BLCBM", "FCBM", "PH", "FYZ", "CONTFILE" })
        QVERIFY2(back.value(c).isNull(), c);
    // BMR is set to the super user's name. BMRQ and DGRQ take the tree's WorkDate, not the BMRQ
    // that was exported.
    QCOMPARE(catalogText(back, "BMR"), QStringLiteral("系统管理员"));
    QCOMPARE(catalogText(back, "BMRQ"), QStringLiteral("2026-12-14"));
    QCOMPARE(catalogText(back, "DGRQ"), QStringLiteral("2026-12-14"));
    QCOMPARE(back.value("XSZR").toInt(), 0);
    const QString key = catalogText(back, "SJHRK");
    // Import assigns a fresh key, never the exported "RK…" one, with at most ten characters.
    QVERIFY(!key.startsWith("RK") && !key.isEmpty() && key.size() <= 10);
    QCOMPARE(scalar(db, "SELECT COUNT(DISTINCT SJHRK) FROM TSG_TSGC").toInt(), 3);
    // Both copies of RK2 were imported as separate rows.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TSG_TSGC WHERE TITLE = '𠀀只有题名' AND ISBN IS NULL")
                 .toInt(),
        2);
}

void TestMarc::importForeignFile()
{
    TestTree tree;
    tree.openAsSuperUser();
    FixedClock clock(kNowUtc);
    QSqlDatabase db = tree.db();

    // A GBK record as another system would write it, with price, language, two 606 $a values and a
    // 905.
    const QByteArray book = foreignRecord({
        { "001", "CAL0001" },
        { "010",
            "  \x1F"
            "a7-5357-0001-X\x1F"
            "dCNY1280.00" },
        { "101",
            "0 \x1F"
            "achieng" },
        { "200",
            "1 \x1F"
            "a" + gbk("红与黑")
                + "\x1F"
                  "f"
                + gbk("司汤达") },
        { "606",
            "0 \x1F"
            "a" + gbk("小说")
                + "\x1F"
                  "a"
                + gbk("法国") },
        { "905",
            "  \x1F"
            "dI565.44\x1F"
            "c7\x1F"
            "v1" },
    });
    // The price carries a 元 unit. Of the two 200 fields, the second supplies the title.
    const QByteArray second = foreignRecord({
        { "010",
            "  \x1F"
            "d25.5"
                + gbk("元") },
        { "200",
            "1 \x1F"
            "a" + gbk("第一题名") },
        { "200",
            "1 \x1F"
            "a" + toGbk(QString::fromUtf8("𪛖后")) }, // the last field of a tag counts
        { "300",
            "  \x1F"
            "a" + toGbk(QString(100, QChar(0x6CE8))) }, // 200 bytes fill a field of 200
    });
    // Level 's' marks a serial.
    const QByteArray serial = foreignRecord({ { "200",
                                                "1 \x1F"
                                                "a" + gbk("期刊") } },
        's');
    // The price has no digit, so the record is imported with a null HDFS.
    const QByteArray noPrice = foreignRecord({ { "010",
                                                   "  \x1F"
                                                   "d" + gbk("赠送") },
        { "200",
            "1 \x1F"
            "aX" } });
    // The record model and the in-place reader map a record alike.
    QCOMPARE(marcToCatalogColumns(readIso2709(book)), marcToCatalogColumns(Iso2709View(book)));
    QCOMPARE(marcToCatalogColumns(readIso2709(second)), marcToCatalogColumns(Iso2709View(second)));
    QByteArray badDirectory = book;
    // The first entry's length becomes 9999, so the record fails to read.
    badDirectory.replace(24 + 3, 4, "9999");

    // Record numbers by line: 1 book, 2 "short", 3 serial, 4 badDirectory, 5 noPrice, then an
    // empty line that is not counted, then 6 second.
    const QByteArray file = book + "\r\n" + "short\r\n" + serial + "\r\n" + badDirectory + "\r\n"
        + noPrice + "\n" + "\r\n" + second; // a last line without its line end
    QTemporaryDir dir;
    writeFile(dir.filePath("in.iso"), file);

    QList<int> seen;
    const MarcImportResult result = importMarcFile(
        db, dir.filePath("in.iso"), tree.state(), clock, [&](int line) { seen << line; });
    QCOMPARE(result.imported, 3); // the record whose price has no digit with no price
    // The serial is counted on its own and not imported.
    QCOMPARE(result.serials, 1);
    QCOMPARE(result.malformedRecords, (QList<int> { 2, 4 }));
    QCOMPARE(seen, (QList<int> { 1, 2, 3, 4, 5, 6 })); // empty lines are no records
    QVERIFY(marcImportDoneMessage(result).startsWith(QStringLiteral("数据转换完毕!  ")));
    // The done message carries the malformed count of 2 and the serial count of 1.
    QVERIFY(marcImportDoneMessage(result).contains(QStringLiteral(" 2 ")));
    QVERIFY(marcImportDoneMessage(result).contains(QStringLiteral(" 1 ")));
    QVERIFY(scalar(db, "SELECT HDFS FROM TSG_TSGC WHERE TITLE = 'X'").isNull());

    QSqlQuery q = execSql(db,
        "SELECT TITLE, DYZRZ, ISBN, HDFS, ZPYZ, ZTC, FLH, PJH, JS, FBS FROM TSG_TSGC "
        "ORDER BY HDFS DESC");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("红与黑"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("司汤达"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("7-5357-0001-X"));
    // CNY1280.00 is stored as 1280.
    QCOMPARE(q.value(3).toDouble(), 1280.0);
    // The 101 $a value "chieng" is stored as "chi".
    QCOMPARE(q.value(4).toString(), QStringLiteral("chi"));
    // Repeated 606 $a values are joined with "; ".
    QCOMPARE(q.value(5).toString(), QStringLiteral("小说; 法国"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("I565.44"));
    QCOMPARE(q.value(7).toString(), QStringLiteral("7"));
    QCOMPARE(q.value(8).toString(), QStringLiteral("1"));
    // Without a 905 $f, FBS stays null.
    QVERIFY(q.value(9).isNull());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString::fromUtf8("𪛖后"));
    QCOMPARE(q.value(3).toDouble(), 25.5);
    // An 010 with only $d leaves ISBN null.
    QVERIFY(q.value(2).isNull());
    // 100 characters of two GBK bytes each fill the 200-byte FLMC column exactly.
    QCOMPARE(scalar(db, "SELECT FLMC FROM TSG_TSGC WHERE HDFS = 25.5").toString(),
        QString(100, QChar(0x6CE8)));
}

void TestMarc::importIsOneTransaction()
{
    TestTree tree;
    tree.openAsSuperUser();
    FixedClock clock(kNowUtc);
    QSqlDatabase db = tree.db();
    // The trigger aborts only the insert of the third record, after two good rows went in.
    execSql(db,
        "CREATE TRIGGER refuse BEFORE INSERT ON TSG_TSGC WHEN NEW.TITLE = 'boom' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QByteArray good = foreignRecord({ { "200",
        "1 \x1F"
        "agood" } });
    const QByteArray boom = foreignRecord({ { "200",
        "1 \x1F"
        "aboom" } });
    QTemporaryDir dir;
    writeFile(dir.filePath("in.mrc"), good + "\r\n" + good + "\r\n" + boom + "\r\n");
    QVERIFY_THROWS_EXCEPTION(
        DbError, importMarcFile(db, dir.filePath("in.mrc"), tree.state(), clock));
    // Nothing remains, so the two earlier inserts were rolled back with the failing one.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TSG_TSGC").toInt(), 0);

    QVERIFY_THROWS_EXCEPTION(
        MarcFileError, importMarcFile(db, dir.filePath("missing.mrc"), tree.state(), clock));
}

void TestMarc::importTakesExactlyOrCounts_data()
{
    QTest::addColumn<QByteArray>("file");
    // Titles must come back in the order they stand in the file.
    QTest::addColumn<QStringList>("titles"); // stored, in the order of the file
    // Each expected log line is later prefixed with the file path and "：".
    QTest::addColumn<QStringList>("log"); // after "<file>："
    QTest::addColumn<QString>("notice");

    QList<QByteArray> r;
    // Three minimal records, with titles A, B and C.
    for (const char *title : { "A", "B", "C" })
        r << foreignRecord({ { "200",
            QByteArray("1 \x1F"
                       "a")
                + title } });
    // Files from other systems: every record is read, whatever stands between them.
    const QString allThree = QStringLiteral("数据转换完毕!  \n共导入 3 条记录。");
    const QStringList abc { "A", "B", "C" };
    QTest::newRow("no line ends") << r[0] + r[1] + r[2] << abc << QStringList {} << allThree;
    QTest::newRow("CR alone") << r[0] + "\r" + r[1] + "\r" + r[2] + "\r" << abc << QStringList {}
                              << allThree;
    QTest::newRow("LF, last without")
        << r[0] + "\n" + r[1] + "\n" + r[2] << abc << QStringList {} << allThree;
    QTest::newRow("no terminators, by leader length")
        << r[0].chopped(1) + r[1].chopped(1) + r[2].chopped(1) + "\r\n"
        << abc << QStringList {} << allThree;

    // 200 KiB from a fixed seed, so the outcome is the same on every run.
    const QByteArray random = randomBytes(200 * 1024, 2026);
    QTest::newRow("random bytes")
        << random << QStringList {}
        << QStringList { QStringLiteral("第 1 条记录（第 0 字节起）不是CMARC记录，已跳过") }
        << QStringLiteral(
               "数据转换完毕!  \n共导入 0 条记录。\n有 1 条不是完整的CMARC记录，已跳过。");
    QTest::newRow("random bytes between records")
        << r[0] + random.left(2000) + r[1] << QStringList { "A", "B" }
        << QStringList { QStringLiteral("第 2 条记录（第 %1 字节起）不是CMARC记录，已跳过")
                             .arg(r[0].size()) }
        << QStringLiteral(
               "数据转换完毕!  \n共导入 2 条记录。\n有 1 条不是完整的CMARC记录，已跳过。");

    // Without terminators and line ends a record ends where its directory says.
    QByteArray longLeader = r[0].chopped(1);
    longLeader.replace(0, 5, "00999");
    QTest::newRow("no terminators, first record length wrong")
        << longLeader + r[1].chopped(1) + r[2].chopped(1) << abc << QStringList {} << allThree;
    QByteArray badDigits = r[1].chopped(1);
    badDigits.replace(0, 5, "0O05I");
    // The second record starts at r[0].size() - 1 because the first lost its terminator.
    const int second = int(r[0].size()) - 1;
    QTest::newRow("no terminators, second leader damaged")
        << r[0].chopped(1) + badDigits + r[2].chopped(1) << QStringList { "A", "C" }
        << QStringList { QStringLiteral("第 2 条记录（第 %1 字节起）不是CMARC记录，已跳过")
                             .arg(second) }
        << QStringLiteral(
               "数据转换完毕!  \n共导入 2 条记录。\n有 1 条不是完整的CMARC记录，已跳过。");
    QByteArray longField = r[1].chopped(1);
    // The 200 entry claims 0999 bytes, but the field really is "1 \x1FaB\x1E", 6 bytes.
    longField.replace(24 + 3, 4, "0999");
    QTest::newRow("no terminators, second directory claims too much")
        << r[0].chopped(1) + longField + r[2].chopped(1) << QStringList { "A", "C" }
        << QStringList { QStringLiteral(
               "第 2 条记录（第 %1 字节起）不是完整的CMARC记录：目录中 200 "
               "字段的长度 0999、起始位置 00000 与数据不符：该字段实有 "
               "6 字节，已跳过")
                             .arg(second) }
        << QStringLiteral(
               "数据转换完毕!  \n共导入 2 条记录。\n有 1 条不是完整的CMARC记录，已跳过。");

    // A record whose leader's length ends at its terminator is read whole by it: a
    // directory that lies about a field refuses that record, named with why, and the
    // records after it are read as they stand.
    const QString skippedOne = QStringLiteral(
        "数据转换完毕!  \n共导入 2 条记录。\n有 1 条不是完整的CMARC记录，已跳过。");
    // The second record starts after r[0] and its CR LF, hence + 2.
    const int afterFirst = int(r[0].size()) + 2;
    QTest::newRow("directory length 3 bytes over")
        << r[0] + "\r\n" + lyingDirectory(3) + "\r\n" + r[2] << QStringList { "A", "C" }
        << QStringList { QStringLiteral(
               "第 2 条记录（第 %1 字节起）不是完整的CMARC记录：目录中 200 "
               "字段的长度 0020、起始位置 00003 与数据不符：该字段实有 "
               "17 字节，已跳过")
                             .arg(afterFirst) }
        << skippedOne;
    QTest::newRow("directory length 5 bytes short")
        << r[0] + "\r\n" + lyingDirectory(-5) + "\r\n" + r[2] << QStringList { "A", "C" }
        << QStringList { QStringLiteral(
               "第 2 条记录（第 %1 字节起）不是完整的CMARC记录：目录中 200 "
               "字段的长度 0012、起始位置 00003 与数据不符：该字段实有 "
               "17 字节，已跳过")
                             .arg(afterFirst) }
        << skippedOne;
    QTest::newRow("field over 9999 bytes")
        << r[0] + "\r\n" + overLongField() + "\r\n" + r[2] << QStringList { "A", "C" }
        << QStringList { QStringLiteral(
               "第 2 条记录（第 %1 字节起）606 字段有 20805 字节，超出CMARC"
               "格式的长度（字段9999字节，记录99999字节），已跳过")
                             .arg(afterFirst) }
        << skippedOne;

    const QString refusedOne = QStringLiteral("数据转换完毕!  \n共导入 1 条记录。\n"
                                              "有 1 条记录的内容不能照原样存入（不是GBK编码的文字、"
                                              "价格超出、超出字段宽度），未导入：第 2 条。");
    // Its 17-digit price exceeds the 13 digits of yuan the field keeps, so the record is refused
    // and named by its 001, P17.
    const QByteArray dear = foreignRecord({ { "001", "P17" },
        { "010",
            "  \x1F"
            "dCNY11111111111111111.00" },
        { "200",
            "1 \x1F"
            "a" + gbk("贵") } });
    QTest::newRow("price beyond the field")
        << r[0] + dear << QStringList { "A" }
        << QStringList { QStringLiteral(
               "第 2 条记录（第 %1 字节起，001 P17）010$d “CNY11111111111111111.00” "
               "不是价格字段能存放的金额，未导入")
                             .arg(r[0].size()) }
        << refusedOne;
    const QByteArray notGbk = foreignRecord({ { "001", "B7" },
        { "200",
            "1 \x1F"
            "a" + gbk("红")
                + "\xFF" + gbk("与黑") } });
    QTest::newRow("bytes that are no GBK")
        << r[0] + notGbk << QStringList { "A" }
        << QStringList { QStringLiteral("第 2 条记录（第 %1 字节起，001 B7）200$a “红\\xFF与黑” "
                                        "含有不是GBK编码的字节，未导入")
                             .arg(r[0].size()) }
        << refusedOne;
    // A is plain ASCII and U8 is UTF-8, so the whole file is read as UTF-8 and the log says so.
    const QByteArray utf8 = foreignRecord({ { "001", "U8" },
        { "200",
            "1 \x1F"
            "a" + QByteArray("红与黑UTF8") } });
    QTest::newRow("UTF-8 text") << r[0] + utf8 << QStringList { "A", "红与黑UTF8" }
                                << QStringList { QStringLiteral("文件是UTF-8编码，按UTF-8读入") }
                                << QStringLiteral("数据转换完毕!  \n共导入 2 条记录。");
    // Five digits cannot tell a record over 99,999 bytes: its leader says 00000.
    QList<QPair<QByteArray, QByteArray>> fields { { "001", "H1" } };
    // Eleven 606 fields of 9500 + 5 bytes make 104555 bytes, more than five leader digits hold.
    for (int i = 0; i < 11; ++i)
        fields.append({ "606",
            "1 \x1F"
            "a" + QByteArray(9500, 'x') });
    QByteArray huge = foreignRecord(fields);
    // foreignRecord wrote six length digits, which moved its level write from position 7 onto the
    // 'a'. Eight bytes replacing nine restore a 24-byte leader that reads 00000 with level 'm'.
    huge.replace(0, 9, "00000nam"); // six digits of length, and the level moved by one
    QTest::newRow("longer than 99,999 bytes")
        << r[0] + huge + r[1] << QStringList { "A", "B" }
        << QStringList { QStringLiteral("第 2 条记录（第 %1 字节起）超出CMARC格式的长度"
                                        "（字段9999字节，记录99999字节），已跳过")
                             .arg(r[0].size()) }
        << QStringLiteral(
               "数据转换完毕!  \n共导入 2 条记录。\n有 1 条不是完整的CMARC记录，已跳过。");
    QTest::newRow("a field without indicators")
        << r[0]
            + foreignRecord({ { "200",
                "\x1F"
                "aNo" } })
            + r[1]
        << QStringList { "A", "B" }
        << QStringList { QStringLiteral("第 2 条记录（第 %1 字节起）不是完整的CMARC记录："
                                        "200 字段没有两位指示符，已跳过")
                             .arg(r[0].size()) }
        << QStringLiteral(
               "数据转换完毕!  \n共导入 2 条记录。\n有 1 条不是完整的CMARC记录，已跳过。");
    QByteArray offByOne = r[1];
    // One field gives a 13-byte directory, so the base is 24 + 13 = 37, not 38.
    offByOne.replace(12, 5, "00038"); // one field: its data starts at 37
    QTest::newRow("base address off by one")
        << r[0] + offByOne + r[2] << QStringList { "A", "C" }
        << QStringList { QStringLiteral("第 2 条记录（第 %1 字节起）不是完整的CMARC记录：记录头标的"
                                        "基地址 00038 与目录不符：数据从第 37 字节起，已跳过")
                             .arg(r[0].size()) }
        << QStringLiteral(
               "数据转换完毕!  \n共导入 2 条记录。\n有 1 条不是完整的CMARC记录，已跳过。");
    // The ISBN is 21 bytes against a 20-byte column, so the record is refused rather than cut.
    const QByteArray wide = foreignRecord({ { "010",
                                                "  \x1F"
                                                "a978-7-02-005944-9-X12" },
        { "200",
            "1 \x1F"
            "aW" } });
    QTest::newRow("wider than its field")
        << r[0] + wide << QStringList { "A" }
        << QStringList { QStringLiteral("第 2 条记录（第 %1 字节起）ISBN “978-7-02-005944-9-X12” "
                                        "有 21 字节，超出字段的 20 字节，未导入")
                             .arg(r[0].size()) }
        << refusedOne;
    // A 700 alone maps to no catalogue column, and an empty record has no data field. Both are
    // skipped, and the second starts at the first's size.
    QTest::newRow("no field the catalogue takes")
        << foreignRecord({ { "700",
               "  \x1F"
               "a" + gbk("某人") } })
            + foreignRecord({})
        << QStringList {}
        << QStringList { QStringLiteral("第 1 条记录（第 0 字节起）没有图书编目所用的字段，已跳过"),
               QStringLiteral(
                   "第 2 条记录（第 %1 字节起）不是完整的CMARC记录：没有数据字段，已跳过")
                   .arg(foreignRecord({ { "700",
                                          "  \x1F"
                                          "a" + gbk("某人") } })
                            .size()) }
        << QStringLiteral(
               "数据转换完毕!  \n共导入 0 条记录。\n有 2 条不是完整的CMARC记录，已跳过。");
}

// Every record arrives as it stands, or is passed over or refused, counted and named.
void TestMarc::importTakesExactlyOrCounts()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, log);
    QFETCH(QString, notice);
    TestTree tree;
    tree.openAsSuperUser();
    FixedClock clock(kNowUtc);
    QTemporaryDir dir;
    const QString name = dir.filePath("in.mrc");
    writeFile(name, file);
    const MarcImportResult result = importMarcFile(tree.db(), name, tree.state(), clock);
    // Rows are read back in storage order, which matches the file order here.
    QCOMPARE(stringColumn(tree.db(), "SELECT TITLE FROM TSG_TSGC ORDER BY Mey"), titles);
    QCOMPARE(scalar(tree.db(), "SELECT COUNT(*) FROM TSG_TSGC").toInt(), titles.size());
    QCOMPARE(result.imported, titles.size());
    QStringList expected;
    for (const QString &line : log)
        expected << name + QStringLiteral("：") + line;
    QCOMPARE(result.log, expected);
    QCOMPARE(marcImportDoneMessage(result), notice);
    // The pointer to the log file is added only when something was logged.
    QCOMPARE(marcImportDoneMessage(result, "/x/cmarc.log"),
        log.isEmpty() ? notice : notice + QStringLiteral("\n详细情况见 /x/cmarc.log"));
}

void TestMarc::importDecidesEncodingOnTheWholeFile_data()
{
    QTest::addColumn<QStringList>("records"); // "codec|title", one record each, in file order
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("refusal"); // what the log or the refused file's message says

    // "À" is no common Chinese in GBK, and there are letters enough to show UTF-8.
    const QStringList latin { "Les Misérables", "José", "Zoë Müller", "À rebours" };
    // Tags each title with its codec, giving one "codec|title" entry per record.
    const auto in = [](const char *codec, const QStringList &titles) {
        QStringList records;
        for (const QString &title : titles)
            records << QLatin1String(codec) + QLatin1Char('|') + title;
        return records;
    };
    QTest::newRow("Chinese GBK") << in("gbk", { "红与黑", "张三" })
                                 << QStringList { "红与黑", "张三" } << QString();
    QTest::newRow("Chinese UTF-8")
        << in("utf-8", { "红与黑", "张三" }) << QStringList { "红与黑", "张三" } << QString();
    QTest::newRow("Latin accents UTF-8") << in("utf-8", latin) << latin << QString();
    // Cyrillic letters of two bytes read in GBK as a run of Chinese characters: both
    // readings are text, and the operator reads the file as UTF-8.
    QTest::newRow("Cyrillic UTF-8, asked")
        << in("utf-8", { "Война и мир" }) << QStringList { "Война и мир" } << QString();
    // cp1251 bytes are neither GBK nor UTF-8, so the record is refused.
    QTest::newRow("Cyrillic cp1251") << in("cp1251", { "Война и мир" }) << QStringList {}
                                     << QStringLiteral("含有不是GBK编码的字节，未导入");
    // These GBK bytes come first in the file, yet it must still be read as GBK.
    QTest::newRow("GBK 联通 first")
        << in("gbk", { "联通", "图书" }) << QStringList { "联通", "图书" } << QString();
    // "为学" in GBK is valid UTF-8 ("Ϊѧ"), the rest of the file is not.
    QTest::newRow("GBK whose first record is valid UTF-8")
        << in("gbk", { "为学", "中文" }) << QStringList { "为学", "中文" } << QString();
    // One record in UTF-8 inside a GBK file is refused by itself, and the GBK record is kept.
    QTest::newRow("a UTF-8 record in a GBK file")
        << in("gbk", { "中文" }) + in("utf-8", { "红与黑" }) << QStringList { "中文" }
        << QStringLiteral("文字是UTF-8编码，不是GBK编码：“200$a “红与黑””，未导入");
}

// Two-byte UTF-8 letters read as GBK would be other, valid characters: the whole file
// decides, and what cannot be told is refused, the library as it was.
void TestMarc::importDecidesEncodingOnTheWholeFile()
{
    QFETCH(QStringList, records);
    QFETCH(QStringList, stored);
    QFETCH(QString, refusal);
    QByteArray file;
    QStringList codecs;
    for (const QString &record : records) {
        const QString codec = record.section(QLatin1Char('|'), 0, 0);
        // The title encoded in the row's codec. An empty result means the encoding failed, and the
        // row stops at the QVERIFY.
        const QByteArray title = pythonEncoded(record.section(QLatin1Char('|'), 1), codec);
        QVERIFY(!title.isEmpty());
        file += foreignRecord({ { "200",
                    "1 \x1F"
                    "a" + title } })
            + "\r\n";
        codecs << codec;
    }
    TestTree tree;
    tree.openAsSuperUser();
    FixedClock clock(kNowUtc);
    QTemporaryDir dir;
    const QString name = dir.filePath("in.mrc");
    writeFile(name, file);
    // With duplicates removed, a size of 1 means the whole file uses one codec.
    codecs.removeDuplicates();
    // yaz cross-checks only accepted single-codec files. GBK files are read as GB18030.
    if (refusal.isEmpty() && codecs.size() == 1) {
        // An independent reader takes the file for the same records.
        const QString plain = dir.filePath("plain.mrc");
        writeFile(plain, withoutLineEnds(file));
        LECTORA_REQUIRE_TOOLS("yaz-marcdump");
        const YazResult yaz = yazDump(plain, codecs.first() == "gbk" ? "GB18030" : "UTF-8");
        QCOMPARE(yaz.exitCode, 0);
        for (const QString &title : stored)
            QVERIFY2(yaz.out.contains(QStringLiteral("$a ") + title), qPrintable(yaz.out));
    }
    QStringList log;
    ScriptedInteraction interaction;
    // Rows whose tag ends in ", asked" expect exactly one prompt and answer it No. Every other row
    // expects none.
    const bool asked = QByteArray(QTest::currentDataTag()).endsWith(", asked");
    if (asked)
        interaction.answer(QMessageBox::No);
    try {
        // A refusal of the whole file arrives as MarcFileError, and its text stands in for the
        // log.
        log = importMarcFile(tree.db(), name, tree.state(), clock).log;
    } catch (const MarcFileError &e) {
        log << e.text();
    }
    QCOMPARE(interaction.prompts().size(), asked ? 1 : 0);
    QStringList expected;
    for (const QString &title : stored)
        expected << QString::fromLatin1(title.toUtf8().toHex().toUpper());
    QCOMPARE(stringColumn(tree.db(), "SELECT hex(TITLE) FROM TSG_TSGC ORDER BY Mey"), expected);
    if (!refusal.isEmpty()) {
        QCOMPARE(log.size(), 1);
        QVERIFY2(
            log.first().contains(name) && log.first().contains(refusal), qPrintable(log.first()));
    }
}

// Characters GBK cannot hold are written in GB18030, which our import and a GB18030
// reader read back exactly, while a GBK reader loses them: the operator is told which
// records hold them. A price that would wrap is not written at all.
void TestMarc::exportNamesCharactersOutsideGbk()
{
    TestTree tree;
    tree.openAsSuperUser();
    FixedClock clock(kNowUtc);
    QSqlDatabase db = tree.db();
    execSql(db, "DELETE FROM TSG_TSGC");
    // RK1 holds an emoji, RK2 a character outside GBK, and RK3 plain GBK text. RK4's price of
    // 1.1e39 is too large for the price field.
    execSql(db,
        "INSERT INTO TSG_TSGC (SJHRK, TITLE, HDFS) VALUES ('RK1', '笑😀脸', 12.5), "
        "('RK2', '𠀀字', NULL), ('RK3', '平常', 3), ('RK4', '旧价', 1.1e39)");
    QTemporaryDir dir;
    const QString file = dir.filePath("out.mrc");
    const MarcExportResult result = exportCatalogRecords(db, file, {}, clock);
    QCOMPARE(result.written, 3);
    // Only RK4 is refused. The two rows with characters outside GBK are written anyway.
    QCOMPARE(result.refusedKeys, QStringList { "RK4" });
    // The message lists refused records first, then each GB18030 record followed by its characters
    // outside GBK.
    QCOMPARE(marcRefusedMessage(result),
        QStringLiteral("以下记录超出CMARC格式的长度（字段9999字节，记录99999字节）或价格不是金额，"
                       "未导出：\nRK4 旧价\n\n"
                       "以下记录含有GBK编码以外的字符，已按GB18030编码写出，只读GBK编码的系统读不出"
                       "这些字符：\nRK1 笑😀脸：😀\nRK2 𠀀字：𠀀"));
    // Log lines follow the rows in order, each prefixed with the file path.
    QCOMPARE(result.log,
        (QStringList {
            file + QStringLiteral("：记录 RK1 笑😀脸 含有GBK编码以外的字符 😀，已按GB18030编码写出"),
            file + QStringLiteral("：记录 RK2 𠀀字 含有GBK编码以外的字符 𠀀，已按GB18030编码写出"),
            file
                + QStringLiteral(
                    "：记录 RK4 旧价 010$d “1.1e+39” 不是价格字段能存放的金额，未导出") }));

    writeFile(dir.filePath("strip.mrc"), withoutLineEnds(readFile(file)));
    LECTORA_REQUIRE_TOOLS("yaz-marcdump");
    // Read as GB18030, the emoji and the character outside GBK both come back.
    const YazResult wide = yazDump(dir.filePath("strip.mrc"));
    QCOMPARE(wide.exitCode, 0);
    QVERIFY(wide.out.contains(QStringLiteral("200 1  $a 笑😀脸\n")));
    QVERIFY(wide.out.contains(QStringLiteral("200 1  $a 𠀀字\n")));
    // RK1's price is written with two decimals, followed by an empty $z.
    QVERIFY(wide.out.contains(QStringLiteral("010    $d ￥12.50 $z \n")));
    QProcess gbkOnly;
    // A reader limited to GBK still reads the plain record but loses both titles that contain
    // characters outside GBK.
    gbkOnly.start(QStringLiteral("yaz-marcdump"),
        { "-i", "marc", "-o", "line", "-f", "GBK", "-t", "UTF-8", dir.filePath("strip.mrc") });
    QVERIFY(gbkOnly.waitForFinished(30000));
    const QString narrow = QString::fromUtf8(gbkOnly.readAllStandardOutput());
    QVERIFY(narrow.contains(QStringLiteral("200 1  $a 平常\n")));
    QVERIFY(!narrow.contains(QStringLiteral("笑😀脸")) && !narrow.contains(QStringLiteral("𠀀字")));

    execSql(db, "DELETE FROM TSG_TSGC");
    const MarcImportResult back = importMarcFile(db, file, tree.state(), clock);
    QCOMPARE(back.imported, 3);
    // Import reads GB18030 back exactly and logs nothing.
    QVERIFY(back.log.isEmpty());
    QCOMPARE(stringColumn(db, "SELECT TITLE FROM TSG_TSGC ORDER BY Mey"),
        (QStringList { "笑😀脸", "𠀀字", "平常" }));
    // The null price comes back as an empty string.
    QCOMPARE(stringColumn(db, "SELECT HDFS FROM TSG_TSGC ORDER BY Mey"),
        (QStringList { "12.5", "", "3" }));
}

// An earlier export, and the log of earlier imports, that the system would not give the
// length of once opened: the export and the log are refused naming the file, and the file
// keeps every byte it had.
void TestMarc::exportKeepsAFileWhoseLengthCannotBeRead()
{
    TestTree tree;
    tree.openAsSuperUser();
    FixedClock clock(kNowUtc);
    QSqlDatabase db = tree.db();
    execSql(db, "DELETE FROM TSG_TSGC");
    execSql(db, "INSERT INTO TSG_TSGC (SJHRK, TITLE) VALUES ('RK1', '书名')");
    QTemporaryDir dir;
    const QString file = dir.filePath("out.mrc");
    QCOMPARE(exportCatalogRecords(db, file, {}, clock).written, 1);
    // The bytes from before the failing runs, compared again at the end.
    const QByteArray earlier = readFile(file);
    const QString log = appendMarcLog(dir.path(), { "第一次导入" }, clock);
    const QByteArray earlierLog = readFile(log);
    QVERIFY(!earlier.isEmpty() && !earlierLog.isEmpty());

    // The status is 0 only when both writes were refused naming their own file.
    const int status = runWithFailingFstat([&] {
        int refused = 0;
        // The export runs first and the log append second. refused == 0 therefore expects the
        // export's file name in the first error and the log's path in the second.
        for (const auto &write : std::initializer_list<std::function<void()>> {
                 [&] { exportCatalogRecords(db, file, {}, clock); },
                 [&] { appendMarcLog(dir.path(), { "第二次导入" }, clock); } }) {
            try {
                write();
            } catch (const MarcFileError &error) {
                // Only a refusal that names its own file is counted.
                if (error.text().contains(refused == 0 ? file : log))
                    ++refused;
            }
        }
        return refused == 2 ? 0 : 1;
    });
    QCOMPARE(status, 0);
    // Both files must keep every byte they had before the refused writes.
    QCOMPARE(readFile(file), earlier);
    QCOMPARE(readFile(log), earlierLog);
}

QTEST_GUILESS_MAIN(TestMarc)
#include "tst_marc.moc"
