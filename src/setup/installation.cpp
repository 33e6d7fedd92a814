#include "installation.h"

#include "install_log.h"

#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/file_failure.h"
#include "platform/ini_file.h"
#include "platform/library_database.h"
#include "platform/library_files.h"
#include "platform/operator_error.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/sql_query.h"
#include "platform/table_password.h"
#include "sample_library.h"
#include "shell/passwords.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <grp.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Copies `from` over `to` with `permissions`: the copy is written whole beside the old
// file and takes its name only once it is on the disk, so a disk that runs full keeps the
// old file (the installed program) as it was. Empty, or what failed, naming the file.
QString copyFileReplacing(
    const QString &from, const QString &to, QFileDevice::Permissions permissions)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fileFailureText(source, false, errno);
    WholeFileWriter copy(to, permissions);
    int error = copy.open();
    for (QByteArray piece; !error && !(piece = source.read(1 << 20)).isEmpty();)
        error = copy.write(piece);
    if (!error && source.error() != QFileDevice::NoError)
        return fileFailureText(source, false, errno);
    if (!error)
        error = copy.commit();
    if (!error)
        return {};
    QString text = fileFailureText(to, error, true);
    if (QFileInfo::exists(to))
        text += QStringLiteral("原有的文件保持原样。");
    return text;
}

// The sample picture of the photo folder: a head and shoulders in grey on a light ground,
// in the size and format of a reader's photo.
bool writeDefaultPhoto(const QString &file)
{
    QImage image(240, 320, QImage::Format_RGB888);
    image.fill(QColor(230, 234, 238));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 156, 164));
    painter.drawEllipse(QRectF(75, 55, 90, 110));
    painter.drawRoundedRect(QRectF(30, 185, 180, 180), 80, 80);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    // Written whole: a disk that runs full leaves no piece of a picture behind.
    return writer.write(image) && replaceFileContents(file, bytes);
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
        throw OperatorError(
            QStringLiteral("不能建立数据库文件 %1，做好的文件留在 %2。").arg(file, partial));
    return true;
}
// The first existing library of the tree that the table password would not open (its
// file name), or empty. A new password would lock the operators out of their data.
QString libraryRefusingPassword(const QString &rootPath, const QString &tablePassword)
{
    const QString connection = QStringLiteral("lectorasetup-check");
    for (const char *sub : { "userDB", "SAMPDATA" }) {
        const QString file = tsgFile(subDirCaseBlind(rootPath, QLatin1String(sub)));
        if (!QFileInfo::exists(file))
            continue;
        bool matches = true;
        try {
            matches
                = tablePasswordMatches(openDatabaseFile(connection, file, false), tablePassword);
        } catch (const DbError &error) {
            // A damaged library is kept as it is; repairing it is not the installer's job.
            // The log says which file could not be checked.
            qWarning().noquote()
                << QStringLiteral("lectorasetup: %1 不能检查：%2").arg(file, error.text());
        }
        closeDatabase(connection);
        if (!matches)
            return file;
    }
    return {};
}

QString sharingFailure(const QString &path, const QString &group, int error)
{
    return QStringLiteral("“%1”不能交给用户组“%2”，%3。")
        .arg(QDir::toNativeSeparators(path), group, fileFailureReason(error, true));
}

// Gives the operators' group the data folders (setgid, so what the program makes there
// stays the group's) and the files the installation put in them. Nobody outside the
// group enters the data folders: they hold the library and every copy of it.
QString shareWithGroup(const QString &group, const QStringList &folders, const QStringList &files)
{
    const struct group *entry = ::getgrnam(group.toLocal8Bit().constData());
    if (!entry)
        return QStringLiteral("用户组“%1”不存在。").arg(group);
    for (const QString &folder : folders) {
        const QByteArray path = QFile::encodeName(folder);
        if (::chown(path.constData(), uid_t(-1), entry->gr_gid) != 0
            || ::chmod(path.constData(), S_ISGID | 0770) != 0)
            return sharingFailure(folder, group, errno);
    }
    for (const QString &file : files) {
        if (!QFileInfo::exists(file))
            continue;
        const QByteArray path = QFile::encodeName(file);
        // The libraries (readers' records, password hashes) and the table password stay
        // closed to anyone outside the group; only the group writes the libraries.
        const QString name = QFileInfo(file).fileName();
        const mode_t mode = name == QLatin1String("tablepass") ? 0640
            : name.endsWith(QLatin1String(".sqlite"))          ? 0660
                                                               : 0664;
        if (::chown(path.constData(), uid_t(-1), entry->gr_gid) != 0
            || ::chmod(path.constData(), mode) != 0)
            return sharingFailure(file, group, errno);
    }
    return {};
}

} // namespace

