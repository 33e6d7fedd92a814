/*
 * Prints chosen records as cards, batch by batch, through a work table in the attached TSGTMP
 * database. CardBatchTable creates that table with one column per selection column and drops it
 * when destroyed. CardBatchDriver::run clears the table at the first record of each batch and
 * appends records one at a time. When a batch is full or the range ends, it lays the batch out and
 * passes the document to output. resolveCardRange turns the range choice into record numbers from
 * 1, and cardProgress gives the bar's percent. bookCardTexts and periodicalCardTexts read the work
 * table back in insertion order and add each row's copies or bound volumes.
 */
#include "printing/card_batch.h"

#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "shell/record_keys.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <cmath>

namespace lectora::printing {

CardBatchTable::CardBatchTable(QSqlDatabase db, const QSqlRecord &columns, const QString &dictTable)
    : m_db(db)
    , m_name(QStringLiteral("Tb") + NewRecordKey())
{
    const Dictionary dictionary = Dictionary::fromDatabase(db);
    const TableDef *source = dictionary.table(dictTable);
    TableDef work;
    work.table = m_name;
    for (int i = 0; i < columns.count(); ++i) {
        const QString field = columns.fieldName(i);
        // Unnamed columns are skipped, and so are names already taken when compared ignoring case;
        // this way each work column appears once and append can match names.
        if (field.isEmpty() || m_columns.contains(field, Qt::CaseInsensitive))
            continue;
        FieldDef def;
        // A field the dictionary knows keeps its definition. An unknown field, or every field when
        // dictTable is not found, becomes type "A".
        if (const FieldDef *known = source ? source->field(field) : nullptr)
            def = *known;
        else
            def.type = QStringLiteral("A");
        def.field = field;
        // The work table takes copies, so the source's key is a plain number here.
        if (def.type == QLatin1String("+"))
            def.type = QStringLiteral("I");
        work.fields << def;
        m_columns << field;
    }
    // Throws DbError on failure, so a constructed object always has its table.
    createTable(db, work, kTsgTmp);
}

CardBatchTable::~CardBatchTable()
{
    try {
        execSql(m_db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(qualifiedName()));
    } catch (const DbError &) {
        // The work database is emptied at the next start anyway.
    }
}

QString CardBatchTable::qualifiedName() const
{
    // The name is quoted, so a name "TbX" gives TSGTMP."TbX".
    return kTsgTmp + QStringLiteral(".\"") + m_name + QLatin1Char('"');
}

void CardBatchTable::clear()
{
    execSql(m_db, QStringLiteral("DELETE FROM %1").arg(qualifiedName()));
}

void CardBatchTable::append(const QSqlRecord &row)
{
    QStringList names;
    QVariantList values;
    for (const QString &column : m_columns) {
        const int index = row.indexOf(column);
        // Columns missing from row are left out of the insert, rather than sent as empty values.
        if (index < 0)
            continue;
        names << column;
        values << row.value(index);
    }
    insertRow(m_db, m_name, names, values, kTsgTmp);
}

int CardBatchTable::rowCount() const
{
    return scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(qualifiedName())).toInt();
}

