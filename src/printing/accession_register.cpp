/*
 * Builds the SQL for the accession register. It takes the copies in TSG_TXM whose barcode lies in
 * a range and left-joins each to its title row in TSG_TSGC. The join is wrapped in a sub-select so
 * that the outer ORDER BY can name the register's columns bare.
 */
#include "printing/accession_register.h"

#include "shell/sort_order.h"

namespace lectora::printing {

QStringList accessionRegisterColumns()
{
    return QStringLiteral("TXMBH,TITLE,DYZRZ,FLH,SSH,PJH,JS,CFD,CBZ,CBD,CBRQ,BBBC,HDFS,ISBN")
        .split(QLatin1Char(','));
}

BuiltStatement accessionRegisterStatement(
    const QString &first, const QString &last, const QString &orderClause)
{
    QStringList selected;
    for (const QString &column : accessionRegisterColumns()) {
        // Only the barcode and the location come from the copy row A; every other column comes
        // from the title row B, so a copy with no title shows those columns empty.
        const bool copyColumn = column == QLatin1String("TXMBH") || column == QLatin1String("CFD");
        selected << (copyColumn ? QStringLiteral("A.") : QStringLiteral("B.")) + column;
    }
    // The join stands in a sub-select, so an order names the register's columns without
    // a table before them.
    const bool ordered = !orderClause.trimmed().isEmpty()
        && isAcceptedOrderClause(orderClause, accessionRegisterColumns());
    // BETWEEN needs the low end first, and the ends are compared as texts: first "0005" with last
    // "0002" binds "0002", "0005".
    const bool reversed = first > last;
    return { QStringLiteral("SELECT * FROM (SELECT ") + selected.join(QStringLiteral(", "))
            + QStringLiteral(" FROM TSG_TXM A LEFT JOIN TSG_TSGC B ON B.SJHRK = A.SJHRK "
                             "WHERE A.TXMBH BETWEEN ? AND ?) ")
            + (ordered ? orderClause.trimmed() : QStringLiteral("ORDER BY TXMBH")),
        { reversed ? last : first, reversed ? first : last } };
}

} // namespace lectora::printing
