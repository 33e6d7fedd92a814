#pragma once

#include "platform/money_dates.h"
#include "shell/card_validity.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace lectora {

// The refusal of a copy over the reader's total or class limit.
inline const QString kClassLimitReached
    = QStringLiteral("该读者不能借这本书，已超过该类图书流通限制！");

struct AppState;

// A reader row, photo included (shown from memory).
struct ReaderRecord
{
    bool found = false;
    QString ZJNO;
    QString READNAME;
    QString BMNAME;
    QString LXBH;
    QString READLX;
    QDate SENDDATE;
    QString YXNO;
    QString ICPASS;
    bool LOSEBJ = false;
    QByteArray ZP;
};
ReaderRecord findReader(QSqlDatabase db, const QString &card);

// The circulation parameters of a reader type, found by its name.
struct ReaderType
{
    bool found = false;
    QString LXBH;
    QString LXMC;
    int LT_LIMT = 0;
    int LT_SUM = 0;
    QHash<QString, int> classLimits; // by loan class
    QHash<QString, int> classDays;
};
ReaderType findReaderType(QSqlDatabase db, const QString &typeName);

// A loan row.
struct LoanRecord
{
    bool found = false;
    QString LTSJH;
    QString ZJNO;
    QString READNAME;
    QString READLX;
    QString BMNAME;
    QString TXMBH;
    QString TITLE;
    QString SSH;
    QString TSFLH;
    QDate JSDATE;
    QDate YHDATE;
    QDate HSDATE;
    bool HSBJ = false;
    int CQTS = 0;
    qint64 FKJE = 0; // fen
};
// The open loan of a copy (at most one), by its padded barcode.
LoanRecord findOpenLoanOfCopy(QSqlDatabase db, const QString &barcode);
LoanRecord findLoan(QSqlDatabase db, const QString &loanKey);
// A reader's open loans in lending order.
QList<LoanRecord> openLoansOfReader(QSqlDatabase db, const QString &card);
int openLoanCount(QSqlDatabase db, const QString &card);
// Open loans whose title contains `text` (as typed; "%" and "_" are no wildcards).
QList<LoanRecord> openLoansByTitle(QSqlDatabase db, const QString &text);
// Unpaid fee rows of a card.
int unpaidFeeCount(QSqlDatabase db, const QString &card);

// LIKE pattern for text taken as typed: "%", "_" and "\" escaped (ESCAPE '\').
QString likeEscaped(const QString &text);

// The copy with its title, as lending needs it.
struct CopyRecord
{
    bool found = false;
    QString TXMBH;
    QString SJHRK;
    bool JCYES = false;
    QString ZXNO;
    QString TITLE;
    QString SSH;
    QString FLH;
    QString DYZRZ;
    QString CBZ;
    qint64 HDFS = 0; // fen
    int FBS = 0;
};
CopyRecord findCopy(QSqlDatabase db, const QString &barcode);

// The reader entered at the lending counter.
struct LendingReader
{
    enum class Refusal { None, NotFound, Lost, NoType, Expired, OverLimit };
    bool ok = false;
    Refusal refusal = Refusal::None;
    QString message; // refusal, shown in an information box
    QString card; // the padded card number
    ReaderRecord reader;
    ReaderType type;
    int openLoanCount = 0;
};

// The copy named at the counter.
struct LendingCopy
{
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

struct LendOutcome
{
    bool ok = false;
    bool blockedByFees = false; // refused before anything was written
    bool limitReached = false; // the reader now holds his total limit
    QString message; // for the information box (empty after a failed posting)
    QString status; // for the status bar
};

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
    // Records the loan; raises the reader's open-loan count on success.
    LendOutcome lend(LendingReader &reader, const LendingCopy &copy) const;

private:
    QSqlDatabase m_db;
    const AppState &m_state;
};

} // namespace lectora
