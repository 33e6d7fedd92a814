#include "catalog/cnmarc_template.h"
#include "catalog/marc_import_export.h"
#include "catalog/marc_iso2709.h"
#include "platform/database.h"
#include "platform/gbk.h"

#include "test_tree.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

const QDateTime kNowUtc(QDate(2026, 12, 14), QTime(6, 30, 15), Qt::UTC);

// One record as yaz-marcdump prints it in its line format (converted to UTF-8).
QString yazLines(const QByteArray &leader, const MarcRecord &record)
{
    QString out = QString::fromLatin1(leader) + QLatin1Char('\n');
    for (const MarcField &f : record.fields) {
        if (f.isControlField()) {
            out += f.tag + QLatin1Char(' ') + f.data + QLatin1Char('\n');
            continue;
        }
        out += f.tag + QLatin1Char(' ') + f.indicators;
        for (const MarcSubfield &s : f.subfields)
            out += QStringLiteral(" $") + s.code + QLatin1Char(' ') + s.value;
        out += QLatin1Char('\n');
    }
    return out + QLatin1Char('\n');
}

struct YazResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

YazResult yazDump(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("yaz-marcdump"),
        { QStringLiteral("-i"), QStringLiteral("marc"), QStringLiteral("-o"),
            QStringLiteral("line"), QStringLiteral("-f"), QStringLiteral("GB18030"),
            QStringLiteral("-t"), QStringLiteral("UTF-8"), file });
    if (!p.waitForFinished(30000))
        return {};
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

// The records of an exchange file without their line ends: ISO 2709 as any reader expects.
QByteArray withoutLineEnds(const QByteArray &file)
{
    QByteArray out;
    for (const QByteArray &line : file.split('\n'))
        out += line.endsWith('\r') ? line.chopped(1) : line;
    return out;
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A record made by hand, byte by byte, as another system would write it.
QByteArray foreignRecord(const QList<QPair<QByteArray, QByteArray>> &fields, char level = 'm')
{
    QByteArray directory;
    QByteArray data;
    for (const auto &[tag, body] : fields) {
        const QByteArray field = body + '\x1E';
        directory += tag + QByteArray::number(field.size()).rightJustified(4, '0')
            + QByteArray::number(data.size()).rightJustified(5, '0');
        data += field;
    }
    directory += '\x1E';
    data += '\x1D';
    const int base = 24 + int(directory.size());
    QByteArray leader = QByteArray::number(base + data.size()).rightJustified(5, '0') + "nam0 22"
        + QByteArray::number(base).rightJustified(5, '0') + "   450 ";
    leader[7] = level;
    return leader + directory + data;
}

QByteArray gbk(const char *utf8)
{
    return toGbk(QString::fromUtf8(utf8));
}

CatalogRow fullRow()
{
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
    void importReadsOtherSystemsLayouts_data();
    void importReadsOtherSystemsLayouts();
};

void TestMarc::writerIsReadByYaz_data()
{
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
    QTest::newRow("line breaks and separators") << CatalogRow {
        { "SJHRK", "K2" }, { "TITLE", "上\r\n中\n下\r末\x1D\x1E\x1F!" }, { "FLMC", "a\nb" }
    } << QStringList { "001", "005", "010", "200", "300" };
}

void TestMarc::writerIsReadByYaz()
{
    QFETCH(CatalogRow, row);
    QFETCH(QStringList, tags);
    const MarcRecord record = catalogRecordToMarc(row, kNowUtc.toLocalTime());
    QStringList written;
    for (const MarcField &f : record.fields)
        written << f.tag;
    QCOMPARE(written, tags);
    QCOMPARE(record.fields.at(0).data, row.value("SJHRK").toString());

    const QByteArray bytes = writeIso2709(record);
    QCOMPARE(bytes.size(), bytes.left(5).toInt());
    QVERIFY(!bytes.contains('\n') && !bytes.contains('\r'));
    QCOMPARE(bytes.back(), '\x1D');

    // Our own reader gives the record back; values lose only line breaks and separators.
    const MarcRecord back = readIso2709(bytes);
    QCOMPARE(back.leader, QString::fromLatin1(bytes.left(24)));
    QCOMPARE(back.fields.size(), record.fields.size());
    const QString title = back.field("200")->subfieldText('a');
    QVERIFY(!title.contains('\n') && !title.contains('\r') && !title.contains(QChar(0x1E)));
    if (!row.value("TITLE").toString().contains('\n'))
        QCOMPARE(title, row.value("TITLE").toString());
    else
        QCOMPARE(title, QStringLiteral("上 中 下 末   !"));

    QTemporaryDir dir;
    const QString file = dir.filePath("one.mrc");
    writeFile(file, bytes + "\r\n" + bytes + "\r\n");
    writeFile(dir.filePath("strip.mrc"), withoutLineEnds(readFile(file)));
    const YazResult dump = yazDump(dir.filePath("strip.mrc"));
    QCOMPARE(dump.exitCode, 0);
    QCOMPARE(dump.err, QString());
    const QString expected = yazLines(bytes.left(24), back);
    QCOMPARE(dump.out, expected + expected);

    // Read as it stands, the file holds nothing but the records and their line ends (the
    // reader passes over the CR LF between the two records byte by byte, and stops at
    // the last one, too short for a record).
    QString raw = yazDump(file).out;
    QCOMPARE(raw.count(QStringLiteral("<!-- Skipping bad byte 13 (0x0D)")), 1);
    QCOMPARE(raw.count(QStringLiteral("<!-- Skipping bad byte 10 (0x0A)")), 1);
    raw.remove(QRegularExpression(QStringLiteral("<!-- Skipping bad byte 1[03] [^\n]*-->\n")));
    QCOMPARE(raw, expected + expected);
}

void TestMarc::lengthLimits_data()
{
    QTest::addColumn<int>("fieldBytes");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("refused"); // -1: written
    // A field's length counts its two indicators, "\x1Fa" and its terminator.
    QTest::newRow("field at 9999") << 9999 - 5 << 1 << -1;
    QTest::newRow("field at 10000") << 10000 - 5 << 1 << int(MarcError::FieldTooLong);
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
        QCOMPARE(refused, -1);
        QTemporaryDir dir;
        writeFile(dir.filePath("long.mrc"), bytes);
        const YazResult dump = yazDump(dir.filePath("long.mrc"));
        QCOMPARE(dump.exitCode, 0);
        QVERIFY(dump.out.contains(QString(fieldBytes / 2, QChar(0x4E2D))));
    } catch (const MarcError &e) {
        QCOMPARE(int(e.kind()), refused);
    }
}

