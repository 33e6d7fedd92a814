/*
 * Builds a printable sheet of barcode labels from codes read out of the TSGTMGL table, and checks
 * the sheet before it is laid out. buildBarcodeSheet runs the steps in order: it validates a typed
 * range, reads the codes with sheetCodes, and refuses any code whose label would not scan back or
 * could not be drawn (sheetSymbolWarning). It then refuses labels that would be cut at the page
 * edge (sheetFitWarning), and finally lays out barcodeSheetReport with the rows from
 * barcodeSheetRows. The report's detail elements bind to columns TXM<n> and CAP<n>, which
 * barcodeSheetRows produces, so both must be built with the same labels-per-row count.
 * sheetFitWarning rebuilds the report itself so that it measures the same page geometry that will
 * be printed.
 */
#include "barcode_sheet_report.h"

#include "catalog/barcode_painter.h"
#include "catalog/barcode_pool.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "shell/code_field.h"
#include "shell/text_routines.h"

#include <QPainter>
#include <QSqlQuery>

namespace lectora {

namespace {

// The sheet's own page: A3 landscape with 10 mm margins; the layout sets the left one.
constexpr QSizeF kSheetPaperMm { 297, 420 };
// Used for the top and bottom margins, and also as the gap kept at the right when sizing the
// page-number box.
constexpr double kMarginMm = 10;
constexpr double kFooterHeightMm = 10.58;
// Added only to the detail band's height; the caption element itself and the fit check use the
// measured codeCaptionHeight instead.
constexpr double kCodeTextMm = 5; // room for the code printed under the bars

// One font serves the report body, the caption measurement and the footer, which changes only its
// size.
QFont sheetFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    return font;
}

// Height of the code printed under the bars, in report units.
qreal codeCaptionHeight()
{
    // The sample carries the asterisks that barcodeSheetRows wraps around every caption.
    return report::measureText(QStringLiteral("*0*"), sheetFont()).height();
}

} // namespace

// Pads each end on the left but never shortens it. With codeLength 8, " 5 " has no dash and gives
// "00000000-00000005", because the missing first end pads to all zeros; a 10-digit end stays 10
// digits long.
QString normalizeSheetRange(const QString &typed, int codeLength)
{
    const QString text = typed.trimmed();
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    const QString first = dash < 0 ? QString() : text.left(dash).trimmed();
    const QString last = (dash < 0 ? text : text.mid(dash + 1)).trimmed();
    return first.rightJustified(codeLength, QLatin1Char('0')) + QLatin1Char('-')
        + last.rightJustified(codeLength, QLatin1Char('0'));
}

// Splits at the first dash, so with a second dash the rest lands in the last end, which then has
// to pass decimal::isNumber. Reversed ends are swapped, so "120-1" gives first "1" and last "120".
// The ends come back trimmed but not padded.
bool parseSheetRange(const QString &range, QString *first, QString *last)
{
    const qsizetype dash = range.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return false;
    QString a = range.left(dash).trimmed();
    QString b = range.mid(dash + 1).trimmed();
    if (!decimal::isNumber(a) || !decimal::isNumber(b))
        return false;
    if (decimal::compare(b, a) < 0)
        std::swap(a, b);
    *first = a;
    *last = b;
    return true;
}

QString badSheetRangeMessage()
{
    return QStringLiteral("指定范围输入错误！");
}

