#include "maintenance/table_files.h"

#include "maintenance/table_rebuild.h"
#include "platform/database_connection.h"
#include "platform/database_copy.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/engine_setting.h"
#include "platform/file_failure.h"
#include "platform/library_database.h"
#include "platform/library_files.h"
#include "platform/operator_error.h"
#include "platform/safe_file.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"
#include "shell/record_keys.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

namespace lectora::maintenance {

namespace {

const BackupTable kFixedTables[] = {
    { QStringLiteral("TSG_TSZD"), QStringLiteral("图书征订") },
    { QStringLiteral("TSG_TSDJ"), QStringLiteral("新图书登记") },
    { QStringLiteral("TSG_TSJF"), QStringLiteral("图书经费记帐库") },
    { QStringLiteral("TSG_TSGC"), QStringLiteral("馆藏图书") },
    { QStringLiteral("TSG_TXM"), QStringLiteral("图书财产登记库") },
    { QStringLiteral("TSG_DMB"), QStringLiteral("代码表") },
    { QStringLiteral("TSG_LTCS"), QStringLiteral("流通参数设置") },
    { QStringLiteral("TSG_DZBM"), QStringLiteral("读者部门库") },
    { QStringLiteral("TSG_READER"), QStringLiteral("读者档案库") },
    { QStringLiteral("TSG_TSLT"), QStringLiteral("流通信息库") },
    { QStringLiteral("TSG_QKZTC"), QStringLiteral("期刊主题词") },
    { QStringLiteral("TSG_QKBM"), QStringLiteral("期刊编目库") },
    { QStringLiteral("TSG_QKBIND"), QStringLiteral("期刊装订") },
    { QStringLiteral("TSG_QKDL"), QStringLiteral("期刊登到库") },
    { QStringLiteral("TSG_QKZD"), QStringLiteral("期刊征订") },
    { QStringLiteral("TSG_D_CBS"), QStringLiteral("出版社") },
    { QStringLiteral("TSG_YBTXM"), QStringLiteral("预编目财产登记库") },
    { QStringLiteral("TSG_SMYB"), QStringLiteral("书目预编") },
    { QStringLiteral("TSG_DZYY"), QStringLiteral("读者预约") },
    { QStringLiteral("TSG_FXDW"), QStringLiteral("图书发行单位") },
    { QStringLiteral("TSG_QKFQ"), QStringLiteral("新刊分期") },
};

// Not library data: the dictionary, the operators and their rights, the log and the lock.
bool isSystemTable(const QString &table)
{
    for (const char *name : { "FSYSDATA", "FSYSINDE", "TSGYH", "LSYH" })
        if (table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return livesOutsideLibraryDatabase(table);
}

// A connection of its own, closed and removed when the guard ends.
class OwnConnection
{
public:
    explicit OwnConnection(const QString &prefix)
        : m_name(prefix + NewRecordKey())
    { }
    ~OwnConnection() { closeDatabase(m_name); }
    QString name() const { return m_name; }

private:
    QString m_name;
};

// The column part of a table's CREATE statement in `schema` of `db`: everything from the
// first "(" on. The schema is the program's own.
QString columnPart(QSqlDatabase db, const QString &schema, const QString &table)
{
    const QString sql = scalar(db,
        QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ? "
                       "COLLATE NOCASE")
            .arg(schema),
        { table })
                            .toString();
    const int open = sql.indexOf(QLatin1Char('('));
    if (open < 0)
        throw OperatorError(QStringLiteral("数据库中没有表 %1。").arg(table));
    return sql.mid(open);
}

// Table files and the work database are plain single files: no write-ahead log beside.
QSqlDatabase openSingleFile(const QString &connection, const QString &file)
{
    QSqlDatabase db = openDatabaseFile(connection, file, true);
    execSql(db, QStringLiteral("PRAGMA journal_mode=OFF"));
    execSql(db, QStringLiteral("PRAGMA synchronous=OFF"));
    return db;
}

} // namespace

QList<BackupTable> backupTables(QSqlDatabase db)
{
    QList<BackupTable> tables;
    for (const BackupTable &t : kFixedTables)
        tables << t;
    const Dictionary dictionary = Dictionary::fromDatabase(db);
    QSqlQuery rows = execSql(db,
        QStringLiteral("SELECT ftable, fcname FROM fsysinde WHERE Fsystem = 'TSG' "
                       "ORDER BY UPPER(ftable)"));
    while (rows.next()) {
        const QString table = rows.value(QStringLiteral("ftable")).toString().trimmed();
        if (table.isEmpty() || isSystemTable(table))
            continue;
        bool listed = false;
        for (const BackupTable &t : tables)
            listed = listed || t.table.compare(table, Qt::CaseInsensitive) == 0;
        // Every library table has its key Mey; work tables have none.
        const TableDef *def = dictionary.table(table);
        if (listed || !def || !def->field(QStringLiteral("Mey")) || !tableExists(db, table))
            continue;
        tables << BackupTable { table, rows.value(QStringLiteral("fcname")).toString() };
    }
    return tables;
}

QList<TableFile> writeTableFiles(const QString &libraryFile, const QList<BackupTable> &tables,
    const QString &dir, const std::function<void(const QString &)> &progress)
{
    const QString snapshot = QDir(dir).filePath(QStringLiteral("snapshot.sqlite"));
    QFile::remove(snapshot);
    if (!createLibraryFile(snapshot))
        throw OperatorError(QStringLiteral("不能建立文件 %1。").arg(snapshot));
    QList<TableFile> files;
    {
        OwnConnection read(QStringLiteral("lectora-backup-read-"));
        QSqlDatabase db = openDatabaseFile(read.name(), libraryFile, false);
        execSql(db, QStringLiteral("ATTACH DATABASE ? AS snap"), { snapshot });
        execSql(db, QStringLiteral("PRAGMA snap.journal_mode=OFF"));
        execSql(db, QStringLiteral("PRAGMA snap.synchronous=OFF"));
        // One transaction reads every table: the files show the library at one moment.
        Transaction transaction(db);
        for (const BackupTable &t : tables) {
            if (!tableExists(db, t.table))
                continue;
            if (progress)
                progress(t.description);
            execSql(db,
                QStringLiteral("CREATE TABLE snap.%1 %2")
                    .arg(quotedName(t.table), columnPart(db, QStringLiteral("main"), t.table)));
            execSql(db,
                QStringLiteral("INSERT INTO snap.%1 SELECT * FROM main.%1")
                    .arg(quotedName(t.table)));
            files << TableFile { t.table, t.description, {}, 0 };
        }
        transaction.commit();
        execSql(db, QStringLiteral("DETACH DATABASE snap"));
    }
    for (TableFile &file : files) {
        file.path = QDir(dir).filePath(file.table.toUpper() + QStringLiteral(".DB"));
        QFile::remove(file.path);
        {
            OwnConnection write(QStringLiteral("lectora-backup-file-"));
            QSqlDatabase db = openSingleFile(write.name(), file.path);
            execSql(db, QStringLiteral("ATTACH DATABASE ? AS snap"), { snapshot });
            execSql(db,
                QStringLiteral("CREATE TABLE main.%1 %2")
                    .arg(quotedName(file.table),
                        columnPart(db, QStringLiteral("snap"), file.table)));
            execSql(db,
                QStringLiteral("INSERT INTO main.%1 SELECT * FROM snap.%1")
                    .arg(quotedName(file.table)));
            execSql(db, QStringLiteral("DETACH DATABASE snap"));
        }
        file.length = QFileInfo(file.path).size();
    }
    QFile::remove(snapshot);
    return files;
}

QHash<QString, qint64> tableFileLengths(QSqlDatabase db, const QStringList &tables)
{
    QHash<QString, qint64> lengths = tableSizes(db, tables);
    if (lengths.isEmpty())
        return lengths;
    const qint64 pageSize = scalar(db, QStringLiteral("PRAGMA page_size")).toLongLong();
    QSet<QString> counted;
    for (const QString &name : stringColumn(db,
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                            "AND UPPER(sql) LIKE '%AUTOINCREMENT%'")))
        counted.insert(name.toUpper());
    for (auto it = lengths.begin(); it != lengths.end(); ++it)
        it.value() += pageSize * (counted.contains(it.key().toUpper()) ? 2 : 1);
    return lengths;
}

