/*
 * Checks how old library data is brought into the current library: version 3.0 Paradox tables
 * through Version3Conversion and the ParadoxTable reader, version 1.0 dBase tables through
 * Version1Conversion, and the two windows that start them. Old tables are written into temporary
 * folders by the Paradox fixture or by a Python script using the dbf module, and some are then
 * damaged by patching their bytes. Each test builds its settings with settingsFor, whose callbacks
 * gather the log, notices and questions into a Run. It then runs a conversion on a TestTree
 * library and reads the tables back with SQL, or compares whole dumps with the state before. Tests
 * that mount file systems or run the dbf script are skipped, or cut short, when root or the module
 * is lacking.
 */
#include "damaged_variants.h"
#include "maintenance/old_version_conversion.h"
#include "maintenance/old_version_window.h"
#include "maintenance/paradox_table.h"
#include "maintenance_fixture.h"
#include "paradox_fixture.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/table_password.h"
#include "shell/wait_box.h"
#include "test_tree.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <unistd.h>

using namespace lectora;
using namespace lectora::test;
using lectora::test::DamagedVariant;
using maintenance::ConversionSettings;
using maintenance::Version3Conversion;

namespace {

// The four library tables that writeOldLibrary fills; TSG_GONE is left out because the library has
// no such table. Tests empty these before converting and compare their dumps after.
const QStringList kTargets = { "TSG_TXM", "TSG_TXMCK", "TSG_READER", "TSG_QKBM" };

// Columns of the old TSG_TXM table as name, Paradox type and byte width; copyRow gives its values
// in this order. Mey is 7 in every row, so a query with Mey <> 7 shows whether the conversion
// numbered the key anew.
const QList<PxColumn> kCopyColumns = {
    { "Mey", pxfLong, 4 }, { "SJHRK", pxfAlpha, 20 }, { "XH", pxfLong, 4 },
    { "TXMBH", pxfAlpha, 20 }, { "CFD", pxfAlpha, 40 }, { "JCYES", pxfLogical, 1 },
    { "ZXDATE", pxfDate, 4 }, { "ZXREASON", pxfShort, 2 }, // text in the current table: not copied
};

// Only the TXMBH value and the place vary. ZXREASON is written as 5, yet the tests expect <null>
// after conversion.
QVariantList copyRow(const QString &barcode, const QString &place = QStringLiteral("书库"))
{
    return { 7, "RK0001", 1, barcode, place, 1, QDate(2001, 2, 3), 5 };
}

// A version 3.0 library: copies (protected by the table password), readers, periodical
// catalogue rows with memos, a table the current library lacks and one protected by
// another password.
void writeOldLibrary(const QString &folder, const QByteArray &password)
{
    // Four copies under the table password. 0000000123, at the old width, becomes 000000000000123;
    // 0000000000 and 12345 stay as they are. The fourth row repeats the first one's TXMBH, so the
    // conversion refuses it and logs row 4.
    QVERIFY(writeParadoxTable(folder + "/TSG_TXM.DB", kCopyColumns,
        { copyRow("0000000123", "中文书库"), copyRow("0000000000"), copyRow("12345"),
            copyRow("0000000123") },
        password));
    // The file name is lower case. ZJNO 00001234 (8 characters) comes in as 0000001234 under
    // cardNoLength 10, and ABC is kept; the second row's blank money and date stay null.
    QVERIFY(writeParadoxTable(folder + "/tsg_reader.db",
        { { "ZJNO", pxfAlpha, 10 }, { "READNAME", pxfAlpha, 20 }, { "YJYJ", pxfCurrency, 8 },
            { "SENDDATE", pxfDate, 4 } },
        { { "00001234", "张三", 12.5, QDate(1999, 12, 31) },
            { "ABC", "李四", QVariant(), QVariant() } },
        password));
    // FZ is a memo field 40 wide. The second value of 60 characters does not fit in the record, so
    // it comes over whole only if the memo file is read.
    QVERIFY(writeParadoxTable(folder + "/TSG_QKBM.db",
        { { "RKSJH", pxfAlpha, 12 }, { "TITLE", pxfAlpha, 60 }, { "FZ", pxfMemoBLOb, 40 } },
        { { "RK1", "中国图书馆学报", "双月刊" },
            { "RK2", "图书情报工作", QString(60, QChar(u'长')) } },
        password));
    // Written without a password. Only the first test names it in fsysinde, and there the
    // conversion logs that the library lacks TSG_GONE.
    QVERIFY(writeParadoxTable(folder + "/TSG_GONE.db", { { "A", pxfAlpha, 4 } }, { { "x" } }));
    // Protected by a password other than the table password. The whole table is refused, one line
    // 未转换：表密码不符 is logged, and TSG_TXMCK stays empty.
    QVERIFY(writeParadoxTable(folder + "/TSG_TXMCK.db",
        { { "SJHRK", pxfAlpha, 20 }, { "TXMBH", pxfAlpha, 20 } }, { { "RK9", "0000000999" } },
        "another"));
}

// What one conversion reported through its settings' callbacks. The Run must outlive the
// conversion, because settingsFor's lambdas keep a reference to it.
struct Run
{
    QStringList log;
    QStringList notices;
    // Calls to appendToFilled, that is, target tables found already holding rows.
    int asked = 0;
};

// Settings most tests share: barcodes widened to 15, card numbers to 10, the tree's table
// password, and a safety copy beside the library that tests read with dumpTablesOfFile. With
// append false, each filled table is left alone.
ConversionSettings settingsFor(TestTree &tree, Run &run, bool append = true)
{
    ConversionSettings settings;
    settings.barcodeLength = 15;
    settings.cardNoLength = 10;
    settings.tablePassword = readTablePassword(tree.state().PubDir);
    settings.safetyCopy = tree.state().DataDir + "tsg.sqlite.before-conversion";
    settings.log = [&run](const QString &line) { run.log << line; };
    settings.notice = [&run](const QString &text) { run.notices << text; };
    // The table name and row count are ignored; each call is counted and gets the same answer.
    settings.appendToFilled = [&run, append](const QString &, qint64) {
        ++run.asked;
        return append;
    };
    return settings;
}

// A protected table of memos and blobs: one longer than a 4 KB block, three short ones
// sharing a sub-allocated block, one the record holds whole, a blank one.
const QString kLongMemo = QString(3000, QChar(u'书')) + "完";

// Row order matters to version3DamagedMemoFile: index 0 is the long memo it cuts, and index 4 is
// the one-character memo its record holds whole.
QList<QVariantList> memoRows()
{
    // 5000 bytes stepping by 7 through the byte values, so a blob read back with a dropped or
    // shifted byte compares unequal.
    QByteArray bytes(5000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    return { { "1", kLongMemo, bytes },
        { "2", "短备注一号内容", QByteArray("\x01\x00\xffshort blob") },
        { "3", "短备注二号内容较长一些", QVariant() }, { "4", "第三条短备注abc", QVariant() },
        { "5", "短", QVariant() }, { "6", QVariant(), QVariant() } };
}

QString writeMemoTable(const QString &folder, const QByteArray &password)
{
    const QString path = folder + "/TSG_QKBM.DB";
    // QVERIFY returns void on failure, which a function returning QString cannot do. The lambda
    // gives it a void function to return from, and the failure is still recorded.
    [&] {
        QVERIFY(writeParadoxTable(path,
            { { "RKSJH", pxfAlpha, 12 }, { "FZ", pxfMemoBLOb, 20 }, { "PIC", pxfBLOb, 14 } },
            memoRows(), password));
    }();
    // The memo file expected beside the table; the damaged-memo test cuts or removes it.
    return folder + "/TSG_QKBM.mb";
}

} // namespace

namespace {

// A version 1.0 library as FoxPro tables: two titles, the first with three copies (one of
// them a duplicate accession number), a reader, two loans, periodical accounts without
// book accounts, a periodical order; no publishers.
const char *const kOldLibraryScript = R"PY(
import datetime, sys, warnings
warnings.simplefilter('ignore')
import dbf
def table(name, spec, rows):
    t = dbf.Table(sys.argv[1] + '/' + name, spec, dbf_type='db3', codepage='cp936')
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append(row)
    t.close()
table('zwtsgc.dbf', 'xh C(10); title C(120); mainauthor C(40); class C(20); callno C(30); '
      'pagenum C(6); pubdate C(6); price N(8,2); pluralbook N(4,0)',
      [('1', '红楼梦', '曹雪芹', 'I242', 'I242/1', '250', '95.06', 12.5, 3),
       ('2', '围城', '钱锺书', 'I246', 'I246', '', '', 8, 1)])
table('zwtscch.dbf', 'xh C(10); enrolno C(8); zxno C(10); jcflag L',
      [('1', '123', '', True), ('1', '124', '', None), ('2', '200', 'Z1', False),
       ('1', '125', '', False), ('1', '123', '', False)])
table('reader.dbf', 'readname C(20); borrowno C(8); readform C(10); readclass C(20)',
      [('张三', '77', '学生', '一班')])
table('lt.dbf', 'borrowno C(8); enrolno C(8); title C(60); callno C(30); borrowdate D; readname C(20)',
      [('77', '123', '红楼梦', 'I242/1', datetime.date(1998, 3, 4), '张三'),
       ('77', '200', '围城', 'I246', datetime.date(1998, 3, 5), '张三')])
table('qkjz.dbf', 'booknum N(4,0); zkdjno C(10); jeprice N(10,2)', [(2, 'Q1', 30.0)])
table('zwqk.dbf', 'title C(60); issn C(20); price N(8,2)', [('读者', '1000-1234', 4.5)])
)PY";

} // namespace

