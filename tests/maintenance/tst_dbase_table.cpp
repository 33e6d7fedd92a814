/*
 * Tests the dBASE and Visual FoxPro table reader DbfTable and the code page decoder CodePageText
 * against files and decodings produced by python3, not by the reader itself. initTestCase checks
 * the shared temporary folder and writes three fixture tables into it once. The reading tests open
 * those tables. The damage tests read BOOKS3.dbf, change bytes of a copy and write it under
 * another name, so they rely on the fixtures being written first and never changed. The code page
 * tests run python3 for each data row to build the expected characters, and the mark tests check
 * how a header's language-driver byte maps to a code page number.
 */
#include "damaged_variants.h"
#include "maintenance/dbase_table.h"
#include "maintenance_fixture.h"
#include "reading_after_refusals.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using lectora::maintenance::DbfTable;

// Registers std::optional<QString> with the meta-type system so that codePageReadingAfterARefusal
// can use it as a data column and QFETCH it, with an empty optional meaning the bytes must be
// refused.
Q_DECLARE_METATYPE(std::optional<QString>)

// The tables are written by python3-dbf, an independent implementation of the formats,
// so the reader is judged against files it did not write itself.
class TestDbaseTable : public QObject
{
    Q_OBJECT

private:
    // One folder shared by every test: the fixtures written in initTestCase, the damaged copies,
    // the python decoding tables and the files derived from BOOKS3 all live here for the whole
    // run.
    QTemporaryDir m_dir;

