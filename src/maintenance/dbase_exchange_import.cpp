/*
 * Replaces the rows of library tables with the records of dBASE files, one file per table, found
 * in a folder. For each file the columns are first matched to the table's fields, then every live
 * record is read and converted without touching the table, and then the operator is asked when a
 * column would be dropped or filled fields emptied. Only after these three steps are the old rows
 * deleted and the records inserted, in one transaction that is committed at the end. When an
 * insert is refused for a repeated unique key, dbaseDuplicateKey and storedRecord name the two
 * records that clash; every early return comes before the commit.
 */
#include "maintenance/data_exchange.h"
#include "maintenance/dbase_table.h"
#include "maintenance/exchange_log.h"
#include "maintenance/exchange_rows.h"
#include "maintenance/exchange_values.h"
#include "maintenance/table_rebuild.h"

#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"

#include <QSqlError>

#include <algorithm>

namespace lectora::maintenance {

namespace {

// The record of the dBASE table `source` that the stored row `rowid` of `table` came from.
// The rows went in from its records in order, all but those flagged deleted, up to the
// first the table refused: the row's place among them, its rank by rowid, tells which.
qint64 storedRecord(QSqlDatabase db, const QString &table, const DbfTable &source, qint64 rowid)
{
    const QString rowsUpTo
        = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE rowid <= ?").arg(quotedName(table));
    // The refused row's place among the stored rows. For example, stored rowids 3, 5 and 7 with
    // rowid 7 give a place of 3.
    qint64 place = scalar(db, rowsUpTo, { rowid }).toLongLong();
    // Counts down over the live records only. With record 1 deleted and records 2 to 4 live, a
    // place of 3 reaches 0 at row index 3, which gives record 4. The result is 0 when no record
    // matches.
    for (int row = 0; row < source.recordCount(); ++row)
        if (!source.isDeleted(row) && --place == 0)
            return row + 1;
    return 0;
}

} // namespace

QString DataExchange::dbaseDuplicateKey(const TableDef &table, const QString &path,
    const QStringList &fields, const QSqlQuery &refused, int record, const DbfTable &source)
{
    // A key counts only when every one of its columns is imported and carries a non-null value,
    // since NULLs never clash under a unique index.
    for (const QStringList &key : uniqueKeys(m_db, table.table)) {
        QStringList conditions;
        QVariantList values;
        for (const QString &column : key) {
            const auto found
                = std::find_if(fields.cbegin(), fields.cend(), [&](const QString &field) {
                      return field.compare(column, Qt::CaseInsensitive) == 0;
                  });
            const qsizetype at = found == fields.cend() ? -1 : found - fields.cbegin();
            // The bound values follow the order of `fields`, because the insert binds its i-th
            // value for the i-th entry of `fields`.
            if (at < 0 || refused.boundValue(int(at)).isNull())
                break;
            conditions << quotedName(column) + QStringLiteral(" = ?");
            values << refused.boundValue(int(at));
        }
        // The loop stopped early, so this key cannot be the one that clashed.
        if (conditions.size() != key.size())
            continue;
        // The old rows were deleted in the same transaction, so any row found here was inserted
        // from this same file.
        const QVariant first = scalar(m_db,
            QStringLiteral("SELECT rowid FROM %1 WHERE %2 LIMIT 1")
                .arg(quotedName(table.table), conditions.join(QStringLiteral(" AND "))),
            values);
        if (first.isValid())
            return QStringLiteral("Error: %1的第%2条记录：%3与第%4条记录重复，数据表未改动")
                .arg(path)
                .arg(record)
                .arg(keyText(key, values))
                .arg(storedRecord(m_db, table.table, source, first.toLongLong()));
    }
    // Empty when no key explains the refusal; the caller then rethrows the database error.
    return {};
}

void DataExchange::importDbase(const QString &folder)
{
    forEachFile(folder, QStringLiteral(".dbf"), QStringLiteral("start"),
        [this](const TableDef &table, const QString &path) { importDbaseTable(table, path); });
}

QList<int> DataExchange::dbaseColumnTargets(
    const QList<DbfField> &columns, const QList<FieldDef> &targets, const QString &caption)
{
    // -1 marks a column that goes into no field.
    QList<int> targetOf(columns.size(), -1);
    bool anyByName = false;
    for (int c = 0; c < columns.size(); ++c) {
        for (int t = 0; t < targets.size(); ++t) {
            // The first field whose name matches, ignoring case, takes the column; later fields
            // with the same name are never used.
            if (targets.at(t).field.compare(columns.at(c).name, Qt::CaseInsensitive) == 0) {
                targetOf[c] = t;
                anyByName = true;
                break;
            }
        }
    }
    // A file from another system names its columns otherwise: they go by position. Names
    // and positions are never mixed, or a column would land in a field of another kind.
    if (!anyByName) {
        // Pairs the first min(columns, fields) columns in order and logs each pair. Columns beyond
        // the number of fields stay unmapped.
        for (int c = 0; c < columns.size() && c < targets.size(); ++c) {
            targetOf[c] = c;
            line(exchangeLogLine(caption,
                columns.at(c).name + QStringLiteral(" 按位置对应 ") + targets.at(c).field));
        }
    }
    return targetOf;
}

bool DataExchange::everyDbaseValueConverts(const DbfTable &source, const QString &path,
    const QList<int> &targetOf, const QList<FieldDef> &targets, const QString &caption)
{
    ValueFailures failures(targetOf.size());
    for (int row = 0; row < source.recordCount(); ++row) {
        if (source.isDeleted(row))
            continue;
        for (int c = 0; c < targetOf.size(); ++c) {
            if (targetOf.at(c) < 0)
                continue;
            QString why;
            // dbaseValue's own failure is checked first; the conversion to the field's type is
            // tried only when the raw value was read.
            const QVariant value = dbaseValue(source, row, c, &why);
            if (why.isEmpty())
                why = storedFieldValue(targets.at(targetOf.at(c)), value).failure;
            if (!why.isEmpty())
                failures.add(c, row + 1, why);
        }
        failures.endRecord();
    }
    if (failures.isEmpty())
        return true;
    const QStringList lines = failures.lines(caption, path, [&](int c) {
        const QString name = source.fields().at(c).name;
        const QString field = targets.at(targetOf.at(c)).field;
        // A column matched by position is shown with both its own name and the field it fills.
        return name.compare(field, Qt::CaseInsensitive) == 0
            ? QStringLiteral("字段") + field
            : QStringLiteral("列%1（字段%2）").arg(name, field);
    });
    for (const QString &text : lines)
        line(text);
    return false;
}

bool DataExchange::mayReplaceFromDbase(const TableDef &table, const QString &path,
    const QList<DbfField> &columns, const QList<int> &targetOf, const QList<FieldDef> &targets)
{
    QStringList taken;
    QStringList unmatched;
    for (int c = 0; c < columns.size(); ++c) {
        if (targetOf.at(c) >= 0)
            taken << targets.at(targetOf.at(c)).field;
        else
            unmatched << columns.at(c).name;
    }
    const QString separator = QStringLiteral("、");
    QStringList keyless;
    // A missing key column refuses the file outright, without asking the operator.
    for (const QString &key : primaryKeyFields(table))
        if (!taken.contains(key, Qt::CaseInsensitive))
            keyless << key;
    if (!keyless.isEmpty()) {
        // Every row would come in without its key (a damaged column name, a file of
        // another table): the table keeps its rows.
        QString why
            = QStringLiteral("Error: %1中没有关键字段%2的列").arg(path, keyless.join(separator));
        if (!unmatched.isEmpty())
            why += QStringLiteral("（列%1在表中没有对应的字段）").arg(unmatched.join(separator));
        line(exchangeLogLine(table.caption, why + QStringLiteral("，数据表未改动")));
        return false;
    }
    QStringList untaken;
    for (const FieldDef &field : targets)
        if (!taken.contains(field.field, Qt::CaseInsensitive))
            untaken << field.field;
    // Fields without a column will be empty after the replacement; filledFields gives those that
    // the operator must be told about.
    const QStringList emptied = filledFields(table, untaken);
    if (unmatched.isEmpty() && emptied.isEmpty())
        return true;
    QStringList parts;
    if (!unmatched.isEmpty())
        parts
            << QStringLiteral("列%1在表中没有对应的字段，不会转换").arg(unmatched.join(separator));
    if (!emptied.isEmpty())
        parts << QStringLiteral("字段%1中有数据，文件中没有对应的列，转换后将被清空")
                     .arg(emptied.join(separator));
    const QString question = QStringLiteral("“%1”的文件%2中，%3。是否仍然转换这个表？")
                                 .arg(table.caption, path, parts.join(QStringLiteral("；")));
    // With no confirmation callback set, the answer counts as no.
    if (!m_confirm || !m_confirm(question)) {
        line(exchangeLogLine(table.caption,
            QStringLiteral("未转换：%1，数据表未改动").arg(parts.join(QStringLiteral("；")))));
        return false;
    }
    for (const QString &column : std::as_const(unmatched))
        line(exchangeLogLine(table.caption, column + QStringLiteral(" 无对应字段，未转换")));
    for (const QString &field : emptied)
        line(exchangeLogLine(table.caption, field + QStringLiteral(" 无对应的列，已清空")));
    return true;
}

void DataExchange::importDbaseTable(const TableDef &table, const QString &path)
{
    DbfTable source;
    if (!source.open(path)) {
        line(exchangeLogLine(table.caption, QStringLiteral("Error: ") + source.errorText()));
        return;
    }
    QList<FieldDef> targets;
    // Only these fields can receive columns, so the indexes in targetOf point into this filtered
    // list, not into table.fields.
    for (const FieldDef &field : table.fields)
        if (field.field.toUpper() != QLatin1String("MEY") && isKnownFieldType(field.type))
            targets << field;

    const QList<int> targetOf = dbaseColumnTargets(source.fields(), targets, table.caption);
    // The whole file is read through before the table is touched, and the operator asked
    // only about a file that can go in.
    if (!everyDbaseValueConverts(source, path, targetOf, targets, table.caption)
        || !mayReplaceFromDbase(table, path, source.fields(), targetOf, targets))
        return;
    QStringList fields;
    QList<int> sourceColumns;
    // `fields` and `sourceColumns` run in parallel, so the index i ties each bound value to its
    // field.
    for (int c = 0; c < source.fields().size(); ++c) {
        if (targetOf.at(c) < 0)
            continue;
        fields << targets.at(targetOf.at(c)).field;
        sourceColumns << c;
    }

    Transaction transaction(m_db);
    // The old rows go before any insert, so new rows can clash only with each other.
    execSql(m_db, QStringLiteral("DELETE FROM %1").arg(quotedName(table.table)));
    int deleted = 0;
    if (!fields.isEmpty()) {
        QSqlQuery query(m_db);
        query.prepare(insertStatement(m_db, table.table, fields));
        for (int row = 0; row < source.recordCount(); ++row) {
            if (source.isDeleted(row)) {
                ++deleted;
                continue;
            }
            for (int i = 0; i < sourceColumns.size(); ++i) {
                const int c = sourceColumns.at(i);
                QString why;
                const QVariant value = dbaseValue(source, row, c, &why);
                const FieldConversion stored = storedFieldValue(targets.at(targetOf.at(c)), value);
                // Each value is read a second time here, so a read that now fails means the file
                // changed after the first pass.
                if (!why.isEmpty() || !stored.failure.isEmpty()) {
                    // The file changed since it was read through.
                    line(exchangeLogLine(table.caption,
                        QStringLiteral("Error: %1在转换中被改动，数据表未改动").arg(path)));
                    return;
                }
                query.bindValue(i, stored.value);
            }
            if (!query.exec()) {
                // A key the file holds twice ends this table's import, told in words.
                const DbError error(query.lastError());
                // Only a refused row gets a search for the repeated key. Other errors, and a
                // refusal no key explains, are thrown on to the caller.
                if (isRefusedRow(error.sqliteCode())) {
                    const QString twice
                        = dbaseDuplicateKey(table, path, fields, query, row + 1, source);
                    if (!twice.isEmpty()) {
                        line(exchangeLogLine(table.caption, twice));
                        return;
                    }
                }
                throw error;
            }
        }
    } else {
        // With no column mapped, the table is simply emptied, and the deleted records are still
        // counted for the log.
        for (int row = 0; row < source.recordCount(); ++row)
            deleted += source.isDeleted(row);
    }
    transaction.commit();
    line(exchangeLogLine(table.caption,
        deleted == 0 ? QStringLiteral("ok")
                     : QStringLiteral("ok，文件中%1条标有删除标记的记录未转换").arg(deleted)));
}

} // namespace lectora::maintenance
