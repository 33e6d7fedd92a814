#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace lectora {
struct TableDef;
}

namespace lectora::maintenance {

// A library table offered for backup.
struct BackupTable
{
    QString table;
    QString description;
};

// The tables offered for backup: the fixed list in its order, then every other table of
// the library the dictionary lists, by name. The dictionary, the operators and their
// rights, the activity log, the lock and work tables are not library data.
QList<BackupTable> backupTables(QSqlDatabase db);

// A table written as a backup's table file: a self-contained SQLite file "<T>.DB" that
// holds that one table.
struct TableFile
{
    QString table;
    QString description;
    QString path;
    qint64 length = 0;
};

// Writes each of `tables` that exists in the library database file `libraryFile` as a
// table file in `dir`. All tables are read in one read transaction, so the files are one
// consistent picture of the library. `progress` hears each table's description. Tables
// that do not exist are left out. Throws DbError.
QList<TableFile> writeTableFiles(const QString &libraryFile, const QList<BackupTable> &tables,
    const QString &dir, const std::function<void(const QString &)> &progress = {});

// The length of the table file writeTableFiles() makes of each of `tables` in `db`, by the
// name as given, from the tables' own pages without reading their rows, all in one
// statement: those pages, the file's schema page and, for a table whose key counts up,
// its counter's page. A table whose rows were much changed since it was filled packs a
// little tighter in its file. A table `db` does not have is left out.
QHash<QString, qint64> tableFileLengths(QSqlDatabase db, const QStringList &tables);

// The columns a file of `table` must hold to be taken back: the row key Mey and the
// columns of the table's indexes, by which the library finds its rows. A file of an older
// set may lack another column, which comes back empty.
QStringList columnsARestoreNeeds(const TableDef &table);

// True when `path` is a sound SQLite file holding the one table `table`, with every one of
// `columns`, and nothing else that could run or change anything (no index, view, trigger
// or computed column).
bool isSoundTableFile(const QString &path, const QString &table, const QStringList &columns);

// Writes a copy of the library database `db` as it stands to `safetyCopy` (replacing the
// previous one only once the new copy is complete). Throws DbError.
void keepSafetyCopy(QSqlDatabase db, const QString &safetyCopy);

// Where a restore stands, told before each table goes back: the table (from 1) of all,
// its description, and for a large file the rows it holds (else -1); for such a file
// also told again while its rows go in, with the rows copied so far (else -1).
struct RestoreStep
{
    int table = 0;
    int tables = 0;
    QString description;
    qint64 rows = -1;
    qint64 copied = -1;
};

// The size from which a table file counts as large: its rows are counted and told.
constexpr qint64 kLargeRestoreFile = 16 * 1024 * 1024;

// Puts the rows of sound table files into the library database file in one transaction: each table
// is made anew from the library's dictionary and filled with the columns the dictionary
// and the file share. `stagingFile` (in the work folder) gathers the files first;
// `safetyCopy` receives a copy of the library database before anything is replaced.
// On any error nothing is replaced; throws DbError. `beforeCommit` runs last inside the
// transaction, on its connection to the library (to mark the restore done).
void restoreTableFiles(const QString &libraryFile, const QList<TableFile> &files,
    const QString &stagingFile, const QString &safetyCopy,
    const std::function<void(const RestoreStep &)> &progress = {},
    qint64 largeFile = kLargeRestoreFile,
    const std::function<void(QSqlDatabase)> &beforeCommit = {});

} // namespace lectora::maintenance