QString writeDefaultSettings(const QString &file)
{
    const QString g = QStringLiteral("tsgcs");
    const QString s = QStringLiteral("TSG_CSCS");
    IniChanges defaults;
    defaults.setString(g, QStringLiteral("TSGMC"), QStringLiteral("示范图书馆"))
        .setString(g, QStringLiteral("TXDZ"), QString())
        .setString(g, QStringLiteral("LXDH"), QString())
        .setString(g, QStringLiteral("YZBM"), QString())
        .setString(g, QStringLiteral("CQFK"), QStringLiteral("0.10"))
        .setString(g, QStringLiteral("TSPJH"), QStringLiteral("1"))
        .setString(g, QStringLiteral("TSPJHSM"), QStringLiteral("按分类号"))
        .setString(g, QStringLiteral("JYFY"), QStringLiteral("1"))
        .setString(g, QStringLiteral("JYFYSM"), QStringLiteral("超期罚款"))
        .setString(g, QStringLiteral("JSFS"), QStringLiteral("0"))
        .setInteger(g, QStringLiteral("ICKLX"), 5)
        .setInteger(g, QStringLiteral("dkqcj"), 1)
        .setInteger(g, QStringLiteral("dkqjk"), 0)
        .setInteger(g, QStringLiteral("TXMLEN"), 15)
        .setInteger(g, QStringLiteral("JSZLEN"), 10)
        .setInteger(g, QStringLiteral("JFTX"), 0)
        .setBool(s, QStringLiteral("SAMPBZ"), false)
        .setBool(s, QStringLiteral("TOOLBAR"), true)
        .setBool(s, QStringLiteral("WIZARDGP"), true);
    try {
        IniFile(file).write(defaults);
    } catch (const OperatorError &error) {
        return error.text();
    }
    return {};
}