// Each slot is a test that QTEST_MAIN runs; a slot with a _data partner runs once per row added
// there.
class TestOldVersionConversion : public QObject
{
    Q_OBJECT
private slots:
    void version3TablesConvertRowByRow();
    void version3SecondRunAsksAndNeverWidensTwice();
    void version3ErrorLeavesLibraryAsItWas();
    void version3MemosComeWhole();
    void version3DamagedMemoFile_data();
    void version3DamagedMemoFile();
    void version3DamagedTableIsRefusedWhole();
    void version3BlankNumbersStayBlank();
    void version3UnreadableValueRefusesItsRow();
    void version3ReadsAReadOnlySourceAndAsksTheOldPassword();
    void fullDiskLeavesTheLibrary_data();
    void fullDiskLeavesTheLibrary();
    void version3Widening_data();
    void version3Widening();
    void version1TablesConvertWithKeysAndCopyNumbers();
    void version1Barcodes_data();
    void version1Barcodes();
    void version1UnreadableValueRefusesItsRow();
    void version1NumbersKeepTheirDigitsInText();
    void windowsRunTheConversions();
};

// Converts writeOldLibrary's tables into emptied targets, so appendToFilled is never called, then
// checks the safety copy, the log and each table row by row.
void TestOldVersionConversion::version3TablesConvertRowByRow()
{
    TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    for (const QString &table : kTargets)
        execSql(db, "DELETE FROM " + table);
    // Lists TSG_GONE among the library's tables, so the conversion looks for the old TSG_GONE and
    // logs that the library lacks it.
    execSql(
        db, "INSERT INTO fsysinde (Fsystem, ftable, fcname) VALUES ('TSG', 'TSG_GONE', '旧表')");
    QTemporaryDir old;
    writeOldLibrary(old.path(), readTablePassword(tree.state().PubDir).toUtf8());

    const QStringList tables = libraryTables(db);
    // Dumped before the run; the safety copy must hold exactly this state afterwards.
    const auto asItWas = dumpTables(db, tables);
    Run run;
    Version3Conversion conversion(db, settingsFor(tree, run));
    conversion.run(old.path() + "/");

    // The safety copy holds the library as it was before the conversion.
    QCOMPARE(
        dumpTablesOfFile(tree.state().DataDir + "tsg.sqlite.before-conversion", tables), asItWas);
    QVERIFY(dumpTables(db, tables) != asItWas);
    QCOMPARE(run.asked, 0);
    QVERIFY(run.notices.isEmpty());
    QCOMPARE(run.log.first(), "---------------正在转换---------------");
    QCOMPARE(run.log.last(), "---------------数据转换完毕---------------");
    QVERIFY(run.log.contains("  目标数据中TSG_GONE表不存在!"));
    // Only TSG_TXMCK has the other password, which gives one refused table; the one refused row is
    // the fourth, duplicate copy.
    QCOMPARE(run.log.filter("未转换：表密码不符").size(), 1);
    QCOMPARE(conversion.refusedTables().size(), 1);
    QVERIFY(run.log.filter("第4行未能写入").size() == 1);

    // Barcodes of the old width in range are widened; the key Mey is numbered anew and
    // a field whose type changed stays empty.
    const QList<QStringList> copies = rows(db,
        "SELECT SJHRK, XH, TXMBH, CFD, JCYES, ZXDATE, ZXREASON, Mey <> 7 FROM TSG_TXM ORDER BY "
        "rowid");
    // Three of the four copies. ZXREASON is <null> although 5 was written, and the last column is
    // 1 because Mey is no longer 7.
    const QList<QStringList> expected = {
        { "RK0001", "1", "000000000000123", "中文书库", "1", "2001-02-03", "<null>", "1" },
        { "RK0001", "1", "0000000000", "书库", "1", "2001-02-03", "<null>", "1" },
        { "RK0001", "1", "12345", "书库", "1", "2001-02-03", "<null>", "1" },
    };
    QCOMPARE(copies, expected);
    QCOMPARE(conversion.refusedRows(), 1);
    QCOMPARE(rows(db, "SELECT count(*) FROM TSG_TXMCK"), QList<QStringList>({ { "0" } }));

    const QList<QStringList> readers
        = rows(db, "SELECT ZJNO, READNAME, YJYJ, SENDDATE FROM TSG_READER ORDER BY rowid");
    QCOMPARE(readers,
        QList<QStringList>({ { "0000001234", "张三", "12.5", "1999-12-31" },
            { "ABC", "李四", "<null>", "<null>" } }));

    const QList<QStringList> titles
        = rows(db, "SELECT RKSJH, TITLE, FZ FROM TSG_QKBM ORDER BY rowid");
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles.at(0), QStringList({ "RK1", "中国图书馆学报", "双月刊" }));
    QCOMPARE(titles.at(1).at(1), "图书情报工作");
    QCOMPARE(titles.at(1).at(2), QString(60, QChar(u'长'))); // whole, from the memo file
    // No memo problem is logged: the memo file was read whole.
    QVERIFY(run.log.filter("备注").isEmpty());
}

