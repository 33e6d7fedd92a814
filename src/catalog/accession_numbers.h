#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lectora {

enum class CopiesOf;

struct AppState;

// A typed accession number, trimmed and left-padded with "0" to BarcodeLength.
QString padAccessionNumber(const AppState &state, const QString &typed);

// What the number dialog's text asks for: one number, or a range "first-last" where the
// k characters after the "-" replace the last k characters of the first number.
struct AccessionInput
{
    enum class Status {
        Empty, // nothing typed: the adding loop stops
        Single, // one number
        Range, // first..last (none when last is below first)
        Malformed, // parts that are not whole numbers, or a last part longer than the first
        NeedsConfirmation, // a range of more copies than kLargeRange: ask, then parse again
    };
    Status status = Status::Empty;
    QStringList numbers; // padded, in order
    quint64 count = 0; // numbers in the range
    QString message; // Malformed and NeedsConfirmation
};

// More copies than this in one range are only added after the operator confirms.
constexpr quint64 kLargeRange = 10000;

AccessionInput parseAccessionInput(
    const AppState &state, const QString &text, bool largeRangeConfirmed = false);

// One entry of a title's copy list.
struct CopyEntry
{
    QString number; // TXMBH
    QString location; // CFD, a location name
    bool lent = false; // JCYES

    bool operator==(const CopyEntry &) const = default;
};

// Location names (code table category "CFD") in the table's order.
QStringList copyLocations(QSqlDatabase db);

// A title's copies in list order (their positions XH).
QList<CopyEntry> readCopies(QSqlDatabase db, const QString &titleKey);

struct SaveCopiesOutcome
{
    enum class Status {
        Nothing, // an empty list: nothing happens
        Duplicate, // a number twice in the list or held by another record
        LentCopyRemoved, // the list drops a copy that is lent
        Saved,
    };
    Status status = Status::Nothing;
    QString message;
    int copies = 0; // FBS after a save
};

// Writes a title's copy list in one transaction: its copies (updated in place by number,
// so the write-off fields of a copy that stays survive), its accession numbers and, for a
// title already stored, its copy count FBS. A failure of the engine throws, and nothing
// is written.
SaveCopiesOutcome saveCopies(
    QSqlDatabase db, const QString &titleKey, const QList<CopyEntry> &copies);

// Frees the accession numbers registered under `titleKey` for its copies of `kind`. A
// transferred record shares its key with its catalogue title, so the numbers the other
// kind's copies hold under that key stay registered.
void releaseAccessionNumbers(QSqlDatabase db, CopiesOf kind, const QString &titleKey);

// The same for a staged record of the retrospective conversion: its copies in TSG_YBTXM
// (never lent), its numbers in the shared TSG_TXMCK, its count FBS in TSG_SMYB.
QList<CopyEntry> readStagedCopies(QSqlDatabase db, const QString &recordKey);
SaveCopiesOutcome saveStagedCopies(
    QSqlDatabase db, const QString &recordKey, const QList<CopyEntry> &copies);

// The accession-number check: tells which record holds a number, or gives a number that
// nobody holds back.
struct AccessionCheckOutcome
{
    enum class Status { Empty, InUse, Lent, Released }; // an engine failure throws
    Status status = Status::Empty;
    QString number; // padded
    QString message;
};
AccessionCheckOutcome checkAccessionNumber(
    QSqlDatabase db, const AppState &state, const QString &typed);

// CONTFILE for a chosen content file: upper case, the part after "\HTML\CONTENT\" when
// the path holds it, else the bare file name.
QString contentFileName(const QString &chosenPath);

} // namespace lectora
