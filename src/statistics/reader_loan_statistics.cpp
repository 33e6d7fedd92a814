#include "statistics/reader_loan_statistics.h"

#include "platform/sql_query.h"

#include <QSqlQuery>

namespace lectora {

namespace {

const QString kTotal = QStringLiteral("总计");

// The loans counted: lent on or after the first date, and returned (or, while out, due)
// by the second. "All loans up to a date" selects most of the table, so the return-date
// index is kept out of the plan ("+"): walking it costs many times a plain scan.
const QString kLoanPeriod = QStringLiteral("t.JSDATE >= ? AND +t.HSDATE <= ?");

const QString kByReaderType = QStringLiteral("读者类型");
const QString kByReaderUnit = QStringLiteral("读者单位");

// The group field of a grouping; only these two names ever reach a statement.
QString groupField(const QString &grouping)
{
    return grouping == kByReaderUnit ? QStringLiteral("BMNAME") : QStringLiteral("READLX");
}

// The frame's two choices, in the order the configuration lists them.
QString chosenGrouping(const QStringList &chosen)
{
    return chosen.value(0);
}
QString chosenClass(const QStringList &chosen)
{
    return chosen.value(1);
}

// The loan conditions of a count or a list, with their values.
struct LoanFilter
{
    QString sql;
    QVariantList values;
};

LoanFilter loanFilter(const StatPeriod &period, const QString &classEntry)
{
    LoanFilter f { kLoanPeriod, { period.from, period.to } };
    const QString letter = classEntry.left(1);
    if (!letter.trimmed().isEmpty()) {
        f.sql += QStringLiteral(" AND SUBSTR(t.SSH, 1, 1) = ?");
        f.values << letter;
    }
    return f;
}

QVariant sumOrNull(bool any, qint64 sum)
{
    return any ? QVariant(sum) : QVariant();
}

} // namespace

const QStringList &readerLoanGroupings()
{
    static const QStringList groupings { kByReaderType, kByReaderUnit };
    return groupings;
}

const QStringList &readerLoanClasses()
{
    static const QStringList classes { QString(), QStringLiteral("A 马恩列毛"),
        QStringLiteral("B 哲学宗教"), QStringLiteral("C 社会科学总论"),
        QStringLiteral("D 政治、法律"), QStringLiteral("E 军事"), QStringLiteral("F 经济"),
        QStringLiteral("G 文化,科学,教育,体"), QStringLiteral("H 语言、文字"),
        QStringLiteral("I 文学"), QStringLiteral("J 艺术"), QStringLiteral("K 历史、地理"),
        QStringLiteral("N 自然科学总论"), QStringLiteral("O 数理科学和化学"),
        QStringLiteral("P 天文学、地球科学"), QStringLiteral("Q 生物科学"),
        QStringLiteral("R 医药、卫生"), QStringLiteral("S 农业科学"), QStringLiteral("T 工业技术"),
        QStringLiteral("U 交通运输"), QStringLiteral("V 航空、航天"), QStringLiteral("X 环境科学"),
        QStringLiteral("Z 综合图书") };
    return classes;
}

BuiltStatement readerLoanCountStatement(
    const StatPeriod &period, const QString &grouping, const QString &classEntry)
{
    const QString field = groupField(grouping);
    const LoanFilter filter = loanFilter(period, classEntry);
    // All loans, those still out and those returned, counted in one scan; a group gets a
    // count of loans out (returned) when it has such loans at all.
    return { QStringLiteral("SELECT t.%1 AS GRP, COUNT(t.TXMBH) AS NUMBER, "
                            "COUNT(CASE WHEN t.HSBJ = 0 THEN t.TXMBH END) AS OUTN, "
                            "SUM(t.HSBJ = 0) AS OUTROWS, "
                            "COUNT(CASE WHEN t.HSBJ = 1 THEN t.TXMBH END) AS RETN, "
                            "SUM(t.HSBJ = 1) AS RETROWS "
                            "FROM TSG_TSLT t WHERE %2 GROUP BY t.%1")
                 .arg(field, filter.sql),
        filter.values };
}

QList<StatResultRow> readerLoanRows(
    QSqlDatabase db, const StatPeriod &period, const QString &grouping, const QString &classEntry)
{
    const BuiltStatement count = readerLoanCountStatement(period, grouping, classEntry);
    QSqlQuery q = execSql(db, count.sql, count.values);
    QList<StatResultRow> rows;
    while (q.next()) {
        StatResultRow row;
        row.A1 = q.value("GRP").toString();
        row.N3 = q.value("NUMBER").toLongLong();
        // A flag that is neither counts only among all loans.
        if (q.value("OUTROWS").toLongLong() > 0)
            row.N1 = q.value("OUTN").toLongLong();
        if (q.value("RETROWS").toLongLong() > 0)
            row.N2 = q.value("RETN").toLongLong();
        rows << row;
    }
    qint64 sums[3] = { 0, 0, 0 };
    bool any[3] = { false, false, false };
    for (const StatResultRow &row : rows) {
        const QVariant *values[3] = { &row.N1, &row.N2, &row.N3 };
        for (int i = 0; i < 3; ++i)
            if (values[i]->isValid()) {
                sums[i] += values[i]->toLongLong();
                any[i] = true;
            }
    }
    rows << StatResultRow { kTotal, {}, sumOrNull(any[0], sums[0]), sumOrNull(any[1], sums[1]),
        sumOrNull(any[2], sums[2]), 0 };
    return rows;
}

namespace {

// The tree: the grouping, and under it every group of the last count that has a name.
QList<StatTreeNode> readerLoanTree(
    QSqlDatabase db, const QStringList &chosen, const std::optional<StatPeriod> &period)
{
    QList<StatTreeNode> nodes;
    if (!period)
        return nodes;
    StatTreeNode root { chosenGrouping(chosen), {} };
    const LoanFilter filter = loanFilter(*period, chosenClass(chosen));
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT t.%1 AS GRP FROM TSG_TSLT t WHERE %2 GROUP BY t.%1")
            .arg(groupField(chosenGrouping(chosen)), filter.sql),
        filter.values);
    while (q.next())
        if (!q.value("GRP").toString().isEmpty())
            root.children << q.value("GRP").toString();
    return nodes << root;
}

// The loans of one group (all of them for the tree's root), with their books.
BuiltStatement readerLoanClassRows(
    const QStringList &chosen, const QString &group, const std::optional<StatPeriod> &period)
{
    LoanFilter filter = loanFilter(*period, chosenClass(chosen));
    if (!group.isNull()) {
        filter.sql += QStringLiteral(" AND t.%1 = ?").arg(groupField(chosenGrouping(chosen)));
        filter.values << group;
    }
    return BuiltStatement {
        QStringLiteral("SELECT t.ZJNO AS ZJNO, t.READNAME AS READNAME, b.TITLE AS TITLE, "
                       "b.DYZRZ AS DYZRZ, t.SSH AS SSH, t.JSDATE AS JSDATE, "
                       "t.HSDATE AS HSDATE, t.TXMBH AS TXMBH, t.HSBJ AS HSBJ, b.CBZ AS CBZ, "
                       "b.CBD AS CBD FROM TSG_TSLT t "
                       "JOIN TSG_TXM x ON x.TXMBH = t.TXMBH "
                       "JOIN TSG_TSGC b ON b.SJHRK = x.SJHRK WHERE %1 ORDER BY t.JSDATE")
            .arg(filter.sql),
        filter.values
    };
}

QList<GridColumn> readerLoanListColumns()
{
    return { { QStringLiteral("ZJNO"), QStringLiteral("借书证号"), 90 },
        { QStringLiteral("READNAME"), QStringLiteral("姓名"), 80 },
        { QStringLiteral("TITLE"), QStringLiteral("正题名"), 200 },
        { QStringLiteral("DYZRZ"), QStringLiteral("第一责任者"), 100 },
        { QStringLiteral("SSH"), QStringLiteral("索书号"), 90 },
        { QStringLiteral("JSDATE"), QStringLiteral("借书日期"), 90 },
        { QStringLiteral("HSDATE"), QStringLiteral("还书日期"), 90 },
        { QStringLiteral("TXMBH"), QStringLiteral("条形码"), 90 },
        { QStringLiteral("HSBJ"), QStringLiteral("还书标记"), 70 },
        { QStringLiteral("CBZ"), QStringLiteral("出版者"), 100 },
        { QStringLiteral("CBD"), QStringLiteral("出版地"), 80 } };
}

} // namespace