// Each condition ends in one of two ways: Current returns its single code without a query
// (possibly empty), and the other two fill q, whose rows are then read by column name.
QStringList sheetCodes(QSqlDatabase db, const BarcodeSheetRequest &request)
{
    QStringList codes;
    // Constructed on db only so that the switch branches can assign an executed query to it.
    QSqlQuery q(db);
    switch (request.condition) {
    case SheetCondition::Current:
        return { request.currentCode };
    case SheetCondition::Batch:
        // An empty batch selects the rows whose PH is null or empty, not every row.
        q = request.batch.isEmpty()
            ? execSql(db,
                QStringLiteral(
                    "SELECT TXM FROM TSGTMGL WHERE IFNULL(PH, '') = '' ORDER BY TXM, Mey"))
            : execSql(db, QStringLiteral("SELECT TXM FROM TSGTMGL WHERE PH = ? ORDER BY TXM, Mey"),
                { request.batch });
        break;
    case SheetCondition::Range: {
        QString first;
        QString last;
        // An unreadable range yields no codes here; buildBarcodeSheet checks the range earlier so
        // that it can give a message instead.
        if (!parseSheetRange(request.range, &first, &last))
            return {};
        q = execSql(db,
            QStringLiteral(
                "SELECT TXM FROM TSGTMGL WHERE TXM >= ? AND TXM <= ? ORDER BY PH, TXM, Mey"),
            { first, last });
        break;
    }
    }
    while (q.next())
        codes << q.value(QStringLiteral("TXM")).toString();
    return codes;
}

// A single current code always prints in one column, whatever the layout says.
int sheetLabelsPerRow(const BarcodeSheetRequest &request)
{
    return request.condition == SheetCondition::Current ? 1 : request.layout.perRow;
}

report::Report barcodeSheetReport(const BarcodeSheetRequest &request)
{
    using namespace report;
    // The layout overrides most page settings below; the A3 landscape page only stands when the
    // layout chooses the default paper.
    Report r;
    r.page.paperMm = kSheetPaperMm;
    r.page.orientation = Orientation::Landscape;
    // The sheet is printed on the whole paper (as every report is): the labels may run up to
    // its right edge, so the band does not stop at a right margin that would cut them.
    r.page.marginsMm = QMarginsF(request.layout.leftMm, kMarginMm, 0, kMarginMm);
    if (request.layout.paper != Paper::Default)
        applyPaperChoice(r.page, request.layout.paper);
    // Set after applyPaperChoice, so the layout's landscape flag decides the orientation in every
    // case.
    r.page.orientation = request.layout.landscape ? Orientation::Landscape : Orientation::Portrait;
    r.font = sheetFont();
    // The page header carries the top distance, so it must print on page one as well.
    r.printFirstPageHeader = true;
    r.printLastPageFooter = true;

    r.pageHeader.height = mmToUnits(request.layout.topMm);
    // For example, 25 mm bars, a 2 mm row gap and a printed code give 25 + 2 + 5 = 32 mm per row.
    r.detail.height = mmToUnits(
        request.heightMm + request.layout.rowGapMm + (request.printCode ? kCodeTextMm : 0));

    BarcodeSpec spec;
    spec.barCodeType = request.type;
    spec.component = BarcodeComponent::Printable;
    // The lambda holds its own copy of spec and copies it again per call, so drawing one label
    // never changes another's text.
    const BarcodePainter painter
        = [spec](QPainter &p, const QRect &deviceRect, const QString &text) {
              // The slots after a sheet's last code stay blank in every symbology (some
              // would otherwise draw a code of zeros or a guard pattern).
              if (text.trimmed().isEmpty())
                  return;
              // Made up for the symbology as the making window's box makes it, so the
              // sheet draws the symbol the box shows.
              BarcodeSpec s = spec;
              s.text = barcodeFieldText(spec.barCodeType, text);
              paintBarcode(p, QRectF(deviceRect), s);
          };

    const qreal labelHeight = codeCaptionHeight();
    // Columns start 1 mm into the band; with 40 mm labels and a 5 mm gap they start at 1, 46 and
    // 91 mm.
    double x = 1;
    for (int n = 1; n <= sheetLabelsPerRow(request); ++n) {
        const QRectF bars(mmToUnits(x), 0, mmToUnits(request.widthMm), mmToUnits(request.heightMm));
        // Both element names and column names are numbered from 1, to match the columns
        // barcodeSheetRows builds.
        Element barcode = Element::barcodeOf(bars, painter, QStringLiteral("TXM%1").arg(n));
        barcode.name = QStringLiteral("qrbarcode%1").arg(n);
        r.detail.add(barcode);
        if (request.printCode) {
            Element label
                = Element::dataField(QRectF(bars.left(), bars.bottom(), bars.width(), labelHeight),
                    QStringLiteral("CAP%1").arg(n), Qt::AlignHCenter | Qt::AlignTop);
            label.name = QStringLiteral("qrlabel%1").arg(n);
            r.detail.add(label);
        }
        x += request.widthMm + request.layout.columnGapMm;
    }

    const QSizeF page = r.page.pageSizeMm();
    // The page number stays centred where the sheet's design puts it, 10 mm short of the
    // right edge.
    const double numberWidthMm = page.width() - r.page.marginsMm.left() - kMarginMm;
    r.pageFooter.height = mmToUnits(kFooterHeightMm);
    Element pageNumber
        = Element::system(QRectF(0, 0, mmToUnits(numberWidthMm), mmToUnits(kFooterHeightMm)),
            SystemDataKind::PageNumber, QStringLiteral("%1"), Qt::AlignHCenter | Qt::AlignTop);
    QFont footerFont = sheetFont();
    // This replaces the pixel size of sheetFont with a 10-point size.
    footerFont.setPointSize(10);
    pageNumber.font = footerFont;
    pageNumber.name = QStringLiteral("QRSysData1");
    r.pageFooter.add(pageNumber);
    return r;
}

