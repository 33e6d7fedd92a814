#pragma once

#include "platform/report/report.h"

#include <QSqlDatabase>
#include <QString>

namespace lectora {

// Columns of a printed list that no table holds but that are looked up for each row:
// copies of a title on the shelf, open loans of a reader, the end of a reader's card.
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
    // "YYYY-M-D": the card's issue date moved on by the years its reader type allows.
    QString cardEndDate(const QVariant &zjno, const QVariant &readerType) const;

private:
    QSqlDatabase m_db;
};

} // namespace lectora
