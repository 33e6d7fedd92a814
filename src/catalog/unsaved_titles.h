#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lectora {

// A new title gets its copies before its first save: the copies dialog writes them at once
// under the title's key, and cancelling the title removes them. A crash (or a kill) between
// the two skips the cancel and would leave copies with no title, which the counter could
// lend. So the key of a title that has copies but no stored record is noted in the same
// transaction that writes its copies, and forgotten in the one that stores the title or
// removes the copies. A noted key is the only thing that marks copies as those of a title
// never saved: copies of a stored title, or copies without a title for any other reason
// (brought over from an older version, found by the integrity check), are never touched.

// Notes `titleKey` as a title whose copies are written before its record; inside the
// caller's transaction.
void noteUnsavedTitle(QSqlDatabase db, const QString &titleKey);
// Forgets the note of `titleKey` (its record was stored or its copies removed); inside the
// caller's transaction.
void forgetUnsavedTitle(QSqlDatabase db, const QString &titleKey);

// Held by a window while it adds a new title: its copies stay however long the edit lasts.
class TitleBeingAdded
{
public:
    explicit TitleBeingAdded(QString titleKey);
    ~TitleBeingAdded();
    TitleBeingAdded(const TitleBeingAdded &) = delete;
    TitleBeingAdded &operator=(const TitleBeingAdded &) = delete;

private:
    QString m_key;
};

struct UnsavedCopiesRemoval
{
    QStringList titles; // keys whose copies went
    QStringList copies; // their barcodes
    QStringList lentKept; // lent copies of such titles, kept with their loans
    QString logLine; // what the log is told, empty when nothing was found
};
// Removes the copies (and their accession numbers) of every noted title that was never
// stored and is not being added in an open window, in one transaction, and writes one
// log line naming them. A lent copy stays with its note, for the loan to be returned.
UnsavedCopiesRemoval removeCopiesOfUnsavedTitles(QSqlDatabase db);

} // namespace lectora
