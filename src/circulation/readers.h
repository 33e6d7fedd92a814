#pragma once

#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lectora {

struct AppState;

// One row of TSG_READER.
struct Reader
{
    QString ZJNO; // card number
    QString READNAME;
    QString BMNAME; // department name
    QString LXBH; // reader-type code
    QString READLX; // reader-type name
    QDate SENDDATE; // issue date of the card
    QString YXNO; // identity document
    QVariant YJYJ; // deposit (money), null when none
    bool ICTF = false;
    QString ICPASS;
    bool LOSEBJ = false;
    QByteArray ZP; // JPEG bytes; empty when there is no photo
};

// A typed or scanned card number, trimmed and left-padded with "0" to CardNoLength (at
// most 15 zeros are added); an empty number stays empty.
QString padCardNumber(const AppState &state, const QString &typed);

// A new reader as "增加" starts it: issued on the working date, no IC card, not lost.
Reader newReader(const AppState &state);
// What "复制前条记录" carries from the previous reader into a new one.
void copyPreviousReader(Reader &target, const Reader &previous);

// The reader of a card number (compared as stored); nullopt-like: empty ZJNO when none.
Reader readReader(QSqlDatabase db, const QString &cardNo);
bool readerExists(QSqlDatabase db, const QString &cardNo);
// Every card number in card-number order.
QStringList readerCardNumbers(QSqlDatabase db);

// The default type of a department: code and name, both empty when the department has
// none or its code matches no type.
struct TypeChoice
{
    QString LXBH;
    QString LXMC;
    QString LT_ICTF;
};
TypeChoice departmentDefaultType(QSqlDatabase db, const QString &departmentName);
TypeChoice readerTypeChoice(QSqlDatabase db, const QString &typeName);

// Saving an existing reader with the IC-card tick cleared while he has a card number
// asks whether to keep that number.
bool asksToKeepIcCard(const Reader &reader, bool existing);
// After "读者部门为空！" while no department exists yet: the windows to open first.
inline const QString kNoDepartmentsYet
    = QStringLiteral("\n还没有任何读者部门：请先在“流通参数设置”中登记读者类型，"
                     "再在“读者部门登记”中登记部门。");
inline const QString kKeepIcCardQuestion = QStringLiteral("  是否保留原由的IC卡号？  ");

struct ReaderSaveOutcome
{
    enum class Status { Saved, Invalid, Duplicate };
    Status status = Status::Invalid;
    QString message; // validation message (information icon)
    QString focusField; // where the focus goes
    QString statusText; // "数据写入成功。"
    bool ok() const { return status == Status::Saved; }
};

// Validates and writes a reader: new when `originalCardNo` is empty, else the row of that
// card. The department must name an existing department, the reader type an existing
// type (its code is taken from it), and the card number must be free; a reader deleted at
// another station since it was read is refused (kReaderGoneElsewhere). One transaction; a
// failure of the engine throws, told after "数据写入失败。".
ReaderSaveOutcome saveReader(
    QSqlDatabase db, const AppState &state, Reader reader, const QString &originalCardNo = {});

// What a reader still owes the library.
struct ReaderObligations
{
    int openLoans = 0;
    int unpaidFees = 0;
    bool any() const { return openLoans > 0 || unpaidFees > 0; }
};
// Open loans (HSBJ not set) and unpaid fee rows (PAYED "0") of a card, the card number
// compared case-blind.
ReaderObligations readerObligations(QSqlDatabase db, const QString &cardNo);

QString readerDeleteQuestion(const QString &name);

struct ReaderDeleteOutcome
{
    bool ok = false;
    QString message;
};
// Deletes the reader row only (his returned loans and paid fees stay); refused while he
// has open loans or unpaid fees. A failure of the engine throws.
ReaderDeleteOutcome deleteReader(QSqlDatabase db, const QString &cardNo);

} // namespace lectora
