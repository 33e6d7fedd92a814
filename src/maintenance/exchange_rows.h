#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace lectora {
class DbError;
}

namespace lectora::maintenance {

// The statement that appends a row of `fields` (names already checked against the
// dictionary) to `table`.
QString insertStatement(const QString &table, const QStringList &fields);
// True when the engine turned one row down by the table's rules (a duplicate key, a
// required field, a value of the wrong kind); anything else is the database failing.
bool isRefusedRow(int sqliteCode);
// A failure of the library database while rows went in, told in Chinese: the disk is
// full, it cannot be read or written, another program holds it, or the engine's text.
QString storageFailureText(const DbError &error);

// The columns of each unique index of `table` (those made from the dictionary, not the
// engine's own).
QList<QStringList> uniqueKeys(QSqlDatabase db, const QString &table);
// "关键字段ZJNO的值“0001”" (several fields and values joined with "、").
QString keyText(const QStringList &columns, const QVariantList &values);

// Where each stored row came from: its line or record in the file, by its rowid, in the
// order the rows were stored (rowids only grow as rows are appended).
class RowSources
{
public:
    void add(qint64 rowid, qint64 number) { m_rows.push_back({ rowid, number }); }
    // 0 when the row is none of those added.
    qint64 numberOf(qint64 rowid) const
    {
        const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(),
            std::pair<qint64, qint64>(rowid, std::numeric_limits<qint64>::min()));
        return at != m_rows.cend() && at->first == rowid ? at->second : 0;
    }

private:
    std::vector<std::pair<qint64, qint64>> m_rows;
};

} // namespace lectora::maintenance