// All TXM columns come first, then all CAP columns, and each row lists its values in that order.
// perRow must be at least 1, since the loop advances by it. With codes A to E and perRow 2, the
// rows are (A,B), (C,D) and (E, empty), and the blank slot's caption stays empty rather than "**".
report::TableRows barcodeSheetRows(const QStringList &codes, int perRow)
{
    QStringList columns;
    for (int n = 1; n <= perRow; ++n)
        columns << QStringLiteral("TXM%1").arg(n);
    for (int n = 1; n <= perRow; ++n)
        columns << QStringLiteral("CAP%1").arg(n);
    report::TableRows rows(columns);
    for (qsizetype start = 0; start < codes.size(); start += perRow) {
        QVariantList txm;
        QVariantList cap;
        for (int n = 0; n < perRow; ++n) {
            const QString code = codes.value(start + n);
            txm << code;
            cap << (code.isEmpty() ? QString() : QLatin1Char('*') + code + QLatin1Char('*'));
        }
        rows.addRow(txm + cap);
    }
    return rows;
}

QString sheetFitWarning(const BarcodeSheetRequest &request)
{
    using namespace report;
    // Built from the same request, so the paper, margins, header and footer heights are exactly
    // the ones that will print.
    const Report r = barcodeSheetReport(request);
    const QSizeF page = r.page.pageSizeMm();
    const QMarginsF &margins = r.page.marginsMm;
    // A hundredth of a millimetre is no cut; it keeps rounding from warning of one.
    constexpr double slack = 0.01;
    QStringList problems;

    // A row: the labels start 1 mm into the band, one width and one gap apart.
    const double bandWidth = page.width() - margins.left() - margins.right();
    const int perRow = sheetLabelsPerRow(request);
    const double width = request.widthMm;
    const double gap = request.layout.columnGapMm;
    // The right edge of column n: with width 40 and gap 5, column 3 ends at 1 + 120 + 10 = 131 mm.
    const auto rightEdge = [&](int n) { return 1 + n * width + (n - 1) * gap; };
    int whole = 0;
    // Counts the columns that fit whole. In a 277 mm band, column 6 ends at 266 mm and column 7 at
    // 311 mm, so whole is 6 and the warning names column 7.
    while (whole < perRow && rightEdge(whole + 1) <= bandWidth + slack)
        ++whole;
    if (whole < perRow)
        problems << QStringLiteral(
            "每行 %1 个条码共宽 %2 毫米（含 1 毫米起始空白），超出纸张可打印的"
            " %3 毫米，第 %4 列起的条码打印不全。请减少每行条码个数、调窄列"
            "间距或左边距，或改用横向或更宽的纸张。")
                        .arg(perRow)
                        .arg(mmText(rightEdge(perRow)), mmText(std::max(0.0, bandWidth)))
                        .arg(whole + 1);

    // A row of labels below the top distance, above the page number.
    const double bodyHeight = page.height() - margins.top() - margins.bottom()
        - unitsToMm(r.pageFooter.height) - unitsToMm(r.pageHeader.height);
    // The row gap is left out here, because only the label itself has to fit on the page.
    const double labelHeight
        = request.heightMm + (request.printCode ? unitsToMm(codeCaptionHeight()) : 0);
    if (labelHeight > bodyHeight + slack)
        problems << QStringLiteral("条码%1高 %2 毫米，超出顶距以下可打印的 %3 毫米，条码打印不全。"
                                   "请调低条码高度或顶距，或改用纵向或更长的纸张。")
                        .arg(request.printCode ? QStringLiteral("连同编码") : QString(),
                            mmText(labelHeight), mmText(std::max(0.0, bodyHeight)));
    // Both problems can be reported together, one per line; the text is empty when the sheet fits.
    return problems.join(QLatin1Char('\n'));
}

