#pragma once

#include "circulation/reader_groups.h"

#include <QDate>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lectora {

struct AppState;

// The 23 loan classes of the circulation parameters, in the order their field pairs
// ("LT_" + class, "LT_" + class + "_DAY") stand in TSG_LTCS.
const QStringList &readerTypeClasses();
// The label of a class in the parameters window ("A马恩列毛" ...).
QString readerTypeClassLabel(const QString &loanClass);
// The fields of a class in TSG_LTCS: copies a reader may hold, and loan days.
QString countField(const QString &loanClass);
QString daysField(const QString &loanClass);

// IC-card use of a reader type.
inline const QString kIcAll = QStringLiteral("全部使用");
inline const QString kIcSome = QStringLiteral("部分使用");
inline const QString kIcNone = QStringLiteral("全不使用");

// One row of TSG_LTCS. Numbers are null when left empty.
struct ReaderTypeParams
{
    QString LXBH;
    QString LXMC;
    QVariant LT_LIMT;
    QVariant LT_SUM;
    QString LT_ICTF = kIcNone;
    QDate LT_SYSDATE;
    QMap<QString, QVariant> counts; // class -> copies a reader may hold
    QMap<QString, QVariant> days; // class -> loan days
};

// A type number of one character is stored with a leading "0" (7 becomes 07).
QString padReaderTypeNumber(const QString &typed);

// The row of a type number; an empty LXBH when there is none.
ReaderTypeParams readReaderType(QSqlDatabase db, const QString &number);

// Typing class A once during an addition: its count and days go to every other class.
void copyClassAToAll(ReaderTypeParams &type);

// True when another type (not the one numbered `originalNumber`) has the name.
bool readerTypeNameTaken(QSqlDatabase db, const QString &name, const QString &originalNumber);

using ReaderTypeSaveOutcome = GroupSaveOutcome;

// Validates and writes a type (new when `originalNumber` is empty, else the row of that
// number), stamping LT_SYSDATE with the working date. A change of name or number is
// carried to the readers of the type (and a number to the departments naming it as
// their default) in the same transaction, so no reader loses his parameters. A type
// deleted at another station since it was read is refused with a message. A failure of
// the engine throws (DbError); the window tells it by its engine code.
ReaderTypeSaveOutcome saveReaderType(QSqlDatabase db, const AppState &state, ReaderTypeParams type,
    const QString &originalNumber = {});

// The question before a delete.
QString readerTypeDeleteQuestion(const QString &name);

// Deletes a type that no reader uses; refuses, naming the count, otherwise. A failure of
// the engine throws.
DeleteOutcome deleteReaderType(QSqlDatabase db, const QString &number);

} // namespace lectora