void TestMarc::malformedRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    const QByteArray good = foreignRecord({ { "001", "x" },
        { "200",
            "1 \x1F"
            "atitle" } });
    QTest::newRow("shorter than the leader") << good.left(23) << int(MarcError::TooShort);
    QByteArray noTerminator = good.left(24) + "001000200000";
    QTest::newRow("no directory terminator") << noTerminator << int(MarcError::BadDirectory);
    QByteArray ragged = good;
    ragged.remove(24 + 12, 1); // directory of 23 bytes
    QTest::newRow("ragged directory") << ragged << int(MarcError::BadDirectory);
    QByteArray letters = good;
    letters.replace(24 + 3, 4, "00x2");
    QTest::newRow("length not digits") << letters << int(MarcError::BadDirectory);
    QByteArray outside = good;
    outside.replace(24 + 12 + 7, 5, "00900");
    QTest::newRow("field beyond the data") << outside << int(MarcError::BadDirectory);
}

void TestMarc::malformedRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    try {
        readIso2709(bytes);
        QFAIL("read a malformed record");
    } catch (const MarcError &e) {
        QCOMPARE(int(e.kind()), kind);
    }
}

void TestMarc::price_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("amount"); // -1: no amount
    QTest::newRow("currency letters") << "CNY1280.00" << 1280.0;
    QTest::newRow("unit after") << "25.5元" << 25.5;
    QTest::newRow("yuan sign, three decimals") << "￥12.345" << 12.34;
    QTest::newRow("blanks") << "  7 " << 7.0;
    QTest::newRow("repeated subfield") << "12.50; 13.00" << 12.5;
    QTest::newRow("no digit") << "价格不详" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
}

void TestMarc::price()
{
    QFETCH(QString, text);
    QFETCH(double, amount);
    const std::optional<double> value = marcPrice(text);
    if (amount < 0)
        QVERIFY(!value);
    else
        QCOMPARE(value.value_or(-1), amount);
}

