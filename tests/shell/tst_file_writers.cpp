// Every writer of a file the program has, on each cause that stops a write: a small disk run
// full with an older file of the name on it, a folder the account may not write in, a file
// marked read-only. Each failure is told in Chinese naming the file, and the older file keeps
// every byte; a writer that can still write (extending a file in a closed folder) leaves the
// new file whole; no writer reports success for a file it did not write. With room, each
// writes a whole file that the format's own reader takes.
#include "catalog/marc_exchange_commands.h"
#include "catalog/marc_import_export.h"
#include "circulation/ic_card_codes.h"
#include "circulation/reader_cards.h"
#include "file_bytes.h"
#include "full_disk.h"
#include "maintenance/data_exchange.h"
#include "operator_text.h"
#include "platform/chart/chart_view.h"
#include "platform/file_failure.h"
#include "platform/ini_file.h"
#include "platform/office_export.h"
#include "platform/report/document.h"
#include "platform/report/print_dialog.h"
#include "platform/safe_file.h"
#include "platform/sql_query.h"
#include "platform/table_password.h"
#include "setup/install_log.h"
#include "test_tree.h"
#include "unprivileged.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <optional>

using namespace lectora;
using namespace lectora::test;

namespace {

// What a writer did, as the operator learns it: success, or the text told.
struct Written
{
    // True only when the writer reports success; a case where the write must fail checks that this
    // stays false.
    bool ok = false;
    QString told;
};

// Made once in initTestCase and shared by every row. The scripted interaction is cleared before
// each write, so its texts hold only what that write told. The fixed clock makes today() the same
// in every run.
struct Fixture
{
    TestTree tree;
    FixedClock clock { QDateTime(QDate(2026, 3, 9), QTime(10, 0), Qt::UTC) };
    ScriptedInteraction ui;
    chart::ChartView chart;
};

// Chooses which check isWhole applies to a file that was written.
enum class Format { Text, Pdf, Bmp, Wmf, Xlsx, Odt, Marc };

// One row of the writer table. write gets the full path of the case's file and the shared fixture,
// and turns what the operator would learn into a Written.
struct Writer
{
    QString name;
    QString fileName; // in the folder of the case
    Format format;
    // Decides the read-only-folder case: an appending writer is expected to succeed there, because
    // it only opens the existing file, which every account may write.
    bool appends; // extends the file in place rather than replacing it
    std::function<Written(const QString &file, Fixture &)> write;
    // The install log is saved from the parent of this folder, which is why its row names its own
    // folder.
    QString folder = QStringLiteral("盘"); // the name of the folder it writes in
};

// Everything shown to the operator during the write, one text per line, so the case can test it
// for the file's path and the reason.
QString toldBy(const ScriptedInteraction &ui)
{
    return ui.texts().join(QLatin1Char('\n'));
}

// A normal return counts as success with nothing told; a thrown Error becomes a failure carrying
// its text. An exception of any other type is not caught and ends the row.
template <typename Error> Written caught(const std::function<void()> &write)
{
    try {
        write();
    } catch (const Error &error) {
        return { false, error.text() };
    }
    return { true, {} };
}

// A text column and a decimal column, so both Excel and text documents get a title column to check
// for.
QList<ExportColumn> gridColumns()
{
    return { { QStringLiteral("书名"), 80, true, ExportKind::Text },
        { QStringLiteral("价格"), 60, true, ExportKind::Decimal } };
}

// The counter is shared, so the row source the writer copies still counts down. left starts at 50:
// the first call gives "中文书名49" and 61.5, the fiftieth gives "中文书名0" and 12.5, and the next
// returns false. That is fifty rows, and each call of gridRows starts a new count.
ExportRowSource gridRows()
{
    auto left = std::make_shared<int>(50);
    return [left](QVariantList &values) {
        if (--*left < 0)
            return false;
        values = { QStringLiteral("中文书名%1").arg(*left), 12.5 + *left };
        return true;
    };
}

// The writer's own failure text, as its caller tells it: from the error number it leaves.
Written fromErrno(bool ok, const QString &file)
{
    // ok is evaluated before this call, so errno is still the one the writer left when it failed.
    return { ok, ok ? QString() : fileFailureText(file, errno, true) };
}

const QList<Writer> &writers()
{
    // Built once; data rows refer to writers by index into this list.
    static const QList<Writer> all = {
        { "text exchange", "TSG_DMB.txt", Format::Text, false,
            [](const QString &file, Fixture &f) {
                maintenance::DataExchange exchange(f.tree.db());
                // The exchange writes into the case's folder, and its outcome is read only from
                // its log.
                exchange.exportText(QFileInfo(file).path());
                const QStringList log = exchange.log();
                const QStringList told = log.filter(QDir::toNativeSeparators(file));
                // Success needs two things: no log line names the file, and there are as many
                // "--------Ok" lines as "--------Start" lines.
                return Written { told.isEmpty()
                        && log.filter("--------Ok").size() == log.filter("--------Start").size(),
                    told.join('\n') };
            } },
        { "PDF of a report", "out.pdf", Format::Pdf, false,
            [](const QString &file, Fixture &f) {
                QString error;
                const bool ok = report::writePdf(chart::chartDocument(f.chart.chart(),
                                                     QSize(400, 300), QPageLayout::Portrait, false),
                    file, &error);
                return Written { ok, error };
            } },
        { "print to file", "out.pdf", Format::Pdf, false,
            [](const QString &file, Fixture &f) {
                bool sawPrintDialog = false;
                // The print dialog is answered by printing to this file as PDF. The write counts
                // as done only if the dialog was actually seen.
                f.ui.printToPdf(file, &sawPrintDialog);
                const bool ok = printReport(nullptr,
                    chart::chartDocument(
                        f.chart.chart(), QSize(400, 300), QPageLayout::Landscape, false));
                return Written { ok && sawPrintDialog, toldBy(f.ui) };
            } },
        { "chart printed to file", "chart.pdf", Format::Pdf, false,
            [](const QString &file, Fixture &f) {
                bool sawPrintDialog = false;
                f.ui.printToPdf(file, &sawPrintDialog);
                f.chart.print(QPageLayout::Portrait);
                // The chart's print reports nothing back, so success is judged by no prompt having
                // been shown.
                return Written { sawPrintDialog && f.ui.prompts().isEmpty(), toldBy(f.ui) };
            } },
        { "chart saved as bmp", "chart.bmp", Format::Bmp, false,
            [](const QString &file, Fixture &f) {
                // The save dialog is answered with the case's file; any prompt shown afterwards
                // means the save failed.
                f.ui.fileAnswer(file);
                f.chart.saveAs();
                return Written { f.ui.prompts().isEmpty(), toldBy(f.ui) };
            } },
        { "chart saved as wmf", "chart.wmf", Format::Wmf, false,
            [](const QString &file, Fixture &f) {
                f.ui.fileAnswer(file);
                f.chart.saveAs();
                return Written { f.ui.prompts().isEmpty(), toldBy(f.ui) };
            } },
        { "Excel workbook", "grid.xlsx", Format::Xlsx, false,
            [](const QString &file, Fixture &f) {
                QString error;
                const bool ok
                    = writeGridWorkbook(file, gridColumns(), gridRows(), f.clock.today(), &error);
                return Written { ok, error };
            } },
        { "Word document", "grid.odt", Format::Odt, false,
            [](const QString &file, Fixture &f) {
                QString error;
                const bool ok = writeGridTextDocument(
                    file, gridColumns(), gridRows(), f.clock.today(), &error);
                return Written { ok, error };
            } },
        { "CNMARC export", "exp.mrc", Format::Marc, true,
            [](const QString &file, Fixture &f) {
                f.ui.fileAnswer(file);
                // The question of the existing file is answered: extend it.
                f.ui.answer(QMessageBox::Yes);
                // Success needs a result and no text other than the question about extending the
                // file, which was removed above.
                const auto result
                    = runMarcExport(nullptr, f.tree.db(), {}, f.clock, f.tree.state().TempDir);
                QStringList told = f.ui.texts();
                if (!told.isEmpty() && told.first() == marcExtendQuestion(file))
                    told.removeFirst();
                return Written { result.has_value() && told.isEmpty(), told.join('\n') };
            } },
        { "CNMARC log", "cmarc.log", Format::Text, true,
            [](const QString &file, Fixture &f) {
                return caught<MarcFileError>([&] {
                    appendMarcLog(
                        QFileInfo(file).path(), { QStringLiteral("第 1 条记录未导入") }, f.clock);
                });
            } },
        { "settings", "tsgcs.ini", Format::Text, false,
            [](const QString &file, Fixture &) {
                return caught<OperatorError>([&] {
                    IniFile(file).writeString(
                        QStringLiteral("TSGCS"), QStringLiteral("TSGMC"), QStringLiteral("图书馆"));
                });
            } },
        { "reader notice", "dzxz.txt", Format::Text, false,
            [](const QString &file, Fixture &f) {
                // The state is a copy with PubDir pointing at the case's folder, so the notice
                // lands on the file under test.
                AppState state = f.tree.state();
                state.PubDir = QFileInfo(file).path() + QLatin1Char('/');
                return caught<OperatorError>(
                    [&] { writeReaderNotice(state, QStringLiteral("借书须知：按期归还。")); });
            } },
        { "IC card codes", "tsgicpass.ini", Format::Text, false,
            [](const QString &file, Fixture &) {
                return caught<OperatorError>([&] {
                    writeIcCardCodes(QFileInfo(file).path() + QLatin1Char('/'),
                        { QStringLiteral("FFFFFF"), QStringLiteral("1234"),
                            QStringLiteral("0123456789ABCDEF") });
                });
            } },
        { "table password", "tablepass", Format::Text, false,
            [](const QString &file, Fixture &) {
                // The folder is passed with a trailing slash, like the other folder arguments in
                // this table.
                return fromErrno(writeTablePassword(QFileInfo(file).path() + QLatin1Char('/'),
                                     QStringLiteral("新的表密码")),
                    file);
            } },
        { "install log", "install.log", Format::Text, false,
            [](const QString &file, Fixture &) {
                InstallLog log;
                log.record(InstallLog::Kind::File, file);
                // Two levels above the file, which is the temporary folder, with the "Uninstall"
                // folder inside it.
                const QString root = QFileInfo(QFileInfo(file).path()).path();
                return fromErrno(log.save(root), file);
            },
            QStringLiteral("Uninstall") },
    };
    return all;
}

// The older file fills its disk's pages to the last byte, so that whatever a writer adds to
// it needs room the full disk does not have.
const QByteArray kOlder = [] {
    QByteArray bytes("[OLD]\r\nKEPT=");
    bytes += QByteArray(4096 - bytes.size() - 2, 'k');
    return bytes + "\r\n";
}();

// Room is the control case: nothing stops the write, and it must succeed.
enum class Cause { FullDisk, ReadOnlyFolder, ReadOnlyFile, Room };

// True when the file is whole by its format's own reader.
bool isWhole(Format format, const QString &file)
{
    const QByteArray bytes = readFile(file);
    // A reader that is not installed judges nothing: the run is recorded as skipped.
    const auto tool = [&](const QString &program, const QStringList &arguments) {
        const QString path = lectora::test::outsideTool(program);
        if (path.isEmpty())
            return false;
        QProcess process;
        process.start(path, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    switch (format) {
    case Format::Text:
        // An appending writer leaves more than the older file's 4096 bytes. A replacing writer
        // leaves different bytes, which may be fewer. The untouched older file, or an empty file,
        // is not whole.
        return bytes.size() > kOlder.size() || (!bytes.isEmpty() && bytes != kOlder);
    case Format::Pdf:
        return tool(QStringLiteral("pdfinfo"), { file });
    case Format::Bmp:
        return !QImage(file).isNull();
    case Format::Wmf:
        return tool(
            QStringLiteral("wmf2svg"), { QStringLiteral("-o"), QStringLiteral("/dev/null"), file });
    case Format::Xlsx:
    case Format::Odt: {
        // The archive's own reader, and the rows in the part that holds the texts.
        const QString part = format == Format::Xlsx ? QStringLiteral("xl/sharedStrings.xml")
                                                    : QStringLiteral("content.xml");
        // The script exits non-zero when testzip finds a damaged member, or when the UTF-8 bytes
        // of the title prefix are missing from the part.
        return tool(QStringLiteral("python3"),
            { QStringLiteral("-c"),
                QStringLiteral("import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                               "sys.exit(z.testzip() is not None or '中文书名'.encode() not in "
                               "z.read(sys.argv[2]))"),
                file, part });
    }
    case Format::Marc:
        // The older bytes must still lead the file, and the export must end with a record
        // terminator (0x1d) and a line break.
        return bytes.startsWith(kOlder) && bytes.endsWith("\x1d\r\n");
    }
    return false;
}

} // namespace

class TestFileWriters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyWriterKeepsTheOlderFileOrWritesWhole_data();
    void everyWriterKeepsTheOlderFileOrWritesWhole();

private:
    std::unique_ptr<Fixture> m_fixture;
};

// Thirty books are inserted so the exchange and the MARC export have records to write. For
// example, i = 7 gives the entry number "RK0007".
void TestFileWriters::initTestCase()
{
    m_fixture = std::make_unique<Fixture>();
    m_fixture->tree.openAsSuperUser();
    m_fixture->chart.resize(400, 300);
    m_fixture->chart.setPoints({ { QStringLiteral("文学"), 40, {} },
        { QStringLiteral("历史"), 25, {} }, { QStringLiteral("科学"), 35, {} } });
    for (int i = 1; i <= 30; ++i)
        execSql(m_fixture->tree.db(),
            QStringLiteral("INSERT INTO TSG_TSGC (SJHRK, TITLE, DYZRZ) VALUES (?, ?, ?)"),
            { QStringLiteral("RK%1").arg(i, 4, 10, QLatin1Char('0')),
                QStringLiteral("中文书名%1").arg(i), QStringLiteral("著者%1").arg(i) });
}

void TestFileWriters::cleanupTestCase()
{
    m_fixture.reset();
}

// Every writer is paired with every cause: 15 writers by 4 causes gives 60 rows. The writer goes
// in as an index because Writer is not a type QTest can fetch.
void TestFileWriters::everyWriterKeepsTheOlderFileOrWritesWhole_data()
{
    QTest::addColumn<int>("writer");
    QTest::addColumn<int>("cause");
    const std::pair<Cause, const char *> causes[] = {
        { Cause::FullDisk, "full disk" },
        { Cause::ReadOnlyFolder, "read-only folder" },
        { Cause::ReadOnlyFile, "read-only file" },
        { Cause::Room, "room" },
    };
    for (int w = 0; w < writers().size(); ++w)
        for (const auto &[cause, name] : causes)
            QTest::addRow("%s, %s", qPrintable(writers().at(w).name), name) << w << int(cause);
}

void TestFileWriters::everyWriterKeepsTheOlderFileOrWritesWhole()
{
    QFETCH(int, writer);
    QFETCH(int, cause);
    const Writer &w = writers().at(writer);
    Fixture &f = *m_fixture;
    QTemporaryDir dir;
    const QString folder = dir.filePath(w.folder);
    QVERIFY(QDir().mkpath(folder));
    std::function<void()> undo;
    // The small disk is unmounted even when a QVERIFY returns from the case early.
    const auto unmount = qScopeGuard([&] {
        if (undo)
            undo();
    });
    // Only the full-disk case needs the mount. The other causes use the folder as it is.
    if (Cause(cause) == Cause::FullDisk && !mountSmallDisk(folder, "64k", undo))
        LECTORA_SKIP(QStringLiteral("a disk can be mounted only as root"));
    const QString file = folder + QLatin1Char('/') + w.fileName;
    writeFile(file, kOlder);
    // The older file starts open to every account, so that only the cause set up below can stop
    // the write.
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QVERIFY(QFile::setPermissions(file, everyone));
    std::optional<AsAnotherUser> other;
    QString reason;
    switch (Cause(cause)) {
    case Cause::FullDisk:
        // Fills what the 64k disk has left, so the write has no room beyond the older file's own
        // pages.
        QCOMPARE(fillDisk(folder), FullDisk::Ready);
        reason = QStringLiteral("磁盘已满");
        break;
    case Cause::ReadOnlyFolder: {
        // An account of no rights may enter the folder and write nothing in it; the older
        // file itself is open to every account.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(dir.path(), open));
        QVERIFY(QFile::setPermissions(folder, open & ~QFile::WriteOwner));
        // From here until other.reset(), the write runs as the account without rights.
        other.emplace();
        reason = QStringLiteral("本账户无权写它或它所在的文件夹");
        break;
    }
    case Cause::ReadOnlyFile:
        // Marked read-only: kept by every account, the superuser too.
        QVERIFY(
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        reason = QStringLiteral("文件是只读的");
        break;
    case Cause::Room:
        break;
    }
    // Drops texts left by earlier rows, so told holds only this write.
    f.ui.clear();
    const Written written = w.write(file, f);
    // Back to the test's own account before the permissions are restored, so the restore and the
    // read of the file are allowed.
    other.reset();
    QVERIFY(QFile::setPermissions(folder, everyone | QFile::ExeOwner));
    const QByteArray now = readFile(file);

    // A write is expected only with room, or when an appending writer extends a file in the closed
    // folder.
    const bool writes
        = Cause(cause) == Cause::Room || (Cause(cause) == Cause::ReadOnlyFolder && w.appends);
    if (writes) {
        QVERIFY2(written.ok, qPrintable(written.told));
        QVERIFY2(isWhole(w.format, file), qPrintable(QString::fromLatin1(now.left(200))));
        if (w.appends)
            QVERIFY(now.startsWith(kOlder) && now.size() > kOlder.size());
    } else {
        // On failure, the file must be byte for byte the older one, and the text must name the
        // file by its native path and give the cause's Chinese reason.
        QVERIFY2(!written.ok, "success told for a file not written");
        QCOMPARE(now, kOlder);
        QVERIFY2(written.told.contains(QDir::toNativeSeparators(file)), qPrintable(written.told));
        QVERIFY2(written.told.contains(reason), qPrintable(written.told));
        // The exchange log's own word and the card's name are the texts' own.
        QCOMPARE(englishIn(written.told,
                     { QDir::toNativeSeparators(file), w.fileName, QStringLiteral("--------Error"),
                         QStringLiteral("IC卡") }),
            QString());
    }
    // Nothing of a failed or finished write is left beside the file.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Matches leftovers named after the file with a further suffix: for "out.pdf", a file such as
    // "out.pdf.tmp" matches.
    QVERIFY2(left.filter(QRegularExpression(QStringLiteral("^")
                             + QRegularExpression::escape(w.fileName) + QStringLiteral("\\.")))
                 .isEmpty(),
        qPrintable(left.join(' ')));
}

QTEST_MAIN(TestFileWriters)
#include "tst_file_writers.moc"
