/*
 * Builds the configuration of one of three order statistics over TSG_TSZD, taking the texts and
 * help number from a table row picked by the kind. Each statistic takes rows within an order-date
 * range, ordered by class number FLH, and adds up money, orders and copies. The arrived kind
 * counts copies from SDSL and the other kinds from FBS. The outstanding and arrived kinds add a
 * ZKYF filter, and that same filter and the list fields also feed the per-class list statement.
 */
#include "statistics/order_statistics.h"

#include <QSqlRecord>

namespace lectora {

StatFrameConfig orderStatisticsConfig(OrderStatKind kind)
{
    struct Member
    {
        const char *form, *caption, *wait, *message, *key, *resultTitle, *listTitle, *section;
        int help;
        const char *filter; // besides the date range
    };
    static const Member members[] = {
        { "Formtsgydstj", "预订书统计", "正在进行预订书分类统计,请稍侯...", "请先进行预订书统计...",
            "TSGYDSTJ", "预订书统计", "预订书目录", "Formtsgydstj", 93005, "" },
        { "FormtsgWDSTJ", "未到书统计", "正在进行未到书分类统计,请稍侯...", "请先进行未到书统计...",
            "TSGWDSTJ", "未到书统计", "未到书目录", "FormtsgWDSTJ", 93006,
            " AND IFNULL(ZKYF, 0) = 0" },
        { "formtsgDSTJ", "已到书统计", "正在进行到书分类统计,请稍侯...", "请先进行已到书统计...",
            "TSGDSTJ", "已到书统计", "已到书目录", "TSGDSTJ", 93007, " AND ZKYF = 1" },
    };
    // Indexed by the kind's int value, so the rows must stand in the order of OrderStatKind's
    // values, the first row for 0.
    const Member &m = members[int(kind)];
    const bool arrived = kind == OrderStatKind::Arrived;
    const QString quantity = arrived ? QStringLiteral("SDSL") : QStringLiteral("FBS");
    const QString filter = QString::fromUtf8(m.filter);

    StatFrameConfig c;
    c.formName = QString::fromUtf8(m.form);
    c.caption = QString::fromUtf8(m.caption);
    c.helpContext = m.help;
    c.periodLabel = QStringLiteral("统计预订日期：");
    // The arrived kind has statusToday off; the other two have it on.
    c.statusToday = !arrived;
    c.waitText = QString::fromUtf8(m.wait);
    StatSourceRows sourceRows;
    // The statement dereferences `period`, so the source needs a period.
    sourceRows.source = [quantity, filter](const std::optional<StatPeriod> &period) {
        return BuiltStatement { QStringLiteral("SELECT FLH, YDJG, %1 FROM TSG_TSZD "
                                               "WHERE YDRQ >= ? AND YDRQ <= ?%2 ORDER BY FLH")
                                    .arg(quantity, filter),
            { period->from, period->to } };
    };
    // An order without price or quantity still counts as one order.
    sourceRows.accumulate = [quantity](StatGroup &g, const QSqlRecord &row) {
        // For example, a fenFromField(YDJG) of 1250 with 3 copies adds 3750 to n[0], 1 to n[1] and
        // 3 to n[2].
        const qint64 copies = row.value(quantity).toLongLong();
        g.n[0] += fenFromField(row.value(QStringLiteral("YDJG"))) * copies;
        g.n[1] += 1;
        g.n[2] += copies;
    };
    c.rowSource = sourceRows;
    c.measureKinds.money[0] = true;
    c.measures = statAmountTitlesCopies();
    c.chartItems = { { QStringLiteral("金额"), QStringLiteral("N1") },
        { QStringLiteral("册数"), QStringLiteral("N3") },
        { QStringLiteral("种数"), QStringLiteral("N2") } };
    if (kind == OrderStatKind::Outstanding)
        c.legend = chart::LegendStyle::LabelsAndValues;
    c.chartMessage = QString::fromUtf8(m.message);

    // For the arrived kind, SDSL is inserted before YDRQ and DGRQ is added after FLH; the other
    // kinds get neither field.
    QString fields = QStringLiteral("TITLE,DYZRZ,ISBN,YDJG,FBS,%1YDRQ,CBS,CBD,YSJS,KB,BBBC,WXLX,"
                                    "CBRQ,ZDRY,DGH,FXDW,FLH%2")
                         .arg(arrived ? QStringLiteral("SDSL,") : QString(),
                             arrived ? QStringLiteral(",DGRQ") : QString());
    c.classRows = [fields, filter](const QString &code, const std::optional<StatPeriod> &period) {
        // The date range and the kind's filter come after the class code condition, with the two
        // dates bound in that order.
        return classCodeStatement(QStringLiteral("SELECT %1 FROM TSG_TSZD").arg(fields),
            QStringLiteral("FLH"), code, QStringLiteral(" AND YDRQ >= ? AND YDRQ <= ?") + filter,
            { period->from, period->to });
    };
    c.listTable = QStringLiteral("TSG_TSZD");
    c.listColumns = statFieldColumns(fields);
    c.settingsSection = QString::fromUtf8(m.section);
    c.printKey = QString::fromUtf8(m.key);
    c.resultTitle = QString::fromUtf8(m.resultTitle);
    c.listTitle = QString::fromUtf8(m.listTitle);
    // Only the arrived kind sets a refusal title and a captioned list layout, which applies on
    // every activation and takes its captions from the dictionary.
    if (arrived) {
        c.listRefusalTitle = QStringLiteral("Vantry科技");
        c.captionedListLayout = StatFrameConfig::CaptionedListLayout {
            .everyActivation = true, .dictionaryCaptions = true, .unsavedWidth = 100
        };
    }
    return c;
}

} // namespace lectora
