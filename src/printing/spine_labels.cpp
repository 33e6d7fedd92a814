/*
 * Turns a selection statement into a sheet of spine labels. spineLabelStatement wraps the
 * selection in a query over its copies. spineLabelRows packs each copy's three lines into table
 * rows, and spineLabelReport lays out one detail band per row with three data fields per label.
 * The page and the label width decide how many labels share a row, both in the layout and in the
 * dialog's count. widestSpineLabelTexts measures, in the label font, the same lines the rows
 * print, so the dialog can warn before printing.
 */
#include "printing/spine_labels.h"

#include "platform/sql_query.h"

#include <QSet>

namespace lectora::printing {

namespace {

// column("FLH", 3) gives "FLH3". The rows and the report fields use the same names, so they must
// be built by this same function.
QString column(const char *name, int k)
{
    return QLatin1String(name) + QString::number(k);
}

// A4 with 5 and 10 mm margins is only the starting point; the saved page settings override it
// through apply().
report::PageSetup spineLabelPage(const SpineLabelRequest &request)
{
    report::PageSetup page;
    page.paperMm = { 210, 297 };
    page.marginsMm = { 5, 10, 5, 10 };
    request.page.apply(page);
    return page;
}

// Arial 10 pt, with the fallbacks that carry Chinese.
QFont spineLabelFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    return report::withChineseFallback(font);
}

// Empty texts are skipped so they never count as the widest. On equal widths the first text
// measured is kept.
void keepWider(SpineLabelWidest &widest, const QString &text, const QFont &font)
{
    if (text.isEmpty())
        return;
    const qreal width = report::printedTextWidth(text, font);
    if (width > widest.width)
        widest = { text, width };
}

// The copies (B) of the selected records (A). The selection is restricted by its own
// statement and values, never by editing its text, so what was found is exactly what is
// labelled.
QString copiesOfSelection(const BuiltStatement &selection)
{
    // The selection is nested as a derived table and only its SJHRK column is read, so the
    // selection must return SJHRK. No placeholders are added, so its bound values still line up.
    return QStringLiteral("FROM TSG_TSGC A JOIN TSG_TXM B ON B.SJHRK = A.SJHRK "
                          "WHERE A.SJHRK IN (SELECT SJHRK FROM (")
        + selection.sql + QStringLiteral("))");
}

} // namespace

BuiltStatement spineLabelStatement(const BuiltStatement &selection)
{
    // The ordering keeps the copies of one record together, in copy-number order.
    return { QStringLiteral("SELECT A.SJHRK, A.SSH, A.FLH, A.PJH, A.JS, B.XH ")
            + copiesOfSelection(selection) + QStringLiteral(" ORDER BY A.SSH, A.SJHRK, B.XH"),
        selection.values };
}

// For example, ("3","2") gives "(3/2)", ("3","") gives "(3)", ("","2") gives "(2)", and two empty
// strings give an empty line.
QString spineLabelVolumeLine(const QString &volume, const QString &copy)
{
    if (!volume.isEmpty() && !copy.isEmpty())
        return QLatin1Char('(') + volume + QLatin1Char('/') + copy + QLatin1Char(')');
    if (!volume.isEmpty() || !copy.isEmpty())
        return QLatin1Char('(') + volume + copy + QLatin1Char(')');
    return {};
}

// With the default A4 portrait and 5 mm side margins this is 210 − 5 − 5 = 200 mm.
double spineLabelPrintableWidthMm(const SpineLabelRequest &request)
{
    const report::PageSetup page = spineLabelPage(request);
    return page.pageSizeMm().width() - page.marginsMm.left() - page.marginsMm.right();
}

// The width is checked first, so when both sizes are too small only the width is reported.
QString spineLabelSizeProblem(const SpineLabelRequest &request)
{
    if (request.labelWidthMm < kMinLabelWidthMm)
        return QStringLiteral("书标宽度 %1 毫米放不下书标，至少要 %2 毫米。")
            .arg(request.labelWidthMm)
            .arg(kMinLabelWidthMm);
    if (request.labelHeightMm < kMinLabelHeightMm)
        return QStringLiteral("书标高度 %1 毫米放不下书标，至少要 %2 毫米。")
            .arg(request.labelHeightMm)
            .arg(kMinLabelHeightMm);
    return {};
}

// A width of zero or less returns six instead of dividing by zero.
int spineLabelsPerRow(const SpineLabelRequest &request)
{
    if (request.labelWidthMm <= 0)
        return kLabelsPerRow;
    // The 0.01 mm tolerance lets an exact fit count, so 200 / 40 gives 5 even with rounding error.
    // On a 200 mm width, 38 mm labels give 5.26, so 5 per row; 30 mm labels give 6.67, clamped to
    // 6; 250 mm labels give 0, raised to 1.
    const double fit = (spineLabelPrintableWidthMm(request) + 0.01) / request.labelWidthMm;
    return std::clamp(int(std::floor(fit)), 1, kLabelsPerRow);
}

