#pragma once

#include "shell/query_builder.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace lectora::periodicals {

// The two tabs of the write-off window: volumes held, volumes written off.
enum class VolumeTab { Holdings, WrittenOff };

// A bound volume by its title key and sequence number.
struct VolumeKey
{
    QString RKSJH;
    int HDXH = 0;
};

// The catalogued titles joined with their volumes, one row per volume of the tab, under
// the query builder's `conditions` on title fields (values bound, fields only from
// `allowedFields`). Throws QueryBuildError.
BuiltStatement volumeListStatement(QSqlDatabase db, VolumeTab tab,
    const QList<QueryCondition> &conditions = {}, const QStringList &allowedFields = {});

// The first of `numbers` that a volume already carries as its write-off number.
std::optional<QString> usedVolumeWriteoffNumber(QSqlDatabase db, const QStringList &numbers);

// Writes the volumes off, the i-th with numbers[i], all on `date` for `reason`, in one
// transaction. Throws DbError (nothing written).
void writeOffVolumes(QSqlDatabase db, const QList<VolumeKey> &volumes, const QStringList &numbers,
    const QDate &date, const QString &reason);
// Restores the volumes: number, date and reason cleared alike, in one transaction.
void restoreVolumes(QSqlDatabase db, const QList<VolumeKey> &volumes);

// The question before a batch that acts on every volume of the list.
QString wholeListWriteoffQuestion(int count);
QString wholeListRestoreQuestion(int count);
QString restoreVolumeQuestion(const QString &BINDBH);

} // namespace lectora::periodicals
