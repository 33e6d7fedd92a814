#include "admin/admin_windows.h"
#include "file_bytes.h"
#include "maintenance/maintenance_windows.h"
#include "outside_tools.h"
#include "platform/database_connection.h"
#include "platform/ini_file.h"
#include "platform/operator_error.h"
#include "platform/single_user_lock.h"
#include "platform/sql_query.h"
#include "platform/table_password.h"
#include "platform/table_schema.h"
#include "shell/login.h"
#include "shell/login_window.h"
#include "shell/main_window.h"
#include "shell/passwords.h"
#include "shell/program_icon.h"
#include "shell/splash_window.h"
#include "shell/startup.h"
#include "shell/window_registry.h"
#include "test_paths.h"
#include "test_tree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <sqlite3.h>

using namespace lectora;
using namespace lectora::test;

namespace {

void writeGarbage(const QString &file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
}

struct ProgramRun
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString prompts; // what the run told the operator, one text a line
};

// Runs the program's start-up and quit in a fresh process of this test, as `lectora`
// does, and waits for its end.
// With `leaveLogin` the operator leaves the login with 放弃 instead of logging in.
// `mendAnswer` ("yes" or "no"), when given, answers the question whether to rebuild a
// damaged table, the first the start asks.
ProgramRun runProgram(
    const QString &programDir, bool leaveLogin = false, const QString &mendAnswer = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LECTORA_RUN_PROGRAM"), programDir);
    if (leaveLogin)
        env.insert(QStringLiteral("LECTORA_RUN_LEAVES_LOGIN"), QStringLiteral("1"));
    if (!mendAnswer.isEmpty())
        env.insert(QStringLiteral("LECTORA_MEND_ANSWER"), mendAnswer);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    ProgramRun run;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.status = child.exitStatus();
    run.exitCode = child.exitCode();
    run.prompts = QString::fromUtf8(child.readAllStandardOutput());
    return run;
}

const QStringList kLogSuffixes { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") };

// sha256 of the library and of each of its log files, "-" for one that is not there.
QStringList fingerprints(const QString &library)
{
    QStringList sums;
    for (const QString &suffix : kLogSuffixes) {
        QFile file(library + suffix);
        sums << (file.open(QIODevice::ReadOnly) ? QString::fromLatin1(
                     QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
                                                : QStringLiteral("-"));
    }
    return sums;
}

QStringList folderListing(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What the sqlite3 tool reads of the library: its check, or the operator table's rows.
QString sqliteTool(const QString &library, const QString &statement)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), { QStringLiteral("-readonly"), library, statement });
    if (!tool.waitForFinished(60000))
        return QStringLiteral("(sqlite3 did not end)");
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
}

const QString kOperatorRows = QStringLiteral(
    "SELECT Mey, BJ, USERNAME, MENULEVEL, BM, MENUNAME, HASSUB, USEBJ, MENUCODE FROM TSGYH "
    "ORDER BY Mey");

// Zeroes page `page` of the file, as a failing disk or a torn write leaves it.
void zeroPage(const QString &library, int page, int pageSize)
{
    QFile file(library);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(qint64(page - 1) * pageSize));
    QCOMPARE(file.write(QByteArray(pageSize, '\0')), qint64(pageSize));
}

// A control whose key handler lets a failure out, as one outside the guarded path would.
class LeakingField : public QWidget
{
protected:
    void keyPressEvent(QKeyEvent *) override
    {
        throw OperatorError(QStringLiteral("表 lend 不存在"));
    }
};

} // namespace

