#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lectora {

class Dictionary;

// Tables of the dictionary that do not live in a library database: the activity log
// has its own file, and the single-user lock is a lock file.
bool livesOutsideLibraryDatabase(const QString &table);

// Makes a new library database in an empty `db`: fsysdata and fsysinde with their rows,
// every dictionary table, the start rows of data/start, and the table-password hash.
// Runs in one transaction; throws DbError.
void createLibraryDatabase(QSqlDatabase db, const QString &tablePassword);

// What makes a loan open: its return flag false or NULL (rows written by older versions
// and imports leave it NULL). Written the same way as the partial indexes below, so a
// query that carries it as a term of its WHERE can seek on them; `alias` prefixes the
// column ("A." for "A.HSBJ").
QString openLoanSql(const QString &alias = QString());

// Indexes the counter's lookups seek on besides the dictionary's own: a reader's open
// loans (with their class numbers, for the counts), the open loan of a barcode compared
// case-blind, and copies by barcode case-blind; and the titles' class, price and copies,
// which the holdings by class are counted from. Made with a new library; an older one
// gets them when it is opened.
void ensureLookupIndexes(QSqlDatabase db);

// Rows of one start-data file: its header line names the fields.
struct StartRows
{
    QString table;
    QStringList fields;
    QList<QVariantList> rows;
};
StartRows parseStartRows(const QString &table, const QString &text);
QList<StartRows> shippedStartRows();

// Inserts rows into a table, empty texts as NULL; throws DbError.
void insertRows(QSqlDatabase db, const StartRows &rows);

} // namespace lectora
