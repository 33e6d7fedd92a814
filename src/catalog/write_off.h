#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QSqlQueryModel;

namespace lectora {

struct AppState;

// --- Write-off numbers -------------------------------------------------------------

// The number after `number` in a batch: a number led by "0" keeps its width, any other
// grows like an integer ("9" gives "10"). Never wraps round. Throws ConversionError when
// the number holds anything but digits.
QString nextWriteoffNumber(const QString &number);
// The numbers a batch of `count` rows starting at `first` gives out, in order.
QStringList writeoffNumberRange(const QString &first, int count);

// The size of ZXNO of TSG_TXM in the field dictionary (0 when it has none).
int writeoffNumberMaxLength(QSqlDatabase db);

// The first of `numbers` that a copy of TSG_TXM already carries as its write-off number,
// or nothing. `exceptBarcode` leaves one copy out of the search.
std::optional<QString> usedWriteoffNumber(
    QSqlDatabase db, const QStringList &numbers, const QString &exceptBarcode = {});

// --- Messages ----------------------------------------------------------------------

inline const QString kWriteoffNumberEmpty = QStringLiteral("   注销号为空，不能注销！  ");
inline const QString kWriteoffNumberUsed = QStringLiteral("   注销号重复，不能注销！  ");
// A lent copy is out of the library: it is returned before it can be written off.
QString lentCopyMessage(const QString &barcode);
QString restoreCopyQuestion(const QString &barcode);
// Asked before a batch that covers the whole list.
QString batchWriteoffQuestion(int copies);
QString batchRestoreQuestion(int copies);

// --- Writing off and restoring -----------------------------------------------------

struct WriteoffOutcome
{
    // A failure of the engine is no outcome: it throws, and nothing was written.
    enum class Status {
        Done,
        Refused, // a check failed; nothing was written
    };
    Status status = Status::Done;
    QString message;
    int copies = 0; // copies changed
};

struct WriteoffEntry
{
    QString number; // ZXNO
    QDate date; // ZXDATE
    QString reason; // ZXREASON
};

// The copy of `barcode` written off with `entry`; refused when the number is empty or
// carried by another copy, or when the copy is lent. A barcode that no copy has changes
// nothing (Done, 0 copies).
WriteoffOutcome writeOffCopy(QSqlDatabase db, const QString &barcode, const WriteoffEntry &entry);

// The copies of `barcodes`, in order, written off on `date` with consecutive numbers from
// `firstNumber`, all in one transaction. Barcodes that no copy has are skipped and take
// no number. Refused, with nothing written, when a copy is lent, when a number of the
// range is already used, or when a number would be longer than `maxLength` (0: no limit).
WriteoffOutcome writeOffCopies(QSqlDatabase db, const QStringList &barcodes,
    const QString &firstNumber, const QDate &date, const QString &reason, int maxLength);

// The three write-off fields of the copies emptied, in one transaction.
WriteoffOutcome restoreCopies(QSqlDatabase db, const QStringList &barcodes);

// --- The list ----------------------------------------------------------------------

// Runs a list statement with its bound values into `model`, every row fetched. Throws
// DbError.
void fillListModel(
    QSqlQueryModel *model, QSqlDatabase db, const QString &sql, const QVariantList &values);

// The list of every copy with its title, ordered by `field` (one of the list's columns,
// taken from the dictionary). nullopt when the field is not one of them.
std::optional<QString> writeoffSortStatement(QSqlDatabase db, const QString &field);

// The columns of the list grid: captions, fields and widths of the window's design.
struct WriteoffListColumn
{
    const char *caption;
    const char *field;
    int width;
};
extern const WriteoffListColumn kWriteoffListColumns[8];

// The written-off copies of a date range with their titles and prices, one row per copy.
struct WrittenOffStatement
{
    QString sql;
    QVariantList values;
};
WrittenOffStatement writtenOffStatement(const QDate &from, const QDate &to);
// The sum of the prices of those copies in fen, rounded once per copy.
qint64 writtenOffTotalFen(QSqlDatabase db, const QDate &from, const QDate &to);
// "￥" and the amount with two decimals.
QString writtenOffTotalText(qint64 fen);

} // namespace lectora
