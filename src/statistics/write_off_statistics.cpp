/*
 * Configures the write-off statistic that the common statistics window runs. The source query
 * picks the copies in TSG_TXM whose ZXNO is set and whose ZXDATE lies in the period, joined to
 * their title row and ordered by FLH. Each source row adds its title's HDFS to measure N1 and one
 * copy to N2. The class tab then lists the written-off copies whose b.SSH matches the clicked
 * class code, inside the same period.
 */
#include "statistics/write_off_statistics.h"

#include <QSqlRecord>

namespace lectora {

StatFrameConfig writeOffStatisticsConfig()
{
    StatFrameConfig c;
    c.formName = QStringLiteral("FormtsgZXTJ");
    c.caption = QStringLiteral("图书注销统计");
    c.helpContext = 93010;
    c.periodLabel = QStringLiteral("统计注销日期：");
    c.waitText = QStringLiteral("正在进行注销分类统计,请稍侯...");
    // Every written-off copy adds its title's price once; the run groups by the title's
    // class number.
    StatSourceRows sourceRows;
    // This reads period->from and period->to, so it expects a period to be set.
    sourceRows.source = [](const std::optional<StatPeriod> &period) {
        return BuiltStatement {
            QStringLiteral("SELECT b.FLH AS FLH, b.HDFS AS HDFS FROM TSG_TXM a "
                           "JOIN TSG_TSGC b ON b.SJHRK = a.SJHRK "
                           "WHERE IFNULL(a.ZXNO, '') <> '' AND a.ZXDATE >= ? AND a.ZXDATE <= ? "
                           "ORDER BY b.FLH"),
            { period->from, period->to }
        };
    };
    // A title without a price adds nothing to the amount, and its copy still counts.
    sourceRows.accumulate = [](StatGroup &g, const QSqlRecord &row) {
        // N1 is kept in fen; for example, two copies of a title priced 12.50 add 2500 to n[0] and
        // 2 to n[1].
        g.n[0] += fenFromField(row.value(QStringLiteral("HDFS")));
        g.n[1] += 1;
    };
    c.rowSource = sourceRows;
    // Marks only the first measure (N1) as money; the copy count N2 stays a plain integer.
    c.measureKinds.money[0] = true;
    c.measures = { { QStringLiteral("N1"), QStringLiteral("金额"), QStringLiteral(",0.00") },
        { QStringLiteral("N2"), QStringLiteral("册数"), QStringLiteral(",0") } };
    c.chartItems = { { QStringLiteral("金额"), QStringLiteral("N1") },
        { QStringLiteral("册数"), QStringLiteral("N2") } };
    c.chartMessage = QStringLiteral("请先进行购书分类统计...");
    // The list selects by the title's call number, the run by its class number.
    c.classRows = [](const QString &code, const std::optional<StatPeriod> &period) {
        // The extra condition again bounds ZXDATE by the period and requires a non-empty ZXNO, so
        // the class list shows the same copies the run counted.
        return classCodeStatement(
            QStringLiteral("SELECT a.ZXDATE AS ZXDATE, a.TXMBH AS TXMBH, a.ZXNO AS ZXNO, "
                           "a.ZXREASON AS ZXREASON, a.XH AS XH, b.TITLE AS TITLE "
                           "FROM TSG_TXM a JOIN TSG_TSGC b ON b.SJHRK = a.SJHRK"),
            QStringLiteral("b.SSH"), code,
            QStringLiteral(" AND a.ZXDATE >= ? AND a.ZXDATE <= ? AND IFNULL(a.ZXNO, '') <> ''"),
            { period->from, period->to });
    };
    // The rowids of both joined tables key each list row.
    c.listKeys = { QStringLiteral("a.rowid"), QStringLiteral("b.rowid") };
    c.listTable = QStringLiteral("TSG_TXM");
    c.listColumns = { { QStringLiteral("ZXDATE"), QStringLiteral("注销日期"), 90 },
        { QStringLiteral("TXMBH"), QStringLiteral("条形码"), 100 },
        { QStringLiteral("ZXNO"), QStringLiteral("注销号"), 90 },
        { QStringLiteral("ZXREASON"), QStringLiteral("注销原因"), 120 },
        { QStringLiteral("XH"), QStringLiteral("序号"), 60 },
        { QStringLiteral("TITLE"), QStringLiteral("正题名"), 200 } };
    c.settingsSection = QStringLiteral("TSGZXTJ");
    c.printKey = QStringLiteral("TSGZXTJ");
    c.resultTitle = QStringLiteral("注销分类统计");
    c.listTitle = QStringLiteral("注销书目录");
    c.listRefusalTitle = QStringLiteral("Vantry科技");
    return c;
}

} // namespace lectora