    // Writes BOOKS3.dbf as a dBASE III table in cp936 with a memo column and a deleted third row,
    // vfpbooks.dbf as a Visual FoxPro table with integer, double, datetime and currency columns,
    // and nulls.dbf with nullable columns set to dbf.Null. The memo of BOOKS3's first row repeats
    // a two-character string 300 times, so it spans more than one memo block.
    void writeFixtures()
    {
        const QString script = QStringLiteral(R"PY(
import datetime, sys, warnings
warnings.simplefilter('ignore')
import dbf
folder = sys.argv[1]
t = dbf.Table(folder + '/BOOKS3.dbf',
    'TITLE C(30); COPIES N(5,0); PRICE N(10,2); ARRIVED D; LENT L; NOTE M',
    dbf_type='db3', codepage='cp936')
t.open(dbf.READ_WRITE)
t.append(('中文书名 第一卷', 42, 12.5, datetime.date(2001, 2, 3), True, '备注' * 300))
t.append(('', None, None, None, False, ''))
t.append(('Deleted row', 1, 1.0, datetime.date(1999, 12, 31), None, 'x'))
dbf.delete(t[2])
t.close()
v = dbf.Table(folder + '/vfpbooks.dbf',
    'TITLE C(20); COUNT I; RATE B; ARRIVED D; STAMP T; LENT L; NOTE M; FEE Y',
    dbf_type='vfp', codepage='cp936')
v.open(dbf.READ_WRITE)
v.append(('图书馆', -7, 1.25, datetime.date(2020, 1, 2),
    datetime.datetime(2020, 1, 2, 3, 4, 5), False, '第二条备注 memo', 3.5))
v.append(('Second', 123456, -2.5, datetime.date(1998, 7, 8),
    datetime.datetime(1998, 7, 8, 0, 0, 0), True, '', 0.25))
v.close()
n = dbf.Table(folder + '/nulls.dbf', 'NAME C(20) NULL; COUNT I NULL; NOTE M NULL',
    dbf_type='vfp', codepage='cp936')
n.open(dbf.READ_WRITE)
n.append(('甲', dbf.Null, '乙'))
n.append((dbf.Null, 5, dbf.Null))
n.close()
)PY");
        // runPython gives back an empty string on success, otherwise text to show as the reason
        // the test failed.
        const QString failure = lectora::test::runPython(script, m_dir.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private slots:
    void initTestCase()
    {
        // An invalid folder would leave every later file path pointing nowhere, so it is checked
        // before anything is written.
        QVERIFY(m_dir.isValid());
        LECTORA_REQUIRE_PYTHON_MODULE("dbf");
        // Runs after the module check, because the fixture script imports dbf.
        writeFixtures();
    }

    void readsDbaseThreeWithMemo()
    {
        DbfTable table;
        QVERIFY2(table.open(m_dir.filePath("BOOKS3.dbf")), qPrintable(table.errorText()));
        // Checks the version byte read from the header of the file python3-dbf wrote for a db3
        // table with a memo.
        QCOMPARE(table.version(), 0x83);
        QCOMPARE(table.fields().size(), 6);
        // The field was declared as PRICE, so the lookup by "price" finding index 2 shows that
        // names are matched without regard to case.
        QCOMPARE(table.fieldIndex("price"), 2);
        QCOMPARE(table.fields().at(2).decimals, 2);
        // The deleted third row is still counted: recordCount covers every stored record, and
        // deletion is reported separately by isDeleted.
        QCOMPARE(table.recordCount(), 3);

        QCOMPARE(table.value(0, 0).toString(), QStringLiteral("中文书名 第一卷"));
        // An N(5,0) value compares equal to a qlonglong, so whole numeric fields are read as
        // 64-bit integers, not as doubles.
        QCOMPARE(table.value(0, 1), QVariant(qlonglong(42)));
        QCOMPARE(table.value(0, 2).toDouble(), 12.5);
        QCOMPARE(table.value(0, 3).toDate(), QDate(2001, 2, 3));
        QCOMPARE(table.value(0, 4), QVariant(true));
        // A memo longer than one block.
        QCOMPARE(table.value(0, 5).toString(), QStringLiteral("备注").repeated(300));

        // The second row was appended with empty strings, None and False. Character, numeric and
        // date fields read as null, the logical field keeps its stored false, and the empty memo
        // reads as empty text.
        const QVariantList blank = table.record(1);
        QVERIFY(blank.at(0).isNull());
        QVERIFY(blank.at(1).isNull());
        QVERIFY(blank.at(2).isNull());
        QVERIFY(blank.at(3).isNull());
        QCOMPARE(blank.at(4), QVariant(false));
        QVERIFY(blank.at(5).toString().isEmpty());

        // The row deleted by dbf.delete is still readable through value and record, and only
        // isDeleted tells it apart from the others.
        QVERIFY(!table.isDeleted(0));
        QVERIFY(table.isDeleted(2));
    }

    void readsVisualFoxProWithMemo()
    {
        DbfTable table;
        QVERIFY2(table.open(m_dir.filePath("vfpbooks.dbf")), qPrintable(table.errorText()));
        // The table was created with dbf_type='vfp', so its version byte must be recognised as
        // Visual FoxPro.
        QVERIFY(table.isVisualFoxPro());
        QCOMPARE(table.fields().size(), 8);
        QCOMPARE(table.recordCount(), 2);

        const QVariantList first = table.record(0);
        QCOMPARE(first.at(0).toString(), QStringLiteral("图书馆"));
        QCOMPARE(first.at(1), QVariant(-7));
        QCOMPARE(first.at(2).toDouble(), 1.25);
        QCOMPARE(first.at(3).toDate(), QDate(2020, 1, 2));
        // STAMP is a T field, read as a QDateTime whose date and time of day both come from the
        // stored value.
        QCOMPARE(first.at(4).toDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(first.at(5), QVariant(false));
        QCOMPARE(first.at(6).toString(), QStringLiteral("第二条备注 memo"));
        // FEE is a Y (currency) field, so 3.5 and 0.25 must come back exactly as written.
        QCOMPARE(first.at(7).toDouble(), 3.5);

        const QVariantList second = table.record(1);
        QCOMPARE(second.at(0).toString(), QStringLiteral("Second"));
        QCOMPARE(second.at(1), QVariant(123456));
        QCOMPARE(second.at(2).toDouble(), -2.5);
        QCOMPARE(second.at(4).toDateTime(), QDateTime(QDate(1998, 7, 8), QTime(0, 0)));
        QCOMPARE(second.at(5), QVariant(true));
        // An empty memo in a Visual FoxPro table reads as empty text, as it does in the dBASE III
        // table.
        QVERIFY(second.at(6).toString().isEmpty());
        QCOMPARE(second.at(7).toDouble(), 0.25);
    }

    void readsVisualFoxProNulls()
    {
        DbfTable table;
        QVERIFY2(table.open(m_dir.filePath("nulls.dbf")), qPrintable(table.errorText()));
        QCOMPARE(table.fields().size(), 3); // _NullFlags is no data column
        // The NULL clause in the field list must show in the field's nullable flag.
        QVERIFY(table.fields().at(1).nullable);
        QCOMPARE(table.value(0, 0).toString(), QStringLiteral("甲"));
        // Row 0 stored dbf.Null in COUNT, and row 1 in NAME and NOTE. Each must read as a null
        // QVariant, not as zero or an empty string.
        QVERIFY(table.value(0, 1).isNull());
        QCOMPARE(table.value(0, 2).toString(), QStringLiteral("乙"));
        QVERIFY(table.value(1, 0).isNull());
        QCOMPARE(table.value(1, 1), QVariant(5));
        QVERIFY(table.value(1, 2).isNull());
    }

    // Bytes that are no value of their field read as null and say why, naming the bytes:
    // never as another value.
    void unreadableValuesSayWhy()
    {
        QFile soundFile(m_dir.filePath("BOOKS3.dbf"));
        QVERIFY(soundFile.open(QIODevice::ReadOnly));
        QByteArray bytes = soundFile.readAll();
        // The header length is the little-endian 16-bit value at bytes 8 and 9. The first record
        // starts right after the header.
        const int header = quint8(bytes[8]) | quint8(bytes[9]) << 8;
        const int record = header + 1; // after the deletion flag
        // TITLE begins with a double-byte GBK character, so overwriting its second byte with a
        // space leaves a lead byte with no valid trail byte.
        bytes[record + 1] = ' '; // the second byte of the first character
        // TITLE takes 30 bytes, so COPIES starts at offset 30, and "4x2" fills its five bytes.
        bytes.replace(record + 30, 5, "  4x2"); // COPIES N(5,0)
        // COPIES (5 bytes) and PRICE (10 bytes) put ARRIVED at 30 + 5 + 10 = 45. February 30th has
        // the form of a date but is no real day.
        bytes.replace(record + 45, 8, "20010230"); // ARRIVED D
        // ARRIVED takes 8 bytes, so LENT is at 45 + 8 = 53, and 'X' is not a logical value.
        bytes[record + 53] = 'X'; // LENT L
        // No memo file beside it.
        QFile file(m_dir.filePath("unreadable.dbf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        DbfTable table;
        // The header and field list are untouched, so the file must still open: damage in values
        // is reported per value, not per table.
        QVERIFY2(table.open(file.fileName()), qPrintable(table.errorText()));
        QStringList why;
        for (int column = 0; column < table.fields().size(); ++column) {
            QString failure;
            const QVariant value = table.value(0, column, &failure);
            // Records the failure text, or "not null" when a failure comes with a non-null value,
            // so that a bad field that still yields a value cannot pass.
            why << (failure.isEmpty() || value.isNull() ? failure : QStringLiteral("not null"));
        }
        QVERIFY2(
            why.at(0).endsWith(QStringLiteral("”中有不是GBK编码的字节")), qPrintable(why.at(0)));
        // PRICE (column 1 of this slice) was left untouched and must give no failure. The memo
        // failure names block 1, where the memo starts, and the missing memo file.
        QCOMPARE(why.mid(1).join('|'),
            QStringList({ QStringLiteral("“4x2”不是数字"), QString(),
                            QStringLiteral("“20010230”不是日期"), QStringLiteral("“X”不是逻辑值"),
                            QStringLiteral("备注在第1块，找不到备注文件") })
                .join('|'));
        // The second record's values (but its memo) are sound.
        for (int column = 0; column < 5; ++column) {
            QString failure;
            table.value(1, column, &failure);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
    }

    // Every code page read from the platform's converters or a table of our own gives each
    // byte sequence the character python's codec (made from the vendors' tables) gives, or
    // refuses it: never another character, never one for bytes the page leaves undefined.
    void codePagesReadAsTheirVendorsDefineThem_data()
    {
        // For each page, python3's codec of that name writes the expected decoding of every byte
        // sequence. The reader's decoding is then compared with it.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("doubleByte");
        // Sequences python decodes but the reader refuses are tolerated up to this count. A
        // sequence python refuses must always be refused.
        QTest::addColumn<int>("refusedAtMost"); // characters of the page read as nothing
        QTest::newRow("437") << 437 << "cp437" << false << 0;
        QTest::newRow("850") << 850 << "cp850" << false << 0;
        QTest::newRow("852") << 852 << "cp852" << false << 1;
        QTest::newRow("857") << 857 << "cp857" << false << 0;
        QTest::newRow("866") << 866 << "cp866" << false << 0;
        QTest::newRow("737") << 737 << "cp737" << false << 0;
        QTest::newRow("874") << 874 << "cp874" << false << 0;
        QTest::newRow("1250") << 1250 << "cp1250" << false << 0;
        QTest::newRow("1251") << 1251 << "cp1251" << false << 0;
        QTest::newRow("1252") << 1252 << "cp1252" << false << 0;
        QTest::newRow("1254") << 1254 << "cp1254" << false << 0;
        QTest::newRow("1255") << 1255 << "cp1255" << false << 0;
        QTest::newRow("1256") << 1256 << "cp1256" << false << 0;
        // The expected row for 10000 is python's mac_roman.
        QTest::newRow("Macintosh") << 10000 << "mac_roman" << false << 1; // the private-use logo
        QTest::newRow("949") << 949 << "cp949" << true << 0;
        // Kana the platform's table leaves to private use, and the ten characters the page
        // gives two byte pairs each: read back they would not be the bytes of the file.
        QTest::newRow("950") << 950 << "cp950" << true << 259;
    }
    void codePagesReadAsTheirVendorsDefineThem()
    {
        QFETCH(int, page);
        QFETCH(QString, codec);
        QFETCH(bool, doubleByte);
        QFETCH(int, refusedAtMost);
        // Each sequence and its code points in hex, or "-" where the page defines none.
        const QString script = QStringLiteral(R"PY(
import sys
codec, double = sys.argv[2], sys.argv[3] == '1'
seqs = [bytes([a, b]) for a in range(0x81, 0xFF) for b in range(0x40, 0xFF)] if double \
    else [bytes([a]) for a in range(256)]
with open(sys.argv[1] + '/' + codec + '.txt', 'w') as out:
    for s in seqs:
        try:
            text = s.decode(codec)
            out.write(s.hex() + ' ' + ','.join('%x' % ord(c) for c in text) + '\n')
        except UnicodeDecodeError:
            out.write(s.hex() + ' -\n')
)PY");
        // The script takes the output folder, the codec name, and "1" for double-byte pages or "0"
        // otherwise. It writes the file codec.txt.
        LECTORA_REQUIRE_TOOLS("python3");
        QProcess python;
        python.start(lectora::test::outsideTool(QStringLiteral("python3")),
            { QStringLiteral("-c"), script, m_dir.path(), codec, doubleByte ? "1" : "0" });
        // Gives python up to 60 seconds to enumerate the sequences before the row fails.
        QVERIFY(python.waitForFinished(60000) && python.exitCode() == 0);
        QFile table(m_dir.filePath(codec + ".txt"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        lectora::maintenance::CodePageText text(page);
        QVERIFY(text.isReadable());
        int refused = 0;
        int lines = 0;
        while (!table.atEnd()) {
            // Each line holds the sequence in hex, a space, then comma-separated hex code points
            // or "-". trimmed drops the line feed before the split.
            const QList<QByteArray> parts = table.readLine().trimmed().split(' ');
            ++lines;
            const QByteArray bytes = QByteArray::fromHex(parts.at(0));
            const std::optional<QString> read = text.decode(bytes);
            if (parts.at(1) == "-") {
                QVERIFY2(!read, parts.at(0).constData());
                continue;
            }
            // A refusal of bytes that python decodes is counted, not failed, and checked against
            // refusedAtMost after the loop.
            if (!read) {
                ++refused;
                continue;
            }
            QStringList points;
            // Compares by code points, not by QString, so that characters outside the BMP and
            // surrogate pairs are checked exactly as python writes them.
            for (const char32_t point : read->toUcs4())
                points << QString::number(point, 16);
            QCOMPARE(points.join(','), QString::fromLatin1(parts.at(1)));
        }
        // Double-byte pages cover lead bytes 0x81 to 0xFE (126 values) times trail bytes 0x40 to
        // 0xFE (191 values), so 24066 lines; single-byte pages have 256. A short file would
        // otherwise pass unnoticed.
        QCOMPARE(lines, doubleByte ? 126 * 191 : 256);
        QVERIFY2(refused <= refusedAtMost, qPrintable(QString::number(refused)));
    }

    // Soft line breaks (0x8D 0x0A) are taken out of a memo only where a character starts:
    // in GBK and code page 949 0x8D is also the second byte of a character, and the line
    // feed after it a line of the text; in 1251 it is the letter Ќ. Written by python3-dbf, "~~"
    // then made a soft break.
    void memoSoftBreaks_data()
    {
        // Each row gives the code page for python3-dbf, the memo to write (with "~~" as the place
        // of a soft break) and the text the reader must return.
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("text");
        QTest::newRow("936, 鄭 before a line feed")
            << "cp936" << QStringLiteral("李鄭\nA1") << QStringLiteral("李鄭\nA1");
        QTest::newRow("936, between two such")
            << "cp936" << QStringLiteral("鄭\n實") << QStringLiteral("鄭\n實");
        QTest::newRow("936, a soft break after 鄭")
            << "cp936" << QStringLiteral("鄭~~A") << QStringLiteral("鄭A");
        QTest::newRow("936, a soft break")
            << "cp936" << QStringLiteral("第一行~~第二行") << QStringLiteral("第一行第二行");
        QTest::newRow("949, 걤 before a line feed")
            << "cp949" << QStringLiteral("걤\n가") << QStringLiteral("걤\n가");
        QTest::newRow("949, a soft break")
            << "cp949" << QStringLiteral("걤~~가") << QStringLiteral("걤가");
        QTest::newRow("1251, a line feed")
            << "cp1251" << QStringLiteral("Лев\nТолстой") << QStringLiteral("Лев\nТолстой");
        // Where 0x8D is a letter of the page, it is that letter.
        QTest::newRow("1251, Ќ before a line feed")
            << "cp1251" << QStringLiteral("Лев~~Толстой") << QStringLiteral("ЛевЌ\nТолстой");
        QTest::newRow("1251, Ќ typed")
            << "cp1251" << QStringLiteral("КЌ\nА") << QStringLiteral("КЌ\nА");
        QTest::newRow("1252, a soft break")
            << "cp1252" << QStringLiteral("Les~~Misérables") << QStringLiteral("LesMisérables");
    }
    void memoSoftBreaks()
    {
        QFETCH(QString, codec);
        QFETCH(QString, memo);
        QFETCH(QString, text);
        // A separate folder for each row, so memo.dbf and memo.dbt from one row never meet the
        // next.
        QTemporaryDir dir;
        // The memo is put into a python string literal with its line feeds escaped as \n, then
        // "~~" is replaced by the bytes 0x8D 0x0A in the .dbt written by python3-dbf.
        const QString script
            = QStringLiteral(R"PY(
import sys, warnings
warnings.simplefilter('ignore')
import dbf
t = dbf.Table(sys.argv[1] + '/memo.dbf', 'NOTE M', dbf_type='db3', codepage='%1')
t.open(dbf.READ_WRITE)
t.append((%2,))
t.close()
memo = sys.argv[1] + '/memo.dbt'
data = open(memo, 'rb').read()
open(memo, 'wb').write(data.replace(b'~~', b'\x8d\n'))
)PY")
                  .arg(codec, QStringLiteral("'%1'").arg(QString(memo).replace("\n", "\\n")));
        const QString failure = lectora::test::runPython(script, dir.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        DbfTable table;
        QVERIFY2(table.open(dir.filePath("memo.dbf")), qPrintable(table.errorText()));
        QString why;
        QCOMPARE(table.value(0, 0, &why).toString(), text);
        // A soft break, or a 0x8D that belongs to a character, must not be reported as a failure.
        QCOMPARE(why, QString());
    }

    // A table's reader keeps its converters for all its values: the values refused before
    // must neither let a later bad value through as other characters nor refuse a sound
    // one. The characters expected are those python's codec of the page gives.
    void codePageReadingAfterARefusal_data()
    {
        QTest::addColumn<int>("page");
        // Each of these byte strings is given to the same reader first, and each is expected to be
        // refused, before the bytes under test.
        QTest::addColumn<QList<QByteArray>>("before"); // each refused
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<QString>>("text");
        // An empty optional means the bytes under test must be refused as well.
        const std::optional<QString> refused;
        const auto hex = [](const char *digits) { return QByteArray::fromHex(digits); };
        const auto read = [](const QString &text) { return std::optional(text); };
        QTest::newRow("936 bad after bad")
            << 936 << QList { hex("ffff") } << hex("ffff") << refused;
        // b1 alone is a GBK lead byte with no trail byte, so it must be refused even though a
        // valid sequence follows in the next row.
        QTest::newRow("936 cut after bad") << 936 << QList { hex("ffff") } << hex("b1") << refused;
        QTest::newRow("936 good after bad")
            << 936 << QList { hex("ffff"), hex("b1") } << hex("b1b1") << read(QStringLiteral("北"));
        // Single-byte pages: 0x98 is no character of 1251, nor 0x81 or 0x8D of 1252.
        QTest::newRow("1251 bad after bad") << 1251 << QList { hex("98") } << hex("98") << refused;
        QTest::newRow("1251 bad inside a word after bad")
            << 1251 << QList { hex("98") } << hex("c698") << refused;
        QTest::newRow("1251 good after bad")
            << 1251 << QList { hex("98"), hex("c698") } << hex("c6") << read(QStringLiteral("Ж"));
        QTest::newRow("1252 bad after bad") << 1252 << QList { hex("81") } << hex("8d") << refused;
        QTest::newRow("1252 good after bad")
            << 1252 << QList { hex("81"), hex("8d") } << hex("e9") << read(QStringLiteral("é"));
        QTest::newRow("949 bad after bad")
            << 949 << QList { hex("ffff") } << hex("8041") << refused;
        QTest::newRow("949 cut after bad") << 949 << QList { hex("ffff") } << hex("b0") << refused;
        QTest::newRow("949 good after bad")
            << 949 << QList { hex("ffff"), hex("b0") } << hex("b0a1") << read(QStringLiteral("가"));
        QTest::newRow("950 bad after bad")
            << 950 << QList { hex("ffff") } << hex("ffff") << refused;
        QTest::newRow("950 cut after bad") << 950 << QList { hex("ffff") } << hex("a4") << refused;
        QTest::newRow("950 good after bad")
            << 950 << QList { hex("ffff"), hex("a4") } << hex("a440") << read(QStringLiteral("一"));
        // A page this program cannot read exactly refuses every value.
        QTest::newRow("932 good after bad")
            << 932 << QList { hex("ffff") } << hex("82a0") << refused;
    }
    void codePageReadingAfterARefusal()
    {
        QFETCH(int, page);
        QFETCH(QList<QByteArray>, before);
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<QString>, text);
        // The shared reader and a fresh CodePageText of the same page are both passed in, with the
        // strings to refuse first and the expected result.
        lectora::maintenance::CodePageText reader(page);
        lectora::test::compareReadingAfterRefusals(
            reader, lectora::maintenance::CodePageText(page), before, bytes, text);
    }

    // A mark no program writes, or one of a code page that cannot be read exactly, refuses
    // the file naming the code page; GBK is the page of a file without a mark.
    void codePageMarks_data()
    {
        QTest::addColumn<int>("mark");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("readable");
        // A zero mark is read as GBK (936), and that page is readable.
        QTest::newRow("none") << 0x00 << 936 << true;
        QTest::newRow("GBK") << 0x7A << 936 << true;
        QTest::newRow("GBK, DOS") << 0x4D << 936 << true;
        QTest::newRow("Big5") << 0x78 << 950 << true;
        QTest::newRow("Windows ANSI") << 0x03 << 1252 << true;
        QTest::newRow("US MS-DOS") << 0x01 << 437 << true;
        QTest::newRow("Japanese") << 0x7B << 932 << false;
        // These pages have a mark but no exact reader, so isReadable is false even though a page
        // number is given.
        QTest::newRow("Greek Windows") << 0xCB << 1253 << false;
        QTest::newRow("Kamenicky") << 0x68 << 895 << false;
        // An unknown mark gives page 0, and CodePageText(0) must not be readable.
        QTest::newRow("unknown") << 0xEE << 0 << false;
    }
    void codePageMarks()
    {
        QFETCH(int, mark);
        QFETCH(int, page);
        QFETCH(bool, readable);
        QCOMPARE(lectora::maintenance::dbaseCodePageOfMark(mark), page);
        QCOMPARE(lectora::maintenance::CodePageText(page).isReadable(), readable);
    }

    // Every language-driver mark against the list the dBASE and FoxPro documentation gives
    // (written here from that list, not from the reader's own table); a mark not on the
    // list is one no program writes. 0x57 names the ANSI page of whatever machine wrote
    // the file, which the file itself does not tell.
    void everyDocumentedMarkNamesItsCodePage()
    {
        struct Documented
        {
            int mark;
            int page;
            const char *name;
        };
        // Marks, code pages and names taken from the documented list. 0x57 is listed with page 0,
        // so the reader must treat it like an unlisted mark.
        static const Documented documented[] = {
            { 0x01, 437, "U.S. MS-DOS" },
            { 0x02, 850, "International MS-DOS" },
            { 0x03, 1252, "Windows ANSI" },
            { 0x04, 10000, "Standard Macintosh" },
            { 0x08, 865, "Danish OEM" },
            { 0x09, 437, "Dutch OEM" },
            { 0x0A, 850, "Dutch OEM, secondary" },
            { 0x0B, 437, "Finnish OEM" },
            { 0x0D, 437, "French OEM" },
            { 0x0E, 850, "French OEM, secondary" },
            { 0x0F, 437, "German OEM" },
            { 0x10, 850, "German OEM, secondary" },
            { 0x11, 437, "Italian OEM" },
            { 0x12, 850, "Italian OEM, secondary" },
            { 0x13, 932, "Japanese Shift-JIS" },
            { 0x14, 850, "Spanish OEM, secondary" },
            { 0x15, 437, "Swedish OEM" },
            { 0x16, 850, "Swedish OEM, secondary" },
            { 0x17, 865, "Norwegian OEM" },
            { 0x18, 437, "Spanish OEM" },
            { 0x19, 437, "English OEM, Britain" },
            { 0x1A, 850, "English OEM, Britain, secondary" },
            { 0x1B, 437, "English OEM, U.S." },
            { 0x1C, 863, "French OEM, Canada" },
            { 0x1D, 850, "French OEM, secondary 2" },
            { 0x1F, 852, "Czech OEM" },
            { 0x22, 852, "Hungarian OEM" },
            { 0x23, 852, "Polish OEM" },
            { 0x24, 860, "Portuguese OEM" },
            { 0x25, 850, "Portuguese OEM, secondary" },
            { 0x26, 866, "Russian OEM" },
            { 0x37, 850, "English OEM, U.S., secondary" },
            { 0x40, 852, "Romanian OEM" },
            { 0x4D, 936, "Chinese GBK, PRC" },
            { 0x4E, 949, "Korean, ANSI/OEM" },
            { 0x4F, 950, "Chinese Big5, Taiwan" },
            { 0x50, 874, "Thai, ANSI/OEM" },
            { 0x57, 0, "ANSI of the writing machine" },
            { 0x58, 1252, "Western European ANSI" },
            { 0x59, 1252, "Spanish ANSI" },
            { 0x64, 852, "Eastern European MS-DOS" },
            { 0x65, 866, "Russian MS-DOS" },
            { 0x66, 865, "Nordic MS-DOS" },
            { 0x67, 861, "Icelandic MS-DOS" },
            { 0x68, 895, "Kamenicky, Czech MS-DOS" },
            { 0x69, 620, "Mazovia, Polish MS-DOS" },
            { 0x6A, 737, "Greek MS-DOS, 437G" },
            { 0x6B, 857, "Turkish MS-DOS" },
            { 0x6C, 863, "French-Canadian MS-DOS" },
            { 0x78, 950, "Taiwan Big 5" },
            { 0x79, 949, "Hangul, Wansung" },
            { 0x7A, 936, "PRC GBK" },
            { 0x7B, 932, "Japanese Shift-JIS, Windows" },
            { 0x7C, 874, "Thai Windows/MS-DOS" },
            { 0x7D, 1255, "Hebrew Windows" },
            { 0x7E, 1256, "Arabic Windows" },
            { 0x86, 737, "Greek OEM" },
            { 0x87, 852, "Slovenian OEM" },
            { 0x88, 857, "Turkish OEM" },
            { 0x96, 10007, "Russian Macintosh" },
            { 0x97, 10029, "Eastern European Macintosh" },
            { 0x98, 10006, "Greek Macintosh" },
            { 0xC8, 1250, "Eastern European Windows" },
            { 0xC9, 1251, "Russian Windows" },
            { 0xCA, 1254, "Turkish Windows" },
            { 0xCB, 1253, "Greek Windows" },
            { 0xCC, 1257, "Baltic Windows" },
        };
        QSet<int> listed;
        for (const Documented &d : documented) {
            listed.insert(d.mark);
            // The message shows the mark in two hex digits, its name, the page the reader gives
            // and the page the list expects.
            QVERIFY2(lectora::maintenance::dbaseCodePageOfMark(d.mark) == d.page,
                qPrintable(QStringLiteral("mark 0x%1 (%2): code page %3, not %4")
                               .arg(d.mark, 2, 16, QLatin1Char('0'))
                               .arg(QLatin1String(d.name))
                               .arg(lectora::maintenance::dbaseCodePageOfMark(d.mark))
                               .arg(d.page)));
        }
        // Mark 0x00 is not on the list but is mapped to GBK, so it is checked on its own and the
        // loop below starts at 1.
        QCOMPARE(lectora::maintenance::dbaseCodePageOfMark(0x00), 936); // no mark: GBK
        // Every mark from 1 to 255 that is not on the list must give 0, so the reader's table can
        // hold nothing beyond the documented list.
        for (int mark = 1; mark < 256; ++mark)
            if (!listed.contains(mark))
                QVERIFY2(lectora::maintenance::dbaseCodePageOfMark(mark) == 0,
                    qPrintable(QStringLiteral("mark 0x%1 is on no list")
                                   .arg(mark, 2, 16, QLatin1Char('0'))));
    }

    void refusesWhatIsNoTable()
    {
        QFile junk(m_dir.filePath("junk.dbf"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // An 18-byte text file, too short to be a header, must be refused with a reason.
        junk.write("not a table at all");
        junk.close();
        DbfTable table;
        QVERIFY(!table.open(junk.fileName()));
        QVERIFY(!table.errorText().isEmpty());
    }

    // Every damaged copy is refused, naming its file, or reads exactly as the sound one:
    // never a part of the rows or rows of garbage.
    void damagedTableIsRefusedOrReadWhole()
    {
        QFile soundFile(m_dir.filePath("BOOKS3.dbf"));
        QVERIFY(soundFile.open(QIODevice::ReadOnly));
        const QByteArray sound = soundFile.readAll();
        // The sound table's rows, memos included, are what every accepted damaged copy must match
        // exactly.
        DbfTable original;
        QVERIFY(original.open(soundFile.fileName()));
        QList<QVariantList> rows;
        for (int row = 0; row < original.recordCount(); ++row)
            rows << original.record(row);
        // The header length sits at bytes 8 and 9 and the record length at bytes 10 and 11, both
        // little-endian, as in the field list passed below.
        const int header = quint8(sound[8]) | quint8(sound[9]) << 8;
        const int record = quint8(sound[10]) | quint8(sound[11]) << 8;
        // Damage is placed at the first byte, at byte 31, on either side of the end of the header,
        // in the middle of the first record and at the second-to-last byte. The record count (4
        // bytes at 4), header length and record length are named as fields.
        const auto variants = lectora::test::damagedVariants(sound,
            { 0, 31, header - 1, header, header + record / 2, sound.size() - 2 },
            { { "record count", 4, 4 }, { "header length", 8, 2 }, { "record length", 10, 2 } },
            header);
        // The memo file goes beside each copy unchanged.
        QVERIFY(QFile::copy(m_dir.filePath("BOOKS3.dbt"), m_dir.filePath("damaged.dbt")));
        // Every variant is written to the same path, truncating the last one, so that the memo
        // copy damaged.dbt stays beside it.
        const QString path = m_dir.filePath("damaged.dbf");
        int refused = 0;
        for (const auto &variant : variants) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(variant.bytes);
            file.close();
            DbfTable table;
            if (!table.open(path)) {
                ++refused;
                // A refusal must name the file it refused, so the message points at the copy that
                // failed.
                QVERIFY2(table.errorText().contains(path), qPrintable(variant.name));
                continue;
            }
            // An accepted copy must give the same number of records and equal rows: anything else
            // would be a partial or garbled read.
            QCOMPARE(table.recordCount(), rows.size());
            for (int row = 0; row < rows.size(); ++row)
                QVERIFY2(table.record(row) == rows.at(row), qPrintable(variant.name));
        }
        // Every cut, count and length is among the refused.
        QVERIFY(refused >= 6 + 3 * 4);
    }
};

QTEST_GUILESS_MAIN(TestDbaseTable)
#include "tst_dbase_table.moc"
