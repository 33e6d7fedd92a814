#pragma once

#include "platform/dictionary.h"
#include "platform/engine_setting.h"
#include "platform/table_schema.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace lectora::maintenance {

// True for the dictionary type codes that make a column; a field of any other code is
// left out of a rebuilt table.
bool isKnownFieldType(const QString &type);

// The table `def` describes, as a rebuild makes it: the dictionary's fields in their
// order, without those of an unknown type, with the dictionary's indexes. The same
// routine makes the tables of a new installation, so a rebuilt table equals a new one.
TableDef rebuiltDefinition(const TableDef &def);

// The fields of `def` (as the dictionary writes them) that the source table also holds
// (by name, case-blind; none when it does not exist): the columns a rebuild copies. A
// field of an unknown type is kept, so copying it fails rather than dropping its data in
// silence.
QStringList copyList(const TableDef &def, const TableColumns &source);

// Whether a rebuilt table gets the dictionary's indexes and the lookup indexes, or none
// (a work copy that is only read once, in its order).
enum class RebuildIndexes { Made, None };

// Told while the rows of a rebuild go in: the rows copied so far (about every tenth of a
// second while the copy runs, the exact count once it is done), and then, while the
// indexes are made, the same count again, so a wait box can keep itself painted.
using CopiedRows = std::function<void(qint64 rows)>;

// Replaces `def.table` of `db` by a table built from `def` and fills it with the rows of
// `source` (a table name, optionally "schema.table"; the old table itself when empty),
// copying `columns`; the indexes are made after the rows. A source in another schema
// replaces the old table without reading it, which goes first. Runs inside the caller's
// transaction; throws DbError. Rows keep their order and their key Mey.
void rebuildTable(QSqlDatabase db, const TableDef &def, const QStringList &columns,
    const QString &sourceSchema = {}, const QString &sourceTable = {},
    RebuildIndexes indexes = RebuildIndexes::Made, const CopiedRows &copied = {});

// A page cache large enough to rebuild a big table without going back to the disk for
// the pages it has just written. A large cache costs every connection that shares the
// file (it is dropped whenever another connection writes), so it lasts only that long.
class LargeRebuildCache : public EngineSettingForAWhile
{
public:
    explicit LargeRebuildCache(QSqlDatabase db);
};

// Worker threads for the engine's sorter, up to the machine's cores (the engine caps the
// count at its own limit). An index made after the rows sorts its keys in pieces side by
// side and merges them.
class SorterThreads : public EngineSettingForAWhile
{
public:
    explicit SorterThreads(QSqlDatabase db);
};

} // namespace lectora::maintenance
