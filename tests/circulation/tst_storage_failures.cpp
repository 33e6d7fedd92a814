#include "catalog/accession_numbers.h"
#include "catalog/write_off.h"
#include "circulation/departments.h"
#include "circulation/fines.h"
#include "circulation/lending.h"
#include "circulation/reader_cancellation.h"
#include "circulation_fixture.h"
#include "full_disk.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "shell/guarded_action.h"
#include "shell/login.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

using namespace lectora;
using namespace lectora::test;

// A disk that is full or will not be written: the operator is told why in Chinese, naming
// the library file, after the window's own words; nothing is written, and a walk over
// many readers stops at the first failure saying how far it came. Run on a real small
// file system (a tmpfs mounted for the test) and a real immutable file.
class TestStorageFailures : public QObject
{
    Q_OBJECT

private slots:
    void fullDisk();
    void readOnlyLibraryFile();
    void startUpSaysWhy_data();
    void startUpSaysWhy();

private:
    // A library with one reader type, three readers and a copy to lend.
    static void fill(CirculationFixture &f)
    {
        f.addType(QStringLiteral("学生"), 2, 5);
        for (const char *card : { "0000000001", "0000000002", "0000000003" })
            f.addReader(QString::fromLatin1(card),
                QStringLiteral("读者") + QLatin1String(card).right(1), QStringLiteral("学生"),
                f.workDate);
        f.addCopy(QStringLiteral("000000000000001"), QStringLiteral("TU204"),
            QStringLiteral("现代建筑制图精要"));
    }

    // Lends the copy and walks the readers' cancellation; checks what the operator is told
    // and that the library is as it was.
    static void tryPostings(CirculationFixture &f, const QString &reason)
    {
        ScriptedInteraction ui;
        LendingService lending(f.db, f.state());
        LendingReader reader = lending.checkReader(QStringLiteral("1"));
        QVERIFY(reader.ok);
        const LendingCopy copy = lending.checkCopy(reader, QStringLiteral("1"));
        QVERIFY(copy.ok);
        QVERIFY(!runAction(nullptr, [&] { lending.lend(reader, copy); }));
        QCOMPARE(
            ui.texts(), QStringList { QStringLiteral("借阅失败: 现代建筑制图精要\n") + reason });
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")), 0);
        QVERIFY(!f.copyLent(QStringLiteral("000000000000001")));

        const QList<SelectedReader> all { { "0000000001", "读者1" }, { "0000000002", "读者2" },
            { "0000000003", "读者3" } };
        const CancelAllOutcome out = cancelReaders(f.db, all);
        QVERIFY(out.failure.has_value());
        QCOMPARE(out.failure->text(),
            QStringLiteral("注销中断：已注销 0 位读者，读者'读者1'及其后的 2 位读者没有注销。\n")
                + reason);
        QVERIFY(out.closingMessage.isEmpty());
        QCOMPARE(out.deleted, 0);
        QCOMPARE(out.kept.size(), 3);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_READER")), 3);
        try {
            cancelReader(f.db, all.at(1));
            QFAIL("a failed cancellation must throw");
        } catch (const DbError &error) {
            QCOMPARE(error.text(), QStringLiteral("读者'读者2'没有注销。\n") + reason);
        }

        // The copies dialog and the batch write-off tell the same reason; nothing is written.
        ui.clear();
        QVERIFY(!runAction(nullptr, [&] {
            saveCopies(f.db, QStringLiteral("RKNEW"),
                { CopyEntry {
                    QStringLiteral("000000000000050"), QStringLiteral("基本书库"), false } });
        }));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE SJHRK = 'RKNEW'")), 0);
        QVERIFY(!runAction(nullptr, [&] {
            writeOffCopies(f.db, { QStringLiteral("000000000000001") }, QStringLiteral("Z001"),
                f.workDate, QStringLiteral("丢失"), 0);
        }));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE ZXNO IS NOT NULL")), 0);

        // The departments window and the fines register put their own words first.
        const int departments = f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZBM"));
        QVERIFY(!runAction(nullptr, [&] {
            saveDepartment(f.db,
                Department {
                    QStringLiteral("0901"), QStringLiteral("物理系"), QStringLiteral("01"), {} });
        }));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZBM")), departments);
        FinesService fines(f.db, f.state(), MoneyRate::fen(10));
        FineRow fine = fines.newRow();
        fine.ZJNO = QStringLiteral("0000000001");
        fine.FKJE = 150;
        QVERIFY(!runAction(nullptr, [&] { fines.save(fine); }));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 0);
        QCOMPARE(ui.texts(),
            QStringList({ reason, reason, QStringLiteral("写数据失败！\n") + reason,
                QStringLiteral("登记失败，请检查！\n") + reason }));
    }
};

