/*
 * Tests of installTree, which builds a library tree from InstallOptions and returns an
 * InstallResult. The first case installs with five sample titles, checks folders, files and
 * permissions, logs in through PrepareLogin and CheckLogin in normal and sample-data mode, then
 * installs again to show that the table password is kept and that a missing or different password
 * file stops the install. The second, run only as root on a small mounted file system, fills the
 * disk and checks that a failed upgrade leaves every installed file as it was and that a later
 * upgrade succeeds. The third checks group ownership and modes when a shared group is given.
 */
#include "file_bytes.h"
#include "full_disk.h"
#include "outside_tools.h"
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
        // A known umask of 022 for the test; the guard puts the old one back on any return,
        // including a failed QVERIFY.
        const mode_t oldMask = ::umask(022);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir dir;
        InstallOptions options;
        options.target = dir.filePath(QStringLiteral("demo"));
        options.adminPassword = QStringLiteral("demo");
        options.sampleTitles = 5;
        const InstallResult result = installTree(options);
        // On failure the message is the installer's own error text.
        QVERIFY2(result.ok, qPrintable(result.error));
        // The installer reports the admin code and the password it was given, for a first install.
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
        // The database file is read-write for the owner and read-only for the group, with nothing
        // for others.
        QCOMPARE(QFileInfo(options.target + QStringLiteral("/userDB/tsg.sqlite")).permissions(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                | QFile::ReadGroup);
        const QString tablePassword = readTablePassword(pub);
        // The generated table password is at least 16 characters.
        QVERIFY(tablePassword.size() >= 16);

        // The second pass sets SAMPBZ in the settings file, and login must then report sample-data
        // mode.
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
            // Logs in as the first operator PrepareLogin offers, with the admin password given at
            // install.
            QVERIFY(CheckLogin(data.tsg(), state, prep.operators.first().display(),
                QStringLiteral("demo"), QDate(2026, 1, 5))
                        .ok);
            QVERIFY(state.IsSuperUser);
        }

        // Installing again keeps the library and its password.
        options.adminPassword = QStringLiteral("other");
        // A second install over the same tree with another admin password.
        const InstallResult again = installTree(options);
        QVERIFY(again.ok);
        // No password is reported, since the existing library keeps its own.
        QVERIFY(again.adminPassword.isEmpty());
        QCOMPARE(readTablePassword(pub), tablePassword);

        // Installing again after the password file was lost, or with another one, would
        // lock the operators out of their library: refused, and nothing is changed.
        QVERIFY(QFile::rename(pub + QStringLiteral("tablepass"), pub + QStringLiteral("saved")));
        const InstallResult lost = installTree(options);
        QVERIFY(!lost.ok);
        // The error names both the missing password file and the database it belongs to.
        QVERIFY(lost.error.contains(pub + QStringLiteral("tablepass")));
        QVERIFY(lost.error.contains(options.target + QStringLiteral("/userDB/tsg.sqlite")));
        // No new password file was written.
        QVERIFY(!QFileInfo::exists(pub + QStringLiteral("tablepass")));
        // A different password in place of the real one is refused the same way and left as it is.
        QVERIFY(writeTablePassword(pub, QStringLiteral("another")));
        QVERIFY(!installTree(options).ok);
        QCOMPARE(readTablePassword(pub), QStringLiteral("another"));
    }

    // Installing over a tree on a disk without room for the new program: the old program,
    // the uninstall program and the help pages stay byte for byte, and the message says
    // which file did not fit and that it is as it was. With room again, the new one goes in.
    void upgradeOnAFullDiskKeepsTheProgram()
    {
        if (::geteuid() != 0)
            LECTORA_SKIP(QStringLiteral("a small file system is mounted only as root"));
        QTemporaryDir dir;
        const QString disk = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        std::function<void()> unmount;
        if (!test::mountSmallDisk(disk, "16m", unmount))
            LECTORA_SKIP(QStringLiteral("no small file system could be mounted"));
        // mountSmallDisk sets unmount; the guard calls it on every return after a successful
        // mount.
        const auto unmountAtEnd = qScopeGuard([&] { unmount(); });
        const QString programs = dir.filePath(QStringLiteral("programs"));
        QVERIFY(QDir().mkpath(programs));
        const QString program = programs + QStringLiteral("/lectora");
        const QString setup = programs + QStringLiteral("/lectorasetup");
        const auto writeProgram = [](const QString &file, char fill, int size) {
            test::writeFile(file, QByteArray(size, fill));
            QVERIFY(QFile::setPermissions(file,
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        };
        // Old program 100000 bytes of 'o' and setup program 50000 bytes of 's', both executable.
        writeProgram(program, 'o', 100000);
        writeProgram(setup, 's', 50000);
        InstallOptions options;
        options.target = disk + QStringLiteral("/tree");
        options.adminPassword = QStringLiteral("demo");
        options.sampleTitles = 0;
        // The installer copies the program from programDir and the setup program from
        // setupProgram.
        options.programDir = programs;
        options.setupProgram = setup;
        InstallResult result = installTree(options);
        QVERIFY2(result.ok, qPrintable(result.error));
        // Every file the upgrade would write again, as it is now.
        QMap<QString, QByteArray> installed;
        // Snapshot of every file in BIN, Uninstall and help, to compare byte for byte after the
        // failed upgrade.
        for (const char *folder : { "BIN", "Uninstall", "help" })
            for (const QFileInfo &file :
                QDir(options.target + QLatin1Char('/') + QLatin1String(folder))
                    .entryInfoList(QDir::Files))
                installed.insert(file.filePath(), test::readFile(file.filePath()));
        const QString installedProgram = options.target + QStringLiteral("/BIN/lectora");
        QCOMPARE(installed.value(installedProgram), QByteArray(100000, 'o'));
        QVERIFY(installed.size() > 4);

        // The new program is four times the old one's size, so it cannot fit once the disk is
        // full.
        writeProgram(program, 'n', 400000);
        QCOMPARE(test::fillDisk(disk), test::FullDisk::Ready);
        result = installTree(options);
        QVERIFY(!result.ok);
        // Every snapshot file is unchanged.
        for (auto it = installed.cbegin(); it != installed.cend(); ++it)
            QVERIFY2(test::readFile(it.key()) == it.value(), qPrintable(it.key()));
        // The error names the installed program as the file that did not fit and says it is as it
        // was.
        QCOMPARE(result.error,
            QStringLiteral("文件“%1”写不进去，磁盘已满。原有的文件保持原样。")
                .arg(installedProgram));
        // Only the program remains in BIN; nothing half-written is left beside it.
        QCOMPARE(QDir(options.target + QStringLiteral("/BIN")).entryList(QDir::Files),
            QStringList { "lectora" });
        QVERIFY((QFileInfo(installedProgram).permissions() & QFile::ExeOwner) != 0);

        // Removing the filler frees the room the new program needs.
        QVERIFY(QFile::remove(disk + QStringLiteral("/filler")));
        result = installTree(options);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(test::readFile(installedProgram), QByteArray(400000, 'n'));
    }

    // An installation for all users gives the operators' group the data folders, set so
    // that what the program makes in them stays the group's.
    void sharesTheDataWithTheOperatorsGroup()
    {
        QTemporaryDir dir;
        InstallOptions options;
        options.target = dir.filePath(QStringLiteral("shared"));
        options.sampleTitles = 0;
        // A group that does not exist must stop the install, with the group named in the error.
        options.sharedGroup = QStringLiteral("no-such-group-of-operators");
        InstallResult result = installTree(options);
        QVERIFY(!result.ok);
        QVERIFY(result.error.contains(options.sharedGroup));

        // The effective group of the test process, one the running user belongs to, so the tree
        // can be given to it without root.
        const struct group *own = ::getgrgid(::getegid());
        QVERIFY(own);
        options.target = dir.filePath(QStringLiteral("shared2"));
        options.sharedGroup = QString::fromLocal8Bit(own->gr_name);
        result = installTree(options);
        QVERIFY2(result.ok, qPrintable(result.error));
        // On a stat failure the zeroed struct is returned after a warning, so the comparisons that
        // follow fail.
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
            // Each data folder is the group's with rwx for owner and group and set-group-ID, so
            // files made in it inherit the group.
            QCOMPARE(info.st_mode & 07777, mode_t(S_ISGID | 0770));
        }
        // The database is read-write for the group.
        QCOMPARE(statOf("userDB/tsg.sqlite").st_mode & 0777, mode_t(0660));
        // The settings file is group-writable and readable by others.
        QCOMPARE(statOf("syspub/tsgcshcs.ini").st_mode & 0777, mode_t(0664));
        // The password file is group-readable only.
        QCOMPARE(statOf("syspub/tablepass").st_mode & 0777, mode_t(0640));
        // The program folder is not set-group-ID.
        QCOMPARE(statOf("BIN").st_mode & S_ISGID, mode_t(0));
    }
};

// QTEST_GUILESS_MAIN: these tests open no windows.
QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
