#include "shell/library_table_model.h"

#include <QSqlDriver>
#include <QSqlRecord>

namespace lectora {

LibraryTableModel::LibraryTableModel(QSqlDatabase db, QObject *parent)
    : QSqlTableModel(parent, db)
{
    setEditStrategy(OnManualSubmit);
}

bool LibraryTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::EditRole && value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return QSqlTableModel::setData(index, QVariant(QMetaType::fromType<QString>()), role);
    return QSqlTableModel::setData(index, value, role);
}

QString LibraryTableModel::selectStatement() const
{
    if (m_notRead.isEmpty())
        return QSqlTableModel::selectStatement();
    QSqlDriver *driver = database().driver();
    const QSqlRecord fields = record();
    QStringList columns;
    for (int i = 0; i < fields.count(); ++i) {
        const QString name = driver->escapeIdentifier(fields.fieldName(i), QSqlDriver::FieldName);
        columns << (m_notRead.contains(fields.fieldName(i), Qt::CaseInsensitive)
                ? QStringLiteral("NULL AS ") + name
                : name);
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(columns.join(QStringLiteral(", ")),
                          driver->escapeIdentifier(tableName(), QSqlDriver::TableName));
    if (!filter().isEmpty())
        sql += QStringLiteral(" WHERE ") + filter();
    if (const QString order = orderByClause(); !order.isEmpty())
        sql += QLatin1Char(' ') + order;
    return sql;
}

} // namespace lectora
