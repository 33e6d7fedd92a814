#include "library_connections.h"

#include "app_state.h"
#include "platform/clock.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/gbk.h"
#include "platform/library_database.h"
#include "platform/library_files.h"
#include "platform/money_dates.h"
#include "platform/paths.h"
#include "platform/sql_query.h"
#include "platform/table_password.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace lectora {

namespace {

// Work tables ("TMP" + key) belong to the window that made them and go when it closes; a
// window still open when the program ended leaves its table behind, so whatever is
// left is dropped when the work database is opened, before any window makes a new one.
void dropLeftoverWorkTables(QSqlDatabase tmp)
{
    const QStringList tables = stringColumn(tmp,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'TMP%'"));
    for (const QString &table : tables)
        execSql(tmp,
            QStringLiteral("DROP TABLE \"%1\"")
                .arg(QString(table).replace(QLatin1Char('"'), QLatin1String("\"\""))));
}

QString tablePasswordMismatchMessage(const QString &library, const QString &pubDir)
{
    return QStringLiteral("数据库文件 %1 的表口令与本安装的口令文件 %2 不符，不能打开。")
        .arg(library, tablePasswordFile(pubDir));
}

// Why `library` cannot be opened as this installation's library, found without writing a
// byte to it or making a file beside it: opening it for work would switch its journal to
// WAL and build lookup indexes, which a foreign or damaged file must not get. Empty when
// it may be opened. A file the check cannot open at all (no right to read it) is left to
// the opening, which fails and tells its own reason; once open, every failure of the
// check is a refusal, never "not known".
struct NotALibrary
{
    NotALibrary() = default;
    NotALibrary(QString text, int engineCode = EngineError::Corrupt, LibraryDamage found = {})
        : why(std::move(text))
        , code(engineCode)
        , damage(std::move(found))
    { }

    QString why;
    int code = EngineError::Corrupt;
    LibraryDamage damage;
};

// What is damaged of `table`: nothing, an index only (every row reads whole without it),
// or its rows. Read only. The rows are read whole by the table itself, no index used; the
// engine's check of the table and its indexes then names any tree it found damaged, by
// its root page: the table's own tree is its rows. A check that cannot go on past a
// damaged page after every row was read is stopped by an index.
LibraryDamage::Kind damageOfTable(QSqlDatabase db, const QString &table)
{
    try {
        QSqlQuery rows
            = execSql(db, QStringLiteral("SELECT * FROM %1 NOT INDEXED").arg(quotedName(table)));
        const int columns = rows.record().count();
        while (rows.next())
            for (int i = 0; i < columns; ++i)
                rows.value(i);
        if (rows.lastError().isValid())
            throw DbError(rows.lastError());
    } catch (const DbError &error) {
        if (error.engineCode() != EngineError::Corrupt)
            throw;
        return LibraryDamage::Kind::Rows;
    }
    QStringList problems;
    try {
        problems
            = stringColumn(db, QStringLiteral("PRAGMA integrity_check(%1)").arg(quotedName(table)));
    } catch (const DbError &error) {
        // The check walks each index against the rows and stops at a page it cannot read:
        // every row read whole above, so that page is an index's.
        if (error.engineCode() != EngineError::Corrupt)
            throw;
        return LibraryDamage::Kind::Indexes;
    }
    if (problems == QStringList { QStringLiteral("ok") })
        return LibraryDamage::Kind::None;
    const QString rootPage = scalar(db,
        QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' "
                       "AND name = ? COLLATE NOCASE"),
        { table })
                                 .toString();
    const QString ownTree = QStringLiteral("Tree %1 ").arg(rootPage);
    for (const QString &problem : problems)
        if (problem.contains(ownTree))
            return LibraryDamage::Kind::Rows;
    return LibraryDamage::Kind::Indexes;
}

QString damageMessage(const QString &library, const LibraryDamage &damage)
{
    const QString table = QStringLiteral("%1表 %2").arg(damage.caption, damage.table);
    if (damage.kind == LibraryDamage::Kind::Indexes)
        return QStringLiteral("数据库文件 %1 中%2的索引已损坏，表中的数据完好。"
                              "“整理数据”重建这个表即可修好。")
            .arg(library, table);
    return QStringLiteral("数据库文件 %1 中%2的数据已损坏，“整理数据”修不好，"
                          "只能从备份恢复（“数据恢复”的备份盘不含这个表：请用这个数据库文件的"
                          "备份副本替换它）。程序没有改动这个文件。")
        .arg(library, table);
}

bool isReadOnlyIndexTrouble(const DbError &error);

// The checks of a library the read-only view opened; a failure of any of them is the
// refusal, with the engine's reason.
NotALibrary checkOpenedLibrary(QSqlDatabase db, const QString &library, const QString &pubDir)
{
    try {
        if (!tablePasswordMatches(db, readTablePassword(pubDir)))
            return { tablePasswordMismatchMessage(library, pubDir), EngineError::General };
        if (!tableExists(db, QStringLiteral("TSGYH")))
            return { noOperatorTableMessage(library) };
        // The operators are read before anything is written: a damaged operator table is
        // told here, with its mend, while the file is still as it was.
        const LibraryDamage damage { damageOfTable(db, QStringLiteral("TSGYH")),
            QStringLiteral("TSGYH"), QStringLiteral("操作员"), true };
        if (damage.kind != LibraryDamage::Kind::None)
            return { damageMessage(library, damage), EngineError::Corrupt, damage };
        if (scalar(db,
                QStringLiteral("SELECT COUNT(*) FROM TSGYH WHERE bj = '1' AND username <> ?"),
                { kTemplateOperator })
                .toInt()
            == 0)
            return { noOperatorsMessage(library) };
    } catch (const DbError &error) {
        if (isReadOnlyIndexTrouble(error))
            throw; // read again on a copy
        return { databaseFileMessage(library, error), error.engineCode() };
    }
    return {};
}

// Where the read-only check reads the library. A library with its log files beside it (a
// run ended without closing it, or another run has it open) is read through them, or its
// last postings would be missed, with the shared index opened read-only: the kernel then
// keeps every byte of -shm as it is, and the engine reads the log itself where that index
// is stale. A log without its index beside it, or with one a killed run left so that the
// engine cannot read the log past it without a writer, is checked on a copy of the library
// and its log in the work folder, where the engine makes an index of its own. Without a log the
// file is read as an unchanging file: no file is made beside it and no lock is taken.
class ReadOnlyView
{
public:
    ReadOnlyView(const QString &library, const QString &tempDir, bool onACopy)
    {
        const QString wal = library + QStringLiteral("-wal");
        const bool logBeside = QFileInfo::exists(wal);
        QString read = library;
        QString options = QStringLiteral("immutable=1");
        if (logBeside && !onACopy && QFileInfo::exists(library + QStringLiteral("-shm"))) {
            options = QStringLiteral("readonly_shm=1");
        } else if (logBeside) {
            m_copy = std::make_unique<QTemporaryDir>(tempDir + QStringLiteral("check-XXXXXX"));
            read = m_copy->filePath(QStringLiteral("tsg.sqlite"));
            if (!m_copy->isValid() || !QFile::copy(library, read)
                || !QFile::copy(wal, read + QStringLiteral("-wal")))
                throw DbError(EngineError::General,
                    QStringLiteral("数据库文件 %1 的日志文件 %2 不能复制到工作文件夹 %3 中检查。")
                        .arg(library, wal, tempDir));
            options = QStringLiteral("mode=ro");
        }
        m_uri = QUrl::fromLocalFile(QFileInfo(read).absoluteFilePath()).toString(QUrl::FullyEncoded)
            + QLatin1Char('?') + options;
    }
    QString uri() const { return m_uri; }

private:
    std::unique_ptr<QTemporaryDir> m_copy;
    QString m_uri;
};

// The engine could not read the log through its index opened read-only: an index a killed
// run left half written, which only a writer may mend.
bool isReadOnlyIndexTrouble(const DbError &error)
{
    const int primary = error.sqliteCode() & 0xff;
    return primary == SQLITE_PROTOCOL || primary == SQLITE_READONLY;
}

bool readOnlyOnce(const QString &file, const QString &tempDir, bool onACopy,
    const std::function<void(QSqlDatabase)> &check)
{
    const QString connection = QStringLiteral("TSG-check");
    bool opened = false;
    {
        const ReadOnlyView view(file, tempDir, onACopy);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(view.uri());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        opened = db.open();
        try {
            if (opened)
                check(db);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return opened;
}

// Runs `check` on a read-only view of the database `file`, made again on a copy when the
// log cannot be read in place; false when the file cannot be opened at all. Throws
// DbError.
bool readOnly(
    const QString &file, const QString &tempDir, const std::function<void(QSqlDatabase)> &check)
{
    try {
        return readOnlyOnce(file, tempDir, false, check);
    } catch (const DbError &error) {
        if (!isReadOnlyIndexTrouble(error))
            throw;
    }
    return readOnlyOnce(file, tempDir, true, check);
}

NotALibrary whyNotALibrary(const QString &library, const QString &pubDir, const QString &tempDir)
{
    const QFileInfo info(library);
    if (!info.exists())
        return {};
    if (info.isDir())
        return {
            QStringLiteral("数据库文件 %1 是一个文件夹，不是图书馆的数据库文件。").arg(library)
        };
    if (info.size() == 0)
        return { QStringLiteral(
            "数据库文件 %1 是空的（0 字节），不是图书馆的数据库。请从备份恢复。")
                     .arg(library) };
    QFile file(library);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.read(16) != QByteArrayLiteral("SQLite format 3\0"))
        return { notADatabaseMessage(library) };
    file.close();
    NotALibrary result;
    try {
        if (!readOnly(library, tempDir,
                [&](QSqlDatabase db) { result = checkOpenedLibrary(db, library, pubDir); }))
            return {};
    } catch (const DbError &error) {
        result = { databaseFileMessage(library, error), error.engineCode() };
    }
    return result;
}

// What is damaged of the activity log in `file`, read as the library is read before it is
// opened; the refusal's text, empty when the log is sound or not there yet (it is made).
QString whyActivityLogDamaged(const QString &file, const QString &tempDir, LibraryDamage &damage)
{
    if (!QFileInfo(file).isFile())
        return {};
    const QString table = QStringLiteral("TSGLOGIN");
    LibraryDamage::Kind kind = LibraryDamage::Kind::None;
    try {
        readOnly(file, tempDir, [&](QSqlDatabase db) {
            if (tableExists(db, table))
                kind = damageOfTable(db, table);
        });
    } catch (const DbError &) {
        // The opening tells it as it tells a log it cannot read.
        return {};
    }
    if (kind == LibraryDamage::Kind::None)
        return {};
    damage = { kind, table, QStringLiteral("活动日志"), false };
    return QStringLiteral(
        "活动日志文件 %1 中表 TSGLOGIN 的%2已损坏。它只记着各操作员最近用过的模块，"
        "不含图书馆的数据，“整理数据”和“数据恢复”都不管它：请系统管理员把这个"
        "文件改名留存后重新启动，程序会建一个新的活动日志。程序没有改动这个文件。")
        .arg(file,
            kind == LibraryDamage::Kind::Indexes ? QStringLiteral("索引（数据完好）")
                                                 : QStringLiteral("数据"));
}
} // namespace

QString noOperatorTableMessage(const QString &library)
{
    return QStringLiteral("数据库文件 %1 中没有操作员表 TSGYH：它不是本系统的图书馆数据库，"
                          "或这张表已被删除。请从备份恢复。")
        .arg(library);
}

QString noOperatorsMessage(const QString &library)
{
    return QStringLiteral("数据库文件 %1 的操作员表 TSGYH 中没有可登录的操作员。").arg(library);
}

TDtsgData::~TDtsgData()
{
    // After shutdown() the engine's registry may already be gone: touch it no more.
    if (m_connected)
        shutdown();
    m_lock.release();
}

void TDtsgData::shutdown()
{
    closeActivityLog();
    closeDatabases();
    m_connected = false;
}

TDtsgData &TDtsgData::instance()
{
    static TDtsgData data;
    return data;
}

void TDtsgData::deriveDirectories(AppState &state, const QString &programDir)
{
    const TreeDirs dirs = treeDirs(rootDirFromProgramDir(programDir), false);
    state.RootDir = dirs.RootDir;
    state.DataDir = dirs.DataDir;
    state.TempDir = dirs.TempDir;
    state.PubDir = dirs.PubDir;
    state.HelpFile
        = dirs.HelpDir.isEmpty() ? QString() : dirs.HelpDir + QStringLiteral("index.html");
    state.WorkDate = Clock::current().today();
}

QString TDtsgData::DtsgDataCreate(AppState &state, const QString &programDir)
{
    deriveDirectories(state, programDir);
    m_accessDenied = false;
    m_damage = {};
    // The login writes to the activity log before anything else: a damaged one is told
    // before the library is opened, both files as they were.
    if (!state.PubDir.isEmpty())
        if (const QString why
            = whyActivityLogDamaged(activityLogFile(state.PubDir), state.TempDir, m_damage);
            !why.isEmpty())
            return why;
    try {
        openDatabases(state);
    } catch (const DbError &error) {
        m_accessDenied = error.engineCode() == EngineError::NoAccess;
        return error.text();
    }
    m_unusedOpening = state.DataDir + QLatin1Char('\n') + state.TempDir;
    // Told before the login, not at the first posting of the day.
    if (isReadOnlyDatabase(tsg()))
        return readOnlyDatabaseMessage(tsgFile(state.DataDir));
    return {};
}

void TDtsgData::reopenDatabases(const AppState &state)
{
    const bool unused = !m_unusedOpening.isEmpty()
        && m_unusedOpening == state.DataDir + QLatin1Char('\n') + state.TempDir && tsg().isOpen()
        && tsgTmp().isOpen();
    m_unusedOpening.clear();
    if (!unused)
        openDatabases(state);
}

void TDtsgData::openDatabases(const AppState &state)
{
    closeDatabases();
    m_damage = {};
    if (state.DataDir.isEmpty())
        throw DbError(EngineError::NotFound,
            QStringLiteral("未找到数据目录（程序须在安装目录的 BIN 文件夹中）。"));
    m_connected = true;
    // Every file the run writes with library data takes the data folder's group and sharing.
    setLibraryDataFolder(state.DataDir);
    const QString scratch = tsgTmpFile(state.TempDir);
    const QString library = tsgFile(state.DataDir);
    try {
        try {
            openDatabaseFile(kTsgTmp, scratch, true);
        } catch (const DbError &error) {
            if (error.engineCode() != EngineError::Corrupt)
                throw;
            // Only this program's scratch tables live there: start it afresh.
            for (const QString &suffix :
                { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
                QFile::remove(scratch + suffix);
            openDatabaseFile(kTsgTmp, scratch, true);
        }
    } catch (const DbError &error) {
        throw DbError(error.engineCode(), databaseFileMessage(scratch, error));
    }
    dropLeftoverWorkTables(QSqlDatabase::database(kTsgTmp, false));
    // Opening a file writes to it (the journal mode, the lookup indexes): an empty or
    // foreign file is refused as it is, and stays byte for byte.
    const NotALibrary refusal = whyNotALibrary(library, state.PubDir, state.TempDir);
    m_damage = refusal.damage;
    if (!refusal.why.isEmpty()) {
        closeDatabases();
        throw DbError(refusal.code, refusal.why);
    }
    QSqlDatabase db;
    bool passwordMatches = false;
    try {
        db = openDatabaseFile(kTsg, library, false);
        passwordMatches = tablePasswordMatches(db, readTablePassword(state.PubDir));
        if (passwordMatches) {
            attachDatabase(db, scratch, kTsgTmp);
            ensureLookupIndexes(db);
        }
    } catch (const DbError &error) {
        closeDatabases();
        throw DbError(error.engineCode(), databaseFileMessage(library, error));
    }
    if (!passwordMatches) {
        closeDatabases();
        throw DbError(EngineError::General, tablePasswordMismatchMessage(library, state.PubDir));
    }
    m_checkpointer = std::make_unique<WalCheckpointer>(db);
}

void TDtsgData::closeDatabases()
{
    m_unusedOpening.clear();
    m_checkpointer.reset();
    closeDatabase(kTsg);
    closeDatabase(kTsgTmp);
}

QSqlDatabase TDtsgData::tsg() const
{
    return QSqlDatabase::database(kTsg, false);
}

QSqlDatabase TDtsgData::tsgTmp() const
{
    return QSqlDatabase::database(kTsgTmp, false);
}

void TDtsgData::openActivityLog(const QString &pubDir)
{
    closeActivityLog();
    m_connected = true;
    const QString file = activityLogFile(pubDir);
    try {
        QSqlDatabase db = openDatabaseFile(kTsgLogin, file, true);
        if (!tableExists(db, QStringLiteral("TSGLOGIN"))) {
            const Dictionary dictionary = Dictionary::shipped();
            const TableDef *def = dictionary.table(QStringLiteral("TSGLOGIN"));
            if (!def)
                throw DbError(EngineError::NotFound,
                    QStringLiteral("程序自带的数据字典中没有数据表“TSGLOGIN”。"));
            createTable(db, *def);
        }
    } catch (const DbError &error) {
        closeDatabase(kTsgLogin);
        throw DbError(error.engineCode(), databaseFileMessage(file, error));
    }
    m_logOpen = true;
}

void TDtsgData::closeActivityLog()
{
    closeDatabase(kTsgLogin);
    m_logOpen = false;
}

QSqlDatabase TDtsgData::activityLog() const
{
    return QSqlDatabase::database(kTsgLogin, false);
}

void LogModuleActivity(const AppState &state, TDtsgData &data, const QString &caption)
{
    if (!data.activityLogOpen())
        return;
    QSqlDatabase db = data.activityLog();
    const QString now = Clock::current().nowLocal().time().toString(QStringLiteral("HH:mm:ss"));
    const QString workDate = dateText(state.WorkDate);
    const QString shortCaption = gbkLeft(caption, 20);
    Transaction transaction(db);
    const QVariant key = scalar(db,
        QStringLiteral("SELECT Key FROM TSGLOGIN WHERE B0 = '00' AND "
                       "B1 = ? COLLATE NOCASE ORDER BY Key LIMIT 1"),
        { state.OperatorCode });
    if (key.isValid()) {
        execSql(db, QStringLiteral("UPDATE TSGLOGIN SET B4 = ?, B5 = ?, B50 = ? WHERE Key = ?"),
            { textValue(shortCaption), workDate, now, key });
    } else {
        execSql(db,
            QStringLiteral("INSERT INTO TSGLOGIN (B0, B1, B3, B30, B4, B5, B50) "
                           "VALUES ('00', ?, ?, ?, ?, ?, ?)"),
            { textValue(state.OperatorCode), workDate, now, textValue(shortCaption), workDate,
                now });
    }
    transaction.commit();
}

} // namespace lectora
