// The checks that a file an outside writer made is whole: a writer (a printer, the workbook
// library) can report success for a file the disk took only part of, which must never
// take the older file's place.
#include "failing_fstat.h"
#include "file_bytes.h"
#include "platform/chart/chart.h"
#include "platform/chart/chart_view.h"
#include "platform/office_export.h"
#include "platform/report/document.h"
#include "platform/safe_file.h"
#include "traced_child.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/file.h>

using namespace lectora;
using namespace lectora::test;

class TestSafeFile : public QObject
{
    Q_OBJECT
private slots:
    void cutFilesAreNotWhole_data();
    void cutFilesAreNotWhole();
    void appendedBytesAreTakenBack();
    void fileWhoseLengthCannotBeReadIsNotTouched();
    void killedWriterLeavesAnUnfinishedFileTakenAwayNextTime();
    void onlyUnfinishedFilesNoWriterHoldsAreRemoved();
    void writtenFileReachesTheDiskWithItsName();
};

namespace {
// The child's task of writeFileTraced(): the file it writes whole.
const QString kChildVariable = QStringLiteral("LECTORA_SAFE_FILE_CHILD");
} // namespace

void TestSafeFile::cutFilesAreNotWhole_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("cut"); // bytes kept: negative counts from the end, 0 keeps all
    QTest::addColumn<int>("hole"); // bytes missing from the middle, the ends whole
    for (const char *format : { "pdf", "xlsx" }) {
        QTest::addRow("%s whole", format) << format << 0 << 0;
        QTest::addRow("%s without the end of its last line", format) << format << -3 << 0;
        QTest::addRow("%s without its trailer", format) << format << -30 << 0;
        QTest::addRow("%s cut at a page of the disk", format) << format << 4096 << 0;
        QTest::addRow("%s cut at its first bytes", format) << format << 5 << 0;
        // Its last bytes read as a whole file's; what they point at is not there.
        QTest::addRow("%s without a piece of its middle", format) << format << 0 << 64;
    }
}

void TestSafeFile::cutFilesAreNotWhole()
{
    QFETCH(QString, format);
    QFETCH(int, cut);
    QFETCH(int, hole);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("whole.") + format);
    if (format == QLatin1String("pdf")) {
        chart::Chart chart;
        chart.points = { { QStringLiteral("文学"), 40, {} }, { QStringLiteral("历史"), 25, {} } };
        QVERIFY(report::writePdf(
            chart::chartDocument(chart, QSize(600, 400), QPageLayout::Portrait, false), file));
    } else {
        auto rows = std::make_shared<int>(300);
        QVERIFY(writeGridWorkbook(
            file, { { QStringLiteral("书名"), 80, true, ExportKind::Text } },
            [rows](QVariantList &values) {
                values = { QStringLiteral("中文书名%1").arg(*rows) };
                return --*rows >= 0;
            },
            QDate(2026, 3, 9)));
    }
    const QByteArray whole = readFile(file);
    QVERIFY(whole.size() > 4096);
    QByteArray kept = cut == 0 ? whole : cut < 0 ? whole.left(whole.size() + cut) : whole.left(cut);
    kept.remove(kept.size() / 2, hole);
    writeFile(file, kept);
    const auto isWhole = format == QLatin1String("pdf") ? isWholePdf : isWholeZip;
    QCOMPARE(isWhole(file), cut == 0 && hole == 0);

    // Written through the one writer with that check, a file that is not whole never takes
    // the older file's place, and nothing of it is left beside it.
    const QString target = dir.filePath(QStringLiteral("older.") + format);
    writeFile(target, "older");
    WholeFileWriter writer(target);
    QCOMPARE(writer.open(), 0);
    QCOMPARE(writer.write(kept), 0);
    QCOMPARE(writer.commit(isWhole) == 0, cut == 0 && hole == 0);
    QCOMPARE(readFile(target), cut == 0 && hole == 0 ? kept : QByteArray("older"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// What an export added to a file is taken back unless it was committed; a file the export
// made is removed.
void TestSafeFile::appendedBytesAreTakenBack()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("exp.mrc"));
    writeFile(file, "older\r\n");
    {
        AppendingFile appending(file);
        QCOMPARE(appending.open(), 0);
        QVERIFY(appending.existed());
        QCOMPARE(appending.append("new record\r\n"), 0);
        QCOMPARE(appending.added(), 12);
    }
    QCOMPARE(readFile(file), QByteArray("older\r\n"));
    {
        AppendingFile appending(file);
        QCOMPARE(appending.open(), 0);
        QCOMPARE(appending.append("new record\r\n"), 0);
        QCOMPARE(appending.commit(), 0);
    }
    QCOMPARE(readFile(file), QByteArray("older\r\nnew record\r\n"));
    const QString made = dir.filePath(QStringLiteral("new.mrc"));
    {
        AppendingFile appending(made);
        QCOMPARE(appending.open(), 0);
        QVERIFY(!appending.existed());
        QCOMPARE(appending.append("record\r\n"), 0);
        QCOMPARE(appending.takeBack(), 0);
    }
    QVERIFY(!QFile::exists(made));
}