// Run in a child of the test below: one test function that lets a failure out of a key
// handler and carries on.
class EscapingFailure : public QObject
{
    Q_OBJECT

private slots:
    void keyHandlerLetsAFailureOut()
    {
        LeakingField field;
        field.show();
        QTest::keyClick(&field, Qt::Key_Tab);
        std::printf("the test went on\n");
        std::fflush(stdout);
    }
};

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // A start that finds the operator table damaged, each of its pages in turn, writes
    // nothing to the library nor beside it (no journal switch, no log files, no lock file)
    // before the operator agrees to a mend, says what is damaged and what mends it, and
    // after the operator's 是 rebuilds the table and starts.
    void initTestCase()
    {
        // The library as installed and the activity log as the login leaves it, each also
        // as a run left it that ended without closing it: the engine's log and the log's
        // index stand beside it, holding a posting of their own.
        TestTree tree;
        tree.data().openActivityLog(tree.state().PubDir);
        tree.data().closeActivityLog();
        tree.data().closeDatabases();
        // Operators and log rows enough that each table and its index have inner pages too.
        m_files << DamagedFile::made(tree.state().DataDir + QStringLiteral("tsg.sqlite"),
            QStringLiteral("TSGYH"), [](QSqlDatabase db) {
                for (int op = 0; op < 30; ++op)
                    for (int node = 0; node < 30; ++node)
                        execSql(db,
                            QStringLiteral(
                                "INSERT INTO TSGYH (BJ, USERNAME, MENULEVEL, BM, MENUNAME, "
                                "HASSUB, USEBJ, MENUCODE) VALUES ('0', ?, '1', ?, ?, 0, 1, ?)"),
                            { QStringLiteral("T%1").arg(op, 3, 10, QLatin1Char('0')),
                                QStringLiteral("%1").arg(node, 6, 10, QLatin1Char('0')),
                                QStringLiteral("第 %1 项菜单").arg(node),
                                QStringLiteral("FORMTSGTSBM") });
            });
        m_files << DamagedFile::made(
            activityLogFile(tree.state().PubDir), QStringLiteral("TSGLOGIN"), [](QSqlDatabase db) {
                for (int op = 0; op < 900; ++op)
                    execSql(db,
                        QStringLiteral("INSERT INTO TSGLOGIN (B0, B1, B3, B30, B4, B5, B50) "
                                       "VALUES ('00', ?, '2026-12-01', '08:00:00', '图书编目', "
                                       "'2026-12-17', '09:30:00')"),
                        { QStringLiteral("OPERATOR%1").arg(op, 4, 10, QLatin1Char('0')) });
            });
        for (const DamagedFile &file : m_files)
            for (const bool rows : { true, false })
                for (const char *kind : { "internal", "leaf" })
                    QVERIFY2(file.pageOf(rows, QString::fromLatin1(kind)) > 0,
                        qPrintable(file.table + QLatin1Char(' ') + QLatin1String(kind)));
    }

    void refusedStartWritesNothing_data()
    {
        QTest::addColumn<int>("file");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QString>("logs");
        for (int f = 0; f < m_files.size(); ++f)
            for (const Page &page : m_files.at(f).pages)
                for (const char *logs : { "no log", "log and index", "log only" }) {
                    // The log without its index is checked on a copy: one page of each kind.
                    if (QLatin1String(logs) == QLatin1String("log only")
                        && page.page != m_files.at(f).pageOf(page.rows))
                        continue;
                    QTest::addRow("%s %s page %d, %s", qPrintable(page.object),
                        qPrintable(page.kind), page.page, logs)
                        << f << page.page << page.rows << QString::fromLatin1(logs);
                }
    }

    // The operator says 否 to the rebuild of a damaged index of the operators; damaged rows,
    // and the activity log, which the library's reorganisation does not hold, are offered
    // no rebuild. Either way every byte of both files and beside them stays.
    void refusedStartWritesNothing()
    {
        QFETCH(int, file);
        QFETCH(int, page);
        QFETCH(bool, rows);
        QFETCH(QString, logs);
        TestTree tree(false);
        const QStringList paths { tree.state().DataDir + QStringLiteral("tsg.sqlite"),
            activityLogFile(tree.state().PubDir) };
        for (int f = 0; f < m_files.size(); ++f)
            m_files.at(f).layDown(paths.at(f), f == file ? logs : QStringLiteral("no log"));
        zeroPage(paths.at(file), page, m_files.at(file).pageSize);
        const QStringList before = fingerprints(paths.at(0)) + fingerprints(paths.at(1));
        const QStringList listing
            = folderListing(tree.state().DataDir) + folderListing(tree.state().PubDir);

        const ProgramRun run = runProgram(tree.programDir(), true, QStringLiteral("no"));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(fingerprints(paths.at(0)) + fingerprints(paths.at(1)), before);
        QCOMPARE(folderListing(tree.state().DataDir) + folderListing(tree.state().PubDir), listing);
        QVERIFY(!QFileInfo::exists(tree.state().DataDir + QStringLiteral("Fsysusers.lock")));
        QVERIFY2(!run.prompts.contains(QStringLiteral("缺相应支持文件")), qPrintable(run.prompts));
        QVERIFY2(run.prompts.contains(paths.at(file)), qPrintable(run.prompts));
        QVERIFY2(run.prompts.contains(QStringLiteral("表 ") + m_files.at(file).table),
            qPrintable(run.prompts));
        QVERIFY2(run.prompts.contains(rows ? QStringLiteral("数据已损坏") : QStringLiteral("索引")),
            qPrintable(run.prompts));
        if (file == 1) {
            QVERIFY2(run.prompts.contains(QStringLiteral("建一个新的活动日志"))
                    && !run.prompts.contains(QStringLiteral("现在重建")),
                qPrintable(run.prompts));
        } else if (rows) {
            QVERIFY2(run.prompts.contains(QStringLiteral("数据恢复"))
                    && !run.prompts.contains(QStringLiteral("现在重建")),
                qPrintable(run.prompts));
        } else {
            QVERIFY2(run.prompts.contains(QStringLiteral("的索引已损坏"))
                    && run.prompts.contains(QStringLiteral("整理数据"))
                    && run.prompts.contains(QStringLiteral("现在重建这个表吗")),
                qPrintable(run.prompts));
        }
    }

    void mendAtStart_data()
    {
        QTest::addColumn<QString>("logs");
        QTest::addColumn<QString>("kind");
        QTest::newRow("inner index page, no log")
            << QStringLiteral("no log") << QStringLiteral("internal");
        QTest::newRow("index leaf, log and index")
            << QStringLiteral("log and index") << QStringLiteral("leaf");
    }

    // 是: a safety copy of the library as it was, the table rebuilt, the file whole, every
    // operator row as before, and the start goes on to the login.
    void mendAtStart()
    {
        QFETCH(QString, logs);
        QFETCH(QString, kind);
        LECTORA_REQUIRE_TOOLS("sqlite3");
        TestTree tree(false);
        const QString library = tree.state().DataDir + QStringLiteral("tsg.sqlite");
        m_files.at(0).layDown(library, logs);
        const QString rowsBefore = sqliteTool(library, kOperatorRows);
        QVERIFY(rowsBefore.count(QLatin1Char('\n')) > 10);
        zeroPage(library, m_files.at(0).pageOf(false, kind), m_files.at(0).pageSize);
        QVERIFY(sqliteTool(library, QStringLiteral("PRAGMA integrity_check")).trimmed()
            != QLatin1String("ok"));

        const ProgramRun run = runProgram(tree.programDir(), true, QStringLiteral("yes"));
        QCOMPARE(run.exitCode, 0); // the login came, and the operator left it
        QVERIFY2(run.prompts.contains(QStringLiteral("现在重建这个表吗"))
                && run.prompts.contains(QStringLiteral("表 TSGYH 已重建")),
            qPrintable(run.prompts));
        QCOMPARE(sqliteTool(library, QStringLiteral("PRAGMA integrity_check")).trimmed(),
            QStringLiteral("ok"));
        QCOMPARE(sqliteTool(library, kOperatorRows), rowsBefore);
        QVERIFY(QFileInfo::exists(tree.state().DataDir + QStringLiteral("tsg.sqlite.before-mend")));
    }

    // The exit status tells a launcher how the run ended: 0 after the operator quits or
    // leaves the login, 1 after the refusal of a second copy and after a failed start.
    void programEndsCleanly()
    {
        TestTree tree;
        tree.openAsSuperUser();
        execSql(tree.db(),
            QStringLiteral("UPDATE tsgyh SET BM = ? WHERE BJ = '1' AND USERNAME = 'SYS'"),
            { EncodePassword(QStringLiteral("pw")) });
        tree.data().closeDatabases();
        const ProgramRun quit = runProgram(tree.programDir());
        QCOMPARE(quit.status, QProcess::NormalExit);
        QCOMPARE(quit.exitCode, 0);
        QVERIFY2(quit.prompts.contains(QStringLiteral("是否退出")), qPrintable(quit.prompts));
        const ProgramRun left = runProgram(tree.programDir(), true);
        QCOMPARE(left.status, QProcess::NormalExit);
        QCOMPARE(left.exitCode, 0);
        QCOMPARE(left.prompts, QString());

        SingleUserLock other;
        QCOMPARE(other.acquire(tree.state().DataDir), SingleUserLock::Outcome::Held);
        const ProgramRun refused = runProgram(tree.programDir());
        QCOMPARE(refused.status, QProcess::NormalExit);
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.prompts.trimmed(),
            QStringLiteral("  已经有用户进入系统，不能在进入。  ").trimmed());
        other.release();

        TestTree empty(false);
        const ProgramRun failed = runProgram(empty.programDir());
        QCOMPARE(failed.status, QProcess::NormalExit);
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.prompts.contains(QStringLiteral("系统错误!缺相应支持文件!")),
            qPrintable(failed.prompts));
    }

    // A settings file that is there but cannot be read is told before the login, naming the
    // file and why; the operator goes on with the defaults or stops, and stopping fails.
    void unreadableSettingsAreTold_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("told"); // "%1" the file
        QTest::addColumn<bool>("goOn");
        QTest::newRow("a folder in its place")
            << "folder"
            << "设置文件“%1”读不出来：这个名字是一个文件夹，不是文件。" << false;
        QTest::newRow("binary garbage")
            << "garbage"
            << "设置文件“%1”的第 1 行含有二进制数据，不是设置文字，这一行的设置读不出来。" << true;
        QTest::newRow("a line neither GBK nor UTF-8")
            << "line"
            << "设置文件“%1”的第 3 行既不是 GBK 也不是 UTF-8 文字，这一行的设置读不出来。" << false;
    }

    void unreadableSettingsAreTold()
    {
        QFETCH(QString, cause);
        QFETCH(QString, told);
        QFETCH(bool, goOn);
        TestTree tree;
        tree.openAsSuperUser();
        execSql(tree.db(),
            QStringLiteral("UPDATE tsgyh SET BM = ? WHERE BJ = '1' AND USERNAME = 'SYS'"),
            { EncodePassword(QStringLiteral("pw")) });
        tree.data().closeDatabases();
        const QString file = tree.state().settingsFile();
        QFile::remove(file);
        if (cause == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(file));
        else if (cause == QLatin1String("garbage"))
            writeFile(file, QByteArray("\x7F\x45\x4C\x46\x02\x01\x01\x00\x00\n\xFF\x00", 12));
        else
            writeFile(file, "[tsgcs]\r\nTXMLEN=12\r\nTSGMC=\xFF\xFE\x80\r\n");
        qputenv("LECTORA_SETTINGS_ANSWER", goOn ? "yes" : "no");
        const auto unset = qScopeGuard([] { qunsetenv("LECTORA_SETTINGS_ANSWER"); });
        const ProgramRun run = runProgram(tree.programDir());
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.prompts.startsWith(
                     told.arg(file) + QStringLiteral("\n\n用默认值代替读不出的设置继续运行吗？")),
            qPrintable(run.prompts));
        QCOMPARE(run.exitCode, goOn ? 0 : 1);
        // Stopped, the program ends there; gone on, it runs to the operator's quit.
        QCOMPARE(run.prompts.contains(QStringLiteral("是否退出")), goOn);
    }

    // The Excel writer and the Paradox reader, with the libraries they bring, are loaded
    // by the first export or conversion, not by every start.
    void startLoadsNoLibraryOfALaterCommand()
    {
        const QString program = builtProgram(QStringLiteral("lectora"));
        LECTORA_REQUIRE_BUILT(program);
        LECTORA_REQUIRE_TOOLS("ldd");
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), { program });
        QVERIFY(ldd.waitForFinished(30000));
        const QString loaded = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QVERIFY2(loaded.contains(QStringLiteral("libQt6Widgets")), qPrintable(loaded));
        for (const char *later : { "libxlsxwriter.so", "libpx.so", "libMWIC_32.so",
                 "libicbala32.so", "libSYIC_32.so", "libhnic32.so" })
            QVERIFY2(!loaded.contains(QLatin1String(later)), later);
    }

    // Start-up failures name the file in the operator's language; a damaged work
    // database is simply made anew.
    void startupFailuresNameTheFile()
    {
        TestTree tree;
        const QString library = tsgFile(tree.state().DataDir);
        const QString scratch = tsgTmpFile(tree.state().TempDir);
        TDtsgData data;

        writeGarbage(scratch);
        QCOMPARE(data.DtsgDataCreate(tree.state(), tree.programDir()), QString());
        QVERIFY(tableExists(data.tsg(), QStringLiteral("TSGYH")));
        execSql(data.tsg(), QStringLiteral("CREATE TABLE TSGTMP.T1 (A TEXT)"));
        data.closeDatabases();

        QVERIFY(writeTablePassword(tree.state().PubDir, QStringLiteral("another")));
        QString text = data.DtsgDataCreate(tree.state(), tree.programDir());
        QVERIFY2(text.contains(library) && text.contains(QStringLiteral("表口令"))
                && text.contains(tablePasswordFile(tree.state().PubDir)),
            qPrintable(text));

        QVERIFY(QFile::remove(library));
        writeGarbage(library);
        text = data.DtsgDataCreate(tree.state(), tree.programDir());
        QVERIFY2(
            text.contains(library) && text.contains(QStringLiteral("已损坏")), qPrintable(text));
        QVERIFY(!data.tsg().isOpen());
    }

    // The first login takes over the databases the start opened; a login after that, or
    // on other folders (the sample library), opens them anew.
    void firstLoginKeepsTheStartsOpening()
    {
        TestTree tree;
        TDtsgData &data = tree.data();
        auto handle = [&data] {
            const QVariant v = data.tsg().driver()->handle();
            return v.isValid() ? *static_cast<sqlite3 *const *>(v.constData()) : nullptr;
        };
        QCOMPARE(data.DtsgDataCreate(tree.state(), tree.programDir()), QString());
        sqlite3 *started = handle();
        QVERIFY(started);
        QVERIFY(!PrepareLogin(tree.state(), data, tree.programDir()).endProgram);
        QCOMPARE(handle(), started);
        QVERIFY(!PrepareLogin(tree.state(), data, tree.programDir()).endProgram);
        QVERIFY(data.tsg().isOpen());
        QVERIFY(tableExists(data.tsg(), QStringLiteral("TSGYH")));

        tree.makeLibraryDatabase(true);
        QCOMPARE(data.DtsgDataCreate(tree.state(), tree.programDir()), QString());
        IniFile(tree.state().settingsFile())
            .writeBool(QStringLiteral("TSG_CSCS"), QStringLiteral("SAMPBZ"), true);
        QVERIFY(!PrepareLogin(tree.state(), data, tree.programDir()).endProgram);
        QVERIFY(tree.state().DataDir.endsWith(QStringLiteral("SAMPDATA/")));
        QCOMPARE(data.tsg().databaseName(), tsgFile(tree.state().DataDir));
    }

    // The start-up picture is on screen, painted, before the start goes on, and painted
    // once: a second forced paint only waits for the display and holds up the login. It
    // steps aside for the next window.
    void splashIsPaintedOnceAtOnce()
    {
        struct PaintCounter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        SplashWindow splash;
        splash.installEventFilter(&counter);
        splash.showAndPaint();
        QVERIFY(splash.isVisible());
        QCOMPARE(counter.paints, 1);

        QWidget next;
        next.show();
        QVERIFY(!splash.isVisible());
    }

    // A failure that escapes an event handler is caught by the program's last resort,
    // which in a test program fails the test running (and the run), naming the failure:
    // every test program runs in that application object, so the whole suite is watched.
    void lastResortFailsTheTest()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LECTORA_ESCAPING_FAILURE"), QStringLiteral("1"));
        // The child lets a failure unwind through Qt's event delivery on purpose, and Qt
        // does not free what that delivery held: its leaks are not the program's.
        if (const QString asan = env.value(QStringLiteral("ASAN_OPTIONS")); !asan.isEmpty())
            env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() != 0, qPrintable(out));
        QVERIFY2(
            out.contains(QStringLiteral("FAIL!  : EscapingFailure::keyHandlerLetsAFailureOut()")),
            qPrintable(out));
        QVERIFY2(out.contains(
                     QStringLiteral("escaped the guarded path to the last resort: 表 lend 不存在")),
            qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("the test went on")), qPrintable(out));
    }

    // The shown start-up picture is the committed one, pixel for pixel: the build's turn of
    // the PNG into the rows the program holds loses nothing and drops no row.
    void splashShowsTheCommittedPicture()
    {
        const QImage committed(sourceDir() + QStringLiteral("/src/shell/splash_picture.png"));
        QVERIFY(!committed.isNull());
        SplashWindow splash;
        splash.showAndPaint();
        QCOMPARE(committed.size(), splash.size());
        const QImage shown = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, committed.convertToFormat(QImage::Format_RGB32));
    }

    // The program's icon reaches the windows once the first window after the start-up
    // picture is on screen, not before.
    void programIconFollowsTheFirstWindow()
    {
        QApplication::setWindowIcon(QIcon());
        giveProgramIconToFirstWindow();
        SplashWindow splash;
        splash.showAndPaint();
        QCoreApplication::processEvents();
        QVERIFY(QApplication::windowIcon().isNull());

        QWidget login;
        login.show();
        QTRY_VERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(QApplication::windowIcon().availableSizes(), programIcon().availableSizes());
        QCOMPARE(login.windowIcon().availableSizes(), programIcon().availableSizes());
    }