namespace {

// Fails on empty text or on text like "1.5"; *value is still written, as 0.
bool wholeNumber(const QString &text, int *value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

// Traced: Span " 9-3 " with 5 records parses 9 and 3, swaps them to 3..9 and cuts the end to 5,
// giving 3..5. Span "7-9" with 5 records ends as 7..5 and fails with the beyond message. All on 0
// records gives 1..0, which fails the same way.
CardRangeOutcome resolveCardRange(
    CardRangeKind kind, const QString &current, const QString &span, int recordCount)
{
    CardRangeOutcome outcome;
    if (kind == CardRangeKind::All) {
        outcome.start = 1;
        outcome.end = recordCount;
    } else if (kind == CardRangeKind::Current) {
        if (!wholeNumber(current, &outcome.start)) {
            outcome.message = kRangeNotNumberMessage;
            return outcome;
        }
        outcome.end = outcome.start;
    } else {
        const QString text = span.trimmed();
        if (text.isEmpty()) {
            outcome.message = kRangeEmptyMessage;
            return outcome;
        }
        // Splits at the first "-", so "-2-5" leaves an empty left part and fails as not a number.
        const qsizetype dash = text.indexOf(QLatin1Char('-'));
        if (dash < 0 || !wholeNumber(text.left(dash), &outcome.start)
            || !wholeNumber(text.mid(dash + 1), &outcome.end)) {
            outcome.message = kRangeNotNumberMessage;
            return outcome;
        }
        if (outcome.end < outcome.start)
            std::swap(outcome.start, outcome.end);
    }
    // A start below 1, such as Current "0", is raised to the first record.
    outcome.start = qMax(1, outcome.start);
    // An end beyond the selection would only repeat its last record.
    outcome.end = qMin(outcome.end, recordCount);
    if (outcome.start > outcome.end) {
        outcome.message = kRangeBeyondMessage;
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

int cardProgress(int i, int start, int end)
{
    // An empty range counts as done.
    if (end < start)
        return 100;
    // For example, start 3, end 5 and i 4 give 2/3 of the way, so 66.67, which rounds to 67.
    return int(std::lround(double(i - start + 1) / double(end - start + 1) * 100.0));
}

int CardBatchDriver::run(int start, int end) const
{
    // Fetching every row first makes rowCount the whole selection, so the end can be cut to it and
    // record(i - 1) is always loaded.
    fetchAllRows(*selection);
    end = qMin(end, selection->rowCount());
    int batches = 0;
    int inBatch = 0;
    for (int i = start; i <= end; ++i) {
        // Clearing only at a batch's first record keeps the table holding exactly the current
        // batch when layoutBatch reads it.
        if (inBatch == 0)
            table->clear();
        table->append(selection->record(i - 1));
        ++inBatch;
        // With batchSize 160 and records 1..400, a batch is laid out after records 160, 320 and
        // 400, which makes three documents.
        if (inBatch >= batchSize || i == end) {
            const report::Document document = layoutBatch(*table);
            ++batches;
            inBatch = 0;
            // A null output still counts each batch; a false from output breaks before progress is
            // told.
            if (output && !output(document))
                break;
        }
        // Told once the record is done, so a bar never shows cards not yet made.
        if (progress)
            progress(cardProgress(i, start, end));
        // Lets pending clicks, such as a cancel, be handled so stopRequested can see them.
        QCoreApplication::processEvents();
        if (stopRequested && stopRequested()) {
            // On a stop the bar is reset to 0 rather than left part-way.
            if (progress)
                progress(0);
            break;
        }
    }
    // Counts each batch laid out, including one whose output ended the run.
    return batches;
}

QList<CardText> bookCardTexts(const CardBatchTable &table, BookCardKind kind)
{
    // rowid follows the order of append, so the cards keep the selection's order.
    QSqlQuery rows = execSql(
        table.db(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table.qualifiedName()));
    QSqlQuery copies(table.db());
    // Prepared once and rebound for each row; each title's copies come in barcode order.
    copies.prepare(QStringLiteral("SELECT TXMBH FROM TSG_TXM WHERE SJHRK = ? ORDER BY TXMBH"));
    QList<CardText> texts;
    while (rows.next()) {
        const CardFields record(rows.record());
        copies.bindValue(0, record.value(QStringLiteral("SJHRK")));
        // A failed lookup of copies ends the whole batch with DbError.
        if (!copies.exec())
            throw DbError(copies.lastError());
        QStringList barcodes;
        while (copies.next())
            barcodes << copies.value(QStringLiteral("TXMBH")).toString();
        texts << bookCardText(kind, record, barcodes);
    }
    return texts;
}

QList<BoundVolume> boundVolumesOf(QSqlDatabase db, const QVariant &titleKey)
{
    QSqlQuery rows = execSql(db,
        QStringLiteral("SELECT NF, JH, QH FROM TSG_QKBIND WHERE RKSJH = ? "
                       "ORDER BY NF, HDXH, Mey"),
        { titleKey });
    QList<BoundVolume> volumes;
    while (rows.next())
        volumes << BoundVolume { rows.value(QStringLiteral("NF")).toString(),
            rows.value(QStringLiteral("JH")).toString(),
            rows.value(QStringLiteral("QH")).toString() };
    return volumes;
}

QList<CardText> periodicalCardTexts(const CardBatchTable &table)
{
    // The bound volumes are queried once per title row, using that row's RKSJH.
    QSqlQuery rows = execSql(
        table.db(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table.qualifiedName()));
    QList<CardText> texts;
    while (rows.next()) {
        const CardFields title(rows.record());
        texts << periodicalCardText(
            title, boundVolumesOf(table.db(), title.value(QStringLiteral("RKSJH"))));
    }
    return texts;
}

} // namespace lectora::printing
