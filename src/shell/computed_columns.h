#pragma once

#include "platform/report/report.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lectora {

// Columns of a printed list or a grid that no table holds but that are looked up for
// each row: copies of a title on the shelf, open loans of a reader, the end of a
// reader's card.
class ComputedColumns
{
public:
    explicit ComputedColumns(QSqlDatabase db)
        : m_db(db)
    { }

    // "GCSY", "SYS", "JSZS" or "SHRQ", any letter case.
    static bool isComputed(const QString &name);

    // The text of column `name` for the row of `context`. Throws DbError when a lookup
    // fails, which ends the report.
    QString text(const QString &name, const report::RowContext &context) const;

    // Copies of the title `sjhrk` neither lent nor written off.
    int copiesOnShelf(const QVariant &sjhrk) const;
    // Loans of the reader not yet returned.
    int openLoans(const QVariant &zjno) const;
    // "YYYY-M-D": the end of the reader's card, his issue date moved on by the card
    // years of `readerType`; empty when he has no issue date.
    QString cardEndDate(const QVariant &zjno, const QVariant &readerType) const;

    // The same counts for many rows at once, so a grid asks once for the rows it shows.
    // Keys are the card numbers and title keys as given; one missing from the result
    // counts 0.
    QHash<QString, int> openLoansOf(const QStringList &cards) const;
    QHash<QString, int> copiesOnShelfOf(const QStringList &titleKeys) const;
    // The card years of every reader type, by type name.
    QHash<QString, int> cardYearsByType() const;

private:
    QHash<QString, int> countsByKey(
        const QString &sqlHead, const QString &sqlTail, const QStringList &keys) const;

    QSqlDatabase m_db;
};

} // namespace lectora
