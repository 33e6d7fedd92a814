#include "file_bytes.h"
#include "full_disk.h"
#include "platform/ini_file.h"
#include "platform/table_password.h"
#include "test_paths.h"
#include "test_tree.h"
#include "x_session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <unistd.h>

using namespace lectora;
using namespace lectora::test;

namespace {

// Runs one statement on a library file through a connection of its own, leaving the file
// in the rollback journal mode the installer leaves it in: no log file stands beside it.
void onLibraryFile(const QString &file, const QString &statement)
{
    const QString name = QStringLiteral("failed-start-setup");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        if (!statement.isEmpty())
            QVERIFY2(query.exec(statement), qPrintable(statement));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QStringList folderListing(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A start that cannot go on, run as the operator runs it: the program itself under an X
// server of its own, every message answered with Enter. It ends with status 1, says why
// in the message under "系统错误!缺相应支持文件!" and in its log line, naming the file, and
// leaves the library file and its folder as they were, for the real library and the
// sample one alike.
class TestFailedStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LECTORA_REQUIRE_BUILT(m_program);
        m_session.start();
        LECTORA_REQUIRE_X_SESSION(m_session);
    }

    void failedStartSaysWhy_data()
    {
        QTest::addColumn<bool>("sample");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        for (const bool sample : { false, true }) {
            const char *library = sample ? "sample library" : "real library";
            const auto row = [&](const char *damage, const char *reason) {
                QTest::addRow("%s, %s", damage, library)
                    << sample << QString::fromLatin1(damage) << QString::fromUtf8(reason);
            };
            row("empty", "是空的（0 字节）");
            row("random bytes", "已损坏或不是数据库文件");
            row("a folder", "是一个文件夹");
            row("no operator table", "中没有操作员表 TSGYH");
            row("no operators", "中没有可登录的操作员");
            // A library of another installation, as its installer left it and after it ran
            // there: neither is switched to another journal nor gets log files beside it.
            row("another installation", "的表口令与本安装的口令文件");
            row("another installation, WAL", "的表口令与本安装的口令文件");
            row("immutable folder", "只读");
            row("full disk", "磁盘已满");
        }
    }

    void failedStartSaysWhy()
    {
        QFETCH(bool, sample);
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        TestTree tree;
        tree.data().closeDatabases();
        if (sample) {
            tree.makeLibraryDatabase(true);
            tree.data().closeDatabases();
            IniFile(tree.state().settingsFile())
                .writeBool(QStringLiteral("TSG_CSCS"), QStringLiteral("SAMPBZ"), true);
        }
        const QString folder
            = tree.root() + (sample ? QStringLiteral("SAMPDATA") : QStringLiteral("userDB"));
        const QString library = folder + QStringLiteral("/tsg.sqlite");
        onLibraryFile(library, {});
        std::function<void()> undo;
        const auto undoFirst = qScopeGuard([&] {
            if (undo)
                undo();
        });
        if (damage == QLatin1String("empty")) {
            QVERIFY(QFile::resize(library, 0));
        } else if (damage == QLatin1String("random bytes")) {
            QByteArray noise(8192, '\0');
            QRandomGenerator(5).fillRange(
                reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
            writeFile(library, noise);
        } else if (damage == QLatin1String("a folder")) {
            QVERIFY(QFile::remove(library));
            QVERIFY(QDir().mkdir(library));
        } else if (damage == QLatin1String("no operator table")) {
            onLibraryFile(library, QStringLiteral("DROP TABLE TSGYH"));
        } else if (damage == QLatin1String("no operators")) {
            onLibraryFile(library, QStringLiteral("DELETE FROM TSGYH WHERE BJ = '1'"));
        } else if (damage.startsWith(QLatin1String("another installation"))) {
            if (damage.endsWith(QLatin1String("WAL")))
                onLibraryFile(library, QStringLiteral("PRAGMA journal_mode=WAL"));
            QVERIFY(writeTablePassword(tree.state().PubDir, QStringLiteral("another")));
        } else if (damage == QLatin1String("immutable folder")) {
            LECTORA_REQUIRE_TOOLS("chattr");
            if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), folder }) != 0)
                LECTORA_SKIP(QStringLiteral("chattr +i cannot make the folder immutable here"));
            undo = [folder] {
                QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), folder });
            };
        } else {
            // The library moved onto a small disk mounted over its folder, then filled.
            const test::FullDisk disk = test::moveOntoFullDisk(
                library, tree.root() + QStringLiteral("kept.sqlite"), undo);
            if (disk == test::FullDisk::CannotMount)
                LECTORA_SKIP(QStringLiteral("a small tmpfs cannot be mounted here (needs root)"));
            QVERIFY(disk == test::FullDisk::Ready);
        }
        const QByteArray bytes = QFileInfo(library).isFile() ? readFile(library) : QByteArray();
        const QStringList listing = folderListing(folder);

        // The program finds its tree from its own folder, as installed.
        const QString program = tree.programDir() + QStringLiteral("lectora");
        if (::link(QFile::encodeName(m_program).constData(), QFile::encodeName(program).constData())
            != 0)
            QVERIFY(QFile::copy(m_program, program));
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_session.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        run.setProcessEnvironment(env);
        run.start(program, {});
        QVERIFY(run.waitForStarted(20000));
        // The operator reads each message and presses Enter, until the program has ended.
        m_session.startScript(
            QStringLiteral("while kill -0 %1 2>/dev/null; do "
                           "for w in $(xdotool search --onlyvisible --name "
                           "'^(Vantry科技|Orvane图书馆管理信息系统)$' 2>/dev/null); do "
                           "xdotool windowactivate --sync $w key Return 2>/dev/null; done; "
                           "sleep 0.2; done")
                .arg(run.processId()));
        const bool ended = run.waitForFinished(60000);
        if (!ended) {
            run.kill();
            run.waitForFinished();
        }
        const QString told = QString::fromUtf8(run.readAllStandardError());
        QVERIFY2(ended, qPrintable(told));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 1);
        QVERIFY2(
            told.contains(QStringLiteral("lectora: 系统错误!缺相应支持文件!\n")), qPrintable(told));
        QVERIFY2(told.contains(library) && told.contains(reason), qPrintable(told));
        if (QFileInfo(library).isFile())
            QVERIFY(readFile(library) == bytes);
        QCOMPARE(folderListing(folder), listing);
    }

private:
    const QString m_program = builtProgram(QStringLiteral("lectora"));
    XSession m_session;
};

QTEST_MAIN(TestFailedStart)
#include "tst_failed_start.moc"