void TestOldVersionConversion::version3MemosComeWhole()
{
    // Reads a memo table directly with ParadoxTable. The wrong password alone is refused with
    // passwordRefused set; a list that holds the right one opens the table.
    QTemporaryDir old;
    writeMemoTable(old.path(), "secret");
    maintenance::ParadoxTable table;
    QVERIFY(!table.open(old.path() + "/TSG_QKBM.DB", { "other" }));
    QVERIFY(table.passwordRefused());
    QVERIFY(table.open(old.path() + "/TSG_QKBM.DB", { "other", "secret" }));
    QVERIFY(table.isEncrypted());
    const QList<QVariantList> expected = memoRows();
    QCOMPARE(table.recordCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        QVariantList values;
        // cut starts true, so the check proves that record() clears it for a memo read whole.
        bool cut = true;
        QVERIFY(table.record(row, &values, &cut));
        QVERIFY(!cut);
        // Null and blank are kept apart: row 6's null memo must not come back as an empty value.
        QCOMPARE(values.at(1).isNull(), expected.at(row).at(1).isNull());
        QCOMPARE(values.at(1).toString(), expected.at(row).at(1).toString());
        QCOMPARE(values.at(2).toByteArray(), expected.at(row).at(2).toByteArray());
    }
}

void TestOldVersionConversion::version3DamagedMemoFile_data()
{
    // How much of the memo file is left; what the long memo keeps.
    QTest::addColumn<qint64>("keep");
    QTest::addColumn<int>("memoChars");
    QTest::addColumn<QString>("problem");
    // The long memo, written first, has the block after the file's header block.
    QTest::newRow("cut inside the long memo")
        << qint64(4096 + 9 + 2000) << 1000 << "备注文件不完整";
    // Only the header block is left, so the long memo's pointer leads past the end. The 5
    // characters kept are what the row's own record holds of the memo, as in the row with no memo
    // file.
    QTest::newRow("pointer past the end") << qint64(4096) << 5 << "备注指针超出备注文件";
    // -1 means the memo file is removed, not cut to a size.
    QTest::newRow("no memo file") << qint64(-1) << 5 << "备注文件不存在";
}

void TestOldVersionConversion::version3DamagedMemoFile()
{
    QFETCH(qint64, keep);
    QFETCH(int, memoChars);
    QFETCH(QString, problem);
    TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    execSql(db, "DELETE FROM TSG_QKBM");
    QTemporaryDir old;
    const QString memoFile
        = writeMemoTable(old.path(), readTablePassword(tree.state().PubDir).toUtf8());
    QFile file(memoFile);
    QVERIFY(keep < 0 ? file.remove() : file.resize(keep));

    Run run;
    Version3Conversion conversion(db, settingsFor(tree, run));
    conversion.run(old.path() + "/");

    // Every row comes over; the long memo keeps what could be read, the short ones that
    // were beyond the cut keep the part their record holds.
    const QList<QStringList> memos = rows(db, "SELECT RKSJH, FZ FROM TSG_QKBM ORDER BY rowid");
    // All six rows come over despite the damage.
    QCOMPARE(memos.size(), memoRows().size());
    QCOMPARE(memos.at(0).at(1), kLongMemo.left(memoChars));
    // Index 4 is the one-character memo; it lives wholly in its record and survives every case.
    QCOMPARE(memos.at(4).at(1), "短");
    const QStringList logged = run.log.filter("未能从备注文件完整读出");
    // One log line for the table, whatever the number of damaged memos, and it must name this
    // case's problem.
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().contains(problem), qPrintable(logged.first()));
}

// Three runs over the same old folder. The first fills the targets. The second, told not to
// append, is asked about each filled table. The third appends and must change nothing.
void TestOldVersionConversion::version3SecondRunAsksAndNeverWidensTwice()
{
    TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    for (const QString &table : kTargets)
        execSql(db, "DELETE FROM " + table);
    QTemporaryDir old;
    writeOldLibrary(old.path(), readTablePassword(tree.state().PubDir).toUtf8());
    Run first;
    Version3Conversion(db, settingsFor(tree, first)).run(old.path() + "/");
    const auto after = dumpTables(db, kTargets);

    Run declined;
    Version3Conversion(db, settingsFor(tree, declined, false)).run(old.path() + "/");
    // Three, not four: TSG_TXMCK stayed empty after the first run because its password was
    // refused, so only TSG_TXM, TSG_READER and TSG_QKBM hold rows.
    QCOMPARE(declined.asked, 3);
    QCOMPARE(declined.log.filter("未转换：已有数据").size(), 3);
    QCOMPARE(dumpTables(db, kTargets), after);

    // Added again, every row meets its own key or barcode and is refused and logged; the
    // converted barcodes keep their width.
    Run again;
    Version3Conversion second(db, settingsFor(tree, again));
    second.run(old.path() + "/");
    // 4 copies, 2 readers and 2 periodical rows: every old row meets its own row already in the
    // library. The widened 000000000000123 is not widened again, so it still collides with the old
    // 0000000123.
    QCOMPARE(second.refusedRows(), 4 + 2 + 2);
    // Only the copy table refuses four rows, so one log line carries that count.
    QCOMPARE(again.log.filter("有4行未能转换").size(), 1);
    QCOMPARE(dumpTables(db, kTargets), after);
}