QStringList columnsARestoreNeeds(const TableDef &table)
{
    QStringList columns { QStringLiteral("Mey") };
    for (QString list : table.indexes) {
        if (list.startsWith(QLatin1Char('!')))
            list.remove(0, 1);
        for (const QString &name : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!columns.contains(name.trimmed(), Qt::CaseInsensitive))
                columns << name.trimmed();
    }
    return columns;
}

bool isSoundTableFile(const QString &path, const QString &table, const QStringList &columns)
{
    OwnConnection check(QStringLiteral("lectora-restore-check-"));
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), check.name());
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!QFileInfo(path).isFile() || !db.open())
            return false;
        execSql(db, QStringLiteral("PRAGMA trusted_schema=OFF"));
        int tables = 0;
        QSqlQuery objects = execSql(db, QStringLiteral("SELECT type, name FROM sqlite_master"));
        while (objects.next()) {
            const QString type = objects.value(QStringLiteral("type")).toString();
            const QString name = objects.value(QStringLiteral("name")).toString();
            if (type == QLatin1String("table") && name == QLatin1String("sqlite_sequence"))
                continue;
            if (type != QLatin1String("table") || name.compare(table, Qt::CaseInsensitive) != 0)
                return false;
            ++tables;
        }
        if (tables != 1)
            return false;
        objects = QSqlQuery();
        if (scalar(db, QStringLiteral("PRAGMA integrity_check")).toString() != QLatin1String("ok"))
            return false;
        QSet<QString> held;
        QSqlQuery fileColumns = execSql(
            db, QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(?)"), { table });
        while (fileColumns.next()) {
            if (fileColumns.value(QStringLiteral("hidden")).toInt() != 0)
                return false;
            held.insert(fileColumns.value(QStringLiteral("name")).toString().toUpper());
        }
        fileColumns = QSqlQuery();
        // A file of that name without the table's columns would bring back no row.
        for (const QString &column : columns)
            if (!held.contains(column.toUpper()))
                return false;
        // A table without row ids cannot be read back in its order.
        execSql(db, QStringLiteral("SELECT rowid FROM %1 LIMIT 1").arg(quotedName(table)));
        return true;
    } catch (const DbError &error) {
        // A file the engine cannot read is no sound table file: the restore refuses it by
        // name, and the log keeps the engine's reason.
        qWarning().noquote() << QStringLiteral("lectora: 表文件 %1 读不出：%2")
                                    .arg(QDir::toNativeSeparators(path), error.text());
        return false;
    }
}

