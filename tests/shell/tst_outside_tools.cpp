#include "outside_tools.h"
#include "test_paths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora::test;

namespace {

const char kProbeTool[] = "LECTORA_PROBE_TOOL";
const char kProbeProgram[] = "LECTORA_PROBE_PROGRAM";

QString cmakeQuoted(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// What ctest makes of a test program that cannot do all it is for: one whose outside tool
// is not installed is reported as skipped with a line naming the tool, one whose own
// program is not built fails; neither is ever counted as passed.
class TestOutsideTools : public QObject
{
    Q_OBJECT

private slots:
    // The run handed to ctest below: it needs the tool or our program the environment names.
    void probe()
    {
        if (!qEnvironmentVariableIsSet(kProbeTool) && !qEnvironmentVariableIsSet(kProbeProgram))
            QSKIP("runs only as the test program ctest runs below");
        const QByteArray tool = qgetenv(kProbeTool);
        if (!tool.isEmpty())
            LECTORA_REQUIRE_TOOLS(tool.constData());
        const QString program = qEnvironmentVariable(kProbeProgram);
        if (!program.isEmpty())
            LECTORA_REQUIRE_BUILT(builtProgram(program));
    }

    void ctestTellsWhatCouldNotRun_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("onPath");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("told");
        QTest::newRow("tool on the path") << "sh" << true << ""
                                          << "   Passed"
                                          << "";
        QTest::newRow("tool not on the path") << "pdftotext" << false << ""
                                              << "***Skipped"
                                              << "SKIPPED: pdftotext is not installed";
        QTest::newRow("own program built") << "" << true << "lectora-iccard"
                                           << "   Passed"
                                           << "";
        QTest::newRow("own program not built") << "" << true << "lectora-never-built"
                                               << "***Failed"
                                               << "lectora-never-built is not built";
    }

    void ctestTellsWhatCouldNotRun()
    {
        QFETCH(QString, tool);
        QFETCH(bool, onPath);
        QFETCH(QString, program);
        QFETCH(QString, result);
        QFETCH(QString, told);
        LECTORA_REQUIRE_TOOLS("ctest");
        QTemporaryDir run;
        QTemporaryDir emptyPath;
        const QString path = onPath ? qEnvironmentVariable("PATH") : emptyPath.path();
        QFile tests(run.filePath(QStringLiteral("CTestTestfile.cmake")));
        QVERIFY(tests.open(QIODevice::WriteOnly));
        tests.write(
            QStringLiteral("add_test(probe %1 probe)\n"
                           "set_tests_properties(probe PROPERTIES SKIP_RETURN_CODE %2 "
                           "ENVIRONMENT %3)\n")
                .arg(cmakeQuoted(QCoreApplication::applicationFilePath()))
                .arg(kSkippedExitCode)
                .arg(cmakeQuoted(QStringLiteral("QT_QPA_PLATFORM=offscreen;PATH=%1;%2=%3;%4=%5")
                                     .arg(path, QLatin1String(kProbeTool), tool,
                                         QLatin1String(kProbeProgram), program)))
                .toUtf8());
        tests.close();
        QProcess ctest;
        ctest.setWorkingDirectory(run.path());
        ctest.setProcessChannelMode(QProcess::MergedChannels);
        ctest.start(QStringLiteral("ctest"), { QStringLiteral("-V") });
        QVERIFY(ctest.waitForFinished(120000));
        const QString said = QString::fromUtf8(ctest.readAll());
        QVERIFY2(said.contains(QStringLiteral("Test #1: probe ")), qPrintable(said));
        const QString line = said.section(QStringLiteral("Test #1: probe "), 1).section('\n', 0, 0);
        QVERIFY2(line.contains(result), qPrintable(said));
        QVERIFY2(said.contains(told), qPrintable(said));
    }

    // Every test of the suite is registered with the status a recorded skip ends with, so
    // none is read as passed; and with a time limit for the whole program, given to QtTest's
    // watchdog too, since that watchdog (Qt 6.4) misses the step from one test function to
    // the next and so holds its limit over the whole program: at its default five minutes it
    // killed a long program on a busy machine halfway through a row that was going well. The
    // watchdog ends first, so that a hang is told with the stack of every thread.
    void everyTestIsRegisteredWithItsSkipStatusAndTimeLimit()
    {
        LECTORA_REQUIRE_TOOLS("ctest");
        QProcess ctest;
        ctest.setWorkingDirectory(buildDir());
        ctest.start(QStringLiteral("ctest"), { QStringLiteral("--show-only=json-v1") });
        QVERIFY(ctest.waitForFinished(120000));
        QJsonParseError error;
        const QJsonDocument listing
            = QJsonDocument::fromJson(ctest.readAllStandardOutput(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonArray tests = listing.object().value(QStringLiteral("tests")).toArray();
        QVERIFY(tests.size() > 100);
        constexpr qint64 kSlowMachineMs = 20 * 60 * 1000;
        QStringList without;
        for (const QJsonValue &test : tests) {
            int code = -1;
            qint64 limitMs = 0;
            qint64 watchdogMs = 0;
            for (const QJsonValue &property :
                test.toObject().value(QStringLiteral("properties")).toArray()) {
                const QString name = property.toObject().value(QStringLiteral("name")).toString();
                const QJsonValue value = property.toObject().value(QStringLiteral("value"));
                if (name == QLatin1String("SKIP_RETURN_CODE"))
                    code = value.toInt();
                else if (name == QLatin1String("TIMEOUT"))
                    limitMs = qint64(value.toDouble() * 1000);
                else if (name == QLatin1String("ENVIRONMENT"))
                    for (const QJsonValue &setting : value.toArray())
                        if (setting.toString().startsWith(QLatin1String("QTEST_FUNCTION_TIMEOUT=")))
                            watchdogMs
                                = setting.toString().section(QLatin1Char('='), 1).toLongLong();
            }
            const QString name = test.toObject().value(QStringLiteral("name")).toString();
            if (code != kSkippedExitCode)
                without << name + QStringLiteral(": skip status ") + QString::number(code);
            if (watchdogMs < kSlowMachineMs || watchdogMs >= limitMs)
                without << QStringLiteral("%1: watchdog %2 ms, limit %3 ms")
                               .arg(name)
                               .arg(watchdogMs)
                               .arg(limitMs);
        }
        QVERIFY2(without.isEmpty(), qPrintable(without.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestOutsideTools)
#include "tst_outside_tools.moc"