QString labelReadBackProblem(
    TBarCodeType type, const QString &code, int barcodeLength, int codeLength)
{
    // Checks run in a fixed order: symbologies no scanner reads, then codes the symbology rejects,
    // then codes that are too long, then a read-back comparison.
    const QString name = barCodeTypeName(type);
    switch (barcodeGeometry(type)) {
    case BarcodeGeometry::Postnet:
    case BarcodeGeometry::Fim:
        return QStringLiteral("用 %1 印出的标签，借还书处的条码扫描器读不出").arg(name);
    default:
        break;
    }
    // A code no symbol of the kind carries is told by what it lacks (checkLabelBarcode).
    if (!barcodeScans(type, code))
        return {};
    if (code.size() > barcodeLength)
        return QStringLiteral("长于本馆的 %1 位条码号，借还书等条码号栏都不收").arg(barcodeLength);
    // Encoding runs on the padded field text, so encodedText holds whatever the symbol actually
    // carries, and that is what a scanner would hand to readCode.
    const QString scanned = encodeBarcode(type, barcodeFieldText(type, code)).encodedText;
    const CodeReading back
        = readCode(scanned, barcodeLength, CodeChars::Any, {}, labelFormOf(int(type), codeLength));
    // Both sides go through PadNumber to the library's length, so a difference made only of
    // leading zeros that padding removes is not counted as another number.
    if (back.ok() && !back.code.isEmpty()
        && PadNumber(back.code, barcodeLength) == PadNumber(code, barcodeLength))
        return {};
    return QStringLiteral("用 %1 印出的标签扫描读出的号码多了前导0或校验位，本馆条码号为 %2 位，"
                          "借还书等条码号栏读回的是另一个号码")
        .arg(name)
        .arg(barcodeLength);
}

