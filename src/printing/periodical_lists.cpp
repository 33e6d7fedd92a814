/*
 * Holds the SQL and the window setup of each year-driven periodical list, and the fund list's
 * statement. Each list statement binds the year as its single parameter and is paired, in its
 * setup function, with the caption sources, money fields, layout section and print parameters its
 * window uses. periodicalListSetup picks the setup for an enum value; the registry turns each
 * setup into a window factory.
 */
#include "printing/periodical_lists.h"

#include "platform/money_dates.h"

namespace lectora::printing {

namespace {

// These table names serve both as caption sources and as print tables.
const QString kSubscriptions = QStringLiteral("TSG_QKDL");
const QString kIssues = QStringLiteral("TSG_QKFQ");
const QString kCatalogue = QStringLiteral("TSG_QKBM");
const QString kVolumes = QStringLiteral("TSG_QKBIND");
const QString kPeriodicalListsVantry = QStringLiteral("Vantry科技");
const QString kPeriodicalListsNoticeTitle = QStringLiteral("提示框");

// The bound volumes of a year: NF is kept as text, so it is compared as a number.
const QString kVolumesOfYear
    = QStringLiteral(" FROM TSG_QKBIND K LEFT JOIN TSG_QKBM B ON B.RKSJH = K.RKSJH "
                     "WHERE CAST(TRIM(K.NF) AS INTEGER) = ?");

// Splits on commas without trimming, so "A,B" gives "A" and "B", while "A, B" would give " B".
QStringList fields(const char *list)
{
    return QString::fromLatin1(list).split(QLatin1Char(','));
}

} // namespace

// The LEFT JOIN keeps subscriptions that have no issues. DGZJ is rounded to two places, so 3
// copies at 12.50 give 37.50. Rows are ordered by subscription, then by issue.
BuiltStatement currentPeriodicalsStatement(int year)
{
    return { QStringLiteral(
                 "SELECT L.CN, L.TITLE, L.BJB, L.QKLX, L.YDRQ, L.DGYEAR, F.CBSJ, F.ZQH, F.JH, "
                 "F.QH, F.FBS, F.DGDJ, ROUND(F.FBS * F.DGDJ, 2) AS DGZJ "
                 "FROM TSG_QKDL L LEFT JOIN TSG_QKFQ F ON F.DJSJH = L.DJSJH "
                 "WHERE L.DGYEAR = ? ORDER BY L.Mey, F.Mey"),
        { year } };
}

// This shares the bound-volume FROM and year filter, and is ordered by call number, then volume
// sequence.
BuiltStatement boundListStatement(int year)
{
    return { QStringLiteral("SELECT B.SKH, B.TITLE, K.HDXH, K.NF, K.JH, K.QH, K.QQH, K.DGDJ, "
                            "K.BINDBH")
            + kVolumesOfYear + QStringLiteral(" ORDER BY B.SKH, K.HDXH"),
        { year } };
}

BuiltStatement generalCatalogueStatement(int year)
{
    // This reads the same volumes as the bound list, adding the ZXNO, ZXDATE and ZXREASON fields,
    // in record order.
    return { QStringLiteral("SELECT B.SKH, B.TITLE, B.BJB, K.NF, K.HDXH, K.QH, K.QQH, K.DGDJ, "
                            "K.ZXNO, K.ZXDATE, K.ZXREASON")
            + kVolumesOfYear + QStringLiteral(" ORDER BY K.Mey"),
        { year } };
}

BuiltStatement missingIssuesStatement(int year)
{
    return { QStringLiteral("SELECT B.SKH, B.TITLE, K.HDXH, K.DGDJ, K.NF, K.JH, K.QH, K.QQH, "
                            "K.BINDBH")
            + kVolumesOfYear
            + QStringLiteral(" AND TRIM(COALESCE(K.QQH, '')) <> '' ORDER BY K.Mey"),
        { year } };
}

// Example: DGZJ 125.00 and DGDJ 10.00 give 12500 / 1000 = 12 in integer division, so the
// subscription is listed when it has exactly 12 issue rows. The DGDJ > 0 test keeps the divisor
// from being zero.
BuiltStatement fullyArrivedStatement(int year)
{
    // Prices are kept rounded to the fen, so the paid issues are counted in whole fen.
    return { QStringLiteral(
                 "SELECT L.TITLE, L.YFDH, L.YDRQ, L.DGZJ, L.DGDJ, L.DGYEAR, L.BJB, L.ZRZ, "
                 "L.QKLX, L.CN, L.ISSN, L.FLH FROM TSG_QKDL L "
                 "WHERE L.DGYEAR = ? AND CAST(ROUND(COALESCE(L.DGDJ, 0) * 100) AS INTEGER) > 0 "
                 "AND (SELECT COUNT(*) FROM TSG_QKFQ F WHERE F.DJSJH = L.DJSJH) "
                 "= CAST(ROUND(L.DGZJ * 100) AS INTEGER) "
                 "/ CAST(ROUND(L.DGDJ * 100) AS INTEGER) ORDER BY L.Mey"),
        { year } };
}

namespace {

// The issues source comes last, so its captions override the subscription table's. DGZJ exists
// only in the statement, so its caption comes from extraCaptions.
PeriodicalListSetup currentListSetup()
{
    return {
        .formName = QStringLiteral("Formtsgdyxktb"),
        .caption = QStringLiteral("打印现刊目录"),
        .helpContext = 92008,
        .layoutSection = QStringLiteral("Formtsgdyxktb"),
        .captionSources
        = { { kSubscriptions, {} }, { kIssues, fields("CBSJ,ZQH,QH,JH,FBS,DGDJ") } },
        .extraCaptions = { { QStringLiteral("DGZJ"), QStringLiteral("总价") } },
        .moneyFields = fields("DGDJ,DGZJ"),
        .waitBox = true,
        .printKey = QStringLiteral("Formtsgdyxktb"),
        .printTitle = QStringLiteral("图书现刊通报"),
        .printTable = kSubscriptions,
        .messageTitle = kPeriodicalListsVantry,
        .statement = currentPeriodicalsStatement,
    };
}

// This list opens on 1999 and reads without the wait box. Its layout section differs in letter
// case from its form name.
PeriodicalListSetup boundListSetup()
{
    return {
        .formName = QStringLiteral("Formtsgdyqkzd"),
        .caption = QStringLiteral("打印期刊装订"),
        .helpContext = 92006,
        .layoutSection = QStringLiteral("formtsgdyqkzd"),
        .captionSources = { { kVolumes, fields("HDXH,NF,JH,QH,QQH,DGDJ,BINDBH") },
            { kCatalogue, fields("SKH,TITLE") } },
        .moneyFields = fields("DGDJ"),
        .openingYear = 1999,
        .printKey = QStringLiteral("tsgdyqkzdsz"),
        .printTitle = QStringLiteral("期刊装订目录"),
        .printTable = kVolumes,
        .messageTitle = kPeriodicalListsVantry,
        .statement = boundListStatement,
    };
}

PeriodicalListSetup generalCatalogueSetup()
{
    return {
        .formName = QStringLiteral("Formtsgdyqkzm"),
        .caption = QStringLiteral("打印期刊总目录"),
        .helpContext = 92007,
        .layoutSection = QStringLiteral("Formtsgdyqkzm"),
        .captionSources = { { kVolumes, {} }, { kCatalogue, fields("SKH,TITLE,BJB") } },
        .moneyFields = fields("DGDJ"),
        .waitBox = true,
        .printKey = QStringLiteral("tsgdyqkzmsz"),
        .printTitle = QStringLiteral("期刊总目录"),
        .printTable = kVolumes,
        .messageTitle = kPeriodicalListsNoticeTitle,
        .statement = generalCatalogueStatement,
    };
}

// The saved layout is never applied, so the columns are always rebuilt from the returned fields.
PeriodicalListSetup missingIssuesSetup()
{
    return {
        .formName = QStringLiteral("Formtsgdyqkqk"),
        .caption = QStringLiteral("打印缺刊期刊目录"),
        .helpContext = 92009,
        .layoutSection = QStringLiteral("TSGDYQKQK"),
        .appliesSavedLayout = false,
        .captionSources = { { kCatalogue, {} }, { kVolumes, {} } },
        .moneyFields = fields("DGDJ"),
        .waitBox = true,
        .showsTodayFirst = true,
        .printKey = QStringLiteral("TSGTSDYQKQK"),
        .printTitle = QStringLiteral("期刊缺刊清单"),
        .printTable = kCatalogue,
        .messageTitle = kPeriodicalListsNoticeTitle,
        .statement = missingIssuesStatement,
    };
}

// Only this list keeps a captioned layout and writes its count into panel 3.
PeriodicalListSetup fullyArrivedSetup()
{
    return {
        .formName = QStringLiteral("Formtsgdydqqk"),
        .caption = QStringLiteral("打印到齐期刊"),
        .helpContext = 92010,
        .layoutSection = QStringLiteral("TSGDYDQQK"),
        .captionedLayout = true,
        .captionSources = { { kIssues, {} }, { kSubscriptions, {} } },
        .moneyFields = fields("DGDJ,DGZJ"),
        .countPanel = 3,
        .printKey = QStringLiteral("TSGDYDQQK"),
        .printTitle = QStringLiteral("到齐期刊清单"),
        .printTable = kSubscriptions,
        .messageTitle = kPeriodicalListsVantry,
        .statement = fullyArrivedStatement,
    };
}

} // namespace

// A value outside the five cases yields an empty setup that has no statement.
PeriodicalListSetup periodicalListSetup(PeriodicalList list)
{
    switch (list) {
    case PeriodicalList::Current:
        return currentListSetup();
    case PeriodicalList::Bound:
        return boundListSetup();
    case PeriodicalList::General:
        return generalCatalogueSetup();
    case PeriodicalList::Missing:
        return missingIssuesSetup();
    case PeriodicalList::Arrived:
        return fullyArrivedSetup();
    }
    return {};
}

QStringList fundListColumns()
{
    return fields("JZDATE,ZKDJNO,QKCS,FPNO,LYSOURCE,FBS,CGJE,JZMEMO,SJLB");
}

// BETWEEN includes both dates, both converted by dateToField. Books filters SJLB on "0" and
// Periodicals on "1"; Both adds no filter. Periodicals, for example, appends " AND SJLB = ?" with
// "1" as the third value.
BuiltStatement fundListStatement(const QDate &from, const QDate &to, FundKind kind)
{
    BuiltStatement statement { QStringLiteral("SELECT ")
            + fundListColumns().join(QStringLiteral(", "))
            + QStringLiteral(" FROM TSG_TSJF WHERE JZDATE BETWEEN ? AND ?"),
        { dateToField(from), dateToField(to) } };
    if (kind != FundKind::Both) {
        statement.sql += QStringLiteral(" AND SJLB = ?");
        statement.values << (kind == FundKind::Books ? QStringLiteral("0") : QStringLiteral("1"));
    }
    statement.sql += QStringLiteral(" ORDER BY Mey");
    return statement;
}

} // namespace lectora::printing
