/*
 * Saves and deletes the rows of a table described by a ReaderGroup, such as departments or reader
 * types, and keeps the readers who carry a row's name in step with it. storedName reads a row's
 * current name by its key. writeGroupRow uses it to find a row deleted since it was read and to
 * learn the old name that readers are renamed from. deleteGroupRow uses it to count the readers
 * still naming the row. Each change runs in a Transaction that is committed only on the success
 * path, and refusals return before the commit.
 */
#include "circulation/reader_groups.h"

#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"

#include <optional>

namespace lectora {

namespace {

// The stored name of the row of `key`; nothing when there is no such row.
std::optional<QString> storedName(QSqlDatabase db, const ReaderGroup &group, const QString &key)
{
    // Table and field names come from the ReaderGroup and are spliced into the SQL text; only the
    // key value is bound as a parameter.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
            .arg(QLatin1String(group.name), QLatin1String(group.table), QLatin1String(group.key)),
        { key });
    if (!q.next())
        return std::nullopt;
    return q.value(QLatin1String(group.name)).toString();
}

} // namespace

void writeGroupRow(QSqlDatabase db, const ReaderGroup &group, const QStringList &fields,
    const QVariantList &values, const QString &originalKey, GroupSaveOutcome &out,
    const std::function<void()> &carry)
{
    // The name field must be among the fields because the new name is later picked from values by
    // its index in fields.
    Q_ASSERT(fields.size() == values.size() && fields.contains(QLatin1String(group.name)));
    const QString table = QLatin1String(group.table);
    Transaction tx(db);
    if (originalKey.isEmpty()) {
        insertRow(db, table, fields, values);
    } else {
        // The old name is read inside the same transaction, before the update overwrites it.
        const std::optional<QString> oldName = storedName(db, group, originalKey);
        if (!oldName) {
            out.messages << QString::fromUtf8(group.deletedElsewhere);
            return;
        }
        QStringList sets;
        for (const QString &f : fields)
            sets << f + QStringLiteral(" = ?");
        execSql(db,
            QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                .arg(table, sets.join(QLatin1Char(',')), QLatin1String(group.key)),
            values + QVariantList { originalKey });
        // Readers carry the name, so a new name goes to them too.
        const QVariant newName = values.at(fields.indexOf(QLatin1String(group.name)));
        // Only a real change of name touches TSG_READER. Renaming "A" to "B" sets every reader
        // field holding "A" to "B" and adds that count to readersUpdated.
        if (*oldName != newName.toString()) {
            const QSqlQuery renamed = execSql(db,
                QStringLiteral("UPDATE TSG_READER SET %1 = ? WHERE %1 = ?")
                    .arg(QLatin1String(group.readerField)),
                { newName, *oldName });
            out.readersUpdated += renamed.numRowsAffected();
        }
        // carry runs only for an update, never for a new row, and it runs before the commit,
        // inside the same transaction.
        if (carry)
            carry();
    }
    tx.commit();
    out.ok = true;
    out.statusText = QStringLiteral("写数据成功。");
}

int readersNaming(QSqlDatabase db, const ReaderGroup &group, const QString &name)
{
    return scalar(db,
        QStringLiteral("SELECT COUNT(*) FROM TSG_READER WHERE %1 = ?")
            .arg(QLatin1String(group.readerField)),
        { name })
        .toInt();
}

DeleteOutcome deleteGroupRow(QSqlDatabase db, const ReaderGroup &group, const QString &key)
{
    DeleteOutcome out;
    Transaction tx(db);
    // A row deleted at another station since it was read has no readers left to keep it:
    // readers whose field is empty are no readers of it.
    const std::optional<QString> name = storedName(db, group, key);
    // Readers are counted by the name they carry, not by the key, because readers do not store the
    // key.
    out.readers = name ? readersNaming(db, group, *name) : 0;
    if (out.readers > 0) {
        out.message = QString::fromUtf8(group.inUse).arg(out.readers);
        return out;
    }
    execSql(db,
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
            .arg(QLatin1String(group.table), QLatin1String(group.key)),
        { key });
    tx.commit();
    out.ok = true;
    return out;
}

} // namespace lectora
