#include "platform/ini_file.h"
#include "platform/table_password.h"
#include "setup/installation.h"
#include "shell/app_state.h"
#include "shell/library_connections.h"
#include "shell/login.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lectora;

class TestInstallation : public QObject
{
    Q_OBJECT

private slots:
    void installsATreeThatLogsIn()
    {
        const mode_t oldMask = ::umask(022);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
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
        for (const char *set : { "/help/sample-text.zip", "/help/sample-dbase.zip" })
            QVERIFY2(QFileInfo(options.target + QLatin1String(set)).size() > 1000, set);
        QVERIFY(QFileInfo::exists(options.target + QStringLiteral("/temp/tsgcshcs.ini")));
        QVERIFY(QImage(options.target + QStringLiteral("/photo/photo.jpg")).width() > 0);
        // One user's own tree: the library's folders and files are the user's and the
        // group's to read, whatever the umask was.
        for (const char *folder : { "userDB", "SAMPDATA", "syspub", "temp", "photo" })
            QCOMPARE(
                QFileInfo(options.target + QLatin1Char('/') + QLatin1String(folder)).permissions(),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                    | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup);
        QCOMPARE(QFileInfo(options.target + QStringLiteral("/userDB/tsg.sqlite")).permissions(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                | QFile::ReadGroup);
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

    // An installation for all users gives the operators' group the data folders, set so
    // that what the program makes in them stays the group's.
    void sharesTheDataWithTheOperatorsGroup()
    {
        QTemporaryDir dir;
        InstallOptions options;
        options.target = dir.filePath(QStringLiteral("shared"));
        options.sampleTitles = 0;
        options.sharedGroup = QStringLiteral("no-such-group-of-operators");
        InstallResult result = installTree(options);
        QVERIFY(!result.ok);
        QVERIFY(result.error.contains(options.sharedGroup));

        const struct group *own = ::getgrgid(::getegid());
        QVERIFY(own);
        options.target = dir.filePath(QStringLiteral("shared2"));
        options.sharedGroup = QString::fromLocal8Bit(own->gr_name);
        result = installTree(options);
        QVERIFY2(result.ok, qPrintable(result.error));
        auto statOf = [&](const char *path) {
            struct stat info
            {
            };
            const QByteArray name
                = QFile::encodeName(options.target + QLatin1Char('/') + QLatin1String(path));
            if (::stat(name.constData(), &info) != 0)
                qWarning("no %s", path);
            return info;
        };
        for (const char *folder : { "userDB", "SAMPDATA", "syspub", "temp", "photo" }) {
            const struct stat info = statOf(folder);
            QCOMPARE(info.st_gid, own->gr_gid);
            QCOMPARE(info.st_mode & 07777, mode_t(S_ISGID | 0770));
        }
        QCOMPARE(statOf("userDB/tsg.sqlite").st_mode & 0777, mode_t(0660));
        QCOMPARE(statOf("syspub/tsgcshcs.ini").st_mode & 0777, mode_t(0664));
        QCOMPARE(statOf("syspub/tablepass").st_mode & 0777, mode_t(0640));
        QCOMPARE(statOf("BIN").st_mode & S_ISGID, mode_t(0));
    }
};

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
