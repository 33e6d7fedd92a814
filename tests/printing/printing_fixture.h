/*
 * Seeds the catalogue for the printing tests: addPrintingTitle writes one TSG_TSGC row and one
 * TSG_TXM row per barcode, both under the same key.
 */
#pragma once

// A small catalogue for the printing tests: titles with call numbers and copies.

#include "platform/sql_query.h"

#include <QSqlDatabase>
#include <QStringList>

namespace lectora::test {

inline void addPrintingTitle(QSqlDatabase db, const QString &key, const QString &title,
    const QString &callNumber, const QStringList &barcodes, const QString &volume = {})
{
    // PJH takes the call number's part after its first slash, so "TP311/0001" gives "0001"; FBS is
    // the barcode count.
    execSql(db,
        QStringLiteral("INSERT INTO TSG_TSGC (SJHRK, TITLE, DYZRZ, SSH, FLH, PJH, JS, HDFS, FBS, "
                       "CBZ) VALUES (?, ?, '张三', ?, 'TP311', ?, ?, 12.5, ?, '科学出版社')"),
        { key, title, callNumber, callNumber.section(QLatin1Char('/'), 1), textValue(volume),
            int(barcodes.size()) });
    // XH numbers the copies from 1 in the order the barcodes are given.
    int copy = 0;
    for (const QString &barcode : barcodes)
        execSql(db,
            QStringLiteral("INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, CFD) VALUES (?, ?, ?, '书库')"),
            { key, QString::number(++copy), barcode });
}

} // namespace lectora::test
