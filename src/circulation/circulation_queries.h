#pragma once

#include "circulation/circulation_records.h"
#include "shell/query_builder.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lectora {

// Fields the circulation queries do not offer for searching.
inline const QString kReaderQueryExcludes = QStringLiteral("^ICPASS^ICTF^LOSEBJ^YXNO^ZP^");
inline const QString kTitleQueryExcludes = QStringLiteral(
    "^BBBC^BLCBM^BLTITLE^BMR^BMRQ^CBBZ^CBM^DGRQ^FCBM^FJ^FLH^FLMC^FTITLE^FYZ^HDFS^ISBN^JS^PH^"
    "PJH^QTZRZ^SJHRK^TB^TS_TXM^WXLX^XSZR^YJCS^ZD^ZPYZ^ZTC^");

// The computed columns each list carries as empty placeholders.
inline const QStringList kReaderComputedColumns { QStringLiteral("JSZS"), QStringLiteral("SHRQ") };
inline const QStringList kTitleComputedColumns { QStringLiteral("GCSY") };

// `statement` (a "SELECT * FROM ..." of the query builder) with empty columns named
// `computed` added to each row, values and order unchanged.
BuiltStatement withComputedColumns(const BuiltStatement &statement, const QStringList &computed);
// No rows of `table`, but its columns and the computed ones: a list before its search.
QString emptyListStatement(const QString &table, const QStringList &computed);

// A reader's open loans with their overdue mark ("未超期" when due on or after
// `workDate`, else "已超期"): SSH, TXMBH, TITLE, JSDATE, YHDATE, CQBJ.
BuiltStatement readerLoansStatement(const QString &card, const QDate &workDate);

// Makes the work table tsg_ltcxsm in TSGTMP anew with one row per copy of the title
// `titleKey`, carrying the title's `title` and `callNo`. Returns the number of rows.
// Throws DbError.
int fillTitleCopies(
    QSqlDatabase db, const QString &titleKey, const QString &title, const QString &callNo);
// The rows of tsg_ltcxsm in the copy list's column order.
QString titleCopiesStatement();

// The reader who holds the copy `barcode` on an open loan; `found` is false when the
// copy is not out.
ReaderRecord findBorrower(QSqlDatabase db, const QString &barcode);

} // namespace lectora
