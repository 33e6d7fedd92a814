/*
 * Builds the circulation statistic: loans made and loans returned in a period, grouped by
 * call-number class, with a chart, a per-class list and a detail dialog. circulationGroups counts
 * both in one grouped query and feeds a StatGrouper. circulationStatisticsConfig wires the groups
 * to measures N1 and N3 and sets up the chart series. openDetail, reached from a result row or the
 * extra command, opens CirculationDetailDialog for the class code at the front of the row's
 * caption, using the last run's period.
 */
#include "statistics/circulation_statistics.h"

#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"
#include "shell/wait_box.h"
#include "statistics/circulation_detail_dialog.h"
#include "statistics/statistics_window.h"

#include <QSqlQuery>

#include <memory>

namespace lectora {

namespace {

// The grouping rule on a call number in SQL, the same as statGroupCode: two characters
// for "T..." and "KT...", else one.
const QString kGroupOfSsh
    = QStringLiteral("CASE WHEN SUBSTR(SSH, 1, 1) = 'T' OR SUBSTR(SSH, 1, 2) = 'KT' "
                     "THEN SUBSTR(SSH, 1, 2) ELSE IFNULL(SUBSTR(SSH, 1, 1), '') END");

// Used both as measure titles and as chart point names.
const QString kLoans = QStringLiteral("借书量");
const QString kReturns = QStringLiteral("还书量");

void openDetail(StatisticsWindow &window)
{
    // Nothing opens without a current result row, or before a run has left a period.
    const StatResultRow *row = window.currentResultRow();
    if (!row || !window.lastPeriod())
        return;
    runAction(&window, [&] {
        std::unique_ptr<WaitBox> wait(ShowWaitBox(QStringLiteral("FINDCOMPUTER"),
            QStringLiteral("正在进行统计, 请稍侯..."), window.state().PubDir));
        CirculationDetailDialog dialog(detailClassCode(row->A1), *window.lastPeriod(),
            window.state(), window.database(), &window);
        // The wait box covers only the dialog's construction, where the detail is computed, and is
        // closed before the modal exec.
        wait.reset();
        Interaction::current().exec(dialog);
    });
}

} // namespace

// Takes the text before the first blank, so "I 文学" gives "I". A caption without a blank gives an
// empty code, and the detail then covers every class entry.
QString detailClassCode(const QString &caption)
{
    const int blank = caption.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : caption.left(blank);
}

QList<StatGroup> circulationGroups(QSqlDatabase db, const StatPeriod &period)
{
    // Both passes in one scan of the loans: made in the period, and returned in it.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT %1 AS G, "
                       "SUM(JSDATE >= ? AND JSDATE <= ?) AS LOANS, "
                       "SUM(HSDATE >= ? AND HSDATE <= ? AND HSBJ = 1) AS RETURNS "
                       "FROM TSG_TSLT WHERE (JSDATE >= ? AND JSDATE <= ?) "
                       "OR (HSDATE >= ? AND HSDATE <= ? AND HSBJ = 1) "
                       "GROUP BY G ORDER BY G")
            .arg(kGroupOfSsh),
        { period.from, period.to, period.from, period.to, period.from, period.to, period.from,
            period.to });
    StatGrouper grouper(QStringLiteral("SSH"), {});
    // Each SUM adds 1 per row whose condition holds, and the WHERE keeps rows matching either. A
    // loan made before the period and returned in it adds to RETURNS only.
    while (q.next()) {
        StatGroup &group = grouper.groupOf(q.value("G").toString());
        // Loans go into n[0] and returns into n[2]; n[1] stays at zero.
        group.n[0] += q.value("LOANS").toLongLong();
        group.n[2] += q.value("RETURNS").toLongLong();
    }
    return grouper.groups();
}

