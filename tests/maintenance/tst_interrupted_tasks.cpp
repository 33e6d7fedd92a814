#include "backup_fixture.h"
#include "file_bytes.h"
#include "full_disk.h"
#include "maintenance/backup_set.h"
#include "maintenance/backup_window.h"
#include "maintenance/table_files.h"
#include "maintenance_fixture.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "program_test_main.h"
#include "sample_library.h"
#include "shell/file_routines.h"
#include "shell/login.h"
#include "test_tree.h"
#include "traced_child.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <functional>
#include <unistd.h>

using namespace lectora;
using namespace lectora::test;
using namespace lectora::maintenance;

namespace {

const QString kChildVariable = QStringLiteral("LECTORA_TASK_CHILD");

// The syscalls the program and its engine sync files with.
const QStringList kSyncCalls { QStringLiteral("fsync"), QStringLiteral("fdatasync") };

const QString kBegan = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 开始）");

} // namespace

// A backup or a restore killed at each sync to the disk: what the next start tells comes
// from what the library and the backup's folder hold, and is checked against them.
class TestInterruptedTasks : public QObject
{
    Q_OBJECT

private slots:
    // A backup into a folder holding the last set, killed at each sync to the disk (of
    // the library's engine, of the table files, of the new set): the folder always holds
    // a whole set, the old or the new, that restores, and the next start tells truly what
    // the folder holds. On a small disk where the new set fits only by taking the last
    // one's room, the backup asks for another disk; given up, the last set stays whole.
    void killedBackupLeavesASetThatRestores_data()
    {
        QTest::addColumn<bool>("smallDisk");
        QTest::newRow("roomy disk") << false;
        QTest::newRow("small disk holding the last set") << true;
    }
    void killedBackupLeavesASetThatRestores()
    {
        QFETCH(bool, smallDisk);
        LECTORA_REQUIRE_TOOLS("strace");
        if (smallDisk && geteuid() != 0)
            LECTORA_SKIP(QStringLiteral("a small file system is mounted only as root"));
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 30, 8, 0 });
        QTemporaryDir roomy;
        QTemporaryDir small;
        QString target = roomy.path();
        auto backUp = [&](const QString &syscall, int killAtSync) {
            tree.data().closeDatabases();
            const int status = runChild(kChildVariable,
                { "backup", tree.programDir(), target, target == small.path() ? "small" : "" },
                syscall, killAtSync);
            tree.openAsSuperUser();
            return status;
        };
        // What the folder restores, read as the restore reads it.
        auto restored = [&target] {
            QTemporaryDir into;
            const BackupManifest m = readVolumeManifest(target, 1);
            checkManifestConsistent(m);
            QMap<QString, QByteArray> files;
            for (const QString &path : readVolumes(target, m, into.path(), {}))
                files.insert(QFileInfo(path).fileName(), readFile(path));
            return files;
        };

        QCOMPARE(backUp({}, 0), 0);
        const QMap<QString, QByteArray> oldSet = restored();
        // Every backup writes its table files anew: a new set is told by its readers.
        const QByteArray mark = "NEWSETMARK";
        execSql(tree.db(), "UPDATE TSG_READER SET READNAME = READNAME || 'NEWSETMARK'");
        checkpointIntoFile(tree.db());
        auto isNew = [&](const QMap<QString, QByteArray> &set) {
            return set.keys() == oldSet.keys() && set.value("TSG_READER.DB").contains(mark);
        };
        QVERIFY(!oldSet.value("TSG_READER.DB").isEmpty());

        std::function<void()> unmountDisk;
        const auto unmount = qScopeGuard([&] {
            if (unmountDisk)
                unmountDisk();
        });
        if (smallDisk) {
            // The new set, measured in a folder of its own.
            QTemporaryDir probe;
            target = probe.path();
            QCOMPARE(backUp({}, 0), 0);
            const qint64 newSet = QFileInfo(probe.filePath("TRBACK1.TSB")).size();
            // A disk holding the last set whose free room takes the new set as one volume
            // by the size alone (free less 2048 bytes), but not beside its manifest's block:
            // the case that once split the new set in two over the last one. Its free room
            // is set in the middle of that span, so that each run's few changed bytes keep
            // the set in it.
            const qint64 page = 4096;
            auto pages = [&](qint64 bytes) { return (bytes + page - 1) / page; };
            const qint64 used = pages(QFileInfo(roomy.filePath("TRBACK1.TSB")).size())
                + pages(QFileInfo(roomy.filePath("disk1")).size());
            const qint64 free = (newSet + 5120 + page / 2) / page * page;
            const qint64 size = used * page + free;
            if (!mountSmallDisk(small.path(), QByteArray::number(size).constData(), unmountDisk))
                LECTORA_SKIP(QStringLiteral("no small file system could be mounted"));
            for (const QString &name : { "disk1", "TRBACK1.TSB" })
                QVERIFY(QFile::copy(roomy.filePath(name), small.filePath(name)));
            target = small.path();
            QCOMPARE(restored(), oldSet);
            QCOMPARE(DiskFreeBytes(target), free);
        }

        // Each run backs up a library told by a reader of its own: its set is known by it.
        QMap<QString, QByteArray> previous = restored();
        int kills = 0;
        int told = 0;
        bool killedWhole = false;
        // The program syncs each file of the set with fsync; the engine's own syncs of the
        // table files it gathers first change nothing in the folder.
        // A kill at a rename may come between the new slice's and the new manifest's.
        bool halfSwapped = false;
        for (const QString &syscall : { QStringLiteral("fsync"), QStringLiteral("rename") }) {
            // Once a backup has noted its task, every later kill is told, until its set is
            // written.
            bool noted = false;
            for (int killAt = 1; killAt < 400; ++killAt) {
                const QString run = QStringLiteral("RUN-%1-%2").arg(syscall).arg(killAt);
                execSql(tree.db(),
                    "UPDATE TSG_READER SET READNAME = ? "
                    "WHERE Mey = (SELECT MIN(Mey) FROM TSG_READER)",
                    { run });
                checkpointIntoFile(tree.db());
                const int status = backUp(syscall, killAt);
                const QMap<QString, QByteArray> now = restored();
                const bool written
                    = isNew(now) && now.value("TSG_READER.DB").contains(run.toUtf8());
                const QString where = QStringLiteral("%1 %2").arg(syscall).arg(killAt);
                // The folder holds a whole set: the one it held, or this run's.
                QVERIFY2(now == previous || (!smallDisk && written), qPrintable(where));
                previous = now;
                if (status == 0) {
                    QCOMPARE(written, !smallDisk);
                    break;
                }
                QCOMPARE(status, 128 + SIGKILL);
                ++kills;
                killedWhole = killedWhole || written;
                halfSwapped = halfSwapped
                    || QDir(target).entryList(QDir::Files, QDir::Name)
                        == QStringList({ "TRBACK1.TSB", "disk1", "disk1.new" });
                const LoginPreparation login
                    = PrepareLogin(tree.state(), tree.data(), tree.programDir());
                // Told once, when the backup had begun (a kill while the library was being
                // opened comes before it), as the folder holds the sets.
                QVERIFY(login.notices.size() <= 1);
                QVERIFY2(login.notices.size() == 1 || !noted || written, qPrintable(where));
                noted = noted || !login.notices.isEmpty();
                // The start finished what the backup left: the files under their own names
                // are the one set the folder held, nothing of the backup beside them.
                QVERIFY2(QDir(target).entryList(QDir::Files, QDir::Name)
                        == QStringList({ "TRBACK1.TSB", "disk1" }),
                    qPrintable(
                        where + ": " + QDir(target).entryList(QDir::Files, QDir::Name).join(' ')));
                QVERIFY2(restored() == now, qPrintable(where));
                for (const LoginNotice &notice : login.notices) {
                    const QString began = QStringLiteral("^上次的数据备份（") + kBegan
                        + QStringLiteral("没有做完，程序就中断了：");
                    const QString library
                        = QStringLiteral("图书馆的数据与备份开始前一样，没有改动。$");
                    const QString folder = QRegularExpression::escape(
                        QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(target)));
                    const QString expected = written
                        ? began + QStringLiteral("这次备份已经写成，在") + folder
                            + QStringLiteral("中。") + library
                        : began + QStringLiteral("这次备份没有写成，请重新备份。(") + folder
                            + QStringLiteral("中原有的备份没有改动。)?") + library;
                    QVERIFY2(notice.text.contains(QRegularExpression(expected)),
                        qPrintable(where + ": " + notice.text));
                    ++told;
                }
                QVERIFY(
                    PrepareLogin(tree.state(), tree.data(), tree.programDir()).notices.isEmpty());
                tree.data().lock().release();
            }
        }
        QVERIFY(told > 0);
        QCOMPARE(halfSwapped, !smallDisk);
        // On the small disk the set is never written: the kills come while the tables are
        // gathered, before the disk is asked for.
        QVERIFY2(kills > (smallDisk ? 0 : 3),
            "the backup synced its work fewer times than it writes files");
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name),
            QStringList({ "TRBACK1.TSB", "disk1" }));
        if (smallDisk)
            QCOMPARE(restored(), oldSet);
        else
            // Some kills came after the new set was whole.
            QVERIFY(killedWhole);
    }

    // A backup traced at the disk: each file of the set is on the disk before it takes its
    // name, and the name before the backup ends. A kill cannot show this order (what was
    // written survives a killed process in the system's cache); a power cut would.
    void backupSyncsEachFileBeforeItsName()
    {
        LECTORA_REQUIRE_TOOLS("strace");
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 30, 8, 0 });
        checkpointIntoFile(tree.db());
        tree.data().closeDatabases();
        QTemporaryDir target;
        QTemporaryDir traces;
        // Twice: into an empty folder, then over the set it holds.
        for (int run = 1; run <= 2; ++run) {
            const QString trace = traces.filePath(QStringLiteral("trace%1").arg(run));
            QCOMPARE(traceChild(kChildVariable, { "backup", tree.programDir(), target.path(), "" },
                         "fsync,fdatasync,write,pwrite64,writev,pwritev,rename,renameat,renameat2",
                         trace),
                0);
            QCOMPARE(QDir(target.path()).entryList(QDir::Files, QDir::Name),
                QStringList({ "TRBACK1.TSB", "disk1" }));
            const QStringList faults = unsyncedRenames(trace, target.path());
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
            // The trace did see the set written.
            QFile traced(trace);
            QVERIFY(traced.open(QIODevice::ReadOnly));
            const QString calls = QString::fromUtf8(traced.readAll());
            QVERIFY(calls.contains(target.filePath("TRBACK1.TSB")));
            // The notes the next start reads of a backup that broke off are on the disk, each
            // under its name, before the backup goes on.
            const QRegularExpressionMatch note = QRegularExpression(
                QStringLiteral("rename\\(\"[^\"]*\", \"(%1S[0-9A-Z]{7})/task\"")
                    .arg(QRegularExpression::escape(tree.state().TempDir)))
                                                     .match(calls);
            QVERIFY2(note.hasMatch(), "the task's note was not written whole");
            const QStringList noteFaults = unsyncedRenames(trace, note.captured(1));
            QVERIFY2(noteFaults.isEmpty(), qPrintable(noteFaults.join('\n')));
        }
    }

    // A restore killed at each sync (of the safety copy, of the staging file, of the
    // commit's log): the library holds either the data it had or the whole set, and the
    // next start tells which, as the tables show it.
    void killedRestoreIsToldFromTheLibrary()
    {
        LECTORA_REQUIRE_TOOLS("strace");
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 30, 8, 0 });
        QTemporaryDir set;
        QStringList tables;
        {
            ScriptedInteraction ui;
            BackupWindow window(tree.state(), tree.db());
            for (const BackupTable &t : backupTables(tree.db()))
                if (tableExists(tree.db(), t.table))
                    tables << t.table.toUpper();
            chooseAll(window);
            ui.fileAnswer(set.filePath("TRBACK1.TSB"));
            window.SpeedButtonbf->click();
            QCOMPARE(ui.texts(), QStringList());
        }
        const auto restored = dumpTables(tree.db(), tables);
        // The library moves on after the backup; the same change made again after a
        // restore that went in brings it back to this.
        const QString change = "UPDATE TSG_READER SET READNAME = READNAME || '后来'";
        execSql(tree.db(), change);
        const auto before = dumpTables(tree.db(), tables);
        QVERIFY(before != restored);
        checkpointIntoFile(tree.db());
        const QStringList task { "restore", tree.programDir(), set.path() };

        int toldRestored = 0;
        int toldNot = 0;
        for (const QString &syscall : kSyncCalls) {
            for (int killAt = 1; killAt < 400; ++killAt) {
                tree.data().closeDatabases();
                const int status = runChild(kChildVariable, task, syscall, killAt);
                tree.openAsSuperUser();
                const auto now = dumpTables(tree.db(), tables);
                if (status == 0) {
                    QCOMPARE(now, restored);
                    execSql(tree.db(), change);
                    checkpointIntoFile(tree.db());
                    break;
                }
                QCOMPARE(status, 128 + SIGKILL);
                QVERIFY2(now == before || now == restored,
                    qPrintable(
                        QStringLiteral("%1 %2: a part of the set").arg(syscall).arg(killAt)));
                const LoginPreparation login
                    = PrepareLogin(tree.state(), tree.data(), tree.programDir());
                QVERIFY(login.notices.size() <= 1);
                for (const LoginNotice &notice : login.notices) {
                    const QString lead = QStringLiteral("^上次的数据恢复（") + kBegan
                        + QStringLiteral("没有做完，程序就中断了：");
                    const QString expected = now == restored ? lead
                            + QStringLiteral(
                                "要恢复的数据已经全部装入图书馆，只是收尾的工作没有做完。"
                                "请运行\"系统维护 → 整理数据\"。$")
                                                             : lead
                            + QStringLiteral("备份的数据没有装入，图书馆的数据与恢复开始前一样。$");
                    QVERIFY2(notice.text.contains(QRegularExpression(expected)),
                        qPrintable(
                            QStringLiteral("%1 %2: %3").arg(syscall).arg(killAt).arg(notice.text)));
                    ++(now == restored ? toldRestored : toldNot);
                }
                tree.data().lock().release();
                if (now == restored) {
                    execSql(tree.db(), change);
                    QCOMPARE(dumpTables(tree.db(), tables), before);
                    checkpointIntoFile(tree.db());
                }
            }
        }
        // Kills came before the commit and after it (at its own sync among them).
        QVERIFY(toldNot > 0);
        QVERIFY(toldRestored > 0);
    }
};

