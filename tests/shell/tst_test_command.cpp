#include "outside_tools.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The README's test command, scripts/test, run over a tiny project of its own: ctest's closing
// line reads "100% tests passed" when a test was skipped, but a skipped test proved nothing,
// so the run fails on it, and otherwise says that none skipped. Both modes, plain and
// sanitized, count the same way.
class TestTestCommand : public QObject
{
    Q_OBJECT

private slots:
    void skippedTestFailsTheRun_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastLine");
        const QString skipped = QStringLiteral(
            "1 skipped: a skipped test is not a pass (scripts/bootstrap installs every tool)");
        QTest::newRow("a tool missing") << QStringList() << 1 << skipped;
        QTest::newRow("nothing skipped")
            << QStringList { QStringLiteral("-E"), QStringLiteral("needs_tool") } << 0
            << QStringLiteral("0 skipped");
        QTest::newRow("sanitized, a tool missing")
            << QStringList { QStringLiteral("--sanitize") } << 1 << skipped;
        QTest::newRow("sanitized, nothing skipped") << QStringList {
            QStringLiteral("--sanitize"), QStringLiteral("-E"), QStringLiteral("needs_tool")
        } << 0 << QStringLiteral("sanitizers: no reports");
    }

    void skippedTestFailsTheRun()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, lastLine);
        LECTORA_REQUIRE_TOOLS("bash", "cmake", "ctest");

        QTemporaryDir project;
        QVERIFY(QDir(project.path()).mkdir(QStringLiteral("scripts")));
        const QString script = project.filePath(QStringLiteral("scripts/test"));
        QVERIFY(QFile::copy(lectora::test::sourceDir() + QStringLiteral("/scripts/test"), script));
        QFile lists(project.filePath(QStringLiteral("CMakeLists.txt")));
        QVERIFY(lists.open(QIODevice::WriteOnly));
        lists.write("cmake_minimum_required(VERSION 3.25)\n"
                    "project(tiny NONE)\n"
                    "enable_testing()\n"
                    "add_test(NAME passes COMMAND true)\n"
                    "add_test(NAME needs_tool COMMAND sh -c \"echo 'SKIPPED: x is not "
                    "installed'; exit 77\")\n"
                    "set_tests_properties(needs_tool PROPERTIES SKIP_RETURN_CODE 77)\n");
        lists.close();

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The suite's own build folders must not be the tiny project's.
        environment.remove(QStringLiteral("LECTORA_BUILD_DIR"));
        environment.remove(QStringLiteral("LECTORA_SANITIZE_BUILD_DIR"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setStandardInputFile(QProcess::nullDevice());
        run.start(
            lectora::test::outsideTool(QStringLiteral("bash")), QStringList { script } + arguments);
        QVERIFY(run.waitForFinished(120000));
        const QString said = QString::fromUtf8(run.readAll());
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.exitCode() == exitCode, qPrintable(said));
        // ctest's own verdict is still there; the count follows it.
        QVERIFY2(said.contains(QStringLiteral("100% tests passed")), qPrintable(said));
        QCOMPARE(said.trimmed().split(QLatin1Char('\n')).last(), lastLine);
        if (exitCode == 0)
            QVERIFY2(said.contains(QStringLiteral("\n0 skipped\n")), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TestTestCommand)
#include "tst_test_command.moc"