SpineLabelWidestTexts widestSpineLabelTexts(QSqlDatabase db, const BuiltStatement &selection)
{
    // A library repeats its class and shelf numbers: each text is measured once.
    QSqlQuery copies = execSql(db,
        QStringLiteral("SELECT DISTINCT A.FLH, A.PJH, A.JS, B.XH ") + copiesOfSelection(selection),
        selection.values);
    // The sets hold each distinct text once. copyLines is kept apart because those lines print
    // only with copy numbers.
    QSet<QString> lines;
    QSet<QString> copyLines;
    while (copies.next()) {
        const QString volume = copies.value(QStringLiteral("JS")).toString();
        lines << copies.value(QStringLiteral("FLH")).toString()
              << copies.value(QStringLiteral("PJH")).toString()
              << spineLabelVolumeLine(volume, QString());
        copyLines << spineLabelVolumeLine(volume, copies.value(QStringLiteral("XH")).toString());
    }
    const QFont font = spineLabelFont();
    SpineLabelWidestTexts widest;
    for (const QString &text : std::as_const(lines))
        keepWider(widest.plain, text, font);
    // With copy numbers the third line is the one with them; the plain third line is
    // not printed then, but it is never wider than the line with the number.
    widest.withCopyNumbers = widest.plain;
    for (const QString &text : std::as_const(copyLines))
        keepWider(widest.withCopyNumbers, text, font);
    return widest;
}

QString spineLabelTextWarning(const SpineLabelRequest &request, const SpineLabelWidestTexts &widest)
{
    // A refused size gets only its own note and no text warning.
    if (!spineLabelSizeProblem(request).isEmpty())
        return {}; // the size itself is refused, with its own note
    const SpineLabelWidest &text = request.copyNumbers ? widest.withCopyNumbers : widest.plain;
    const qreal label = report::mmToUnits(request.labelWidthMm);
    // An empty selection, or texts that could not be read, leave the text empty, so no warning is
    // given.
    if (text.text.isEmpty() || text.width <= label)
        return {};
    // For a widest text of 41.3 mm, the suggested width is ceil(41.3) = 42 mm.
    return QStringLiteral("最宽的书标文字“%1”宽 %2 毫米，%3 毫米宽的书标放不下，会截去两端并与"
                          "相邻书标相连。请把书标宽度调到 %4 毫米以上。")
        .arg(text.text, QString::number(report::unitsToMm(text.width), 'f', 1))
        .arg(request.labelWidthMm)
        .arg(int(std::ceil(report::unitsToMm(text.width))));
}

// Every row always has all 18 columns, so the table's shape does not depend on perRow. With perRow
// 5, a row is closed after 15 values and padded with three empty strings. The last partial row is
// padded the same way, and no copies give no rows.
report::TableRows spineLabelRows(QSqlQuery &copies, bool copyNumbers, int perRow)
{
    perRow = std::clamp(perRow, 1, kLabelsPerRow);
    QStringList columns;
    for (int k = 1; k <= kLabelsPerRow; ++k)
        columns << column("FLH", k) << column("PJH", k) << column("VOL", k);
    report::TableRows rows(columns);
    QVariantList row;
    while (copies.next()) {
        row << copies.value(QStringLiteral("FLH")).toString()
            << copies.value(QStringLiteral("PJH")).toString()
            << spineLabelVolumeLine(copies.value(QStringLiteral("JS")).toString(),
                   copyNumbers ? copies.value(QStringLiteral("XH")).toString() : QString());
        if (row.size() == 3 * perRow) {
            while (row.size() < columns.size())
                row << QString();
            rows.addRow(row);
            row.clear();
        }
    }
    if (!row.isEmpty()) {
        while (row.size() < columns.size())
            row << QString();
        rows.addRow(row);
    }
    return rows;
}

report::Report spineLabelReport(const SpineLabelRequest &request)
{
    report::Report report;
    report.page = spineLabelPage(request);
    report.font = spineLabelFont();
    // A selection with no copies produces no page.
    report.printIfEmpty = false;
    report.pageHeader.height = 11;
    report.detail.height = report::mmToUnits(request.labelHeightMm);
    const qreal width = report::mmToUnits(request.labelWidthMm);
    // Only the labels a row of the paper takes: the rows are filled to that many.
    const int perRow = spineLabelsPerRow(request);
    for (int k = 1; k <= perRow; ++k) {
        // Labels sit side by side with no gap: label k starts at (k − 1) times the label width.
        const qreal left = (k - 1) * width;
        int line = 0;
        for (const auto &[name, top] :
            { std::pair { "FLH", 13 }, std::pair { "PJH", 40 }, std::pair { "VOL", 64 } }) {
            report::Element label = report::Element::dataField(
                QRectF(left, top, width, 17), column(name, k), Qt::AlignHCenter | Qt::AlignTop);
            label.name = QStringLiteral("label%1_%2").arg(k).arg(++line);
            report.detail.add(label);
        }
    }
    return report;
}

// spineLabelReport calls spineLabelsPerRow on the same request, so the fields laid out and the
// columns filled agree.
report::Document buildSpineLabels(
    QSqlDatabase db, const BuiltStatement &selection, const SpineLabelRequest &request)
{
    const BuiltStatement statement = spineLabelStatement(selection);
    QSqlQuery copies = execSql(db, statement.sql, statement.values);
    return report::layout(spineLabelReport(request),
        spineLabelRows(copies, request.copyNumbers, spineLabelsPerRow(request)));
}

} // namespace lectora::printing
