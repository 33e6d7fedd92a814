/*
 * Loads the field dictionary of the source's table from fsysdata when the source is built, reads a
 * field of a row of rows() by its position in modelFields(), and asks the table whether a row with
 * a given key exists.
 */
#include "browse_row_source.h"
#include "paged_table_model.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"

#include <QAbstractItemModel>
#include <QSqlDriver>
#include <QSqlQuery>

namespace lectora {

BrowseRowSource::BrowseRowSource(QSqlDatabase db, const QString &table)
    : m_db(db)
    , m_table(table)
{
    // With no table the dictionary stays empty, so fieldInfo() gives an empty type and length 0
    // for every field.
    if (table.isEmpty())
        return;
    QSqlQuery fields = execSql(db,
        QStringLiteral("SELECT Ffield, Ftype, Flength, Fcname FROM fsysdata WHERE UPPER(Ftable) "
                       "= UPPER(?)"),
        { table });
    // Names are upper-cased to match fieldInfo()'s lookup; a field listed twice keeps its last
    // row.
    while (fields.next())
        m_dictionary.insert(fields.value(QStringLiteral("Ffield")).toString().toUpper(),
            { fields.value(QStringLiteral("Ftype")).toString().toUpper(),
                fields.value(QStringLiteral("Flength")).toInt(),
                fields.value(QStringLiteral("Fcname")).toString().trimmed() });
}

BrowseRowSource::~BrowseRowSource() = default;

QVariant BrowseRowSource::editedValue(int row, const QString &field) const
{
    return rowValue(row, field);
}

QVariant BrowseRowSource::rowValue(int row, const QString &field) const
{
    // No row (-1, as while inserting) gives a null value without touching the model.
    if (row < 0)
        return {};
    const QAbstractItemModel *model = rows();
    return model->data(model->index(row, modelFields(model).indexOf(field)));
}

bool BrowseRowSource::tableHasRow(const QString &keyExpression, const QVariant &key) const
{
    // No table, or a null key such as a new row's, counts as present.
    if (m_table.isEmpty() || key.isNull())
        return true;
    return scalar(m_db,
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(quotedName(m_table), keyExpression),
        { key })
        .isValid();
}

} // namespace lectora
