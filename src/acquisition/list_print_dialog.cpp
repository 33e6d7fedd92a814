#include "acquisition/list_print_dialog.h"

#include "platform/database.h"

#include <QLineEdit>

namespace lectora {

namespace {

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

BuiltStatement orderListStatement(QSqlDatabase db, const ListFilter &filter)
{
    Q_UNUSED(db);
    return { QStringLiteral("SELECT *, ROUND(IFNULL(FBS, 0) * IFNULL(YDJG, 0), 2) AS SUMHJJE "
                            "FROM TSG_TSZD WHERE YDRQ >= ? AND YDRQ <= ? ORDER BY YDRQ, Mey"),
        { filter.from.toString(Qt::ISODate), filter.to.toString(Qt::ISODate) } };
}

void dropRegistrationList(QSqlDatabase db)
{
    execSql(db, QStringLiteral("DROP TABLE IF EXISTS TSGTMP.tsg_print"));
}

BuiltStatement fillRegistrationList(QSqlDatabase db, const ListFilter &filter)
{
    dropRegistrationList(db);
    execSql(db,
        QStringLiteral("CREATE TABLE TSGTMP.tsg_print (BBBC TEXT, CBBZ TEXT, CBD TEXT, CBM TEXT, "
                       "CBRQ TEXT, CBS TEXT, DYZRZ TEXT, FBS INTEGER, ISBN TEXT, KB TEXT, "
                       "TITLE TEXT, WXLX TEXT, YDJG REAL, YSJS TEXT, ZDH TEXT, ZPYZ TEXT, "
                       "YDCJ REAL, SDSL INTEGER, HJCJ REAL, FTITLE TEXT, FLH TEXT, FXDW TEXT, "
                       "DGH TEXT)"));
    execSql(db, QStringLiteral("ALTER TABLE TSGTMP.tsg_print ADD COLUMN DGRQ TEXT"));

    QString sql = QStringLiteral(
        "INSERT INTO TSGTMP.tsg_print (SDSL, BBBC, CBBZ, CBD, CBM, CBRQ, CBS, DGRQ, DYZRZ, FBS, "
        "ISBN, KB, TITLE, WXLX, YDJG, YSJS, ZDH, ZPYZ, FTITLE, FLH, FXDW, DGH, YDCJ) "
        "SELECT SDSL, BBBC, CBBZ, CBD, CBM, CBRQ, CBS, DGRQ, DYZRZ, FBS, ISBN, KB, TITLE, WXLX, "
        "YDJG, YSJS, ZDH, ZPYZ, FTITLE, FLH, FXDW, DGH, "
        "ROUND(IFNULL(YDJG, 0) * IFNULL(SDSL, 0), 2) FROM TSG_TSDJ WHERE DGRQ >= ? AND DGRQ <= ?");
    QVariantList values { filter.from.toString(Qt::ISODate), filter.to.toString(Qt::ISODate) };
    const QString first = filter.registerFrom.trimmed();
    const QString second = filter.registerTo.trimmed();
    if (!first.isEmpty()) {
        // Summary numbers are typed as digits of differing widths: "9" comes before "10".
        const bool numbers = allDigits(first) && (second.isEmpty() || allDigits(second));
        const QString value
            = numbers ? QStringLiteral("CAST(ZDH AS INTEGER)") : QStringLiteral("ZDH");
        if (numbers)
            sql += QStringLiteral(" AND ZDH NOT GLOB '*[^0-9]*' AND ZDH <> ''");
        sql += QStringLiteral(" AND ") + value + QStringLiteral(" >= ?");
        values << (numbers ? QVariant(first.toLongLong()) : QVariant(first));
        if (!second.isEmpty()) {
            sql += QStringLiteral(" AND ") + value + QStringLiteral(" < ?");
            values << (numbers ? QVariant(second.toLongLong()) : QVariant(second));
        }
    }
    sql += QStringLiteral(" ORDER BY DGRQ, Mey");
    execSql(db, sql, values);
    return { QStringLiteral("SELECT * FROM TSGTMP.tsg_print ORDER BY rowid"), {} };
}

AcquisitionListMember orderListMember()
{
    AcquisitionListMember m;
    m.objectName = QStringLiteral("Formtsgtszdsz");
    m.section = QStringLiteral("TSGtszd");
    m.dictTable = QStringLiteral("TSG_TSZD");
    m.excluded = { "DGRQ", "SJH", "ZDH", "ZKYF", "SDSL" };
    m.computed = OfferedColumn { QStringLiteral("SUMHJJE"), QStringLiteral("合计"), 0, false };
    m.title = QStringLiteral("图书征订清单");
    m.dateCaption = QStringLiteral("征订时间：");
    m.style = TFormtszxbb::style();
    m.style.emptySumField.clear(); // the order list sums its prices too
    m.rows = orderListStatement;
    return m;
}

AcquisitionListMember registrationListMember()
{
    AcquisitionListMember m;
    m.objectName = QStringLiteral("Formtsgxsdjsz");
    m.section = QStringLiteral("TSGXSDJ");
    m.dictTable = QStringLiteral("TSG_TSDJ");
    m.excluded = { "SJH", "ZKYN", "SJHRK", "BMYN" };
    m.computed = OfferedColumn { QStringLiteral("YDCJ"), QStringLiteral("金额"), 0, false };
    m.typeCodes.insert(QStringLiteral("SDSL"), QStringLiteral("I"));
    m.title = QStringLiteral("新书登记清单");
    m.dateCaption = QStringLiteral("到馆时间段：");
    m.registerRange = true;
    m.style = TFormtszxbb::style();
    m.style.headerCellTop = 62;
    m.style.integerSum = QStringLiteral("#,##0"); // a zero total prints 0
    m.rows = fillRegistrationList;
    m.release = dropRegistrationList;
    return m;
}

TFormtsgxsdjsz::TFormtsgxsdjsz(
    const AppState &state, QSqlDatabase db, const QString &currentRegisterNumber, QWidget *parent)
    : AcquisitionListPrintDialog(registrationListMember(), state, db, parent)
{
    Editzdh2->setText(currentRegisterNumber);
}

} // namespace lectora
