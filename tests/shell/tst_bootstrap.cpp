/*
 * Runs scripts/bootstrap as a user without root, with a PATH of a few linked tools, and checks
 * what it tells the user. A data row decides whether a fake sudo exists and what it does. The
 * script is always asked, through LECTORA_BOOTSTRAP_EXTRA, for the extra package
 * lectora-test-missing, and must list it as missing, give a reason and print the su command.
 */
#include "test_paths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// scripts/bootstrap run by a user who cannot install: it names what is missing and the
// command to run as root. The run is really unprivileged (a root test runs it as nobody)
// and its PATH holds no apt-get, so nothing on the machine can change.
class TestBootstrap : public QObject
{
    Q_OBJECT

private slots:
    void userWithoutRootIsToldWhatToRun_data()
    {
        // sudo is the body of a fake sudo script, empty for none; why is the start of the reason
        // the script must give.
        QTest::addColumn<QByteArray>("sudo");
        QTest::addColumn<QString>("why");
        QTest::newRow("no sudo") << QByteArray()
                                 << QStringLiteral("installing them needs root, and sudo is "
                                                   "not installed.");
        QTest::newRow("sudo refuses")
            << QByteArray("echo \"$(id -un) is not in the sudoers file.\" >&2; exit 1")
            << QStringLiteral("sudo did not let ");
    }

    void userWithoutRootIsToldWhatToRun()
    {
        QFETCH(QByteArray, sudo);
        QFETCH(QString, why);
        QStringList command { QStringLiteral("/bin/bash") };
        // As root, setpriv drops to nobody and nogroup with no extra groups, so the script really
        // lacks root; otherwise bash runs as the current user.
        if (::geteuid() == 0) {
            LECTORA_REQUIRE_TOOLS("setpriv");
            command = QStringList { lectora::test::outsideTool(QStringLiteral("setpriv")),
                QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                QStringLiteral("--clear-groups") }
                + command;
        }

        // A folder the unprivileged user may read, with the script and the few tools it
        // uses before it installs anything.
        QTemporaryDir dir;
        // Other users may read and enter the folder, so nobody can reach the script and its tools.
        QVERIFY(QFile::setPermissions(dir.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                | QFile::ExeOther));
        const QString script = dir.filePath(QStringLiteral("bootstrap"));
        QVERIFY(
            QFile::copy(lectora::test::sourceDir() + QStringLiteral("/scripts/bootstrap"), script));
        // The script is run through bash, so read permission is enough.
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ReadOther));
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkdir(bin));
        QFile::setPermissions(bin,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                | QFile::ExeOther);
        LECTORA_REQUIRE_TOOLS("dpkg-query", "grep", "id", "dirname", "basename");
        // Only these five tools are linked; anything else the script ran would print command not
        // found, which is checked at the end.
        for (const char *tool : { "dpkg-query", "grep", "id", "dirname", "basename" }) {
            const QString found = lectora::test::outsideTool(QString::fromLatin1(tool));
            QVERIFY(QFile::link(found, bin + QLatin1Char('/') + QLatin1String(tool)));
        }
        if (!sudo.isEmpty()) {
            QFile fake(bin + QStringLiteral("/sudo"));
            QVERIFY(fake.open(QIODevice::WriteOnly));
            // The fake sudo is a sh script whose body is the row's commands, such as printing a
            // sudoers refusal and exiting with 1.
            fake.write("#!/bin/sh\n" + sudo + '\n');
            fake.close();
            QVERIFY(fake.setPermissions(
                QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        }

        QProcess run;
        // A fresh environment holds only PATH, HOME and the extra package, so nothing of the
        // test's own environment reaches the script.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), bin);
        environment.insert(QStringLiteral("HOME"), dir.path());
        environment.insert(
            QStringLiteral("LECTORA_BOOTSTRAP_EXTRA"), QStringLiteral("lectora-test-missing"));
        run.setProcessEnvironment(environment);
        // Merging stderr into stdout keeps all messages in one text in their order, and the null
        // stdin keeps any prompt from waiting.
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setStandardInputFile(QProcess::nullDevice());
        run.start(command.first(), command.mid(1) << script);
        QVERIFY(run.waitForFinished(60000));
        const QString said = QString::fromUtf8(run.readAll());
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        // Exit code 1 marks the refusal; the whole output is printed on failure.
        QVERIFY2(run.exitCode() == 1, qPrintable(said));
        const QStringList lines = said.split(QLatin1Char('\n'));
        // The first line must list the missing packages, with lectora-test-missing as one word of
        // it.
        QVERIFY2(lines.first().startsWith(QStringLiteral("bootstrap: missing packages: "))
                && lines.first()
                       .split(QLatin1Char(' '))
                       .contains(QStringLiteral("lectora-test-missing")),
            qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("bootstrap: ") + why), qPrintable(said));
        // The command to run as root has an indented line of its own, naming the copied script's
        // path.
        QVERIFY2(lines.contains(QStringLiteral("  su -c 'bash %1'").arg(script)), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("command not found")), qPrintable(said));
        // No install may have been tried.
        QVERIFY2(
            !said.contains(QStringLiteral("installing lectora-test-missing")), qPrintable(said));
    }
};

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(TestBootstrap)
#include "tst_bootstrap.moc"
