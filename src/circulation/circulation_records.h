#pragma once

#include "platform/money_dates.h"
#include "shell/code_field.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace lectora {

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
// The number of copies a reader of the type may hold (0 for a missing type): all the
// returning counter shows of the type.
int readerTypeTotalLimit(QSqlDatabase db, const QString &typeName);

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
// What a counter says of a loan returned at another counter since it was shown.
inline const QString kLoanReturnedElsewhere = QStringLiteral("这笔借阅已在别处还回。");
// What a window says of a reader deleted at another station since it was read.
inline const QString kReaderGoneElsewhere = QStringLiteral("这位读者已在别处被删除。");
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
    bool catalogued = false; // its title's catalogue record exists
};
CopyRecord findCopy(QSqlDatabase db, const QString &barcode);

// A reader found by the card number typed at a counter.
// A copy's code typed or scanned at a counter (code_field.h reads it), padded with "0" to
// the barcode length. A reader's card scanned into the copy's field is refused, not padded
// into a copy's code and offered.
CodeReading copyCodeAtCounter(QSqlDatabase db, const AppState &state, const QString &typed);
// A reader's card number typed or scanned, padded with "0" to the card number length.
CodeReading cardNumberAtCounter(const AppState &state, const QString &typed);

// What a run of characters typed into a field at a counter is by its form: a copy's code
// (all the digits of one, or its printed label), a card (the whole length of a card
// number, or its label), or neither (a title, a name, days or an amount typed by hand).
enum class ScanKind { None, Copy, Card };
ScanKind scanKind(const AppState &state, const QString &typed);

struct ReaderByCard
{
    bool ok = false;
    QString message; // the refusal, for an information box
    QString card; // the number padded as stored
    ReaderRecord reader;
};
// Fills `result` with the padded number and its reader: false, with `notFound` as the
// message when no reader holds the card, with the refusal of a text that is no card
// number (the card then left empty), and with no message when nothing was typed.
bool findReaderByCard(ReaderByCard &result, QSqlDatabase db, const AppState &state,
    const QString &typedCard, const QString &notFound);

// A reader found by card with his open loans in lending order.
struct ReaderLoans : ReaderByCard
{
    int LT_SUM = 0; // of his reader type
    QList<LoanRecord> loans;
};

} // namespace lectora