QString ensureOperatorsGroup()
{
    if (::getgrnam(kOperatorsGroup.toLocal8Bit().constData()))
        return {};
    const QString groupadd = QStandardPaths::findExecutable(
        QStringLiteral("groupadd"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    if (groupadd.isEmpty()
        || QProcess::execute(groupadd, { QStringLiteral("--system"), kOperatorsGroup }) != 0)
        return QStringLiteral("用户组“%1”建不起来（须以系统管理员身份安装）。")
            .arg(kOperatorsGroup);
    return {};
}

QString defaultInstallRoot(bool allUsers)
{
    return allUsers ? QStringLiteral("/opt/lectora")
                    : QDir::homePath() + QStringLiteral("/lectora");
}

namespace {

QString controlCharacterRefusal(const QString &target)
{
    for (const QChar c : target)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("文件夹名“%1”中有控制字符，不能用作安装位置。")
                .arg(target.toHtmlEscaped());
    return {};
}

// One run of the installation: its steps in their order, each writing what it made into
// the install log. A step answers the error that ends the run, empty when it went well.
class TreeInstallation
{
public:
    TreeInstallation(const InstallOptions &options, const QDir &root)
        : m_options(options)
        , m_root(root)
        , m_rootPath(root.absolutePath() + QLatin1Char('/'))
        // A second installation into the same root adds to the first one's log.
        , m_log(InstallLog::load(m_rootPath))
        , m_from(options.programDir)
    {
        // Folders go on the log even when they were there: uninstalling removes them only
        // once they are empty.
        m_log.record(InstallLog::Kind::Folder, root.absolutePath());
        if (!options.programDir.isEmpty())
            m_programs = m_from.entryList(
                { QStringLiteral("lectora"), QStringLiteral("lib*.so*") }, QDir::Files);
        // The help pages and, beside them, the sample data sets of the exchange interface.
        for (const char *folder : { ":/data/help", ":/samples" })
            for (QDirIterator it(QLatin1String(folder), QDir::Files); it.hasNext();)
                m_helpPages << it.next();
        m_total = int(m_programs.size() + m_helpPages.size()) + 8;
    }

    QString makeFolders();
    QString installPrograms();
    QString installHelpPages();
    QString writeSettings();
    QString readyTablePassword();
    QString makeLibraries(InstallResult &result);
    QString shareWithOperators();
    QString writeMenuEntries();
    void lastStep() { step(QStringLiteral("install.log")); }

    // Everything is written into the log, also when a later step failed, so the uninstall
    // program can take a broken installation away.
    InstallResult finish(InstallResult outcome)
    {
        const QString logFile = InstallLog::fileIn(m_rootPath);
        m_log.record(InstallLog::Kind::File, logFile);
        if (!m_log.save(m_rootPath) && outcome.ok) {
            outcome.ok = false;
            outcome.error = fileFailureText(logFile, errno, true);
        }
        if (outcome.ok && m_options.progress)
            m_options.progress(QString(), m_total, m_total);
        return outcome;
    }

private:
    void step(const QString &item)
    {
        if (m_options.progress)
            m_options.progress(item, m_done, m_total);
        ++m_done;
    }
    // Empty when installed, else why not.
    QString installFile(
        const QString &source, const QString &target, QFileDevice::Permissions permissions)
    {
        if (QString failed = copyFileReplacing(source, target, permissions); !failed.isEmpty())
            return failed;
        m_log.record(InstallLog::Kind::File, target);
        return {};
    }
    QString dir(const char *name) const { return m_dirs.value(QLatin1String(name)); }
    QString pubDir() const { return dir("syspub"); }
    QString settingsFile() const { return pubDir() + QStringLiteral("tsgcshcs.ini"); }
    QString mainLibrary() const { return tsgFile(dir("userDB")); }
    QString sampleLibrary() const { return tsgFile(dir("SAMPDATA")); }

    const InstallOptions &m_options;
    QDir m_root;
    QString m_rootPath;
    InstallLog m_log;
    QDir m_from;
    QStringList m_programs;
    QStringList m_helpPages;
    int m_total = 0;
    int m_done = 0;
    QHash<QString, QString> m_dirs;
    QStringList m_sharedFolders;
    QString m_tablePassword;
};

QString TreeInstallation::makeFolders()
{
    step(QStringLiteral("folders"));
    const QList<std::pair<const char *, InstallLog::Kind>> folders {
        { "BIN", InstallLog::Kind::Folder }, { "help", InstallLog::Kind::Folder },
        { "Uninstall", InstallLog::Kind::Folder }, { "temp", InstallLog::Kind::Scratch },
        { "userDB", InstallLog::Kind::Data }, { "SAMPDATA", InstallLog::Kind::Data },
        { "syspub", InstallLog::Kind::Data }, { "photo", InstallLog::Kind::Data }
    };
    for (const auto &[name, kind] : folders) {
        // A tree brought over from elsewhere may spell its folders in capitals; the
        // program finds them case-blind, and so does the installation.
        const QString path = QDir::cleanPath(subDirCaseBlind(m_rootPath, QLatin1String(name)));
        // The folders of the library's data and work are the library's, as their files.
        const bool libraryFolder
            = kind == InstallLog::Kind::Data || kind == InstallLog::Kind::Scratch;
        if (!(libraryFolder ? makeLibraryFolder(path) : m_root.mkpath(path)))
            return folderFailureText(path, errno);
        m_log.record(kind, path);
        m_dirs.insert(QLatin1String(name), path + QLatin1Char('/'));
        if (libraryFolder)
            m_sharedFolders << path;
    }
    return {};
}

// Programs: lectora and the card-reader libraries beside the installer; the installer
// itself becomes the uninstall program.
QString TreeInstallation::installPrograms()
{
    for (const QString &name : m_programs) {
        step(name);
        if (QString failed = installFile(m_from.filePath(name), dir("BIN") + name,
                QFile::permissions(m_from.filePath(name)));
            !failed.isEmpty())
            return failed;
    }
    step(QStringLiteral("uninstall"));
    if (m_options.setupProgram.isEmpty())
        return {};
    return installFile(m_options.setupProgram, dir("Uninstall") + QStringLiteral("uninstall"),
        QFile::permissions(m_options.setupProgram));
}

QString TreeInstallation::installHelpPages()
{
    for (const QString &source : m_helpPages) {
        const QString name = QFileInfo(source).fileName();
        step(name);
        if (QString failed = installFile(source, dir("help") + name,
                QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            !failed.isEmpty())
            return failed;
    }
    return {};
}

QString TreeInstallation::writeSettings()
{
    step(QStringLiteral("tsgcshcs.ini"));
    const QString settings = settingsFile();
    if (!QFileInfo::exists(settings))
        if (const QString failed = writeDefaultSettings(settings); !failed.isEmpty())
            return failed;
    m_log.record(InstallLog::Kind::Data, settings);

    // The program's work folder starts with the settings as installed, as older trees had.
    const QString settingsCopy = dir("temp") + QStringLiteral("tsgcshcs.ini");
    if (!QFileInfo::exists(settingsCopy) && !QFile::copy(settings, settingsCopy))
        return fileFailureText(settingsCopy, errno, true);
    m_log.record(InstallLog::Kind::File, settingsCopy);
    const QString photo = dir("photo") + QStringLiteral("photo.jpg");
    if (!QFileInfo::exists(photo)) {
        if (!writeDefaultPhoto(photo))
            return fileFailureText(photo, errno, true);
        m_log.record(InstallLog::Kind::File, photo);
    }
    return {};
}

// Keeps the table password the libraries were made with, or makes one for a new tree.
QString TreeInstallation::readyTablePassword()
{
    step(QStringLiteral("tablepass"));
    const QString pub = pubDir();
    m_tablePassword = readTablePassword(pub);
    const QString refused = libraryRefusingPassword(m_rootPath, m_tablePassword);
    if (!refused.isEmpty())
        return m_tablePassword.isEmpty()
            ? QStringLiteral("表口令文件“%1”不见了，但图书馆“%2”是用表口令建的：请从备份中"
                             "恢复这个文件。什么都没有改动。")
                  .arg(tablePasswordFile(pub), refused)
            : QStringLiteral("表口令文件“%1”中不是图书馆“%2”的表口令：请从备份中恢复正确的"
                             "文件。什么都没有改动。")
                  .arg(tablePasswordFile(pub), refused);
    if (m_tablePassword.isEmpty()) {
        m_tablePassword = newTablePassword();
        if (!writeTablePassword(pub, m_tablePassword))
            return fileFailureText(tablePasswordFile(pub), errno, true);
    }
    m_log.record(InstallLog::Kind::Data, tablePasswordFile(pub));
    return {};
}

// The library proper and the sample library, each made only where none is yet.
QString TreeInstallation::makeLibraries(InstallResult &result)
{
    const QString password
        = m_options.adminPassword.isEmpty() ? randomPassword() : m_options.adminPassword.left(6);
    result.adminCode = kAdminCode;
    try {
        step(QStringLiteral("userDB"));
        const bool madeMain = makeLibrary(dir("userDB"), m_tablePassword, password, 0);
        m_log.record(InstallLog::Kind::Data, mainLibrary());
        step(QStringLiteral("SAMPDATA"));
        const bool madeSample
            = makeLibrary(dir("SAMPDATA"), m_tablePassword, password, m_options.sampleTitles);
        m_log.record(InstallLog::Kind::Data, sampleLibrary());
        if (madeMain || madeSample)
            result.adminPassword = password;
        if (!madeMain)
            result.notes << QStringLiteral("kept the existing library in userDB");
        if (!madeSample)
            result.notes << QStringLiteral("kept the existing sample library in SAMPDATA");
    } catch (const DbError &error) {
        return error.text();
    } catch (const OperatorError &error) {
        return error.text();
    }
    return {};
}

QString TreeInstallation::shareWithOperators()
{
    if (m_options.sharedGroup.isEmpty())
        return {};
    return shareWithGroup(m_options.sharedGroup, m_sharedFolders,
        { settingsFile(), tablePasswordFile(pubDir()), mainLibrary(), sampleLibrary() });
}

QString TreeInstallation::writeMenuEntries()
{
    step(QStringLiteral("desktop"));
    if (m_options.places.isEmpty())
        return {};
    return writeDesktopEntries(m_rootPath, m_options.menuFolder, m_options.places, m_log);
}

} // namespace

InstallResult installTree(const InstallOptions &options)
{
    InstallResult result;
    result.error = controlCharacterRefusal(options.target);
    if (!result.error.isEmpty())
        return result;
    QDir root(options.target);
    if (!root.mkpath(QStringLiteral("."))) {
        result.error = folderFailureText(options.target, errno);
        return result;
    }
    TreeInstallation run(options, root);
    // Without its folders the tree has no place for its log either.
    result.error = run.makeFolders();
    if (!result.error.isEmpty())
        return result;
    for (const auto &nextStep :
        { &TreeInstallation::installPrograms, &TreeInstallation::installHelpPages,
            &TreeInstallation::writeSettings, &TreeInstallation::readyTablePassword }) {
        result.error = (run.*nextStep)();
        if (!result.error.isEmpty())
            return run.finish(result);
    }
    result.error = run.makeLibraries(result);
    if (!result.error.isEmpty())
        return run.finish(result);
    for (const auto &nextStep :
        { &TreeInstallation::shareWithOperators, &TreeInstallation::writeMenuEntries }) {
        result.error = (run.*nextStep)();
        if (!result.error.isEmpty())
            return run.finish(result);
    }
    run.lastStep();
    result.ok = true;
    return run.finish(result);
}

} // namespace lectora
