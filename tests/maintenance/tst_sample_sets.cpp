/*
 * Writes sample library tables as dBASE files and a ZIP archive, then has outside Python readers
 * check them. For the tables, the test also imports the files into a second, empty library. The
 * dBASE test builds a 30-title sample library and writes three tables into a temporary folder. It
 * dumps each table's rows before writing, and after the import compares them with the key, memo,
 * binary and picture fields stripped. The dBASE reader check runs only when the Python dbf module
 * is available. The ZIP check always calls the Python interpreter.
 */
#include "maintenance/data_exchange.h"
#include "maintenance/dbase_writer.h"
#include "maintenance_fixture.h"
#include "platform/sql_query.h"
#include "platform/zip_archive.h"
#include "sample_library.h"
#include "test_tree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;
using namespace lectora::maintenance;

namespace {

// True only when the file opens for writing and every byte is written; a short write counts as
// failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The sample data sets of the help folder: dBASE tables and ZIP archives of our own
// writing, judged by independent readers and read back by the exchange.
class TestSampleSets : public QObject
{
    Q_OBJECT

private slots:
    void dbaseTablesReadByOthersAndByTheExchange()
    {
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 30 });
        const Dictionary dictionary = Dictionary::fromDatabase(tree.db());
        // These three tables are both exported and compared after the import.
        const QStringList tables { "TSG_TSJF", "TSG_READER", "TSG_TSGC" };
        QTemporaryDir folder;
        QMap<QString, QList<QStringList>> before;
        for (const QString &table : tables) {
            // The export takes its field layout from the dictionary built from the same database,
            // plus a fixed date.
            QVERIFY(writeBytes(folder.filePath(table + ".dbf"),
                dbaseTableFile(tree.db(), *dictionary.table(table), QDate(2026, 1, 1))));
            // Dumped before the import so the comparison has the source rows.
            before.insert(table, dumpTable(tree.db(), table));
        }

        if (havePythonDbf()) {
            // The script reads the table with the cp936 codepage. It checks the row count and the
            // first record's fields against the values at the lowest rowid. The amount may differ
            // by less than 0.005, since it passes through text formatting.
            const QString script
                = QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1] + '/TSG_TSJF.dbf', codepage='cp936')
t.open()
r = t[0]
assert len(t) == %1, len(t)
assert r.fpno.strip() == '%2', r.fpno
assert abs(r.cgje - %3) < 0.005, r.cgje
assert str(r.jzdate) == '%4', r.jzdate
assert r.lysource.strip() == '%5', r.lysource
)")
                      .arg(before.value("TSG_TSJF").size())
                      .arg(scalar(tree.db(), "SELECT FPNO FROM TSG_TSJF ORDER BY rowid").toString())
                      .arg(scalar(tree.db(), "SELECT CGJE FROM TSG_TSJF ORDER BY rowid").toDouble())
                      .arg(scalar(tree.db(), "SELECT JZDATE FROM TSG_TSJF ORDER BY rowid")
                               .toString())
                      .arg(scalar(tree.db(), "SELECT LYSOURCE FROM TSG_TSJF ORDER BY rowid")
                               .toString());
            // runPython returns an empty string on success, otherwise the failure text, which
            // becomes the test message.
            const QString failure = runPython(script, folder.path());
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }

        // Read back into an empty library, the rows are the same (Mey counts anew; memos
        // and pictures are not in the set).
        TestTree other;
        other.openAsSuperUser();
        DataExchange exchange(other.db());
        // The folder path is passed with a trailing separator.
        exchange.importDbase(folder.path() + "/");
        for (const QString &table : tables) {
            // dumpTable yields "FIELD=value" strings, so fields are dropped by prefix. MEY is
            // always dropped, along with every M, B or G typed field.
            QStringList left { "MEY=" };
            for (const FieldDef &f : dictionary.table(table)->fields)
                if (QStringList { "M", "B", "G" }.contains(f.type.toUpper()))
                    left << f.field.toUpper() + '=';
            // Takes the rows by value, so the stored snapshot in before stays intact.
            auto withoutKey = [&left](QList<QStringList> rows) {
                for (QStringList &row : rows)
                    row.removeIf([&left](const QString &v) {
                        return std::any_of(left.begin(), left.end(),
                            [&v](const QString &name) { return v.startsWith(name); });
                    });
                return rows;
            };
            QCOMPARE(withoutKey(dumpTable(other.db(), table)), withoutKey(before.value(table)));
        }
    }

    void zipArchivesOpenElsewhere()
    {
        // 5000 lines of repeated text compress well, which the size check below relies on.
        QByteArray big;
        for (int i = 0; i < 5000; ++i)
            big += QByteArray::number(i) + " 图书馆\r\n";
        // Covers a large text entry, an empty entry with a non-ASCII name and a short binary
        // entry, all under one fixed timestamp.
        const QByteArray archive = zipArchive(
            { { "TSG_READER.txt", big }, { "空.txt", {} }, { "TSG_TSGC.dbf", "\x03\x1a" } },
            QDateTime(QDate(2026, 1, 1), QTime(8, 30)));
        // Passes only if the writer actually compressed.
        QVERIFY(archive.size() < big.size());
        QTemporaryDir folder;
        QVERIFY(writeBytes(folder.filePath("set.zip"), archive));
        // testzip verifies every CRC. The other checks cover entry order, the UTF-8 content, the
        // empty and binary entries, and the stored timestamp.
        const QString failure = runPython(QStringLiteral(R"(
import zipfile, sys
z = zipfile.ZipFile(sys.argv[1] + '/set.zip')
assert z.testzip() is None
assert z.namelist() == ['TSG_READER.txt', '空.txt', 'TSG_TSGC.dbf'], z.namelist()
data = z.read('TSG_READER.txt').decode('utf-8')
assert data.count('图书馆') == 5000 and data.startswith('0 图书馆'), data[:20]
assert z.read('空.txt') == b'' and z.read('TSG_TSGC.dbf') == b'\x03\x1a'
assert z.getinfo('TSG_READER.txt').date_time == (2026, 1, 1, 8, 30, 0)
)"),
            folder.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_MAIN(TestSampleSets)
#include "tst_sample_sets.moc"