// Run in a child of the tests above: the tree's library opened as the super user, the
// backup window does `task` as an operator would, then the process ends. Returns 0 when
// the window asked and told what `task` expects, else 2.
int runInChild(const QString &programDir, const std::function<bool(BackupWindow &)> &task)
{
    AppState state;
    TDtsgData data;
    TDtsgData::deriveDirectories(state, programDir);
    data.openDatabases(state);
    state.OperatorCode = QStringLiteral("SYS");
    state.OperatorName = QStringLiteral("系统管理员");
    state.IsSuperUser = true;
    state.LoginOk = true;
    {
        BackupWindow window(state, data.tsg());
        if (!task(window))
            return 2;
    }
    data.shutdown();
    return 0;
}

// Backs every table up into the folder. On a "small" disk the operator is asked for
// another disk and gives up.
bool backUp(BackupWindow &window, const QString &folder, bool smallDisk)
{
    ScriptedInteraction ui;
    chooseAll(window);
    ui.fileAnswer(folder + QStringLiteral("/TRBACK1.TSB"));
    if (smallDisk)
        ui.answer(QMessageBox::Cancel);
    window.SpeedButtonbf->click();
    const QStringList texts = ui.texts();
    if (!smallDisk)
        return texts.isEmpty();
    return texts.size() == 2 && texts.at(0).contains(QStringLiteral("另一次的备份"))
        && texts.at(0).endsWith(QStringLiteral("请换盘！\r按<确定>继续,<取消>中止备份!!"))
        && buttonsNamedIn(texts.at(0)) == buttonsShown(ui.prompts().at(0).buttons)
        && texts.at(1).startsWith(QStringLiteral("备份失败！"));
}

// Restores the set in the folder, answering Yes to both questions.
bool restore(BackupWindow &window, const QString &folder)
{
    ScriptedInteraction ui;
    ui.fileAnswer(folder + QStringLiteral("/TRBACK1.TSB"));
    ui.answer(QMessageBox::Yes); // restore?
    ui.answer(QMessageBox::Yes); // replace the tables
    window.SpeedButtonaz->click();
    return ui.texts().value(2).startsWith(QStringLiteral("恢复数据成功结束！"));
}

int main(int argc, char *argv[])
{
    const auto application = makeProgramApplication(argc, argv);
    const QStringList child = qEnvironmentVariable("LECTORA_TASK_CHILD").split('\n');
    if (child.value(0) == QLatin1String("backup"))
        return runInChild(child.value(1), [&](BackupWindow &window) {
            return backUp(window, child.value(2), child.value(3) == QLatin1String("small"));
        });
    if (child.value(0) == QLatin1String("restore"))
        return runInChild(
            child.value(1), [&](BackupWindow &window) { return restore(window, child.value(2)); });
    TestInterruptedTasks test;
    return runTests(&test, argc, argv);
}
#include "tst_interrupted_tasks.moc"