void keepSafetyCopy(QSqlDatabase db, const QString &safetyCopy)
{
    // Written beside the old copy first, so a failed copy never costs the last good one.
    const QString fresh = safetyCopy + QStringLiteral(".new");
    // A run killed while copying leaves the copy and the engine's journal beside it.
    for (const char *suffix : { "", "-journal", "-wal", "-shm" })
        QFile::remove(fresh + QLatin1String(suffix));
    // Made empty with the library's mode first: the copy holds all of the library.
    if (!createLibraryFile(fresh))
        throw OperatorError(QStringLiteral("不能建立安全副本 %1。").arg(fresh));
    // Page by page: no table or index of the library is built again for the copy.
    copyDatabasePages(db, fresh);
    // Renamed over the old copy in one step: there is a whole safety copy at every moment.
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(safetyCopy).constData())
        != 0)
        throw OperatorError(
            QStringLiteral("安全副本 %1 不能保存，新的副本留在 %2。").arg(safetyCopy, fresh));
    if (const int error = flushFolder(QFileInfo(safetyCopy).absolutePath()))
        throw OperatorError(fileFailureText(safetyCopy, error, true));
}

namespace {

// The dictionary's definition of each file's table; a table the dictionary does not hold
// as a library table is refused before anything is touched.
QList<TableDef> restoredTableDefs(QSqlDatabase db, const QList<TableFile> &files)
{
    const Dictionary dictionary = Dictionary::fromDatabase(db);
    QList<TableDef> defs;
    for (const TableFile &file : files) {
        const TableDef *def = dictionary.table(file.table);
        if (!def || def->fields.isEmpty() || isSystemTable(file.table))
            throw OperatorError(
                QStringLiteral("%1 不是数据字典中的图书馆数据表，不能恢复。").arg(file.table));
        TableDef named = *def;
        named.table = def->table;
        defs << named;
    }
    return defs;
}

// Where each file's rows are read from: the largest files attached as F1, F2, … as far as
// the connection has `room`, the others gathered in the work database attached as RST.
QStringList restoreSources(const QList<TableFile> &files, int room)
{
    QList<int> bySize;
    for (int i = 0; i < files.size(); ++i)
        bySize << i;
    std::stable_sort(bySize.begin(), bySize.end(), [&files](int a, int b) {
        return QFileInfo(files.at(a).path).size() > QFileInfo(files.at(b).path).size();
    });
    const int direct = files.size() <= room ? int(files.size()) : std::max(room - 1, 0);
    QStringList sources(files.size(), QStringLiteral("RST"));
    for (int k = 0; k < direct; ++k)
        sources[bySize.at(k)] = QStringLiteral("F%1").arg(k + 1);
    return sources;
}

// Gathers the rows of the files read through the work database into it, one table each.
void stageTableFiles(const QString &stagingFile, const QList<TableFile> &files,
    const QList<TableDef> &defs, const QStringList &sources)
{
    OwnConnection stage(QStringLiteral("lectora-restore-stage-"));
    QSqlDatabase staging = openSingleFile(stage.name(), stagingFile);
    execSql(staging, QStringLiteral("PRAGMA trusted_schema=OFF"));
    const LargeRebuildCache cache(staging);
    for (int i = 0; i < files.size(); ++i) {
        if (sources.at(i) != QLatin1String("RST"))
            continue;
        execSql(staging, QStringLiteral("ATTACH DATABASE ? AS src"), { files.at(i).path });
        // Without indexes: the library's own are made when the rows go in.
        try {
            rebuildTable(staging, defs.at(i),
                copyList(
                    defs.at(i), TableColumns(staging, files.at(i).table, QStringLiteral("src"))),
                QStringLiteral("src"), files.at(i).table, RebuildIndexes::None);
        } catch (const std::exception &) {
            execSql(staging, QStringLiteral("DETACH DATABASE src"));
            throw;
        }
        execSql(staging, QStringLiteral("DETACH DATABASE src"));
    }
}

// Tells the operator which table is restored now and returns the counter of its rows, or
// none when the table is too small for its rows to be worth counting.
CopiedRows announceRestoreStep(QSqlDatabase db, int index, int count, const TableFile &file,
    const QString &source, const QString &table,
    const std::function<void(const RestoreStep &)> &progress, qint64 largeFile)
{
    const qint64 rows = QFileInfo(file.path).size() >= largeFile
        ? scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1.%2").arg(source, quotedName(table)))
              .toLongLong()
        : -1;
    RestoreStep step { index + 1, count, file.description, rows };
    progress(step);
    if (rows < 0)
        return {};
    return [&progress, step](qint64 done) mutable {
        step.copied = std::min(done, step.rows);
        progress(step);
    };
}

} // namespace

