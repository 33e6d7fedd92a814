#pragma once

#include "shell/query_builder.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lectora {

// The narrowing of the notice list chosen in its condition dialog. An empty (or blank)
// text adds no condition; the others are matched as typed.
struct OverdueConditions
{
    QString TITLE;
    QString SSH;
    QString TSFLH;
    QString TXMBH;
    QString READNAME;
    QString READLX;
    QString BMNAME;
    bool fuzzy = false; // "模糊": the field contains the text; else it equals it
};

// The columns of the notice list, in the grid's order.
const QStringList &overdueNoticeColumns();

// The loans still out whose due date is on or before `dueDate`, narrowed by
// `conditions` and put in the stored order when that names fields of the loan table
// only. Every typed value is bound.
BuiltStatement overdueNoticeStatement(QSqlDatabase db, const QDate &dueDate,
    const OverdueConditions &conditions, const QString &orderClause);

// The barcode as the condition dialog completes it: a text shorter than the barcode
// length gets leading zeros; an empty one stays empty.
QString padNoticeBarcode(const QString &typed, int barcodeLength);

} // namespace lectora
