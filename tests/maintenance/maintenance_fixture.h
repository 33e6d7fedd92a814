#pragma once

#include "outside_tools.h"
#include "platform/database_connection.h"
#include "platform/database_copy.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace lectora::test {

// Every row of a table in row order, each value as text (blobs in hex), for comparing
// a library before and after.
inline QList<QStringList> dumpTable(QSqlDatabase db, const QString &table)
{
    QList<QStringList> rows;
    QSqlQuery query = execSql(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
    while (query.next()) {
        QStringList row;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = record.value(i);
            row << record.fieldName(i).toUpper() + QLatin1Char('=')
                    + (value.isNull() ? QStringLiteral("<null>")
                            : value.typeId() == QMetaType::QByteArray
                            ? QString::fromLatin1(value.toByteArray().toHex())
                            : value.toString());
        }
        rows << row;
    }
    return rows;
}

// The rows of a query, each value as text ("<null>" for a null).
inline QList<QStringList> rows(QSqlDatabase db, const QString &sql)
{
    QList<QStringList> result;
    QSqlQuery query = execSql(db, sql);
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << (query.record().value(i).isNull() ? "<null>"
                                                     : query.record().value(i).toString());
        result << row;
    }
    return result;
}

inline QMap<QString, QList<QStringList>> dumpTables(QSqlDatabase db, const QStringList &tables)
{
    QMap<QString, QList<QStringList>> dump;
    for (const QString &table : tables)
        if (tableExists(db, table))
            dump.insert(table.toUpper(), dumpTable(db, table));
    return dump;
}

// What a copy of a library kept in the SQLite file `path` holds: the rows of `tables`,
// read through a connection of its own.
inline QMap<QString, QList<QStringList>> dumpTablesOfFile(
    const QString &path, const QStringList &tables)
{
    const QString connection = QStringLiteral("dump-of-") + path;
    QMap<QString, QList<QStringList>> dump;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open())
            dump = dumpTables(db, tables);
    }
    QSqlDatabase::removeDatabase(connection);
    return dump;
}

// The library's tables, as the schema lists them.
inline QStringList libraryTables(QSqlDatabase db)
{
    return stringColumn(db,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                       "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
}

// True when python3-dbf, the independent writer of the dBASE fixtures, is installed; when
// it is not, the run is recorded as skipped.
inline bool havePythonDbf()
{
    return missingPythonModule(QStringLiteral("dbf")).isEmpty();
}

// Runs a python3 script with `folder` as its argument; the error output when it fails.
inline QString runPython(const QString &script, const QString &folder)
{
    const QString python3 = outsideTool(QStringLiteral("python3"));
    if (python3.isEmpty())
        return QStringLiteral("python3 is not installed");
    QProcess python;
    python.start(python3, { QStringLiteral("-c"), script, folder });
    if (!python.waitForFinished(60000))
        return QStringLiteral("python3 did not finish");
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QString::fromLocal8Bit(python.readAllStandardError()) + QStringLiteral(" (failed)");
    return {};
}

// Writes the dBASE III table `file` into `folder` with the fields `spec` in python-dbf's
// notation and `count` rows, row i being the python expression `row` of i, its text in the
// code page `codePage` names (a python-dbf name or language-driver mark); the error output
// when it fails.
inline QString writeDbaseRows(const QString &folder, const QString &file, const QString &spec,
    const QString &row, int count, const QString &codePage = QStringLiteral("'cp936'"))
{
    const QString script = QStringLiteral(R"PY(
import datetime, sys, warnings
warnings.simplefilter('ignore')
import dbf
t = dbf.Table(sys.argv[1] + '/%1', '%2', dbf_type='db3', codepage=%5)
t.open(dbf.READ_WRITE)
for i in range(%3):
    t.append(%4)
t.close()
)PY")
                               .arg(file, spec)
                               .arg(count)
                               .arg(row, codePage);
    return runPython(script, folder);
}

// A copy of a library on a small file system of its own, nearly full, opened as the
// connection "FULLDISK": every write that needs more room fails as on a full disk. Only
// root may mount one; isReady() is false otherwise.
class FullDiskLibrary
{
public:
    explicit FullDiskLibrary(const QString &libraryFile)
    {
        // The copy holds what the log beside the file holds too.
        const qint64 size = QFileInfo(libraryFile).size()
            + QFileInfo(libraryFile + QStringLiteral("-wal")).size() + (1 << 20);
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                        { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                            QStringLiteral("size=%1k").arg(size / 1024), QStringLiteral("tmpfs"),
                            m_mountPoint.path() })
            == 0;
        if (!m_mounted)
            return;
        const QString copy = m_mountPoint.filePath(QStringLiteral("tsg.sqlite"));
        try {
            copyLibrary(libraryFile, copy);
            m_db = openDatabaseFile(QStringLiteral("FULLDISK"), copy, false);
        } catch (...) {
            // A library that cannot be copied or opened fails the test; the file system goes.
            unmount();
            throw;
        }
        // Room for a few pages, not for the rows to come.
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush())
            if (QStorageInfo(m_mountPoint.path()).bytesAvailable() < 96 * 1024)
                break;
        m_ready = true;
    }
    ~FullDiskLibrary()
    {
        m_db = {};
        closeDatabase(QStringLiteral("FULLDISK"));
        unmount();
    }
    FullDiskLibrary(const FullDiskLibrary &) = delete;
    FullDiskLibrary &operator=(const FullDiskLibrary &) = delete;

    bool isReady() const { return m_ready; }
    QSqlDatabase db() const { return m_db; }
    // Gives the room back.
    bool freeRoom() { return QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_mountPoint.filePath(QStringLiteral("filler")); }
    void unmount()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), { m_mountPoint.path() });
        m_mounted = false;
    }
    // Copies the library through the engine, in one read: the file's bytes alone may miss
    // changes still in its write-ahead log, and the library's background checkpointer may
    // be writing them into the file while it is read (a checkpoint asked for beforehand
    // gives way to it without a word). Throws DbError.
    static void copyLibrary(const QString &libraryFile, const QString &copy)
    {
        {
            QFile target(copy);
            if (!target.open(QIODevice::WriteOnly))
                throw DbError(EngineError::General,
                    QStringLiteral("cannot create %1: %2").arg(copy, target.errorString()));
        }
        const QString connection = QStringLiteral("FULLDISK-source");
        try {
            copyDatabasePages(openDatabaseFile(connection, libraryFile, false), copy);
        } catch (...) {
            closeDatabase(connection);
            throw;
        }
        closeDatabase(connection);
    }

    QTemporaryDir m_mountPoint;
    QSqlDatabase m_db;
    bool m_mounted = false;
    bool m_ready = false;
};

} // namespace lectora::test
