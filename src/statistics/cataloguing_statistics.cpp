/*
 * Builds the cataloguing statistic from TSG_TSGC over a catalogue-date period. cataloguingRows
 * gives one row per cataloguer with value, kinds and copies, plus a total row.
 * cataloguingStatisticsConfig wires those rows, a tree of cataloguers and a per-cataloguer book
 * list into the frame. All three use the same period condition.
 */
#include "statistics/cataloguing_statistics.h"

#include "platform/sql_query.h"

#include <QHash>
#include <QSqlQuery>

namespace lectora {

namespace {

// Two placeholders, bound as period.from then period.to in every statement that uses it; both ends
// of the period are included.
const QString kPeriod = QStringLiteral("BMRQ >= ? AND BMRQ <= ?");
const QString kListFields = QStringLiteral("FLH,TITLE,JS,ISBN,HDFS,FBS,BMRQ,DGRQ,BBBC,KB,TB,YJCS,"
                                           "CBRQ,CBZ,CBD,QTZRZ,DYZRZ,PJH,WXLX");

// Marks only the first measure, the value in N1, as money; the total row and the frame both use
// it, so they treat the columns alike.
StatMeasureKinds cataloguingKinds()
{
    StatMeasureKinds kinds;
    kinds.money[0] = true;
    return kinds;
}

} // namespace

QList<StatResultRow> cataloguingRows(QSqlDatabase db, const StatPeriod &period)
{
    // Value and copies per cataloguer and price, so the value is summed in fen; the
    // kinds are the distinct class numbers, an empty one counting as a kind of its own.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT BMR, HDFS, SUM(FBS) AS CS FROM TSG_TSGC WHERE %1 "
                       "GROUP BY BMR, HDFS ORDER BY BMR")
            .arg(kPeriod),
        { period.from, period.to });
    QStringList names;
    QHash<QString, qint64> value, copies;
    while (q.next()) {
        const QString name = q.value("BMR").toString();
        // A name joins `names` on its first row only, because the += on value below inserts it and
        // later price groups of the same cataloguer find it present; names thus keep the ORDER BY
        // BMR order.
        if (!value.contains(name))
            names << name;
        const qint64 cs = q.value("CS").toLongLong();
        // Example: 3 copies at 12.50 and 2 at 8.00 sum to 1250×3 + 800×2 = 5350 fen, turned back
        // into 53.50 by fenToField.
        value[name] += fenFromField(q.value("HDFS")) * cs;
        copies[name] += cs;
    }
    // COUNT(DISTINCT FLH) skips nulls, and MAX(FLH IS NULL) adds 1 when any title has no class
    // number: FLH values A, A, B and NULL give 2 + 1 = 3 kinds.
    QSqlQuery k = execSql(db,
        QStringLiteral("SELECT BMR, COUNT(DISTINCT FLH) + MAX(FLH IS NULL) AS KINDS "
                       "FROM TSG_TSGC WHERE %1 GROUP BY BMR")
            .arg(kPeriod),
        { period.from, period.to });
    QHash<QString, qint64> kinds;
    // Keys are lower-cased here and at the lookup below, so a cataloguer's kinds are found
    // whatever the case of the name.
    while (k.next())
        kinds.insert(k.value("BMR").toString().toLower(), k.value("KINDS").toLongLong());

    QList<StatResultRow> rows;
    for (const QString &name : names) {
        // Cataloguers whose copies sum to zero or less get no row, though the tree still lists
        // them.
        if (copies.value(name) <= 0)
            continue;
        StatResultRow row;
        row.A1 = name;
        row.N1 = fenToField(value.value(name));
        row.N2 = kinds.value(name.toLower());
        row.N3 = copies.value(name);
        rows << row;
    }
    rows << statTotalRow(rows, cataloguingKinds());
    return rows;
}

StatFrameConfig cataloguingStatisticsConfig()
{
    StatFrameConfig c;
    c.formName = QStringLiteral("formtsgTSBMTJ");
    c.caption = QStringLiteral("图书编目统计");
    c.helpContext = 93008;
    c.periodLabel = QStringLiteral("统计编目日期：");
    c.waitText = QStringLiteral("正在进行图书编目统计,请稍侯...");
    c.rowSource = StatOwnRows { [](QSqlDatabase db, const std::optional<StatPeriod> &period) {
        return cataloguingRows(db, *period);
    } };
    c.measureKinds = cataloguingKinds();
    c.measures = statAmountTitlesCopies();
    c.chartItems = { { QStringLiteral("金额"), QStringLiteral("N1") },
        { QStringLiteral("册数"), QStringLiteral("N3") },
        { QStringLiteral("种数"), QStringLiteral("N2") } };
    c.chartFullLabels = true;
    c.chartMessage = QStringLiteral("请先进行图书编目统计...");
    // The tree holds the cataloguers of the last run, those without copies included.
    c.tree = [](QSqlDatabase db, const std::optional<StatPeriod> &period) {
        QList<StatTreeNode> nodes;
        if (!period)
            return nodes;
        QSqlQuery q = execSql(db,
            QStringLiteral("SELECT DISTINCT BMR FROM TSG_TSGC WHERE %1 ORDER BY BMR").arg(kPeriod),
            { period->from, period->to });
        while (q.next())
            nodes << StatTreeNode { q.value("BMR").toString(), {} };
        return nodes;
    };
    c.treeAfterRun = true;
    c.nodeKeyWhole = true;
    // IFNULL lets a cataloguer with no BMR, whose node name is empty, match those rows; period
    // must be set.
    c.classRows = [](const QString &name, const std::optional<StatPeriod> &period) {
        return BuiltStatement {
            QStringLiteral("SELECT %1 FROM TSG_TSGC WHERE %2 AND IFNULL(BMR, '') = ? ORDER BY FLH")
                .arg(kListFields, kPeriod),
            { period->from, period->to, name }
        };
    };
    c.listTable = QStringLiteral("TSG_TSGC");
    c.listColumns = statFieldColumns(kListFields);
    c.settingsSection = QStringLiteral("TSGTSBMTJ");
    c.captionedListLayout = StatFrameConfig::CaptionedListLayout {};
    c.listWaitText = QStringLiteral("正在检索编目的图书明细,请稍侯...");
    c.printKey = QStringLiteral("TSGTSBMTJ");
    c.resultTitle = QStringLiteral("图书编目统计");
    c.listTitle = QStringLiteral("图书编目");
    return c;
}

} // namespace lectora
