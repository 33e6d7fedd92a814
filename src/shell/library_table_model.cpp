/*
 * Specialises the SQL table model so that edits wait for an explicit submit, an edited empty text
 * goes to the database as NULL, and the SELECT it issues can blank chosen columns or be narrowed
 * to one rowid. selectStatement writes its own statement only while one of those two is in force;
 * otherwise the base class's statement is used unchanged.
 */
#include "shell/library_table_model.h"

#include "platform/table_schema.h"

#include <QSqlDriver>
#include <QSqlRecord>

namespace lectora {

LibraryTableModel::LibraryTableModel(QSqlDatabase db, QObject *parent)
    : QSqlTableModel(parent, db)
{
    // Edits stay cached in the model until submitAll() posts them or revertAll() drops them.
    setEditStrategy(OnManualSubmit);
}

bool LibraryTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only an edit that sets an empty string is changed: it becomes a null QString variant, so the
    // column receives NULL rather than ''. Other roles and types pass through.
    if (role == Qt::EditRole && value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return QSqlTableModel::setData(index, QVariant(QMetaType::fromType<QString>()), role);
    return QSqlTableModel::setData(index, value, role);
}

void LibraryTableModel::restrictToRow(const QVariant &rowId)
{
    m_restricted = true;
    // A null rowid makes the restriction select nothing; m_noRow keeps its toLongLong() value of 0
    // from being used.
    m_noRow = rowId.isNull();
    m_rowId = rowId.toLongLong();
}

QString LibraryTableModel::selectStatement() const
{
    if (m_notRead.isEmpty() && !m_restricted)
        return QSqlTableModel::selectStatement();
    const QSqlRecord fields = record();
    QStringList columns;
    for (int i = 0; i < fields.count(); ++i) {
        const QString name = quotedName(fields.fieldName(i));
        // A not-read column keeps its place and name, selected as NULL AS plus its quoted name, so
        // the record's column indexes stay valid.
        columns << (m_notRead.contains(fields.fieldName(i), Qt::CaseInsensitive)
                ? QStringLiteral("NULL AS ") + name
                : name);
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(columns.join(QStringLiteral(", ")), quotedName(tableName()));
    // A restriction replaces both the filter and the ORDER BY: the returned statement carries
    // neither.
    if (m_restricted) {
        // The rowid is the engine's own integer, not text from anywhere else.
        sql += m_noRow ? QStringLiteral(" WHERE 0")
                       : QStringLiteral(" WHERE rowid = %1").arg(m_rowId);
        return sql;
    }
    if (!filter().isEmpty())
        sql += QStringLiteral(" WHERE ") + filter();
    if (const QString order = orderByClause(); !order.isEmpty())
        sql += QLatin1Char(' ') + order;
    return sql;
}

} // namespace lectora
