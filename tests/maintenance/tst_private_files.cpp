#include "catalog/marc_import_export.h"
#include "maintenance/backup_window.h"
#include "maintenance/data_exchange.h"
#include "maintenance/old_version_conversion.h"
#include "maintenance/table_files.h"
#include "platform/database_connection.h"
#include "platform/office_export.h"
#include "platform/report/document.h"
#include "platform/sql_query.h"
#include "platform/table_password.h"
#include "sample_library.h"
#include "shell/login.h"
#include "shell/work_folder.h"
#include "test_tree.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace lectora;
using namespace lectora::test;
using namespace lectora::maintenance;

namespace {

struct stat statOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// A group the test may give its files other than its own primary one: any group for
// root, else one of its supplementary groups; -1 when there is none.
gid_t otherGroup()
{
    if (::geteuid() == 0)
        return ::getegid() == 100 ? 50 : 100;
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] != ::getegid())
            return groups[i];
    return gid_t(-1);
}

// Answers like the scripted interaction and, at every prompt, notes the mode of each file
// and folder below the watched folders: work files live only while a task runs.
class ModeWatch : public ScriptedInteraction
{
public:
    QStringList watched;
    QMap<QString, mode_t> seen;
    QMap<QString, gid_t> groups;

    void look()
    {
        for (const QString &folder : std::as_const(watched))
            for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
                 it.hasNext();) {
                const QString path = it.next();
                const struct stat info = statOf(path);
                seen.insert(path, info.st_mode);
                groups.insert(path, info.st_gid);
            }
    }
    QMessageBox::StandardButton message(QWidget *parent, const QString &title, const QString &text,
        MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override
    {
        look();
        return ScriptedInteraction::message(parent, title, text, icon, buttons, defaultButton);
    }
};

} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    void libraryDataKeepsTheLibrarysMode_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("one operator's own tree") << false;
        QTest::newRow("a tree shared by the operators' group") << true;
    }

    // Under a umask that would let every account read them, every file that holds library
    // data (backup volumes and the restore's work files, safety copies, exports, the
    // lock) gets the databases' mode, and the folders made for them the matching one.
    void libraryDataKeepsTheLibrarysMode()
    {
        QFETCH(bool, shared);
        const mode_t oldMask = ::umask(022);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });

        TestTree tree;
        AppState &state = tree.state();
        // As the installer leaves a tree for all users: the operators' group, which is not
        // the operator's own primary group, owns the data.
        const gid_t group = shared ? otherGroup() : gid_t(-1);
        if (shared) {
            for (const QString &dir : { state.DataDir, state.TempDir, state.PubDir }) {
                QVERIFY(::chown(QFile::encodeName(dir).constData(), uid_t(-1), group) == 0
                    || group == gid_t(-1));
                QVERIFY(::chmod(QFile::encodeName(dir).constData(), S_ISGID | 0770) == 0);
            }
            const QByteArray library = QFile::encodeName(tsgFile(state.DataDir));
            QVERIFY(::chown(library.constData(), uid_t(-1), group) == 0 || group == gid_t(-1));
            QVERIFY(::chmod(library.constData(), 0660) == 0);
        }
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 20, 5, 3 });
        QCOMPARE(tree.data().lock().acquire(state.DataDir), SingleUserLock::Outcome::Held);

        QTemporaryDir disk; // the backup's target, as a removable disk
        QTemporaryDir exports;
        ModeWatch ui;
        ui.watched = { state.DataDir, state.TempDir, disk.path(), exports.path() };
        {
            BackupWindow window(state, tree.db());
            for (int row = 0; row < window.DBGrid1->model()->rowCount(); ++row)
                window.toggleChosen(row);
            ui.fileAnswer(disk.filePath("TRBACK1.TSB"));
            window.backUp();
            QCOMPARE(ui.texts(), QStringList());

            ui.fileAnswer(disk.filePath("TRBACK1.TSB"));
            ui.answer(QMessageBox::Yes); // restore?
            for (int i = 0; i < 40; ++i)
                ui.answer(QMessageBox::Yes); // replace each table
            window.restore();
            QVERIFY(ui.texts().last().startsWith(QStringLiteral("恢复数据成功结束！")));
        }

        ConversionSettings conversion;
        conversion.tablePassword = readTablePassword(state.PubDir);
        conversion.safetyCopy = state.DataDir + "tsg.sqlite.before-conversion";
        QTemporaryDir oldLibrary;
        Version3Conversion(tree.db(), conversion).run(oldLibrary.path() + "/");

        DataExchange exchange(tree.db());
        exchange.exportText(exports.path());
        const QStringList keys = stringColumn(tree.db(), "SELECT SJHRK FROM TSG_TSGC");
        QVERIFY(!keys.isEmpty());
        FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC));
        QCOMPARE(exportCatalogRecords(tree.db(), exports.filePath("out.mrc"), keys, clock).written,
            keys.size());
        const QList<ExportColumn> columns { { "正题名", 80, true, ExportKind::Text } };
        for (const char *name : { "grid1.xlsx", "grid2.odt" }) {
            bool once = true;
            const ExportRowSource rows = [&once](QVariantList &values) {
                values = { QStringLiteral("书名") };
                return std::exchange(once, false);
            };
            const QString file = QDir(state.TempDir).filePath(name);
            QVERIFY(QByteArray(name).endsWith("xlsx")
                    ? writeGridWorkbook(file, columns, rows, QDate(2026, 3, 5))
                    : writeGridTextDocument(file, columns, rows, QDate(2026, 3, 5)));
        }
        // Printed reports, written as a PDF and printed to a PDF file.
        report::Document printed;
        report::DocItem line;
        line.rect = QRectF(96, 96, 400, 40);
        line.text = QStringLiteral("读者名单");
        printed.pages << report::DocPage { { line }, {} };
        QVERIFY(report::writePdf(printed, exports.filePath("list.pdf")));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(exports.filePath("printed.pdf"));
            QVERIFY(report::printDocument(printed, printer));
        }
        ui.look();

        const mode_t fileMode = shared ? 0660 : 0640;
        const mode_t folderMode = shared ? 0770 : 0750;
        QStringList wrong;
        int files = 0;
        int folders = 0;
        for (auto it = ui.seen.cbegin(); it != ui.seen.cend(); ++it) {
            const bool folder = S_ISDIR(it.value());
            (folder ? folders : files) += 1;
            if ((it.value() & 0777) != (folder ? folderMode : fileMode))
                wrong << QStringLiteral("%1 %2").arg(it.key()).arg(it.value() & 0777, 0, 8);
            // Also what is written outside the tree (exports, backup volumes) and what is
            // renamed into place.
            if (group != gid_t(-1) && ui.groups.value(it.key()) != group)
                wrong << QStringLiteral("%1 group %2").arg(it.key()).arg(ui.groups.value(it.key()));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        // What the run wrote was all seen: the volumes, the work folder with the restored
        // table files, both safety copies, the lock and every export.
        QVERIFY(folders >= 1 && files > 20);
        for (const QString &path : { disk.filePath("TRBACK1.TSB"), disk.filePath("disk1"),
                 state.DataDir + "tsg.sqlite.before-restore",
                 state.DataDir + "tsg.sqlite.before-conversion", state.DataDir + "Fsysusers.lock",
                 exports.filePath("TSG_READER.txt"), exports.filePath("out.mrc"),
                 state.TempDir + "grid1.xlsx", state.TempDir + "grid2.odt",
                 exports.filePath("list.pdf"), exports.filePath("printed.pdf") })
            QVERIFY2(ui.seen.contains(path), qPrintable(path));
        bool workFiles = false;
        for (auto it = ui.seen.cbegin(); it != ui.seen.cend(); ++it)
            workFiles = workFiles || it.key().endsWith(QLatin1String("/TSG_READER.DB"));
        QVERIFY(workFiles);
        tree.data().lock().release();
    }

    void killedRestoreLeavesNothing_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("the next start takes the leftovers away") << true;
        QTest::newRow("the next restore takes them away") << false;
    }

    // A restore killed while it gathered the tables leaves its work folder with the
    // staging database; killed while it copied the library, the unfinished safety copy
    // and its journal. The work of a restore that is still running stays.
    void killedRestoreLeavesNothing()
    {
        QFETCH(bool, atStart);
        TestTree tree;
        AppState &state = tree.state();
        auto write = [](const QString &path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("left over");
        };
        const auto running = std::make_unique<WorkFolder>(state.TempDir, WorkTask::Restore);
        QVERIFY(!running->path().isEmpty());
        write(running->path() + "staging.sqlite");

        const QString killed = state.TempDir + "S0KILLED";
        QVERIFY(QDir().mkpath(killed + "/deeper"));
        write(killed + "/staging.sqlite");
        write(killed + "/TSG_READER.DB");
        write(killed + "/deeper/stream.tmp");
        {
            QFile note(killed + "/task");
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write("restore\n2026-12-16 09:30:05\n");
        }
        const QString safety = BackupWindow::safetyCopyFile(state.DataDir);
        write(safety); // the copy a finished restore kept
        write(safety + ".new");
        write(safety + ".new-journal");
        write(state.DataDir + "tsg.sqlite.before-conversion.new");
        const QString unrelated = state.TempDir + "SAMPLES";
        QVERIFY(QDir().mkpath(unrelated));

        if (atStart) {
            const LoginPreparation login = PrepareLogin(state, tree.data(), tree.programDir());
            QVERIFY(!login.endProgram);
            // Told once, of the killed restore only: the running one is not unfinished.
            QCOMPARE(login.notices.size(), 1);
            QCOMPARE(login.notices.first().text,
                QStringLiteral("上次的数据恢复（2026-12-16 09:30:05 开始）没有做完，程序就中断了："
                               "备份的数据没有装入，图书馆的数据与恢复开始前一样。"));
            QVERIFY(PrepareLogin(state, tree.data(), tree.programDir()).notices.isEmpty());
            tree.data().lock().release();
        } else {
            tree.openAsSuperUser();
            const WorkFolder next(state.TempDir, WorkTask::Restore);
            QVERIFY(!next.path().isEmpty());
            keepSafetyCopy(tree.db(), safety);
            QVERIFY(QFileInfo(safety).size() > 100); // a real copy took the place of the old
        }
        QVERIFY(!QFileInfo::exists(killed));
        QVERIFY(!QFileInfo::exists(safety + ".new"));
        QVERIFY(!QFileInfo::exists(safety + ".new-journal"));
        // A restore clears its own unfinished copy; the start clears every one.
        QCOMPARE(QFileInfo::exists(state.DataDir + "tsg.sqlite.before-conversion.new"), !atStart);
        QVERIFY(QFileInfo::exists(safety));
        QVERIFY(QFileInfo::exists(running->path() + "staging.sqlite"));
        QVERIFY(QFileInfo::exists(unrelated));
    }
};

QTEST_MAIN(TestPrivateFiles)
#include "tst_private_files.moc"
