#pragma once

#include "platform/single_user_lock.h"
#include "platform/wal_checkpointer.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace lectora {

struct AppState;

// A table of the library found damaged by the read-only check before the library is
// opened: an index only, which rebuilding the table mends from its rows, or the rows
// themselves, which only a backup brings back.
struct LibraryDamage
{
    enum class Kind { None, Indexes, Rows };
    Kind kind = Kind::None;
    QString table;
    QString caption; // what the table holds, as the operator calls it
    bool inLibrary = true; // a table of the library, which its reorganisation rebuilds
};

// The one data module of the run: the library database "TSG" (with the work database
// attached as schema TSGTMP), the work database "TSGTMP", the activity log and the
// single-user lock. The lock is released last, when the module is destroyed.
class TDtsgData
{
public:
    TDtsgData() = default;
    ~TDtsgData();
    TDtsgData(const TDtsgData &) = delete;
    TDtsgData &operator=(const TDtsgData &) = delete;

    // Derives the directories from the program's directory and sets WorkDate to today.
    static void deriveDirectories(AppState &state, const QString &programDir);

    // Creation: directories, working date, and a first opening of "TSG". Returns the
    // engine's text of a failure, or the warning that the library file is read-only
    // (empty on success); the start goes on regardless.
    QString DtsgDataCreate(AppState &state, const QString &programDir);
    // True when that failure was an account that may not open the tree's files: nothing
    // after it (the login) could do better.
    bool accessDenied() const { return m_accessDenied; }
    // The damaged table that kept the last opening from writing anything, or none.
    const LibraryDamage &damage() const { return m_damage; }

    // Opens "TSG" on DataDir and "TSGTMP" on TempDir (made when missing), after closing
    // both. Checks the table password. Throws DbError.
    // A library that cannot be opened is told in a message that names its file; a
    // damaged work database holds no library data and is made anew.
    void openDatabases(const AppState &state);
    // The same, except right after the module's creation opened them on the same folders
    // and nothing has used them since: the first login then takes that opening over
    // instead of making it again. Throws DbError.
    void reopenDatabases(const AppState &state);
    void closeDatabases();
    // Closes every connection while the engine is still there; the lock stays held until
    // the module itself goes, at the very end of the process. The program calls it
    // before main() returns: the module outlives the engine's connection registry.
    void shutdown();
    QSqlDatabase tsg() const;
    QSqlDatabase tsgTmp() const;

    // The activity log in PubDir: opened, or made when the file or table is missing.
    // A log that exists but cannot be read is reported (DbError), never replaced.
    void openActivityLog(const QString &pubDir);
    void closeActivityLog();
    bool activityLogOpen() const { return m_logOpen; }
    QSqlDatabase activityLog() const;

    SingleUserLock &lock() { return m_lock; }

    static TDtsgData &instance();

private:
    SingleUserLock m_lock;
    std::unique_ptr<WalCheckpointer> m_checkpointer; // of the library, while it is open
    bool m_logOpen = false;
    bool m_accessDenied = false;
    LibraryDamage m_damage;
    bool m_connected = false; // some connection was made and not yet shut down
    QString m_unusedOpening; // the folders of the creation's opening, until it is taken
};

// The template operator whose rights new operators copy; nobody logs in as it.
inline const QString kTemplateOperator = QStringLiteral("TREL");

// What the operator is told of a library file without the operator table, and of one
// whose operator table holds nobody who can log in; both name the file.
QString noOperatorTableMessage(const QString &library);
QString noOperatorsMessage(const QString &library);

// Records that the logged-in operator activated the window with this caption.
void LogModuleActivity(const AppState &state, TDtsgData &data, const QString &caption);

} // namespace lectora
