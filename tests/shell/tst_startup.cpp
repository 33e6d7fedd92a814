#include "admin/admin_windows.h"
#include "file_bytes.h"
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

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstdio>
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
ProgramRun runProgram(const QString &programDir, bool leaveLogin = false)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LECTORA_RUN_PROGRAM"), programDir);
    if (leaveLogin)
        env.insert(QStringLiteral("LECTORA_RUN_LEAVES_LOGIN"), QStringLiteral("1"));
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
};

int main(int argc, char *argv[])
{
    // Run as the program: start, log the super user in, quit.
    if (qEnvironmentVariableIsSet("LECTORA_RUN_PROGRAM")) {
        LectoraApplication app(argc, argv);
        ScriptedInteraction ui;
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
        const int status = RunLectora(qEnvironmentVariable("LECTORA_RUN_PROGRAM"),
            [](WindowRegistry &registry) { admin::registerWindows(registry); });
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
