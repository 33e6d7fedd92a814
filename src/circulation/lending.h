#pragma once

#include "circulation/circulation_records.h"
#include "shell/card_validity.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace lectora {

struct AppState;

// The reader entered at the lending counter.
struct LendingReader : ReaderByCard
{
    enum class Refusal { None, NotFound, Lost, NoType, Expired, OverLimit };
    Refusal refusal = Refusal::None;
    ReaderType type;
    int openLoanCount = 0;
};

// The copy named at the counter.
struct LendingCopy
{
    // Why the copy cannot be lent; the counter decides by it, the message is only shown.
    enum class Refusal { None, NotFound, NotCatalogued, Lent, WrittenOff, OverClassLimit };
    Refusal refusal = Refusal::None;
    bool ok = false;
    QString message;
    QString barcode;
    CopyRecord copy;
    QString loanClass;
    QDate lendDate;
    QDate dueDate;
};

struct TitlePick
{
    QString TITLE;
    QString DYZRZ;
    QString TXMBH;
};

// The refusal of a copy lent, written off or deleted at another station since the counter
// checked it.
inline const QString kCopyTakenElsewhere = QStringLiteral("这册书已在别处借出、注销或删除。");

struct LendOutcome
{
    bool ok = false;
    bool blockedByFees = false; // refused before anything was written
    bool copyTaken = false; // refused: kCopyTakenElsewhere; nothing was written
    bool limitReached = false; // the reader now holds his total limit
    QString message; // for the information box: the refusal, or the loan recorded
    QString status; // for the status bar: the loan recorded, or the copy refused
};

// The status bar's text of a loan that could not be recorded.
QString lendFailedStatus(const QString &title);

// The lending counter's rules: the reader's card and limits, the copy and its class
// limit, and the posting of the loan in one transaction.
class LendingService
{
public:
    LendingService(QSqlDatabase db, const AppState &state);

    LendingReader checkReader(const QString &typedCard) const;
    LendingCopy checkCopy(const LendingReader &reader, const QString &typedBarcode) const;
    // Copies on the shelf whose title contains `text`.
    QList<TitlePick> titlePicks(const QString &text) const;
    // Records the loan; raises the reader's open-loan count on success. A copy taken at
    // another station since it was checked is refused (copyTaken) and nothing is written.
    // A failure of the engine records nothing and throws DbError telling lendFailedStatus()
    // and the engine's reason.
    LendOutcome lend(LendingReader &reader, const LendingCopy &copy) const;

private:
    QSqlDatabase m_db;
    const AppState &m_state;
};

} // namespace lectora