void TestStorageFailures::fullDisk()
{
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    const QByteArray where = QFile::encodeName(mountPoint.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=8m") != 0)
        LECTORA_SKIP(QStringLiteral("a small tmpfs cannot be mounted here (needs root)"));
    const auto unmount = qScopeGuard([&] { ::umount2(where.constData(), MNT_DETACH); });
    // The fixture's tree is made in the temporary folder, which is now the small disk.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", where);
    auto f = std::make_unique<CirculationFixture>();
    qputenv("TMPDIR", oldTmp);
    const auto closeFirst = qScopeGuard([&] {
        ::mount(nullptr, where.constData(), nullptr, MS_REMOUNT, nullptr);
        f.reset();
    });
    fill(*f);
    const QString library = tsgFile(f->state().DataDir);
    QVERIFY(library.startsWith(mountPoint.path()));
    // Every page written so far is in the file; the journal starts empty and must grow.
    execSql(f->db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    {
        QFile filler(mountPoint.path() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) { }
    }
    tryPostings(
        *f, QStringLiteral("磁盘已满，写不进数据库文件“%1”。请腾出磁盘空间后再做。").arg(library));

    // The same disk mounted read-only: the start says so, naming the first file it needs.
    f->db = QSqlDatabase();
    f->tree.data().closeDatabases();
    QCOMPARE(::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const QString told = f->tree.data().DtsgDataCreate(f->state(), f->tree.programDir());
    QVERIFY2(told.startsWith(QStringLiteral("不能打开数据库文件“%1”：它所在的磁盘或文件夹是只读的")
                                 .arg(tsgTmpFile(f->state().TempDir))),
        qPrintable(told));
}

void TestStorageFailures::readOnlyLibraryFile()
{
    auto f = std::make_unique<CirculationFixture>();
    fill(*f);
    const QString library = tsgFile(f->state().DataDir);
    const QString programDir = f->tree.programDir();
    // As the installer leaves it: in the rollback journal mode, which opening it for
    // writing would turn to WAL.
    f->db = QSqlDatabase();
    f->tree.data().closeDatabases();
    {
        const QString name = QStringLiteral("storage-failures-journal");
        QSqlDatabase plain = openDatabaseFile(name, library, false);
        QCOMPARE(scalar(plain, QStringLiteral("PRAGMA journal_mode=DELETE")).toString(),
            QStringLiteral("delete"));
        plain = QSqlDatabase();
        closeDatabase(name);
    }
    LECTORA_REQUIRE_TOOLS("chattr");
    if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), library }) != 0)
        LECTORA_SKIP(
            QStringLiteral("chattr +i cannot make the library file immutable here (needs root)"));
    const auto writable = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), library });
    });

    // The start says so at once.
    AppState &state = f->state();
    const QString told = f->tree.data().DtsgDataCreate(state, programDir);
    QCOMPARE(told, readOnlyDatabaseMessage(library));
    QVERIFY(told.contains(library));
    f->db = f->tree.data().tsg();
    state.WorkDate = f->workDate;
    tryPostings(*f,
        QStringLiteral("数据库文件“%1”是只读的（文件或它所在的磁盘不许写入），写不进去。"
                       "请系统管理员解除只读后再做。")
            .arg(library));
}

void TestStorageFailures::startUpSaysWhy_data()
{
    QTest::addColumn<bool>("sample");
    QTest::addColumn<QString>("medium"); // "full": a full disk; "readonly": an immutable file
    QTest::newRow("full disk, real library") << false << "full";
    QTest::newRow("full disk, sample library") << true << "full";
    QTest::newRow("read-only, real library") << false << "readonly";
    QTest::newRow("read-only, sample library") << true << "readonly";
}

// The start and the login, as the program runs them, on a library that cannot be written:
// the operator is told why, naming the file, before the program ends or the login is
// shown, for the real library and the sample one alike.
void TestStorageFailures::startUpSaysWhy()
{
    QFETCH(bool, sample);
    QFETCH(QString, medium);
    TestTree tree;
    if (sample) {
        tree.makeLibraryDatabase(true);
        IniFile(tree.state().settingsFile())
            .writeBool(QStringLiteral("TSG_CSCS"), QStringLiteral("SAMPBZ"), true);
    }
    const QString folder
        = tree.root() + (sample ? QStringLiteral("SAMPDATA") : QStringLiteral("userDB"));
    const QString library = folder + QStringLiteral("/tsg.sqlite");
    QVERIFY(QFileInfo::exists(library));
    std::function<void()> undo;
    const auto undoFirst = qScopeGuard([&] {
        if (undo)
            undo();
    });
    if (medium == QLatin1String("full")) {
        // The library moved onto a small disk mounted over its folder, then filled.
        const test::FullDisk disk
            = test::moveOntoFullDisk(library, tree.root() + QStringLiteral("kept.sqlite"), undo);
        if (disk == test::FullDisk::CannotMount)
            LECTORA_SKIP(QStringLiteral("a small tmpfs cannot be mounted here (needs root)"));
        QVERIFY(disk == test::FullDisk::Ready);
    } else {
        LECTORA_REQUIRE_TOOLS("chattr");
        if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), library }) != 0)
            LECTORA_SKIP(QStringLiteral(
                "chattr +i cannot make the library file immutable here (needs root)"));
        undo = [library] {
            QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), library });
        };
    }

    AppState &state = tree.state();
    TDtsgData &data = tree.data();
    data.closeDatabases();
    QStringList told;
    const QString created = data.DtsgDataCreate(state, tree.programDir());
    if (!created.isEmpty())
        told << created;
    const LoginPreparation login = PrepareLogin(state, data, tree.programDir());
    for (const LoginNotice &notice : login.notices) {
        QCOMPARE(notice.icon, MessageIcon::Error);
        told << notice.text;
    }
    QVERIFY2(!told.isEmpty(), "nothing told");
    for (const QString &text : std::as_const(told))
        QVERIFY2(text.contains(library) || text.contains(tsgFile(state.DataDir)), qPrintable(text));
    if (medium == QLatin1String("readonly")) {
        // Told once, at the start, and the login goes on: the library can still be read.
        QCOMPARE(told, QStringList { readOnlyDatabaseMessage(library) });
        QVERIFY(!login.endProgram);
        QVERIFY(!login.operators.isEmpty());
    } else {
        // The disk is named as full (or the file as not to be opened), and the program ends.
        QVERIFY(login.endProgram);
        QVERIFY2(
            told.last().startsWith(kMsgMissingFiles + QLatin1Char('\n')), qPrintable(told.last()));
    }
    data.closeDatabases();
}

QTEST_MAIN(TestStorageFailures)
#include "tst_storage_failures.moc"