// A file that could be opened but whose length the system would not give: nothing it held
// may be cut, whatever follows; a file the open made is taken away again.
void TestSafeFile::fileWhoseLengthCannotBeReadIsNotTouched()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("exp.mrc"));
    const QByteArray older = "an earlier export\r\n";
    writeFile(file, older);
    const QString made = dir.filePath(QStringLiteral("new.mrc"));
    const int status = runWithFailingFstat([&] {
        for (const QString &name : { file, made }) {
            AppendingFile appending(name);
            if (appending.open() != EIO)
                return 1;
            // Neither an append nor a take-back reaches the file.
            if (appending.append("new record\r\n") == 0 || appending.takeBack() == 0)
                return 2;
        }
        return 0;
    });
    QCOMPARE(status, 0);
    QCOMPARE(readFile(file), older);
    QVERIFY(!QFileInfo::exists(made));
}

// A writer killed before its file was whole leaves its temporary, named as unfinished; the
// next write of that file takes it away, and the file itself was never touched.
void TestSafeFile::killedWriterLeavesAnUnfinishedFileTakenAwayNextTime()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("TSG_TSLT.txt"));
    writeFile(target, "older");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        WholeFileWriter writer(target);
        if (writer.open() == 0 && writer.write(QByteArray(100000, 'x')) == 0)
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(left.size(), 2);
    const QString leftover = left.at(left.at(0) == QLatin1String("TSG_TSLT.txt") ? 1 : 0);
    QVERIFY2(isUnfinishedName(leftover, QStringLiteral("TSG_TSLT.txt")), qPrintable(leftover));
    QCOMPARE(QFileInfo(dir.filePath(leftover)).size(), 100000);
    QCOMPARE(readFile(target), QByteArray("older"));

    QVERIFY(replaceFileContents(target, "newer"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "TSG_TSLT.txt" });
    QCOMPARE(readFile(target), QByteArray("newer"));
}

// Only names of the writer's exact form are taken, and of those only the ones no running
// writer holds: another program's files and a writer at work stay, and the write of one
// file leaves another file's leftovers alone.
void TestSafeFile::onlyUnfinishedFilesNoWriterHoldsAreRemoved()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("list.pdf"));
    const QStringList kept { "list.pdf.1knhgdw", "list.pdf.unfinished-ABCDEFGH",
        "list.pdf.unfinished-abc", "list.pdf.unfinished-abcdefgh1", "list.pdf.unfinished-abcdefg-",
        "list.pdfx.unfinished-abcdefgh", "other.pdf.unfinished-abcdefgh", "list.pdf" };
    for (const QString &name : kept)
        writeFile(dir.filePath(name), name.toUtf8());
    // A link of the form leads elsewhere: it is not a leftover of ours.
    QVERIFY(QFile::link(
        dir.filePath("list.pdf"), dir.filePath(QStringLiteral("list.pdf.unfinished-link0000"))));
    writeFile(dir.filePath(QStringLiteral("list.pdf.unfinished-0a1b2c3d")), "left");

    WholeFileWriter running(target);
    QCOMPARE(running.open(), 0);
    QCOMPARE(running.write("running"), 0);
    const QString runningName = QFileInfo(running.temporaryName()).fileName();
    QVERIFY(isUnfinishedName(runningName, QStringLiteral("list.pdf")));

    // A second writer of the same file takes only that file's leftovers; a start's cleaning
    // of the whole folder takes those of every file.
    const auto filesThere
        = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name); };
    QVERIFY(replaceFileContents(target, "second"));
    QStringList expected = kept;
    expected << QStringLiteral("list.pdf.unfinished-link0000") << runningName;
    expected.sort();
    QCOMPARE(filesThere(), expected);
    removeUnfinishedFiles(dir.path());
    expected.removeOne(QStringLiteral("list.pdfx.unfinished-abcdefgh"));
    expected.removeOne(QStringLiteral("other.pdf.unfinished-abcdefgh"));
    QCOMPARE(filesThere(), expected);
    QCOMPARE(readFile(target), QByteArray("second"));
    QCOMPARE(running.commit(), 0);
    QCOMPARE(readFile(target), QByteArray("running"));
    QVERIFY(!QFileInfo::exists(dir.filePath(runningName)));
}

// A file written whole is on the disk before it takes its name, and its name is on the disk
// (the folder flushed) before the write is reported done: a power cut then keeps it.
void TestSafeFile::writtenFileReachesTheDiskWithItsName()
{
    LECTORA_REQUIRE_TOOLS("strace");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("tsgcshcs.ini"));
    writeFile(target, "older");
    const QString trace = dir.filePath(QStringLiteral("trace"));
    QCOMPARE(traceChild(kChildVariable, { target },
                 "fsync,fdatasync,write,pwrite64,writev,pwritev,rename,renameat,renameat2", trace),
        0);
    QCOMPARE(readFile(target), QByteArray("written by the child"));
    const QStringList faults = unsyncedRenames(trace, dir.path());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QVERIFY(readFile(trace).contains(QFile::encodeName(target)));
}

int main(int argc, char *argv[])
{
    if (const QString child = qEnvironmentVariable(qPrintable(kChildVariable)); !child.isEmpty())
        return replaceFileContents(child, "written by the child") ? 0 : 1;
    const auto application = makeProgramApplication(argc, argv);
    TestSafeFile test;
    return runTests(&test, argc, argv);
}
#include "tst_safe_file.moc"