void restoreTableFiles(const QString &libraryFile, const QList<TableFile> &files,
    const QString &stagingFile, const QString &safetyCopy,
    const std::function<void(const RestoreStep &)> &progress, qint64 largeFile,
    const std::function<void(QSqlDatabase)> &beforeCommit)
{
    // A connection of its own: statements the program's windows keep open on theirs
    // neither block the replacement nor see half of it.
    OwnConnection own(QStringLiteral("lectora-restore-"));
    QSqlDatabase db = openDatabaseFile(own.name(), libraryFile, false);
    const QList<TableDef> defs = restoredTableDefs(db, files);

    // The largest files are read where they lie, each attached to this connection for the
    // one transaction; the others are gathered in a work database first, as a connection
    // holds only so many files at once and none can be attached inside a transaction.
    // Either way every row is read inside the transaction, which leaves the library as it
    // was when a read fails.
    const QStringList sources = restoreSources(files, attachRoom(db));
    const bool staged = sources.contains(QLatin1String("RST"));

    QFile::remove(stagingFile);
    if (staged)
        stageTableFiles(stagingFile, files, defs, sources);

    keepSafetyCopy(db, safetyCopy);

    QStringList attached;
    auto detachAll = [&] {
        for (const QString &schema : std::as_const(attached))
            execSql(db, QStringLiteral("DETACH DATABASE %1").arg(schema));
    };
    try {
        execSql(db, QStringLiteral("PRAGMA trusted_schema=OFF"));
        // The dropped tables' pages are not zeroed one by one: the restored rows take
        // them over in the same transaction, and what is left stays inside the library's
        // own file, whose old content the safety copy holds anyway.
        const EngineSettingForAWhile fastDrops(
            db, QStringLiteral("main.secure_delete"), QStringLiteral("FAST"));
        if (staged) {
            execSql(db, QStringLiteral("ATTACH DATABASE ? AS RST"), { stagingFile });
            attached << QStringLiteral("RST");
        }
        for (int i = 0; i < files.size(); ++i)
            if (sources.at(i) != QLatin1String("RST")) {
                execSql(db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(sources.at(i)),
                    { files.at(i).path });
                attached << sources.at(i);
            }
        // The engine's own page cache, not a large one: the sorter takes the cache size
        // as the size of each piece it sorts, and small pieces sorted side by side and
        // merged beat one large sort several times over.
        const SorterThreads threads(db);
        // The commit is made durable by itself: the log is synced as it commits. Copying
        // the whole library back out of the log at once would keep the operator waiting
        // for no safety; the program's background checkpointer copies it at its pace,
        // and a crash before then replays the synced log at the next open.
        const EngineSettingForAWhile durable(
            db, QStringLiteral("main.synchronous"), QStringLiteral("FULL"));
        const EngineSettingForAWhile noCheckpointAtCommit(
            db, QStringLiteral("wal_autocheckpoint"), QStringLiteral("0"));
        Transaction transaction(db);
        for (int i = 0; i < defs.size(); ++i) {
            const QString table
                = sources.at(i) == QLatin1String("RST") ? defs.at(i).table : files.at(i).table;
            const CopiedRows copied = progress ? announceRestoreStep(db, i, int(defs.size()),
                                          files.at(i), sources.at(i), table, progress, largeFile)
                                               : CopiedRows();
            rebuildTable(db, defs.at(i),
                copyList(defs.at(i), TableColumns(db, files.at(i).table, sources.at(i))),
                sources.at(i), table, RebuildIndexes::Made, copied);
        }
        if (beforeCommit)
            beforeCommit(db);
        transaction.commit();
    } catch (const std::exception &) {
        detachAll();
        throw;
    }
    detachAll();
    QFile::remove(stagingFile);
}

} // namespace lectora::maintenance