StatFrameConfig circulationStatisticsConfig()
{
    StatFrameConfig c;
    c.formName = QStringLiteral("Formtsglttj");
    c.caption = QStringLiteral("流通统计");
    c.helpContext = 93011;
    c.periodLabel = QStringLiteral("请输入统计时间：");
    c.waitText = QStringLiteral("正在进行流通统计,请稍侯...");
    c.resultColumns = QStringLiteral(
        "A1 CHAR(22),A2 CHAR(22),N1 NUMERIC(10,2),N2 INTEGER,N3 INTEGER,N4 INTEGER");
    c.rowSource = StatOwnGroups { [](QSqlDatabase db, const std::optional<StatPeriod> &period) {
        return circulationGroups(db, *period);
    } };
    // Loans and returns are counted in passes of their own: a class only one of them
    // found has nothing in the other; N2 is never counted.
    for (bool &empty : c.measureKinds.zeroIsEmpty)
        empty = true;
    c.measures = { { QStringLiteral("N1"), kLoans, QStringLiteral(",0") },
        { QStringLiteral("N3"), kReturns, QStringLiteral(",0") } };
    c.chartMessage = QStringLiteral("请先进行流通统计...");
    // The items are the result rows (each drawn as its loans and returns), then the
    // loans and the returns of every class.
    c.chartItemsOf = [](const QList<StatResultRow> &rows) {
        QStringList items;
        for (const StatResultRow &row : rows)
            items << row.A1;
        return items << kLoans << kReturns;
    };
    c.chartPointsOf = [](const QList<StatResultRow> &rows, int item) {
        QList<chart::ChartPoint> points;
        // Indexes below rows.size() are result rows, rows.size() is the loans series and
        // rows.size() + 1 the returns: with 3 rows, items 3 and 4.
        if (item < rows.size()) {
            points << chart::ChartPoint { kLoans, rows[item].N1.toDouble(), {} }
                   << chart::ChartPoint { kReturns, rows[item].N3.toDouble(), {} };
            return points;
        }
        const bool loans = item == rows.size();
        // The two series leave out the total row, so it is not drawn beside the classes.
        for (const StatResultRow &row : rows)
            if (row.A1 != kStatTotalCaption)
                points << chart::ChartPoint { row.A1, (loans ? row.N1 : row.N3).toDouble(), {} };
        return points;
    };
    c.resultActivated = openDetail;
    // The extra condition's four placeholders take the period twice, for loans made and for loans
    // returned, as in circulationGroups.
    c.classRows = [](const QString &code, const std::optional<StatPeriod> &period) {
        return classCodeStatement(
            QStringLiteral("SELECT ZJNO, SSH, TITLE, JSDATE, HSDATE, TSFLH, BMNAME, READNAME "
                           "FROM TSG_TSLT"),
            QStringLiteral("SSH"), code,
            QStringLiteral(" AND ((JSDATE >= ? AND JSDATE <= ?) "
                           "OR (HSDATE >= ? AND HSDATE <= ? AND HSBJ = 1))"),
            { period->from, period->to, period->from, period->to });
    };
    c.listTable = QStringLiteral("TSG_TSLT");
    c.listColumns = { { QStringLiteral("ZJNO"), QStringLiteral("借书证号"), 100 },
        { QStringLiteral("SSH"), QStringLiteral("索书名"), 100 },
        { QStringLiteral("TITLE"), QStringLiteral("正题名"), 200 },
        { QStringLiteral("JSDATE"), QStringLiteral("借书日期"), 100 },
        { QStringLiteral("HSDATE"), QStringLiteral("还书日期"), 100 },
        { QStringLiteral("TSFLH"), QStringLiteral("图书分类号"), 100 },
        { QStringLiteral("BMNAME"), QStringLiteral("部门名称"), 100 },
        { QStringLiteral("READNAME"), QStringLiteral("读者姓名"), 100 } };
    c.settingsSection = QStringLiteral("TSGLTTJ");
    c.captionedListLayout = StatFrameConfig::CaptionedListLayout {
        .everyActivation = true, .dictionaryCaptions = true, .unsavedWidth = 100
    };
    c.printKey = QStringLiteral("TSGLTTJ");
    c.resultPrintKey = QStringLiteral("TSGLTTJ");
    c.printBeforeRunMessage = QStringLiteral("请先进行统计...");
    c.resultTitle = QStringLiteral("图书流通统计");
    c.listTitle = QStringLiteral("图书流通分类");
    return c;
}

QList<StatExtraCommand> circulationStatisticsCommands()
{
    // The command runs openDetail, as activating a result row does.
    return { { QStringLiteral("明细"), QStringLiteral("统计明细"), openDetail, true } };
}

} // namespace lectora
