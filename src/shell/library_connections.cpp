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
#include <QSqlQuery>
#include <QUrl>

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
// it may be opened. A file the check cannot read (a locked file) is left to the opening,
// which tells its own reason.
struct NotALibrary
{
    QString why;
    int code = EngineError::Corrupt;
};

NotALibrary whyNotALibrary(const QString &library, const QString &pubDir)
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
    const QString connection = QStringLiteral("TSG-check");
    // -1: not known (the check could not read it).
    int operatorTables = -1;
    int operators = -1;
    bool passwordMatches = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Read as an unchanging file, the engine makes no -wal or -shm file beside it and
        // takes no lock. Only a library whose log files both stand there already (a run of
        // this program ended without closing it) is read through them, or its last
        // postings would be missed.
        const bool logBeside = QFileInfo::exists(library + QStringLiteral("-wal"))
            && QFileInfo::exists(library + QStringLiteral("-shm"));
        if (logBeside) {
            db.setDatabaseName(library);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        } else {
            db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(library).absoluteFilePath())
                                   .toString(QUrl::FullyEncoded)
                + QStringLiteral("?immutable=1"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        }
        if (db.open()) {
            try {
                passwordMatches = tablePasswordMatches(db, readTablePassword(pubDir));
            } catch (const DbError &) {
                // Not read: the opening finds what is wrong and checks the password again.
            }
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master "
                                          "WHERE type = 'table' AND name = 'TSGYH' COLLATE NOCASE"))
                && query.next())
                operatorTables = query.value(QStringLiteral("n")).toInt();
            query.finish();
            if (operatorTables > 0
                && query.prepare(QStringLiteral("SELECT COUNT(*) AS n FROM TSGYH "
                                                "WHERE bj = '1' AND username <> ?"))) {
                query.addBindValue(kTemplateOperator);
                if (query.exec() && query.next())
                    operators = query.value(QStringLiteral("n")).toInt();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!passwordMatches)
        return { tablePasswordMismatchMessage(library, pubDir), EngineError::General };
    if (operatorTables == 0)
        return { noOperatorTableMessage(library) };
    if (operators == 0)
        return { noOperatorsMessage(library) };
    return {};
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
    if (const NotALibrary refusal = whyNotALibrary(library, state.PubDir); !refusal.why.isEmpty()) {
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