StatFrameConfig readerLoanStatisticsConfig()
{
    StatFrameConfig c;
    c.formName = QStringLiteral("Formtsgdzjstj");
    c.caption = QStringLiteral("图书流通分类统计");
    // Its own help page: the context the form names is the holdings statistics' one.
    c.helpContext = 93012;
    c.periodLabel = QStringLiteral("借书日期：");
    c.periodDaysBack = 30;
    c.choices = { { QStringLiteral("统计项目"), readerLoanGroupings() },
        { QStringLiteral("图书类型"), readerLoanClasses() } };
    c.waitText = QStringLiteral("正在进行馆藏图书借出统计,请稍侯...");
    const std::shared_ptr<QStringList> chosen = c.chosen;
    c.resultColumns
        = QStringLiteral("A1 CHAR(22),A2 CHAR(22),N1 INTEGER,N2 INTEGER,N3 INTEGER,N4 INTEGER");
    c.rowSource = StatOwnRows { [chosen](QSqlDatabase db, const std::optional<StatPeriod> &period) {
        return readerLoanRows(db, *period, chosenGrouping(*chosen), chosenClass(*chosen));
    } };
    c.resultOrder = QStringLiteral("rowid");
    c.resultCaptionOf = [chosen] { return chosenGrouping(*chosen); };
    c.resultColumnsKept = true;
    c.measures = { { QStringLiteral("N1"), QStringLiteral("现流量"), QStringLiteral(",0") },
        { QStringLiteral("N2"), QStringLiteral("净流量"), QStringLiteral(",0") },
        { QStringLiteral("N3"), QStringLiteral("总流量"), QStringLiteral(",0") } };
    c.hasChart = false;
    c.tree = [chosen](QSqlDatabase db, const std::optional<StatPeriod> &period) {
        return readerLoanTree(db, *chosen, period);
    };
    c.treeAfterRun = true;
    c.nodeKeyWhole = true;
    c.treeRootSelectsAll = true;
    c.classRows = [chosen](const QString &group, const std::optional<StatPeriod> &period) {
        return readerLoanClassRows(*chosen, group, period);
    };
    c.listKeys
        = { QStringLiteral("t.rowid"), QStringLiteral("x.rowid"), QStringLiteral("b.rowid") };
    c.listTable = QStringLiteral("TSG_TSLT");
    c.listColumns = readerLoanListColumns();
    c.settingsSection = QStringLiteral("Formtsgdzjstj");
    c.captionedListLayout = StatFrameConfig::CaptionedListLayout {};
    c.listWaitText = QStringLiteral("正在检索借书的图书明细,请稍侯...");
    c.printKey = QStringLiteral("Formtsgdzjstj");
    c.resultPrintKey = QStringLiteral("Formtsgdzjstj");
    c.listPrintKey = QStringLiteral("Formtsgdzjstj1");
    c.resultTitle = QStringLiteral("图书流通分类统计表");
    c.listTitle = QStringLiteral("图书流通分类统计明细表");
    c.listRefusalTitle = QStringLiteral("Vantry科技");
    return c;
}

} // namespace lectora
