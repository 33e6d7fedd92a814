#pragma once

// Rows the reader tests build on: reader types, departments, readers, and loan and fee
// rows for the checks that look at what a reader still owes.

#include "circulation/departments.h"
#include "circulation/reader_types.h"
#include "circulation/readers.h"
#include "platform/dictionary.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"

#include <QSqlDatabase>

namespace lectora::test {

// The loan and fee tables come with the circulation dictionary; a tree made before it
// was there gets the fields these tests use.
inline void ensureLoanTables(QSqlDatabase db)
{
    if (!tableExists(db, QStringLiteral("TSG_TSLT")))
        execSql(db,
            QStringLiteral("CREATE TABLE TSG_TSLT (Mey INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "LTSJH TEXT, ZJNO TEXT, READNAME TEXT, TXMBH TEXT, HSBJ INTEGER)"));
    if (!tableExists(db, QStringLiteral("TSG_DZFK")))
        execSql(db,
            QStringLiteral("CREATE TABLE TSG_DZFK (Mey INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "SJHFK TEXT, ZJNO TEXT, FKJE REAL, PAYED TEXT)"));
}

inline void addLoan(QSqlDatabase db, const QString &cardNo, bool returned)
{
    execSql(db, QStringLiteral("INSERT INTO TSG_TSLT (ZJNO, TXMBH, HSBJ) VALUES (?, ?, ?)"),
        { cardNo, QStringLiteral("000000000000001"), int(returned) });
}

inline void addFee(QSqlDatabase db, const QString &cardNo, bool paid)
{
    execSql(db, QStringLiteral("INSERT INTO TSG_DZFK (ZJNO, FKJE, PAYED) VALUES (?, ?, ?)"),
        { cardNo, 1.5, paid ? QStringLiteral("1") : QStringLiteral("0") });
}

inline void addType(QSqlDatabase db, const QString &number, const QString &name,
    const QString &ic = QStringLiteral("全不使用"))
{
    execSql(db,
        QStringLiteral(
            "INSERT INTO TSG_LTCS (LXBH, LXMC, LT_LIMT, LT_SUM, LT_ICTF) VALUES (?, ?, 4, 10, ?)"),
        { number, name, ic });
}

inline void addDepartment(
    QSqlDatabase db, const QString &code, const QString &name, const QString &type)
{
    execSql(db, QStringLiteral("INSERT INTO TSG_DZBM (BMDH, BMMC, LXBH) VALUES (?, ?, ?)"),
        { code, name, type });
}

inline void addReader(QSqlDatabase db, const QString &cardNo, const QString &name,
    const QString &department, const QString &typeName, const QString &typeNumber)
{
    execSql(db,
        QStringLiteral(
            "INSERT INTO TSG_READER (ZJNO, READNAME, BMNAME, READLX, LXBH, SENDDATE, ICTF, LOSEBJ) "
            "VALUES (?, ?, ?, ?, ?, '2026-09-01', 0, 0)"),
        { cardNo, name, department, typeName, typeNumber });
}

inline int countRows(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    return scalar(db, sql, values).toInt();
}

} // namespace lectora::test
