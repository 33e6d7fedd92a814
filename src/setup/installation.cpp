#include "installation.h"

#include "platform/database.h"
#include "platform/ini_file.h"
#include "platform/library_database.h"
#include "platform/table_password.h"
#include "sample_library.h"
#include "shell/passwords.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace lectora {

namespace {
const QString kAdminCode = QStringLiteral("SYS");

QString randomPassword()
{
    if (sodium_init() < 0)
        return QStringLiteral("000000");
    static const char digits[] = "23456789abcdefghjkmnpqrstuvwxyz";
    QString result;
    for (int i = 0; i < 6; ++i)
        result += QLatin1Char(digits[randombytes_uniform(sizeof(digits) - 1)]);
    return result;
}

bool copyFileReplacing(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

void writeDefaultSettings(const QString &file)
{
    IniFile ini(file);
    const QString g = QStringLiteral("tsgcs");
    ini.writeString(g, QStringLiteral("TSGMC"), QStringLiteral("示范图书馆"));
    ini.writeString(g, QStringLiteral("TXDZ"), QString());
    ini.writeString(g, QStringLiteral("LXDH"), QString());
    ini.writeString(g, QStringLiteral("YZBM"), QString());
    ini.writeString(g, QStringLiteral("CQFK"), QStringLiteral("0.10"));
    ini.writeString(g, QStringLiteral("TSPJH"), QStringLiteral("1"));
    ini.writeString(g, QStringLiteral("TSPJHSM"), QStringLiteral("按分类号"));
    ini.writeString(g, QStringLiteral("JYFY"), QStringLiteral("1"));
    ini.writeString(g, QStringLiteral("JYFYSM"), QStringLiteral("超期罚款"));
    ini.writeString(g, QStringLiteral("JSFS"), QStringLiteral("0"));
    ini.writeInteger(g, QStringLiteral("ICKLX"), 5);
    ini.writeInteger(g, QStringLiteral("dkqcj"), 1);
    ini.writeInteger(g, QStringLiteral("dkqjk"), 0);
    ini.writeInteger(g, QStringLiteral("TXMLEN"), 15);
    ini.writeInteger(g, QStringLiteral("JSZLEN"), 10);
    ini.writeInteger(g, QStringLiteral("JFTX"), 0);
    const QString s = QStringLiteral("TSG_CSCS");
    ini.writeBool(s, QStringLiteral("SAMPBZ"), false);
    ini.writeBool(s, QStringLiteral("TOOLBAR"), true);
    ini.writeBool(s, QStringLiteral("WIZARDGP"), true);
}

// Makes one library database with the super user's password; false when it existed.
bool makeLibrary(const QString &dir, const QString &tablePassword, const QString &adminPassword,
    int sampleTitles)
{
    const QString file = tsgFile(dir);
    if (QFileInfo::exists(file))
        return false;
    const QString connection = QStringLiteral("lectorasetup");
    const QString partial = file + QStringLiteral(".new");
    QFile::remove(partial);
    {
        QSqlDatabase db = openDatabaseFile(connection, partial, true);
        createLibraryDatabase(db, tablePassword);
        execSql(db, QStringLiteral("UPDATE tsgyh SET BM = ? WHERE BJ = '1' AND USERNAME = ?"),
            { EncodePassword(adminPassword), kAdminCode });
        if (sampleTitles > 0) {
            SampleLibrarySize size { sampleTitles };
            // A retrospective conversion under way, for the staging window.
            size.stagedRecords = sampleTitles / 25;
            generateSampleLibrary(db, size);
        }
        execSql(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        execSql(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    closeDatabase(connection);
    QFile::remove(partial + QStringLiteral("-wal"));
    QFile::remove(partial + QStringLiteral("-shm"));
    // The finished file takes its place in one step, so a broken install leaves no
    // half-made library behind.
    if (!QFile::rename(partial, file))
        throw DbError(EngineError::General, QStringLiteral("cannot create %1").arg(file));
    return true;
}
// The first existing library of the tree that the table password would not open (its
// file name), or empty. A new password would lock the operators out of their data.
QString libraryRefusingPassword(const QString &rootPath, const QString &tablePassword)
{
    const QString connection = QStringLiteral("lectorasetup-check");
    for (const char *sub : { "userDB/", "SAMPDATA/" }) {
        const QString file = tsgFile(rootPath + QLatin1String(sub));
        if (!QFileInfo::exists(file))
            continue;
        bool matches = true;
        try {
            matches
                = tablePasswordMatches(openDatabaseFile(connection, file, false), tablePassword);
        } catch (const DbError &) {
            // A damaged library is kept as it is; repairing it is not the installer's job.
        }
        closeDatabase(connection);
        if (!matches)
            return file;
    }
    return {};
}

} // namespace

InstallResult installTree(const InstallOptions &options)
{
    InstallResult result;
    QDir root(options.target);
    if (!root.mkpath(QStringLiteral("."))) {
        result.error = QStringLiteral("cannot create %1").arg(options.target);
        return result;
    }
    const QString rootPath = root.absolutePath() + QLatin1Char('/');
    for (const char *sub : { "BIN", "userDB", "SAMPDATA", "syspub", "temp", "photo", "help" })
        root.mkpath(QString::fromLatin1(sub));

    // Programs: lectora and the card-reader libraries beside the installer.
    const QDir from(options.programDir);
    const QStringList programs
        = from.entryList({ QStringLiteral("lectora"), QStringLiteral("lib*.so*") }, QDir::Files);
    for (const QString &name : programs) {
        if (!copyFileReplacing(from.filePath(name), rootPath + QStringLiteral("BIN/") + name)) {
            result.error = QStringLiteral("cannot install %1").arg(name);
            return result;
        }
        QFile::setPermissions(
            rootPath + QStringLiteral("BIN/") + name, QFile::permissions(from.filePath(name)));
    }

    QDirIterator help(QStringLiteral(":/data/help"), QDir::Files);
    while (help.hasNext()) {
        const QString source = help.next();
        const QString target = rootPath + QStringLiteral("help/") + help.fileName();
        copyFileReplacing(source, target);
        QFile::setPermissions(
            target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }

    const QString pubDir = rootPath + QStringLiteral("syspub/");
    const QString settings = pubDir + QStringLiteral("tsgcshcs.ini");
    if (!QFileInfo::exists(settings))
        writeDefaultSettings(settings);

    QString tablePassword = readTablePassword(pubDir);
    const QString refused = libraryRefusingPassword(rootPath, tablePassword);
    if (!refused.isEmpty()) {
        result.error = tablePassword.isEmpty()
            ? QStringLiteral("%1 is missing, but the library %2 was made with a table password: "
                             "restore the file from a backup; nothing was changed")
                  .arg(tablePasswordFile(pubDir), refused)
            : QStringLiteral("%1 does not hold the table password of the library %2: restore "
                             "the right file from a backup; nothing was changed")
                  .arg(tablePasswordFile(pubDir), refused);
        return result;
    }
    if (tablePassword.isEmpty()) {
        tablePassword = newTablePassword();
        if (!writeTablePassword(pubDir, tablePassword)) {
            result.error = QStringLiteral("cannot write %1").arg(tablePasswordFile(pubDir));
            return result;
        }
    }

    const QString password
        = options.adminPassword.isEmpty() ? randomPassword() : options.adminPassword.left(6);
    result.adminCode = kAdminCode;
    try {
        const bool madeMain
            = makeLibrary(rootPath + QStringLiteral("userDB/"), tablePassword, password, 0);
        const bool madeSample = makeLibrary(
            rootPath + QStringLiteral("SAMPDATA/"), tablePassword, password, options.sampleTitles);
        if (madeMain || madeSample)
            result.adminPassword = password;
        if (!madeMain)
            result.notes << QStringLiteral("kept the existing library in userDB");
        if (!madeSample)
            result.notes << QStringLiteral("kept the existing sample library in SAMPDATA");
    } catch (const DbError &error) {
        result.error = error.text();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace lectora
