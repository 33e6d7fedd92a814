#include "login.h"

#include "app_state.h"
#include "grid_export.h"
#include "library_connections.h"
#include "passwords.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "work_folder.h"

#include <QSqlQuery>

namespace lectora {

namespace {

// Opens the library of the settings, the sample library in sample mode.
void openLibrary(AppState &state, TDtsgData &data, LoginPreparation &result)
{
    const IniFile ini(state.settingsFile());
    state.SampleDataMode
        = ini.readBool(QStringLiteral("TSG_CSCS"), QStringLiteral("SAMPBZ"), false);
    if (state.SampleDataMode)
        state.DataDir = treeDirs(state.RootDir, true).DataDir;

    // A re-login frees the lock of the last data directory before taking the new one.
    data.lock().release();
    data.reopenDatabases(state);
    // The start told it of the real library already; the sample one is opened here.
    if (state.SampleDataMode && isReadOnlyDatabase(data.tsg()))
        result.notices << LoginNotice { readOnlyDatabaseMessage(tsgFile(state.DataDir)),
            MessageIcon::Error };
}

// Takes the single-user lock of the data directory; false, the databases closed, when
// another run holds it.
bool takeLock(const AppState &state, TDtsgData &data, LoginPreparation &result)
{
    QString lockError;
    switch (data.lock().acquire(state.DataDir, &lockError)) {
    case SingleUserLock::Outcome::Held:
        // No other run of this tree can be showing an export now, nor be in
        // the middle of a restore.
        removeGridExports(state.TempDir);
        // What a write killed halfway left in the folders the program writes its own
        // files and exports to; a file another run is writing is held, and stays.
        for (const QString &folder : { state.TempDir, state.PubDir, state.DataDir })
            removeUnfinishedFiles(folder);
        for (const QString &text : removeLeftoverWorkFolders(state.TempDir, data.tsg()))
            result.notices << LoginNotice { text, MessageIcon::Information };
        removeLeftoverSafetyCopies(state.DataDir);
        break;
    case SingleUserLock::Outcome::HeldByOther:
        result.notices << LoginNotice { kMsgLockedByOther, MessageIcon::Error };
        result.endProgram = true;
        data.closeDatabases();
        return false;
    case SingleUserLock::Outcome::Failed:
        result.notices << LoginNotice { kMsgTableTrouble, MessageIcon::Information };
        break;
    }
    return true;
}

} // namespace

LoginPreparation PrepareLogin(AppState &state, TDtsgData &data, const QString &programDir)
{
    LoginPreparation result;
    state.SampleDataMode = false;
    state.LoginOk = false;
    TDtsgData::deriveDirectories(state, programDir);

    if (!state.RootDir.isEmpty()) {
        try {
            data.openActivityLog(state.PubDir);
        } catch (const DbError &error) {
            result.activityLogError = error.text();
            result.endProgram = true;
            return result;
        }

        state.LoginOk = true;
        QString failure;
        try {
            openLibrary(state, data, result);
            if (!takeLock(state, data, result)) {
                state.LoginOk = false;
                return result;
            }
        } catch (const DbError &error) {
            state.LoginOk = false;
            failure = error.text();
            data.closeDatabases();
        }
        if (state.LoginOk) {
            bool ok = false;
            result.operators = LoadOperators(data.tsg(), &ok, &failure);
            state.LoginOk = ok;
        }
        if (!state.LoginOk && !failure.isEmpty()) {
            // The operator learns what is missing or failing, and where, before the end; a
            // damaged table is no missing file, and its text says what mends it.
            result.notices << LoginNotice { data.damage().kind == LibraryDamage::Kind::None
                    ? kMsgMissingFiles + QLatin1Char('\n') + failure
                    : failure,
                MessageIcon::Error };
            result.endProgram = true;
            return result;
        }
    }

    if (!state.LoginOk) {
        result.notices << LoginNotice { kMsgMissingFiles
                + (state.RootDir.isEmpty()
                        ? QStringLiteral("\n程序不在安装目录的 BIN 文件夹中，找不到数据目录。")
                        : QString()),
            MessageIcon::Error };
        result.endProgram = true;
    }
    return result;
}

QList<OperatorEntry> LoadOperators(QSqlDatabase db, bool *ok, QString *failure)
{
    QList<OperatorEntry> operators;
    *ok = false;
    try {
        if (!db.isOpen())
            return operators;
        if (!tableExists(db, QStringLiteral("TSGYH"))) {
            if (failure)
                *failure = noOperatorTableMessage(db.databaseName());
            return operators;
        }
        QSqlQuery query = execSql(db,
            QStringLiteral("SELECT username, usebj, bm, menucode FROM TSGYH "
                           "WHERE bj = '1' AND username <> ? "
                           "ORDER BY username"),
            { kTemplateOperator });
        while (query.next())
            operators << OperatorEntry { query.value(QStringLiteral("username")).toString(),
                query.value(QStringLiteral("menucode")).toString() };
    } catch (const DbError &error) {
        if (failure)
            *failure = error.text();
        return {};
    }
    *ok = !operators.isEmpty();
    if (!*ok && failure)
        *failure = noOperatorsMessage(db.databaseName());
    return operators;
}

LoginCheck CheckLogin(QSqlDatabase db, AppState &state, const QString &entry,
    const QString &typedPassword, const QDate &workDate)
{
    state.LoginOk = false;
    if (entry.isEmpty())
        return { false, kMsgBadUser };
    const int blank = entry.indexOf(QLatin1Char(' '));
    const QString code = blank < 0 ? entry : entry.left(blank);
    const QString name = blank < 0 ? QString() : entry.mid(blank + 1);

    QSqlQuery query = execSql(db,
        QStringLiteral("SELECT bm, usebj, Mey FROM TSGYH WHERE bj = '1' "
                       "AND username = ? AND username <> ? "
                       "ORDER BY Mey LIMIT 1"),
        { code, kTemplateOperator });
    if (!query.next())
        return { false, kMsgBadPassword };
    const QString stored = query.value(QStringLiteral("bm")).toString();
    const bool superUser = query.value(QStringLiteral("usebj")).toInt() != 0;
    const QVariant mey = query.value(QStringLiteral("Mey"));
    query.finish();

    if (!PasswordMatches(stored, typedPassword))
        return { false, kMsgBadPassword };

    if (!isHashedPassword(stored)) {
        const QString hash = EncodePassword(typedPassword);
        if (!hash.isEmpty())
            execSql(db, QStringLiteral("UPDATE TSGYH SET bm = ? WHERE Mey = ?"), { hash, mey });
    }
    state.OperatorCode = code;
    state.OperatorName = name;
    state.IsSuperUser = superUser;
    state.WorkDate = workDate;
    state.LoginOk = true;
    return { true, {} };
}

} // namespace lectora