// Failing codes are grouped by their exact reason and advice, in the order each group is first
// met. Each group names at most five codes and adds a count beyond that. At most three groups get
// a line, and one closing line counts the codes of every group left out. For example, twelve bad
// codes in four groups of three give three lines naming nine codes, plus one line for the other
// three.
QString sheetSymbolWarning(const BarcodeSheetRequest &request, const QStringList &codes)
{
    // Codes alike (one length, one fault) share a reason: one line names them together.
    constexpr int kNamed = 5;
    constexpr int kReasons = 3;
    struct Group
    {
        LabelBarcodeCheck check;
        QStringList named;
        qsizetype count = 0;
    };
    QList<Group> groups;
    qsizetype bad = 0;
    const QSizeF label(request.widthMm, request.heightMm);
    for (const QString &code : codes) {
        // What no label size mends is told first: a label that would not scan back.
        LabelBarcodeCheck check;
        // When the read-back check fails, its problem replaces the size check entirely, so no code
        // is reported twice.
        if (const QString problem
            = labelReadBackProblem(request.type, code, request.barcodeLength, request.codeLength);
            !problem.isEmpty())
            check = { LabelBarcodeCheck::ReadsAsAnother, problem,
                QStringLiteral("请改用 Code 128 或 Code 39 等照原样印出条码号的条码标准，"
                               "或修改条码编号。") };
        else
            check = checkLabelBarcode(request.type, code, label);
        if (check.ok())
            continue;
        ++bad;
        // A linear search is enough, because the number of groups is bounded by the distinct kinds
        // of fault.
        auto group = std::ranges::find_if(groups, [&check](const Group &g) {
            return g.check.reason == check.reason && g.check.advice == check.advice;
        });
        if (group == groups.end()) {
            groups.append({ check, {}, 0 });
            group = std::prev(groups.end());
        }
        // count grows for every code, so the "等 N 个" suffix reports the group's full size even
        // though only five codes are named.
        if (++group->count <= kNamed)
            group->named << QStringLiteral("“%1”").arg(code);
    }
    QStringList lines;
    qsizetype told = 0;
    for (const Group &g : groups) {
        // Groups past the third add nothing to told, which leaves their codes for the closing
        // line.
        if (lines.size() == kReasons)
            break;
        told += g.count;
        const QString more
            = g.count > kNamed ? QStringLiteral("等 %1 个条码").arg(g.count) : QString();
        lines << QStringLiteral("%1%2%3，不能打印。%4")
                     .arg(g.named.join(QStringLiteral("、")), more, g.check.reason, g.check.advice);
    }
    if (told < bad)
        lines << QStringLiteral("另有 %1 个条码也不能打印。").arg(bad - told);
    return lines.join(QLatin1Char('\n'));
}

SheetOutcome buildBarcodeSheet(QSqlDatabase db, const BarcodeSheetRequest &request)
{
    SheetOutcome outcome;
    // The range is parsed here only to return its message; sheetCodes would otherwise quietly
    // return nothing.
    if (request.condition == SheetCondition::Range) {
        QString first;
        QString last;
        if (!parseSheetRange(request.range, &first, &last)) {
            outcome.error = badSheetRangeMessage();
            return outcome;
        }
    }
    QStringList codes = sheetCodes(db, request);
    // This drops blank codes, such as an empty current code, so that an empty sheet is refused
    // below.
    codes.removeAll(QString());
    if (codes.isEmpty()) {
        outcome.error = QStringLiteral("当前无打印记录，请先选择打印记录");
        return outcome;
    }
    if (const QString note = sheetSymbolWarning(request, codes); !note.isEmpty()) {
        outcome.error = note;
        return outcome;
    }
    // Whole on the paper: the columns the codes fill, the rows they take.
    BarcodeSheetRequest filled = request;
    // The fit check covers only the columns the codes will fill. Two codes on a six-column layout
    // are checked as two columns, so a wide layout is not refused for columns that stay blank.
    filled.layout.perRow = int(std::min<qsizetype>(request.layout.perRow, codes.size()));
    if (const QString cut = sheetFitWarning(filled); !cut.isEmpty()) {
        outcome.error = cut;
        return outcome;
    }
    outcome.labels = int(codes.size());
    const int perRow = sheetLabelsPerRow(request);
    // Layout uses the unfilled request, so every row keeps all perRow slots; the painter leaves
    // the empty ones blank.
    outcome.document = report::layout(barcodeSheetReport(request), barcodeSheetRows(codes, perRow));
    outcome.ok = true;
    return outcome;
}

} // namespace lectora
