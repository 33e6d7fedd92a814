#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QWidget;

namespace lectora {

// A new title (or a new record of the retrospective conversion) gets its copies before its
// first save: the copies dialog writes them at once
// under the title's key, and cancelling the title removes them. A crash (or a kill) between
// the two skips the cancel and would leave copies with no title, which the counter could
// lend. So the key of a title that has copies but no stored record is noted in the same
// transaction that writes its copies, and forgotten in the one that stores the title or
// removes the copies. A noted key is the only thing that marks copies as those of a title
// never saved: copies of a stored title, or copies without a title for any other reason
// (brought over from an older version, found by the integrity check), are never touched.

// The two kinds of record whose copies come first: a catalogue title (copies in TSG_TXM)
// and a record of the retrospective conversion (staged copies in TSG_YBTXM). Each kind
// keeps its notes apart, as a transferred record shares its key with its title.
enum class CopiesOf { Title, StagedRecord };

// Notes `titleKey` as a record whose copies are written before it; inside the caller's
// transaction.
void noteUnsavedTitle(QSqlDatabase db, const QString &titleKey, CopiesOf kind = CopiesOf::Title);
// Forgets the note of `titleKey` (its record was stored or its copies removed); inside the
// caller's transaction.
void forgetUnsavedTitle(QSqlDatabase db, const QString &titleKey, CopiesOf kind = CopiesOf::Title);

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
    QString logLine; // what the operator and the log are told, empty when nothing was found
};
// Removes the copies (and their accession numbers) of every noted record of `kind` that
// was never stored and is not being added in an open window, in one transaction, and
// writes one log line naming them. A lent copy stays with its note, for the loan to be
// returned.
UnsavedCopiesRemoval removeCopiesOfUnsavedTitles(QSqlDatabase db, CopiesOf kind = CopiesOf::Title);

// What a cataloguing window does as it opens, before its rows are read: removes the
// copies of its kind's records never saved, and tells the operator which (information
// icon) once the window is up.
void removeAndTellCopiesOfUnsavedTitles(QWidget *window, QSqlDatabase db, CopiesOf kind);

} // namespace lectora