private:
    struct Page
    {
        QString object;
        int page = 0;
        bool rows = false; // a page of the table's rows, else of one of its indexes
        QString kind; // of the tree: "internal", "leaf" or "overflow"
    };

    // A database file whose pages of one table and its indexes are damaged in turn.
    struct DamagedFile
    {
        QString table;
        QByteArray pristine; // in the rollback journal mode, no file beside it
        QList<QByteArray> withLog; // the file, its log and the log's index
        QList<Page> pages;
        int pageSize = 0;

        // `fill` adds rows to the table of the file as it stands.
        static DamagedFile made(const QString &path, const QString &table,
            const std::function<void(QSqlDatabase)> &fill)
        {
            DamagedFile file;
            file.table = table;
            const QString name = QStringLiteral("pages");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                if (!db.open())
                    return file;
                execSql(db, QStringLiteral("BEGIN"));
                fill(db);
                execSql(db, QStringLiteral("COMMIT"));
                execSql(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
                file.pristine = readFile(path);
                file.pageSize = scalar(db, QStringLiteral("PRAGMA page_size")).toInt();
                QSqlQuery pages = execSql(db,
                    QStringLiteral("SELECT d.name, d.pageno, m.type, d.pagetype FROM dbstat d "
                                   "JOIN sqlite_master m ON m.name = d.name "
                                   "WHERE m.tbl_name = ? COLLATE NOCASE ORDER BY d.pageno"),
                    { table });
                while (pages.next())
                    file.pages << Page { pages.value(0).toString(), pages.value(1).toInt(),
                        pages.value(2).toString() == QLatin1String("table"),
                        pages.value(3).toString() };
                pages.finish();
                execSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
                execSql(db, QStringLiteral("PRAGMA wal_autocheckpoint=0"));
                execSql(db, QStringLiteral("CREATE TABLE TSG_LATE (A TEXT)"));
                execSql(db, QStringLiteral("INSERT INTO TSG_LATE VALUES ('posted last')"));
                for (const QString &suffix : kLogSuffixes)
                    file.withLog << readFile(path + suffix);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
            return file;
        }

        // The first page of the table's rows or of an index, of a kind of page when given.
        int pageOf(bool rows, const QString &kind = {}) const
        {
            for (const Page &p : pages)
                if (p.rows == rows && (kind.isEmpty() || p.kind == kind))
                    return p.page;
            return 0;
        }

        // The file at `path` as made, or with the log of a run that did not close it: with
        // the log's index, or the log alone.
        void layDown(const QString &path, const QString &logs) const
        {
            for (const QString &suffix : kLogSuffixes)
                QFile::remove(path + suffix);
            if (logs == QLatin1String("no log")) {
                writeFile(path, pristine);
                return;
            }
            writeFile(path, withLog.at(0));
            writeFile(path + kLogSuffixes.at(1), withLog.at(1));
            if (logs == QLatin1String("log and index"))
                writeFile(path + kLogSuffixes.at(2), withLog.at(2));
        }
    };

    QList<DamagedFile> m_files; // the library, then the activity log
};

