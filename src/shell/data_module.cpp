/*
 * Keeps the program's database connections in one process-wide TDtsgData: the main database, a
 * temporary database attached to it, and an activity log recording the module each operator last
 * opened. DtsgDataCreate first derives the directories into AppState and then opens the databases,
 * turning a DbError into returned text. tsg() and tsgTmp() only look connections up by name, so
 * they are usable only after a successful open. The activity log is opened separately, and
 * LogModuleActivity writes to it only while it is open.
 */
#include "data_module.h"

#include "app_state.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/dictionary.h"
#include "platform/gbk.h"
#include "platform/money_dates.h"
#include "platform/paths.h"
#include "platform/table_password.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace lectora {

TDtsgData::~TDtsgData()
{
    closeActivityLog();
    closeDatabases();
    m_lock.release();
}

TDtsgData &TDtsgData::instance()
{
    // A function-local static is built on the first call and destroyed at program exit, which runs
    // the destructor's closes.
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
    state.HelpFile = dirs.HelpDir.isEmpty() ? QString() : dirs.HelpDir + QStringLiteral("index.html");
    state.WorkDate = Clock::current().today();
}

QString TDtsgData::DtsgDataCreate(AppState &state, const QString &programDir)
{
    deriveDirectories(state, programDir);
    try {
        openDatabases(state);
    } catch (const DbError &error) {
        // An empty return means success, so callers test the text rather than catch anything.
        return error.text();
    }
    return {};
}

void TDtsgData::openDatabases(const AppState &state)
{
    // Closing first lets a second call reopen with a new state instead of clashing with the old
    // connections under the same names.
    closeDatabases();
    if (state.DataDir.isEmpty())
        throw DbError(EngineError::NotFound, QStringLiteral("no data directory"));
    QSqlDatabase tmp = openDatabaseFile(kTsgTmp, tsgTmpFile(state.TempDir), true);
    QSqlDatabase db = openDatabaseFile(kTsg, tsgFile(state.DataDir), false);
    const QString password = readTablePassword(state.PubDir);
    // On a mismatch, both connections just opened are closed again before the error is thrown.
    if (!tablePasswordMatches(db, password)) {
        closeDatabases();
        throw DbError(EngineError::General,
                      QStringLiteral("%1: the table password does not match").arg(db.databaseName()));
    }
    attachDatabase(db, tsgTmpFile(state.TempDir), kTsgTmp);
}

void TDtsgData::closeDatabases()
{
    closeDatabase(kTsg);
    closeDatabase(kTsgTmp);
}

QSqlDatabase TDtsgData::tsg() const
{
    // The false argument returns the named connection without opening it; a name never opened
    // yields an invalid QSqlDatabase.
    return QSqlDatabase::database(kTsg, false);
}

QSqlDatabase TDtsgData::tsgTmp() const
{
    return QSqlDatabase::database(kTsgTmp, false);
}

void TDtsgData::openActivityLog(const QString &pubDir)
{
    closeActivityLog();
    const QString file = activityLogFile(pubDir);
    QSqlDatabase db = openDatabaseFile(kTsgLogin, file, true);
    try {
        if (!tableExists(db, QStringLiteral("TSGLOGIN"))) {
            const Dictionary dictionary = Dictionary::shipped();
            const TableDef *def = dictionary.table(QStringLiteral("TSGLOGIN"));
            if (!def)
                throw DbError(EngineError::NotFound, QStringLiteral("TSGLOGIN is not in the dictionary"));
            createTable(db, *def);
        }
    } catch (...) {
        closeDatabase(kTsgLogin);
        throw;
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
    // There is one row per operator code, matched case-insensitively; when several exist, the one
    // with the lowest Key is updated.
    const QVariant key = scalar(db, QStringLiteral("SELECT Key FROM TSGLOGIN WHERE B0 = '00' AND "
                                                   "B1 = ? COLLATE NOCASE ORDER BY Key LIMIT 1"),
                                { state.OperatorCode });
    if (key.isValid()) {
        execSql(db, QStringLiteral("UPDATE TSGLOGIN SET B4 = ?, B5 = ?, B50 = ? WHERE Key = ?"),
                { textValue(shortCaption), workDate, now, key });
    } else {
        // A first entry sets B3 and B30 to the same date and time as B5 and B50; later calls
        // change only B4, B5 and B50, so B3 and B30 keep the first visit.
        execSql(db, QStringLiteral("INSERT INTO TSGLOGIN (B0, B1, B3, B30, B4, B5, B50) "
                                   "VALUES ('00', ?, ?, ?, ?, ?, ?)"),
                { textValue(state.OperatorCode), workDate, now, textValue(shortCaption), workDate,
                  now });
    }
    // Nothing is committed when a statement above throws.
    transaction.commit();
}

void LogModuleActivity(const QString &caption)
{
    LogModuleActivity(appState(), TDtsgData::instance(), caption);
}

} // namespace lectora