void TestOldVersionConversion::version3ErrorLeavesLibraryAsItWas()
{
    TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    QTemporaryDir old;
    writeOldLibrary(old.path(), readTablePassword(tree.state().PubDir).toUtf8());
    const auto before = dumpTables(db, libraryTables(db));
    Run run;
    ConversionSettings settings = settingsFor(tree, run);
    int rowsDone = 0;
    // tick runs once per row. Throwing a DbError at the fourth row is a failure midway, and every
    // library table must come back as it was dumped.
    settings.tick = [&rowsDone] {
        if (++rowsDone == 4)
            throw DbError(EngineError::General, "disk full");
    };
    QVERIFY_THROWS_EXCEPTION(DbError, Version3Conversion(db, settings).run(old.path() + "/"));
    QCOMPARE(dumpTables(db, libraryTables(db)), before);

    // The same for the version 1.0 conversion, which empties tables before it fills them.
    if (!havePythonDbf())
        return;
    QTemporaryDir dbf;
    const QString failure = runPython(kOldLibraryScript, dbf.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Reset, so the same settings throw again at the fourth version 1.0 row.
    rowsDone = 0;
    QVERIFY_THROWS_EXCEPTION(
        DbError, maintenance::Version1Conversion(db, settings).run(dbf.path() + "/"));
    QCOMPARE(dumpTables(db, libraryTables(db)), before);
}

// Damaged copies of a small old reader table of several blocks: each is refused whole,
// listed with its reason and the library's table as it was, or gives the very rows of the
// sound table; none makes the reader hang.
void TestOldVersionConversion::version3DamagedTableIsRefusedWhole()
{
    TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    QTemporaryDir old;
    const QString path = old.filePath("TSG_READER.DB");
    QList<QVariantList> readers;
    // 300 readers span several data blocks, so damage to the chain of blocks can be reached.
    for (int i = 0; i < 300; ++i)
        readers << QVariantList { QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("读者%1").arg(i), i * 0.5, QDate(2001, 1, 1).addDays(i) };
    QVERIFY(writeParadoxTable(path,
        { { "ZJNO", pxfAlpha, 10 }, { "READNAME", pxfAlpha, 20 }, { "YJYJ", pxfCurrency, 8 },
            { "SENDDATE", pxfDate, 4 } },
        readers));
    QFile soundFile(path);
    QVERIFY(soundFile.open(QIODevice::ReadOnly));
    // The sound bytes that every variant is made from; each variant is written over the table
    // file.
    const QByteArray sound = soundFile.readAll();
    soundFile.close();
    const QString query = "SELECT ZJNO, READNAME, YJYJ, SENDDATE FROM TSG_READER ORDER BY rowid";
    execSql(db, "DELETE FROM TSG_READER");
    Run first;
    Version3Conversion(db, settingsFor(tree, first)).run(old.path() + "/");
    const QList<QStringList> whole = rows(db, query);
    // The rows the sound table gives. Any variant that is not refused must give exactly these.
    QCOMPARE(whole.size(), 300);

    // The header size, read little-endian from bytes 2 and 3. Damage is aimed at the start, at
    // 0x57, at the header's end, 100 bytes past it and at the last byte.
    const int headerSize = quint8(sound[2]) | quint8(sound[3]) << 8;
    // Besides the five offsets, seven header fields are named with their offset and width.
    QList<DamagedVariant> variants
        = damagedVariants(sound, { 0, 0x57, headerSize, headerSize + 100, sound.size() - 1 },
            { { "record size", 0, 2 }, { "header size", 2, 2 }, { "records", 6, 4 },
                { "file blocks", 0x0C, 2 }, { "first block", 0x0E, 2 }, { "last block", 0x10, 2 },
                { "fields", 0x21, 2 } },
            0x60);
    // Two more variants each change one byte, at the offset their names refer to.
    QByteArray password = sound;
    password[37] = char(0x77);
    variants.append({ "password word set", password });
    password = sound;
    password[95] = char(0x94);
    variants.append({ "second password word set", password });
    QByteArray chain = sound;
    chain[headerSize + 2048] = 2; // the second block's next block: itself
    variants.append({ "blocks in a circle", chain });

    int refused = 0;
    // Each variant goes into an emptied TSG_READER. run() must still succeed, and the damage shows
    // only as a refused table.
    for (const DamagedVariant &variant : std::as_const(variants)) {
        execSql(db, "DELETE FROM TSG_READER");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(variant.bytes);
        file.close();
        Run run;
        Version3Conversion conversion(db, settingsFor(tree, run));
        QVERIFY(conversion.run(old.path() + "/"));
        const QList<QStringList> after = rows(db, query);
        // No rows means the table was refused: exactly one refused table, listed as 读者 with a
        // full-width colon before the reason.
        if (after.isEmpty()) {
            ++refused;
            QVERIFY2(conversion.refusedTables().size() == 1, qPrintable(variant.name));
            QVERIFY2(conversion.refusedTables().first().startsWith(QStringLiteral("读者：")),
                qPrintable(conversion.refusedTables().first()));
        } else {
            QVERIFY2(after == whole, qPrintable(variant.name));
        }
    }
    // 5 + 7 × 4 + 3 = 36 variants at least must be refused, not read back whole; the rest must
    // equal the sound rows.
    QVERIFY(refused >= 5 + 7 * 4 + 3);
}

// pxlib gives a blank whole number as -2147483648 and says it is a value.
void TestOldVersionConversion::version3BlankNumbersStayBlank()
{
    QTemporaryDir old;
    QVERIFY(writeParadoxTable(old.filePath("TSG_TXM.DB"),
        { { "TXMBH", pxfAlpha, 20 }, { "XH", pxfLong, 4 }, { "ZXREASON", pxfShort, 2 },
            { "ZXDATE", pxfDate, 4 } },
        { { "0000000001", QVariant(), QVariant(), QVariant() },
            { "0000000002", 0, 0, QDate(2001, 2, 3) } }));
    // Reads the table directly first, so the rule on blank numbers is checked at the reader before
    // any conversion.
    maintenance::ParadoxTable table;
    QVERIFY2(table.open(old.filePath("TSG_TXM.DB")), qPrintable(table.errorText()));
    QVariantList values;
    QVERIFY(table.record(0, &values));
    // Blank long, short and date fields come back as null QVariants, not as -2147483648.
    QCOMPARE(values, QVariantList({ "0000000001", QVariant(), QVariant(), QVariant() }));
    QVERIFY(table.record(1, &values));
    // A stored zero stays a value: a qlonglong for the long field and an int for the short one.
    QCOMPARE(values.at(1), QVariant(qlonglong(0)));
    QCOMPARE(values.at(2), QVariant(0));
    table.close();

    TestTree tree;
    tree.openAsSuperUser();
    execSql(tree.db(), "DELETE FROM TSG_TXM");
    Run run;
    Version3Conversion(tree.db(), settingsFor(tree, run)).run(old.path() + "/");
    // After conversion XH keeps null and zero apart, and ZXDATE is null or the date.
    QCOMPARE(rows(tree.db(), "SELECT XH, ZXDATE FROM TSG_TXM ORDER BY rowid"),
        QList<QStringList>({ { "<null>", "<null>" }, { "0", "2001-02-03" } }));
}

// A value whose bytes the old table cannot read (a name that is not GBK, a flag that is
// neither) never comes in empty: its row is refused and logged with the field and why, the
// others come over. A column that is not copied refuses nothing.
void TestOldVersionConversion::version3UnreadableValueRefusesItsRow()
{
    QTemporaryDir old;
    const QString path = old.filePath("tsg_reader.db");
    QVERIFY(writeParadoxTable(path,
        { { "ZJNO", pxfAlpha, 10 }, { "ICTF", pxfLogical, 1 }, { "READNAME", pxfAlpha, 20 },
            { "YJYJ", pxfAlpha, 4 } },
        { { "00000001", 1, "张三", QVariant() }, { "00000002", 1, "XX李四", QVariant() },
            { "00000003", 0, "王五", QVariant() }, { "00000004", 0, "赵六", "YY" } }));
    // The fixture writes sound values only: the damage is done to the file's bytes.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Only the data blocks are patched: the header holds the table's file name, and the
    // temporary folder's random name may contain a marker.
    const qsizetype dataStart = quint8(bytes.at(2)) | quint8(bytes.at(3)) << 8;
    // Replaces the single occurrence of from found after dataStart. The QVERIFY requires one
    // occurrence there, so a patch cannot land in another row.
    const auto patch = [&bytes, dataStart](const QByteArray &from, const QByteArray &to) {
        const qsizetype at = bytes.indexOf(from, dataStart);
        QVERIFY(at > 0 && bytes.indexOf(from, at + 1) < 0);
        bytes.replace(at, to.size(), to);
    };
    // XX in the second reader's name becomes two 0xFF bytes, which are not GBK.
    patch("XX", "\xff\xff");
    // ZJNO is 10 bytes, 8 characters and 2 zero bytes, so the byte after them is the third row's
    // ICTF flag. 0x85 is neither value.
    patch(QByteArray("00000003") + QByteArray(2, '\0') + "\x80", // false, as Paradox writes it
        QByteArray("00000003") + QByteArray(2, '\0') + "\x85");
    patch("YY", "\xff\xff"); // YJYJ is money in the library: the column is not copied
    QVERIFY(file.seek(0));
    QVERIFY(file.write(bytes) == bytes.size());
    file.close();

    TestTree tree;
    tree.openAsSuperUser();
    execSql(tree.db(), "DELETE FROM TSG_READER");
    Run run;
    Version3Conversion conversion(tree.db(), settingsFor(tree, run));
    QVERIFY(conversion.run(old.path() + "/"));
    // The log escapes the bad bytes as \xFF and names the row within the file and the field. Row
    // 4's bad YJYJ bytes raise nothing.
    QCOMPARE(run.log.filter(QStringLiteral("读者")),
        QStringList({ QStringLiteral("  读者 ..."),
            QStringLiteral("  读者: tsg_reader.db第2行未能写入: READNAME: "
                           "“\\xFF\\xFF李四”中有不是GBK编码的字节"),
            QStringLiteral("  读者: tsg_reader.db第3行未能写入: ICTF: “85”不是逻辑值"),
            QStringLiteral("  读者有2行未能转换"), QStringLiteral("  读者转换结束.") }));
    QCOMPARE(conversion.refusedRows(), 2);
    // Rows 1 and 4 come in, with ZJNO widened to 10 and YJYJ null.
    QCOMPARE(rows(tree.db(), "SELECT ZJNO, ICTF, READNAME, YJYJ FROM TSG_READER ORDER BY ZJNO"),
        QList<QStringList>(
            { { "0000000001", "1", "张三", "<null>" }, { "0000000004", "0", "赵六", "<null>" } }));
}

// An old library on read-only media is read, never written; tables protected by the old
// program's own password are opened with it, asked once.
void TestOldVersionConversion::version3ReadsAReadOnlySourceAndAsksTheOldPassword()
{
    TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    for (const QString &table : kTargets)
        execSql(db, "DELETE FROM " + table);
    QTemporaryDir old;
    const QString folder = old.filePath("old");
    QVERIFY(QDir(old.path()).mkdir("old"));
    // Unmounts in its destructor. Declared after old, it is destroyed first, so the tmpfs is gone
    // before the folder is removed.
    struct Unmount
    {
        QString path;
        bool mounted = false;
        ~Unmount()
        {
            if (mounted)
                QProcess::execute("umount", { path });
        }
    } unmount { folder };
    // As root, only a file system mounted read-only keeps a file from being opened for
    // writing.
    if (geteuid() == 0) {
        // Root passes permission checks, so a tmpfs is mounted over the folder and later remounted
        // read-only. Other users get a folder without write permission.
        unmount.mounted
            = QProcess::execute("mount", { "-t", "tmpfs", "-o", "size=4m", "tmpfs", folder }) == 0;
        if (!unmount.mounted)
            LECTORA_SKIP(QStringLiteral("no tmpfs could be mounted"));
    }
    QVERIFY(writeParadoxTable(
        folder + "/TSG_TXM.DB", kCopyColumns, { copyRow("0000000123") }, "oldpass"));
    QVERIFY(writeParadoxTable(
        folder + "/TSG_READER.DB", { { "ZJNO", pxfAlpha, 10 } }, { { "00000042" } }, "oldpass"));
    QVERIFY(writeParadoxTable(folder + "/TSG_TXMCK.DB",
        { { "SJHRK", pxfAlpha, 20 }, { "TXMBH", pxfAlpha, 20 } }, { { "RK9", "0000000999" } },
        "third"));
    // The bytes of every source file, compared after the run to show nothing in the folder was
    // written.
    QMap<QString, QByteArray> before;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        before.insert(name, file.readAll());
    }
    if (unmount.mounted)
        QCOMPARE(QProcess::execute("mount", { "-o", "remount,ro", folder }), 0);
    else
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    Run run;
    ConversionSettings settings = settingsFor(tree, run);
    // The conversion's own files go to the tree's temporary folder, since the source folder cannot
    // be written.
    settings.workFolder = tree.state().TempDir;
    int asked = 0;
    // Counts requests. Both oldpass tables open after one answer; the table with the third
    // password is refused.
    settings.askOldPassword = [&asked] {
        ++asked;
        return QStringLiteral("oldpass");
    };
    Version3Conversion conversion(db, settings);
    QVERIFY(conversion.run(folder + "/"));
    // Write permission comes back, so QTemporaryDir can remove the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(asked, 1);
    QCOMPARE(rows(db, "SELECT TXMBH FROM TSG_TXM"), QList<QStringList>({ { "000000000000123" } }));
    QCOMPARE(rows(db, "SELECT ZJNO FROM TSG_READER"), QList<QStringList>({ { "0000000042" } }));
    // 登记号检查 is the name the refused TSG_TXMCK is listed under.
    QCOMPARE(conversion.refusedTables(), QStringList { "登记号检查：表密码不符" });
    for (const QString &name : before.keys()) {
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before.value(name));
    }
}

