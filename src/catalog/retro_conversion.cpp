/*
 * Implements the staged-record operations: starting records with staged defaults, deleting a
 * record with its copies and accession numbers, transferring it into the catalogue, and listing or
 * counting cataloguers. Transfer first reads the staged dates and flag and may refuse or ask for
 * confirmation without writing anything. Only then, inside one transaction, does it insert a
 * missing catalogue row using the columns the two tables share. It then copies the staged copies
 * whose numbers are not yet catalogued, recounts the catalogue's copy count and marks the staged
 * row transferred.
 */
#include "catalog/retro_conversion.h"

#include "platform/database_error.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"

#include <QSqlField>

#include <cmath>

namespace lectora {

namespace {

bool isNamed(const QString &name, const char *field)
{
    // Column names are compared without case, so "mey" and "MEY" both match.
    return name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0;
}

// The catalogue's columns that a staged record fills: all of them but the row number,
// the transferred flag and the copy count, which the transfer sets itself.
QStringList transferredColumns(QSqlDatabase db)
{
    // Both column lists are read from the live schema on each call. A catalogue column that the
    // staging table lacks is left out of the insert.
    const QSqlRecord catalogue = db.record(QStringLiteral("TSG_TSGC"));
    const QSqlRecord staged = db.record(QStringLiteral("TSG_SMYB"));
    QStringList columns;
    for (int i = 0; i < catalogue.count(); ++i) {
        const QString name = catalogue.fieldName(i);
        if (isNamed(name, "Mey") || isNamed(name, "XSZR") || isNamed(name, "FBS"))
            continue;
        if (staged.indexOf(name) >= 0)
            columns << name;
    }
    return columns;
}

// Copies the key's staged copies into TSG_TXM in staged order, with a missing JCYES taken as 0,
// and returns how many rows went in. On a repeat transfer this count covers only the new numbers.
int insertMissingCopies(QSqlDatabase db, const QString &key)
{
    // A number any catalogued copy holds is not given twice.
    QSqlQuery q = execSql(db,
        QStringLiteral("INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, CFD, JCYES) "
                       "SELECT Y.SJHRK, Y.XH, Y.TXMBH, Y.CFD, IFNULL(Y.JCYES, 0) FROM TSG_YBTXM Y "
                       "WHERE Y.SJHRK = ? AND NOT EXISTS "
                       "(SELECT 1 FROM TSG_TXM T WHERE T.TXMBH = Y.TXMBH) ORDER BY Y.XH, Y.Mey"),
        { key });
    return q.numRowsAffected();
}

void countCatalogueCopies(QSqlDatabase db, const QString &key)
{
    // FBS becomes the count of every catalogued copy with the key, not just those added now, so
    // after a repeat transfer it matches the copies present.
    execSql(db,
        QStringLiteral("UPDATE TSG_TSGC SET FBS = (SELECT COUNT(*) FROM TSG_TXM WHERE SJHRK = ?) "
                       "WHERE SJHRK = ?"),
        { key, key });
}

} // namespace

CatalogueRecord newStagedRecord(
    const AppState &state, const CatalogueRecord &previous, bool copyPrevious)
{
    CatalogueRecord record = newTitleRecord(state, previous, copyPrevious);
    // Set after newTitleRecord, so it replaces any arrival date that copying the previous record
    // brought along.
    record.insert(QStringLiteral("DGRQ"), dateText(state.WorkDate));
    return record;
}

CatalogueRecord stagedRecordFromNewBook(const AppState &state, const QSqlRecord &registerRow)
{
    CatalogueRecord record = recordFromNewBook(state, registerRow);
    // XSZR is set to false whatever recordFromNewBook put there.
    record.insert(QStringLiteral("XSZR"), false);
    return record;
}

void deleteStagedRecord(QSqlDatabase db, const QString &key)
{
    // A failure of the engine is told after the window's own words.
    withLeadOnFailure(kStagedDeleteFailed, [&] {
        Transaction transaction(db);
        // TSG_TXMCK rows are matched by SJHRK, not through TSG_YBTXM, so deleting the staged
        // copies first loses none of their numbers.
        execSql(db, QStringLiteral("DELETE FROM TSG_YBTXM WHERE SJHRK = ?"), { key });
        // After a transfer the numbers belong to catalogued copies too.
        execSql(db,
            QStringLiteral("DELETE FROM TSG_TXMCK WHERE SJHRK = ? AND NOT EXISTS "
                           "(SELECT 1 FROM TSG_TXM T WHERE T.TXMBH = TSG_TXMCK.TXMBH)"),
            { key });
        execSql(db, QStringLiteral("DELETE FROM TSG_SMYB WHERE SJHRK = ?"), { key });
        transaction.commit();
    });
}

TransferOutcome transferStagedRecord(QSqlDatabase db, const QString &key, bool repeat)
{
    TransferOutcome outcome;
    QSqlQuery staged = execSql(db,
        QStringLiteral("SELECT BMRQ, DGRQ, IFNULL(XSZR, 0) AS XSZR FROM TSG_SMYB WHERE SJHRK = ?"),
        { key });
    // An unknown key is refused with no message and no focus field, which the window passes over
    // silently.
    if (!staged.next()) {
        outcome.status = TransferOutcome::Status::Refused;
        return outcome;
    }
    const QString cataloguedOn = staged.value(QStringLiteral("BMRQ")).toString().trimmed();
    const QString arrivedOn = staged.value(QStringLiteral("DGRQ")).toString().trimmed();
    const bool transferred = staged.value(QStringLiteral("XSZR")).toInt() != 0;
    // The result set is released before the count query and the transaction that follow.
    staged.finish();
    if (cataloguedOn.isEmpty())
        return { TransferOutcome::Status::Refused, kTransferNoCataloguingDate,
            QStringLiteral("BMRQ"), 0 };
    if (arrivedOn.isEmpty())
        return { TransferOutcome::Status::Refused, kTransferNoArrivalDate, QStringLiteral("DGRQ"),
            0 };
    // Dates that are present but unreadable are refused without a message.
    if (!dateFromText(cataloguedOn).isValid() || !dateFromText(arrivedOn).isValid())
        return { TransferOutcome::Status::Refused, {}, {}, 0 };

    const bool catalogued
        = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TSGC WHERE SJHRK = ?"), { key })
              .toInt()
        > 0;
    // Either sign of an earlier transfer needs repeat. With XSZR 0 but SJHRK already catalogued it
    // asks. With XSZR 1 and the catalogue row since deleted it asks too, and with repeat that
    // title is inserted again below.
    if ((transferred || catalogued) && !repeat) {
        outcome.status = TransferOutcome::Status::NeedsConfirmation;
        outcome.message = kTransferRepeatQuestion;
        return outcome;
    }

    Transaction transaction(db);
    // A catalogue record deleted since the first transfer is made again, so copies
    // never arrive without their title.
    if (!catalogued) {
        // XSZR and FBS are written as 0 here. FBS gets its real value from countCatalogueCopies
        // once the copies are in.
        const QString columns = transferredColumns(db).join(QStringLiteral(", "));
        execSql(db,
            QStringLiteral("INSERT INTO TSG_TSGC (") + columns
                + QStringLiteral(", XSZR, FBS) SELECT ") + columns
                + QStringLiteral(", 0, 0 FROM TSG_SMYB WHERE SJHRK = ?"),
            { key });
    }
    // The catalogue row exists before the copies are counted into it, and the staged flag is set
    // last, all under one commit.
    outcome.copiesAdded = insertMissingCopies(db, key);
    countCatalogueCopies(db, key);
    execSql(db, QStringLiteral("UPDATE TSG_SMYB SET XSZR = 1 WHERE SJHRK = ?"), { key });
    transaction.commit();
    outcome.message = kTransferDone;
    return outcome;
}

QStringList cataloguerNames(QSqlDatabase db)
{
    return stringColumn(
        db, QStringLiteral("SELECT MENUCODE FROM tsgyh WHERE BJ = '1' ORDER BY Mey"));
}

SearchStatement stagedRecordsCondition(const QString &cataloguer, bool untransferredOnly)
{
    SearchStatement condition;
    QStringList conditions;
    if (!cataloguer.isEmpty()) {
        conditions << QStringLiteral("BMR = ?");
        condition.values << cataloguer;
    }
    if (untransferredOnly)
        conditions << QStringLiteral("IFNULL(XSZR, 0) = 0");
    condition.sql = conditions.join(QStringLiteral(" AND "));
    return condition;
}

QList<CataloguerCount> countByCataloguer(QSqlDatabase db, const QDate &from, const QDate &to)
{
    const QStringList names = cataloguerNames(db);
    QList<CataloguerCount> counts;
    // With no operator names nothing is counted and no query runs.
    if (names.isEmpty())
        return counts;
    // Values are bound in placeholder order: the two dates first, then one name per "?" of the IN
    // list, so three names give "IN (?,?,?)".
    QVariantList values { dateText(from), dateText(to) };
    for (const QString &name : names)
        values << name;
    QSqlQuery q = execSql(db,
        QStringLiteral("select BMR,COUNT(TITLE) GS from TSG_SMYB WHERE BMRQ >= ? AND BMRQ <= ? "
                       "AND BMR IN (")
            + QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))
            + QStringLiteral(") group by BMR"),
        values);
    while (q.next()) {
        const int records = q.value(QStringLiteral("GS")).toInt();
        // COUNT(TITLE) skips rows whose TITLE is NULL, so a cataloguer whose rows in the period
        // all lack a title counts 0 and is dropped.
        if (records > 0)
            counts << CataloguerCount { q.value(QStringLiteral("BMR")).toString(), records };
    }
    return counts;
}

} // namespace lectora
