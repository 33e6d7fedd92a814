#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lectora {

// One column of a sort order as the operator sees it.
struct SortEntry
{
    QString caption;
    bool descending = false;

    bool operator==(const SortEntry &) const = default;
};

// A field of the dictionary the sort dialog offers.
struct SortField
{
    QString field;
    QString caption;
};

// A sort order in its two forms: the ORDER BY clause for the caller's query and the
// readable text kept beside it ("正题名+登记号 降序").
struct SortOrder
{
    QString clause;
    QString text;

    bool operator==(const SortOrder &) const = default;
};

// Splits a readable order text at "+"; a part containing "降序" is descending.
QList<SortEntry> parseSortOrderText(const QString &text);
// The clause and text of `entries`; an entry whose caption is no dictionary caption
// (case-blind) is left out of both, so the text never shows an order not applied.
SortOrder buildSortOrder(const QList<SortEntry> &entries, const QList<SortField> &fields);
// The line of the order list: the caption padded to 25 columns (a Chinese character is
// two) and "↑" or "↓".
QString sortEntryLine(const SortEntry &entry);
// The entry of a line of the order list.
SortEntry sortEntryOfLine(const QString &line);

// The dictionary fields of a table in the engine's order (no ordering asked).
QList<SortField> sortFieldsOf(QSqlDatabase db, const QString &table);

// A stored ORDER BY clause is put into a statement only when it is nothing but
// "ORDER BY" and fields of `fields` (case-blind), each optionally followed by ASC or
// DESC, separated by ","; an empty clause is accepted as no order.
bool isAcceptedOrderClause(const QString &clause, const QStringList &fields);

} // namespace lectora
