#include "platform/database.h"
#include "platform/ini_file.h"
#include "platform/table_password.h"
#include "setup/installation.h"
#include "shell/app_state.h"
#include "shell/data_module.h"
#include "shell/login.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;

class TestInstallation : public QObject
{
    Q_OBJECT

private slots:
    void installsATreeThatLogsIn()
    {
        QTemporaryDir dir;
        InstallOptions options;
        options.target = dir.filePath(QStringLiteral("demo"));
        options.adminPassword = QStringLiteral("demo");
        options.sampleTitles = 5;
        const InstallResult result = installTree(options);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.adminCode, QStringLiteral("SYS"));
        QCOMPARE(result.adminPassword, QStringLiteral("demo"));
        for (const char *sub : { "BIN", "userDB", "SAMPDATA", "syspub", "temp", "photo", "help" })
            QVERIFY2(
                QFileInfo(options.target + QLatin1Char('/') + QLatin1String(sub)).isDir(), sub);
        const QString pub = options.target + QStringLiteral("/syspub/");
        QVERIFY(QFileInfo::exists(pub + QStringLiteral("tsgcshcs.ini")));
        QVERIFY(QFileInfo::exists(options.target + QStringLiteral("/help/index.html")));
        const QString tablePassword = readTablePassword(pub);
        QVERIFY(tablePassword.size() >= 16);

        for (bool sample : { false, true }) {
            AppState state;
            TDtsgData data;
            if (sample)
                IniFile(pub + QStringLiteral("tsgcshcs.ini"))
                    .writeBool(QStringLiteral("TSG_CSCS"), QStringLiteral("SAMPBZ"), true);
            const LoginPreparation prep
                = PrepareLogin(state, data, options.target + QStringLiteral("/BIN/"));
            QVERIFY(!prep.endProgram);
            QCOMPARE(state.SampleDataMode, sample);
            QVERIFY(CheckLogin(data.tsg(), state, prep.operators.first().display(),
                QStringLiteral("demo"), QDate(2026, 1, 5))
                        .ok);
            QVERIFY(state.IsSuperUser);
        }

        // Installing again keeps the library and its password.
        options.adminPassword = QStringLiteral("other");
        const InstallResult again = installTree(options);
        QVERIFY(again.ok);
        QVERIFY(again.adminPassword.isEmpty());
        QCOMPARE(readTablePassword(pub), tablePassword);

        // Installing again after the password file was lost, or with another one, would
        // lock the operators out of their library: refused, and nothing is changed.
        QVERIFY(QFile::rename(pub + QStringLiteral("tablepass"), pub + QStringLiteral("saved")));
        const InstallResult lost = installTree(options);
        QVERIFY(!lost.ok);
        QVERIFY(lost.error.contains(pub + QStringLiteral("tablepass")));
        QVERIFY(lost.error.contains(options.target + QStringLiteral("/userDB/tsg.sqlite")));
        QVERIFY(!QFileInfo::exists(pub + QStringLiteral("tablepass")));
        QVERIFY(writeTablePassword(pub, QStringLiteral("another")));
        QVERIFY(!installTree(options).ok);
        QCOMPARE(readTablePassword(pub), QStringLiteral("another"));
    }
};

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