void TestOldVersionConversion::fullDiskLeavesTheLibrary_data()
{
    QTest::addColumn<bool>("version1");
    QTest::newRow("version 3.0") << false;
    QTest::newRow("version 1.0") << true;
}

// Thousands of old rows on a nearly full disk: the conversion stops at the first failure,
// says so in Chinese and leaves every table as it was.
void TestOldVersionConversion::fullDiskLeavesTheLibrary()
{
    QFETCH(bool, version1);
    if (geteuid() != 0)
        LECTORA_SKIP(QStringLiteral("a small file system is mounted only as root"));
    if (version1)
        LECTORA_REQUIRE_PYTHON_MODULE("dbf");
    TestTree tree;
    tree.openAsSuperUser();
    QTemporaryDir old;
    if (version1) {
        // 6000 old rows, titles here and readers in the branch below, enough for the small file
        // system to fill during the run.
        const QString failure = writeDbaseRows(old.path(), "zwtsgc.dbf",
            "xh C(10); title C(120); pluralbook N(4,0)", "(str(i), '书名%d' % i, 1)", 6000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    } else {
        QList<QVariantList> readers;
        for (int i = 0; i < 6000; ++i)
            readers << QVariantList { QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
                QStringLiteral("读者%1").arg(i) };
        QVERIFY(writeParadoxTable(old.filePath("TSG_READER.DB"),
            { { "ZJNO", pxfAlpha, 10 }, { "READNAME", pxfAlpha, 20 } }, readers));
    }
    // A library on a small file system. disk.db(), not tree.db(), is converted and dumped.
    FullDiskLibrary disk(tsgFile(tree.state().DataDir));
    if (!disk.isReady())
        LECTORA_SKIP(QStringLiteral("no small file system could be mounted"));
    const QStringList tables = libraryTables(disk.db());
    const auto before = dumpTables(disk.db(), tables);

    Run run;
    ConversionSettings settings = settingsFor(tree, run);
    settings.workFolder = tree.state().TempDir;
    // Either conversion must throw a DbError whose text begins with 磁盘已满; running through fails
    // the test.
    try {
        if (version1)
            maintenance::Version1Conversion(disk.db(), settings).run(old.path() + "/");
        else
            Version3Conversion(disk.db(), settings).run(old.path() + "/");
        QFAIL("the conversion ran through on a full disk");
    } catch (const DbError &error) {
        QVERIFY2(error.text().startsWith(QStringLiteral("磁盘已满")), qPrintable(error.text()));
    }
    // Room is freed before the tables are dumped again and compared with before.
    QVERIFY(disk.freeRoom());
    QCOMPARE(dumpTables(disk.db(), tables), before);
}

void TestOldVersionConversion::version3Widening_data()
{
    // Each row gives the setting, the old TXMBH, the TXMBH expected after conversion, and whether
    // the notice that the setting is narrower than the source is expected.
    QTest::addColumn<int>("barcodeLength");
    QTest::addColumn<QString>("oldBarcode");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<bool>("notice");
    // A 10-digit barcode is padded with 5 zeros to 15.
    QTest::newRow("15 widens by five") << 15 << "1234567890"
                                       << "000001234567890" << false;
    // At 10 the barcode keeps its width and the notice is given.
    QTest::newRow("10 keeps and tells") << 10 << "0000000123"
                                        << "0000000123" << true;
    QTest::newRow("below the range") << 15 << "0000000000"
                                     << "0000000000" << false;
    QTest::newRow("current width") << 15 << "000000000000123"
                                   << "000000000000123" << false;
    // A setting of 40 leaves the barcode as it was, with no notice.
    QTest::newRow("too wide for the field") << 40 << "0000000001"
                                            << "0000000001" << false;
}

void TestOldVersionConversion::version3Widening()
{
    QFETCH(int, barcodeLength);
    QFETCH(QString, oldBarcode);
    QFETCH(QString, barcode);
    QFETCH(bool, notice);
    TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    execSql(db, "DELETE FROM TSG_TXM");
    QTemporaryDir old;
    // One TXMBH column and no password, so only the widening rule acts on the value.
    QVERIFY(writeParadoxTable(
        old.filePath("TSG_TXM.db"), { { "TXMBH", pxfAlpha, 20 } }, { { oldBarcode } }));
    Run run;
    ConversionSettings settings = settingsFor(tree, run);
    settings.barcodeLength = barcodeLength;
    Version3Conversion(db, settings).run(old.path() + "/");
    QCOMPARE(rows(db, "SELECT TXMBH FROM TSG_TXM"), QList<QStringList>({ { barcode } }));
    QCOMPARE(run.notices.contains("条形码位数小于源数据库中条形码位数,设为原条形码位数！"), notice);
}

void TestOldVersionConversion::version1TablesConvertWithKeysAndCopyNumbers()
{
    LECTORA_REQUIRE_PYTHON_MODULE("dbf");
    TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    QTemporaryDir old;
    const QString failure = runPython(kOldLibraryScript, old.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // A book account and a publisher that must survive. The old library has no cbs.dbf, and its
    // periodical accounts are added beside RKOLD.
    execSql(db, "DELETE FROM TSG_TSJF");
    execSql(db, "INSERT INTO TSG_TSJF (SJH, SJLB, ZKDJNO) VALUES ('RKOLD', '0', 'B1')");
    execSql(db, "DELETE FROM TSG_D_CBS");
    execSql(db, "INSERT INTO TSG_D_CBS (ISBN, CBS, CBD) VALUES ('7-02', '人民文学出版社', '北京')");

    const QStringList tables = libraryTables(db);
    const auto asItWas = dumpTables(db, tables);
    Run run;
    QStringList statuses;
    maintenance::Version1Conversion conversion(db, settingsFor(tree, run));
    // Status texts record the order in which the old tables are taken.
    conversion.setStatus([&statuses](const QString &text) { statuses << text; });
    QVERIFY(conversion.run(old.path() + "/"));
    // The safety copy holds the library as it was before the conversion.
    QCOMPARE(
        dumpTablesOfFile(tree.state().DataDir + "tsg.sqlite.before-conversion", tables), asItWas);
    QVERIFY(dumpTables(db, tables) != asItWas);
    // Every old table in its turn: titles before their copies, the book accounts before
    // the periodical ones added to them, the readers before their loans.
    QCOMPARE(statuses,
        QStringList({ "正在进行zwtsgc->tsg_tsgc转换...", "正在进行zwtscch->tsg_txm转换...",
            "正在进行qkjz->tsg_tsjf转换...", "正在进行zwqk->tsg_qkzd转换...",
            "正在进行reader->tsg_reader转换...", "正在进行lt->tsg_tslt转换...",
            "图书馆数据转换完毕", "正在整理“图书馆藏库”，请稍候...", "数据整理完闭！" }));
    // One notice for each old file the script did not write, in the order the conversion looks for
    // them.
    QCOMPARE(run.notices,
        QStringList({ "数据库文件“zwts.dbf”没有发现！", "数据库文件“zwtscg.dbf”没有发现！",
            "数据库文件“tsjz.dbf”没有发现！", "数据库文件“zwqkdl.dbf”没有发现！",
            "数据库文件“lt_cssz.dbf”没有发现！", "数据库文件“cbs.dbf”没有发现！" }));

    // Titles get keys RK1 and RK2 from xh. pagenum 250 gains 页, pubdate 95.06 becomes 1995.06,
    // blanks become null, and pluralbook becomes FBS.
    QCOMPARE(rows(db,
                 "SELECT SJHRK, TITLE, DYZRZ, SSH, YJCS, CBRQ, HDFS, FBS, XSZR FROM TSG_TSGC ORDER "
                 "BY rowid"),
        QList<QStringList>(
            { { "RK1", "红楼梦", "曹雪芹", "I242/1", "250页", "1995.06", "12.5", "3", "0" },
                { "RK2", "围城", "钱锺书", "I246", "<null>", "<null>", "8", "1", "0" } }));
    // Copies: widened barcodes, numbered per title; the duplicate accession number is
    // refused and logged.
    const QList<QStringList> copies
        = { { "RK1", "<null>", "000000000000123", "1" }, { "RK1", "2", "000000000000124", "0" },
              { "RK2", "<null>", "000000000000200", "0" }, { "RK1", "3", "000000000000125", "0" } };
    QCOMPARE(rows(db, "SELECT SJHRK, XH, TXMBH, JCYES FROM TSG_TXM ORDER BY rowid"), copies);
    QCOMPARE(conversion.refusedRows(), 1);
    QCOMPARE(run.log.filter("zwtscch.dbf第5行未能写入").size(), 1);
    // TSG_TXMCK holds the accepted copies, row for row as TSG_TXM.
    QCOMPARE(rows(db, "SELECT SJHRK, XH, TXMBH FROM TSG_TXMCK ORDER BY rowid"),
        QList<QStringList>(
            { { "RK1", "<null>", "000000000000123" }, { "RK1", "2", "000000000000124" },
                { "RK2", "<null>", "000000000000200" }, { "RK1", "3", "000000000000125" } }));
    QCOMPARE(
        rows(db, "SELECT ZXNO FROM TSG_TXM WHERE SJHRK = 'RK2'"), QList<QStringList>({ { "Z1" } }));

    QCOMPARE(rows(db, "SELECT ZJNO, READNAME, READLX, BMNAME FROM TSG_READER"),
        QList<QStringList>({ { "0000000077", "张三", "学生", "一班" } }));
    // LTSJH is checked only for its LT prefix and for being longer; borrowno 77 becomes card
    // 0000000077.
    const QList<QStringList> loans = rows(db,
        "SELECT substr(LTSJH, 1, 2), length(LTSJH) > 2, ZJNO, TXMBH, TSFLH, JSDATE, HSBJ FROM "
        "TSG_TSLT ORDER BY rowid");
    QCOMPARE(loans,
        QList<QStringList>(
            { { "LT", "1", "0000000077", "000000000000123", "I242", "1998-03-04", "0" },
                { "LT", "1", "0000000077", "000000000000200", "<null>", "1998-03-05", "0" } }));

    // The periodical accounts are added to the book accounts already there; every new
    // row has a key of its kind.
    QCOMPARE(rows(db,
                 "SELECT SJH = 'RKOLD' OR SJH LIKE 'RK_%', SJLB, ZKDJNO, CGJE FROM TSG_TSJF ORDER "
                 "BY rowid"),
        QList<QStringList>({ { "1", "0", "B1", "<null>" }, { "1", "1", "Q1", "30" } }));
    QCOMPARE(rows(db, "SELECT length(CGSJH) >= 8, TITLE, ISSN, DGDJ FROM TSG_QKZD"),
        QList<QStringList>({ { "1", "读者", "1000-1234", "4.5" } }));
    // Without cbs.dbf, the publishers already there stay.
    QCOMPARE(rows(db, "SELECT CBS FROM TSG_D_CBS"), QList<QStringList>({ { "人民文学出版社" } }));
}

void TestOldVersionConversion::version1Barcodes_data()
{
    QTest::addColumn<int>("barcodeLength");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<bool>("notice");
    // The first copy's enrolno 123 padded to the setting. At 6, narrower than the seven the old
    // system used, seven is kept and the notice is given.
    QTest::newRow("15") << 15 << "000000000000123" << false;
    QTest::newRow("7") << 7 << "0000123" << false;
    QTest::newRow("6 keeps seven") << 6 << "0000123" << true;
}

void TestOldVersionConversion::version1Barcodes()
{
    LECTORA_REQUIRE_PYTHON_MODULE("dbf");
    QFETCH(int, barcodeLength);
    QFETCH(QString, barcode);
    QFETCH(bool, notice);
    TestTree tree;
    tree.openAsSuperUser();
    QTemporaryDir old;
    const QString failure = runPython(kOldLibraryScript, old.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    Run run;
    ConversionSettings settings = settingsFor(tree, run);
    settings.barcodeLength = barcodeLength;
    maintenance::Version1Conversion(tree.db(), settings).run(old.path() + "/");
    // rowid order with LIMIT 1 takes the first copy, enrolno 123.
    QCOMPARE(rows(tree.db(), "SELECT TXMBH FROM TSG_TXM ORDER BY rowid LIMIT 1"),
        QList<QStringList>({ { barcode } }));
    QCOMPARE(
        run.notices.contains("系统条形码长度小于旧系统条形码长度，转换将保留旧系统条形码长度！"),
        notice);
}

// A value whose bytes the old table cannot read never comes in empty (nor, for a flag, as
// false): its row is refused and logged with the field and why.
void TestOldVersionConversion::version1UnreadableValueRefusesItsRow()
{
    LECTORA_REQUIRE_PYTHON_MODULE("dbf");
    TestTree tree;
    tree.openAsSuperUser();
    QTemporaryDir old;
    QString failure = runPython(kOldLibraryScript, old.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // reader.dbf is written again with two rows, the expression picking row i. The bad name comes
    // first, so it is row 1 in the log.
    failure = writeDbaseRows(old.path(), "reader.dbf",
        "readname C(20); borrowno C(8); readform C(10); readclass C(20)",
        "[('XX李四', '78', '教师', '二班'), ('张三', '77', '学生', '一班')][i]", 2);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The writer writes sound values only: the damage is done to the files' bytes.
    const auto patch = [&old](const QString &name, const QByteArray &from, const QByteArray &to) {
        QFile file(old.filePath(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf(from);
        QVERIFY(at > 0 && bytes.indexOf(from, at + 1) < 0);
        bytes.replace(at, to.size(), to);
        QVERIFY(file.seek(0));
        QVERIFY(file.write(bytes) == bytes.size());
    };
    patch("reader.dbf", "XX", "\xff\xff");
    // The copy of accession number 125: its flag, false, becomes a byte that is no flag.
    const QByteArray copy = QByteArray("125") + QByteArray(15, ' ');
    patch("zwtscch.dbf", copy + "F", copy + "X");

    Run run;
    maintenance::Version1Conversion conversion(tree.db(), settingsFor(tree, run));
    QVERIFY(conversion.run(old.path() + "/"));
    // Rows are logged in the order read: the bad flag in row 4, the duplicate 123 in row 5, then
    // the reader.
    QCOMPARE(run.log.filter(QStringLiteral("未能写入")),
        QStringList({ QStringLiteral("  图书条码: zwtscch.dbf第4行未能写入: JCFLAG: “X”不是逻辑值"),
            QStringLiteral("  图书条码: zwtscch.dbf第5行未能写入: TXMBH: 登记号重复"),
            QStringLiteral("  读者: reader.dbf第1行未能写入: READNAME: "
                           "“\\xFF\\xFF李四”中有不是GBK编码的字节") }));
    // Three refused rows. Of the copies only 123, 124 and 200 remain.
    QCOMPARE(conversion.refusedRows(), 3);
    QCOMPARE(rows(tree.db(), "SELECT ZJNO, READNAME FROM TSG_READER"),
        QList<QStringList>({ { "0000000077", "张三" } }));
    QCOMPARE(rows(tree.db(), "SELECT TXMBH, JCYES FROM TSG_TXM ORDER BY rowid"),
        QList<QStringList>({ { "000000000000123", "1" }, { "000000000000124", "0" },
            { "000000000000200", "0" } }));
}

// A numeric column going into a text field keeps its digits as the old table writes them:
// "0000012345" is another card than "12345".
void TestOldVersionConversion::version1NumbersKeepTheirDigitsInText()
{
    LECTORA_REQUIRE_PYTHON_MODULE("dbf");
    TestTree tree;
    tree.openAsSuperUser();
    QTemporaryDir old;
    QString failure = runPython(kOldLibraryScript, old.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // icpass is written as text with its leading zeros, then declared numeric below.
    failure = writeDbaseRows(old.path(), "reader.dbf",
        "readname C(20); borrowno N(8,0); readform C(10); readclass C(20); icpass C(10)",
        "('张三', 77, '学生', '一班', '0000012345')", 1);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The writer pads numbers with blanks: the zeros are written as text, declared N.
    QFile file(old.filePath("reader.dbf"));
    // The dBase header is 32 bytes, and each field descriptor is 32 more. Byte 11 of the fifth
    // descriptor, icpass's type, changes from C to N.
    QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(32 + 32 * 4 + 11));
    QVERIFY(file.write("N") == 1);
    file.close();

    Run run;
    QVERIFY(
        maintenance::Version1Conversion(tree.db(), settingsFor(tree, run)).run(old.path() + "/"));
    // ICPASS keeps 0000012345, not 12345, while the numeric borrowno 77 is padded as a card
    // number.
    QCOMPARE(rows(tree.db(), "SELECT ZJNO, READNAME, ICPASS FROM TSG_READER"),
        QList<QStringList>({ { "0000000077", "张三", "0000012345" } }));
}

void TestOldVersionConversion::windowsRunTheConversions()
{
    LECTORA_REQUIRE_PYTHON_MODULE("dbf");
    TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    // Answers for the operator in every window below; each step clears it before its own texts are
    // checked.
    ScriptedInteraction interaction;

    // Version 3.0: a missing folder is reported before anything happens.
    auto *v3 = new Version3ConversionWindow(tree.state(), db);
    // The target is the library's own data folder and cannot be edited.
    QCOMPARE(v3->Edittarget->text(), tree.state().DataDir);
    QVERIFY(v3->Edittarget->isReadOnly());
    v3->Editsource->setText("/no/such/folder");
    v3->SpeedButtoncnvt->click();
    // A missing source folder gives only this message; the reader table is then converted from a
    // real folder.
    QCOMPARE(interaction.texts(), QStringList { "源库目录不存在!  " });
    QTemporaryDir paradox;
    execSql(db, "DELETE FROM TSG_READER");
    QVERIFY(writeParadoxTable(
        paradox.filePath("TSG_READER.db"), { { "ZJNO", pxfAlpha, 10 } }, { { "00000042" } }));
    v3->Editsource->setText(paradox.path());
    v3->SpeedButtoncnvt->click();
    QCOMPARE(rows(db, "SELECT ZJNO FROM TSG_READER"), QList<QStringList>({ { "0000000042" } }));
    delete v3;

    // A table left out is told before the window closes; the old password is asked once.
    QTemporaryDir protectedOld;
    QVERIFY(writeParadoxTable(protectedOld.filePath("TSG_TXMCK.db"),
        { { "SJHRK", pxfAlpha, 20 }, { "TXMBH", pxfAlpha, 20 } }, { { "RK9", "0000000999" } },
        "another"));
    v3 = new Version3ConversionWindow(tree.state(), db);
    QPointer<Version3ConversionWindow> alive(v3);
    v3->Editsource->setText(protectedOld.path());
    interaction.clear();
    QString asked;
    // Rejects the old-password dialog after keeping its label, so TSG_TXMCK is refused.
    interaction.onDialog([&asked](QDialog &dialog) {
        asked = static_cast<QInputDialog &>(dialog).labelText();
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(v3->SpeedButtoncnvt, Qt::LeftButton);
    QCOMPARE(asked,
        QStringLiteral("旧系统的数据表有密码保护，与本系统的表密码不同。请输入旧系统的表密码："));
    QCOMPARE(interaction.texts(), QStringList { "以下数据表没有转换：\n登记号检查：表密码不符" });
    // The test does not delete this window. It is closed and deleted later, which the QPointer
    // shows once deferred deletes are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive.isNull());

    // "取消" in the wait box stops the conversion with the library as it was.
    QList<QVariantList> many;
    // 3000 rows, so the conversion is still running when the timer finds the wait box.
    for (int i = 0; i < 3000; ++i)
        many << QVariantList { QStringLiteral("%1").arg(i + 100, 8, 10, QLatin1Char('0')) };
    QVERIFY(
        writeParadoxTable(paradox.filePath("TSG_READER.db"), { { "ZJNO", pxfAlpha, 10 } }, many));
    execSql(db, "DELETE FROM TSG_READER");
    v3 = new Version3ConversionWindow(tree.state(), db);
    v3->Editsource->setText(paradox.path());
    interaction.clear();
    QTimer canceller;
    canceller.setInterval(1);
    // Fires every millisecond while the conversion processes events. It clicks the wait box's
    // cancel button once it shows, then stops.
    connect(&canceller, &QTimer::timeout, [&canceller] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<WaitBox *>(widget);
            if (box && box->ButtonCancel->isVisible()) {
                QTest::mouseClick(box->ButtonCancel, Qt::LeftButton);
                canceller.stop();
            }
        }
    });
    canceller.start();
    QTest::mouseClick(v3->SpeedButtoncnvt, Qt::LeftButton);
    // Cancelling is reported in the window's memo, not in a message box, and no reader is written.
    QVERIFY(v3->Memo1->toPlainText().contains(QStringLiteral("转换已取消，数据未改动")));
    QCOMPARE(rows(db, "SELECT count(*) FROM TSG_READER"), QList<QStringList>({ { "0" } }));
    QVERIFY(interaction.texts().isEmpty());
    delete v3;

    // Version 1.0 through the old program's converter: it is given the folders as
    // arguments and the window waits for its folder "TRELSOFT".
    QTemporaryDir old;
    const QString failure = runPython(kOldLibraryScript, old.path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // A shell script under the converter's name. It copies the source's .dbf files into its third
    // argument and makes TRELSOFT in the source, which the window waits for.
    const QString converter = tree.programDir() + "ZHSJ.EXE";
    {
        QFile script(converter);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ncp \"$2\"*.dbf \"$3\" && mkdir \"$2/TRELSOFT\"\n");
    }
    QFile::setPermissions(converter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto *v1 = new Version1ConversionWindow(tree.state(), db);
    interaction.clear();
    // No to the first question: only the question shows and nothing converts. Yes, on the second
    // click, runs the converter.
    interaction.answer(QMessageBox::No);
    v1->Editsource->setText(old.path());
    v1->SpeedButton2->click();
    QCOMPARE(interaction.texts(), QStringList { "是否要进行数据转换，转换前请备份数据" });
    interaction.answer(QMessageBox::Yes);
    v1->SpeedButton2->click();
    // The copied files land in the tree's temporary folder, the third argument.
    QVERIFY(QFile::exists(tree.state().TempDir + "zwtsgc.dbf"));
    QCOMPARE(rows(db, "SELECT count(*) FROM TSG_TSGC"), QList<QStringList>({ { "2" } }));
    // The window removes TRELSOFT after finding it.
    QVERIFY(!QDir(old.filePath("TRELSOFT")).exists());
    QVERIFY2(interaction.texts().contains("图书馆数据转换完毕,开始整理数据！"),
        qPrintable(interaction.texts().join("|")));
    // The refused copy is told at the end, with its line of the log.
    const QString refused = interaction.texts().last();
    QVERIFY2(
        refused.startsWith("有1行数据未能转换（关键字或条形码重复）：\n"), qPrintable(refused));
    // One newline: the heading line and a single log line.
    QCOMPARE(refused.count('\n'), 1);
    QVERIFY2(refused.contains("zwtscch.dbf第5行未能写入"), qPrintable(refused));

    // A converter that never finishes is waited for only until the operator cancels.
    {
        QFile script(converter);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Replaced by a script that sleeps 30 seconds; the wait's cancel button is clicked after
        // 500 ms.
        script.write("#!/bin/sh\nsleep 30\n");
    }
    interaction.clear();
    interaction.answer(QMessageBox::Yes);
    QTimer::singleShot(500, v1->ButtonCancelWait, &QPushButton::click);
    QElapsedTimer timer;
    timer.start();
    v1->SpeedButton2->click();
    // Well under the script's 30 seconds: the window stopped waiting when cancelled.
    QVERIFY(timer.elapsed() < 20000);
    QVERIFY(interaction.texts().contains("Fox转化程序没有完成转换!"));
    // Still the two titles from the earlier conversion.
    QCOMPARE(rows(db, "SELECT count(*) FROM TSG_TSGC"), QList<QStringList>({ { "2" } }));
    delete v1;
}

// Makes the test binary's main, which runs every slot of TestOldVersionConversion.
QTEST_MAIN(TestOldVersionConversion)
#include "tst_old_version_conversion.moc"