int main(int argc, char *argv[])
{
    // Run as the program: start, log the super user in, quit.
    if (qEnvironmentVariableIsSet("LECTORA_RUN_PROGRAM")) {
        LectoraApplication app(argc, argv);
        ScriptedInteraction ui;
        if (const QByteArray mend = qgetenv("LECTORA_MEND_ANSWER"); !mend.isEmpty())
            ui.answer(mend == "yes" ? QMessageBox::Yes : QMessageBox::No);
        if (const QByteArray settings = qgetenv("LECTORA_SETTINGS_ANSWER"); !settings.isEmpty())
            ui.answer(settings == "yes" ? QMessageBox::Yes : QMessageBox::No);
        ui.answer(QMessageBox::Yes); // "no printer" when there is none, or the quit question
        ui.answer(QMessageBox::Yes);
        ui.onDialog([](QDialog &dialog) {
            auto &login = static_cast<LoginDialog &>(dialog);
            if (qEnvironmentVariableIsSet("LECTORA_RUN_LEAVES_LOGIN")) {
                login.BitBtnfq->click();
                return dialog.result();
            }
            login.Editkl->setText(QStringLiteral("pw"));
            login.BitBtnok->click();
            return dialog.result();
        });
        // The operator quits once the main window is up and the program waits in its own
        // event loop. A fixed delay fired too early on a slow start (a busy machine): it
        // found no main window and its quit, made outside that loop, was lost, so the
        // child never ended.
        QTimer quitter;
        quitter.setInterval(20);
        QObject::connect(&quitter, &QTimer::timeout, [&quitter] {
            if (QThread::currentThread()->loopLevel() != 1)
                return;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *main = qobject_cast<MainWindow *>(w); main && main->isVisible()) {
                    quitter.stop();
                    main->close();
                    QCoreApplication::quit();
                    return;
                }
        });
        quitter.start();
        const int status
            = RunLectora(qEnvironmentVariable("LECTORA_RUN_PROGRAM"), [](WindowRegistry &registry) {
                  admin::registerWindows(registry);
                  maintenance::registerWindows(registry);
              });
        for (const QString &text : ui.texts())
            std::printf("%s\n", qPrintable(text));
        std::fflush(stdout);
        return status;
    }
    const auto application = makeProgramApplication(argc, argv);
    if (qEnvironmentVariableIsSet("LECTORA_ESCAPING_FAILURE")) {
        EscapingFailure escaping;
        return runTests(&escaping, 1, argv);
    }
    TestStartup test;
    return runTests(&test, argc, argv);
}

#include "tst_startup.moc"