void TestMarc::display()
{
    QStringList tags;
    QStringList subfields;
    BuildMarcTemplate(tags, subfields);
    QCOMPARE(tags.size(), 10);
    QCOMPARE(subfields.size(), 10);
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 8, 7));

    // Title only: leader, 001, 005 and 200; the numbers are those of the record those
    // lines make, checked against the writer.
    const CatalogRow titleOnly { { "SJHRK", "0AB12CD34E" }, { "TITLE", "书名" },
        { "ISBN", QVariant() }, { "HDFS", QVariant() }, { "BMRQ", "2026-11-30" } };
    const MarcDisplay d = buildMarcDisplay(titleOnly, tags, subfields, now);
    QStringList texts;
    for (const MarcDisplayLabel &l : d.labels)
        texts << QStringLiteral("%1,%2,%3,%4").arg(l.left).arg(l.top).arg(l.isTag).arg(l.text);
    MarcRecord same;
    same.fields << MarcField::control("001", "0AB12CD34E")
                << MarcField::control("005", "20261130090807.0")
                << MarcField::variable("200", "1 ", { { 'a', "书名" } });
    const QByteArray bytes = writeIso2709(same);
    QCOMPARE(texts,
        (QStringList { QStringLiteral("35,24,0,记录头标:") + QString::fromLatin1(bytes.left(24)),
            "35,48,1,001", "60,48,0,0AB12CD34E", "35,72,1,005", "60,72,0,20261130090807.0",
            "35,96,1,200", "60,96,0,1 $a书名", "35,120,0,", "35,144,0," }));
    QCOMPARE(d.recordLength, int(bytes.size()));

    // Every entry of the template in order, with only the columns that hold a value.
    CatalogRow row = fullRow();
    row.remove("CBBZ");
    const MarcDisplay full = buildMarcDisplay(row, tags, subfields, now);
    QStringList contents;
    for (const MarcDisplayLabel &l : full.labels)
        if (!l.isTag && l.top >= 96 && !l.text.isEmpty())
            contents << l.text;
    QCOMPARE(contents.first(), QStringLiteral("  $a978-7-02-005944-9$b平装本$d59.7"));
    QCOMPARE(contents.at(6), QStringLiteral("2 $a中国古典文学读本丛书"));
    QCOMPARE(contents.last(), QStringLiteral("  $c12-1$dI242.47$f3$v上"));
    QCOMPARE(contents.size(), 10);
}

void TestMarc::exportThenImport()
{
    TestTree tree;
    tree.openAsSuperUser();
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
    execSql(db, "INSERT INTO TSG_TSGC (SJHRK, TITLE) VALUES ('RK2', '𠀀只有题名')");

    QTemporaryDir dir;
    const QString file = marcExportFileName(dir.filePath("out"));
    QCOMPARE(marcExportFileName(file), file);
    QCOMPARE(exportCatalogRecords(db, file, {}, clock).written, 2);
    QCOMPARE(exportCatalogRecords(db, file, { "RK2" }, clock).written, 1);

    const QByteArray bytes = readFile(file);
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 4); // three records and the end
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < 3; ++i)
        QVERIFY(lines.at(i).endsWith("\x1D\r"));
    writeFile(dir.filePath("strip.mrc"), withoutLineEnds(bytes));
    const YazResult dump = yazDump(dir.filePath("strip.mrc"));
    QCOMPARE(dump.exitCode, 0);
    QCOMPARE(dump.err, QString());
    QCOMPARE(dump.out.count(QStringLiteral("\n001 ")), 3);
    QVERIFY(
        dump.out.contains(QStringLiteral("010    $a 978-7-02-005944-9 $b 平装本 $d ￥59.70\n")));
    QVERIFY(dump.out.contains(QStringLiteral("215    $a 1606页 $c 图 $d 32开 $e 光盘1张\n")));
    QVERIFY(dump.out.contains(QStringLiteral("010    $z \n200 1  $a 𠀀只有题名\n")));
    QVERIFY(dump.out.contains(
        QStringLiteral("005 ") + kNowUtc.toLocalTime().toString("yyyyMMddHHmmss") + ".0\n"));

    execSql(db, "DELETE FROM TSG_TSGC");
    const MarcImportResult result = importMarcFile(db, file, tree.state(), clock);
    QCOMPARE(result.imported, 3);
    QVERIFY(result.malformedRecords.isEmpty());

    QSqlQuery q = execSql(db, "SELECT * FROM TSG_TSGC WHERE ISBN IS NOT NULL");
    QVERIFY(q.next());
    const CatalogRow back = catalogRowFrom(q.record());
    QVERIFY(!q.next());
    const QStringList exchanged { "TITLE", "BLTITLE", "FTITLE", "DYZRZ", "QTZRZ", "BBBC", "CBD",
        "CBZ", "CBRQ", "YJCS", "TB", "KB", "CBM", "CBBZ", "ISBN", "ZD", "ZPYZ", "WXLX", "FLMC",
        "ZTC", "FLH", "PJH", "JS" };
    for (const QString &c : exchanged)
        QCOMPARE(catalogText(back, c), catalogText(row, c));
    QCOMPARE(back.value("HDFS").toDouble(), 59.7);
    QCOMPARE(catalogText(back, "FJ"), QStringLiteral("光盘1张"));
    for (const char *c : { "FBS", "SSH", "BLCBM", "FCBM", "PH", "FYZ", "CONTFILE" })
        QVERIFY2(back.value(c).isNull(), c);
    QCOMPARE(catalogText(back, "BMR"), QStringLiteral("系统管理员"));
    QCOMPARE(catalogText(back, "BMRQ"), QStringLiteral("2026-12-14"));
    QCOMPARE(catalogText(back, "DGRQ"), QStringLiteral("2026-12-14"));
    QCOMPARE(back.value("XSZR").toInt(), 0);
    const QString key = catalogText(back, "SJHRK");
    QVERIFY(!key.startsWith("RK") && !key.isEmpty() && key.size() <= 10);
    QCOMPARE(scalar(db, "SELECT COUNT(DISTINCT SJHRK) FROM TSG_TSGC").toInt(), 3);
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
            "a" + toGbk(QString(150, QChar(0x6CE8))) }, // 300 bytes for a field of 200
    });
    const QByteArray serial = foreignRecord({ { "200",
                                                "1 \x1F"
                                                "a" + gbk("期刊") } },
        's');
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
    badDirectory.replace(24 + 3, 4, "9999");

    const QByteArray file = book + "\r\n" + "short\r\n" + serial + "\r\n" + badDirectory + "\r\n"
        + noPrice + "\n" + "\r\n" + second; // a last line without its line end
    QTemporaryDir dir;
    writeFile(dir.filePath("in.iso"), file);

    QList<int> seen;
    const MarcImportResult result = importMarcFile(
        db, dir.filePath("in.iso"), tree.state(), clock, [&](int line) { seen << line; });
    QCOMPARE(result.imported, 3); // the record whose price has no digit with no price
    QCOMPARE(result.serials, 1);
    QCOMPARE(result.malformedRecords, (QList<int> { 2, 4 }));
    QCOMPARE(seen, (QList<int> { 1, 2, 3, 4, 5, 6 })); // empty lines are no records
    QVERIFY(marcImportDoneMessage(result).startsWith(QStringLiteral("数据转换完毕!  ")));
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
    QCOMPARE(q.value(3).toDouble(), 1280.0);
    QCOMPARE(q.value(4).toString(), QStringLiteral("chi"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("小说; 法国"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("I565.44"));
    QCOMPARE(q.value(7).toString(), QStringLiteral("7"));
    QCOMPARE(q.value(8).toString(), QStringLiteral("1"));
    QVERIFY(q.value(9).isNull());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString::fromUtf8("𪛖后"));
    QCOMPARE(q.value(3).toDouble(), 25.5);
    QVERIFY(q.value(2).isNull());
    QCOMPARE(scalar(db, "SELECT FLMC FROM TSG_TSGC WHERE HDFS = 25.5").toString(),
        QString(100, QChar(0x6CE8)));
}

