#include "printing/periodical_lists.h"

#include "platform/money_dates.h"

namespace lectora::printing {

namespace {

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

QStringList fields(const char *list)
{
    return QString::fromLatin1(list).split(QLatin1Char(','));
}

} // namespace

BuiltStatement currentPeriodicalsStatement(int year)
{
    return { QStringLiteral(
                 "SELECT L.CN, L.TITLE, L.BJB, L.QKLX, L.YDRQ, L.DGYEAR, F.CBSJ, F.ZQH, F.JH, "
                 "F.QH, F.FBS, F.DGDJ, ROUND(F.FBS * F.DGDJ, 2) AS DGZJ "
                 "FROM TSG_QKDL L LEFT JOIN TSG_QKFQ F ON F.DJSJH = L.DJSJH "
                 "WHERE L.DGYEAR = ? ORDER BY L.Mey, F.Mey"),
        { year } };
}

BuiltStatement boundListStatement(int year)
{
    return { QStringLiteral("SELECT B.SKH, B.TITLE, K.HDXH, K.NF, K.JH, K.QH, K.QQH, K.DGDJ, "
                            "K.BINDBH")
            + kVolumesOfYear + QStringLiteral(" ORDER BY B.SKH, K.HDXH"),
        { year } };
}

BuiltStatement generalCatalogueStatement(int year)
{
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

PeriodicalListSetup periodicalListSetup(PeriodicalList list)
{
    PeriodicalListSetup setup;
    setup.messageTitle = kPeriodicalListsVantry;
    switch (list) {
    case PeriodicalList::Current:
        setup.formName = QStringLiteral("Formtsgdyxktb");
        setup.caption = QStringLiteral("打印现刊目录");
        setup.helpContext = 92008;
        setup.layoutSection = setup.formName;
        setup.captionSources
            = { { kSubscriptions, {} }, { kIssues, fields("CBSJ,ZQH,QH,JH,FBS,DGDJ") } };
        setup.extraCaptions = { { QStringLiteral("DGZJ"), QStringLiteral("总价") } };
        setup.moneyFields = fields("DGDJ,DGZJ");
        setup.waitBox = true;
        setup.printKey = setup.formName;
        setup.printTitle = QStringLiteral("图书现刊通报");
        setup.printTable = kSubscriptions;
        setup.statement = currentPeriodicalsStatement;
        break;
    case PeriodicalList::Bound:
        setup.formName = QStringLiteral("Formtsgdyqkzd");
        setup.caption = QStringLiteral("打印期刊装订");
        setup.helpContext = 92006;
        setup.layoutSection = QStringLiteral("formtsgdyqkzd");
        setup.captionSources = { { kVolumes, fields("HDXH,NF,JH,QH,QQH,DGDJ,BINDBH") },
            { kCatalogue, fields("SKH,TITLE") } };
        setup.moneyFields = fields("DGDJ");
        setup.openingYear = 1999;
        setup.printKey = QStringLiteral("tsgdyqkzdsz");
        setup.printTitle = QStringLiteral("期刊装订目录");
        setup.printTable = kVolumes;
        setup.statement = boundListStatement;
        break;
    case PeriodicalList::General:
        setup.formName = QStringLiteral("Formtsgdyqkzm");
        setup.caption = QStringLiteral("打印期刊总目录");
        setup.helpContext = 92007;
        setup.layoutSection = setup.formName;
        setup.captionSources = { { kVolumes, {} }, { kCatalogue, fields("SKH,TITLE,BJB") } };
        setup.moneyFields = fields("DGDJ");
        setup.waitBox = true;
        setup.printKey = QStringLiteral("tsgdyqkzmsz");
        setup.printTitle = QStringLiteral("期刊总目录");
        setup.printTable = kVolumes;
        setup.messageTitle = kPeriodicalListsNoticeTitle;
        setup.statement = generalCatalogueStatement;
        break;
    case PeriodicalList::Missing:
        setup.formName = QStringLiteral("Formtsgdyqkqk");
        setup.caption = QStringLiteral("打印缺刊期刊目录");
        setup.helpContext = 92009;
        setup.layoutSection = QStringLiteral("TSGDYQKQK");
        setup.appliesSavedLayout = false;
        setup.captionSources = { { kCatalogue, {} }, { kVolumes, {} } };
        setup.moneyFields = fields("DGDJ");
        setup.waitBox = true;
        setup.showsTodayFirst = true;
        setup.printKey = QStringLiteral("TSGTSDYQKQK");
        setup.printTitle = QStringLiteral("期刊缺刊清单");
        setup.printTable = kCatalogue;
        setup.messageTitle = kPeriodicalListsNoticeTitle;
        setup.statement = missingIssuesStatement;
        break;
    case PeriodicalList::Arrived:
        setup.formName = QStringLiteral("Formtsgdydqqk");
        setup.caption = QStringLiteral("打印到齐期刊");
        setup.helpContext = 92010;
        setup.layoutSection = QStringLiteral("TSGDYDQQK");
        setup.captionedLayout = true;
        setup.captionSources = { { kIssues, {} }, { kSubscriptions, {} } };
        setup.moneyFields = fields("DGDJ,DGZJ");
        setup.countPanel = 3;
        setup.printKey = QStringLiteral("TSGDYDQQK");
        setup.printTitle = QStringLiteral("到齐期刊清单");
        setup.printTable = kSubscriptions;
        setup.statement = fullyArrivedStatement;
        break;
    }
    return setup;
}

QStringList fundListColumns()
{
    return fields("JZDATE,ZKDJNO,QKCS,FPNO,LYSOURCE,FBS,CGJE,JZMEMO,SJLB");
}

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