void TestMarc::importIsOneTransaction()
{
    TestTree tree;
    tree.openAsSuperUser();
    FixedClock clock(kNowUtc);
    QSqlDatabase db = tree.db();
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
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TSG_TSGC").toInt(), 0);

    QVERIFY_THROWS_EXCEPTION(
        MarcFileError, importMarcFile(db, dir.filePath("missing.mrc"), tree.state(), clock));
}

void TestMarc::importReadsOtherSystemsLayouts_data()
{
    QList<QByteArray> r;
    for (const char *title : { "A", "B", "C" })
        r << foreignRecord({ { "200",
            QByteArray("1 \x1F"
                       "a")
                + title } });
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("no line ends") << r[0] + r[1] + r[2];
    QTest::newRow("CR alone") << r[0] + "\r" + r[1] + "\r" + r[2] + "\r";
    QTest::newRow("LF, last without") << r[0] + "\n" + r[1] + "\n" + r[2];
    QTest::newRow("no terminators, by leader length")
        << r[0].chopped(1) + r[1].chopped(1) + r[2].chopped(1) + "\r\n";
}

// Files from other systems: every record is read, whatever stands between them.
void TestMarc::importReadsOtherSystemsLayouts()
{
    QFETCH(QByteArray, file);
    TestTree tree;
    tree.openAsSuperUser();
    FixedClock clock(kNowUtc);
    QTemporaryDir dir;
    writeFile(dir.filePath("in.iso"), file);
    const MarcImportResult result
        = importMarcFile(tree.db(), dir.filePath("in.iso"), tree.state(), clock);
    QCOMPARE(result.records, 3);
    QCOMPARE(result.imported, 3);
    QVERIFY(result.malformedRecords.isEmpty());
    QCOMPARE(stringColumn(tree.db(), "SELECT TITLE FROM TSG_TSGC ORDER BY Mey"),
        (QStringList { "A", "B", "C" }));
}

QTEST_GUILESS_MAIN(TestMarc)
#include "tst_marc.moc"
