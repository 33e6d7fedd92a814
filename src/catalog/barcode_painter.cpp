#include "catalog/barcode_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

namespace lectora {

namespace {

struct WidthPair
{
    int wide;
    int narrow;
};

// Wide and narrow element widths in pixels, tried from the largest down.
constexpr std::array<WidthPair, 9> kWidthLadder = { {
    { 24, 9 },
    { 20, 8 },
    { 16, 6 },
    { 13, 5 },
    { 10, 4 },
    { 8, 3 },
    { 6, 2 },
    { 5, 2 },
    { 3, 1 },
} };

constexpr int kEanFontCells = 14; // height of the digits' text cell, in modules

// Pixels per inch a printed barcode is laid out at: the report's own units, which the
// preview shows one to one at 100 %.
constexpr int kLayoutDpi = 96;

bool isControl(const BarcodeSpec &spec)
{
    return spec.component == BarcodeComponent::Control;
}

void addRect(BarcodeLayout &layout, BarcodeOp::Kind kind, int x, int y, int w, int h)
{
    if (w > 0 && h > 0)
        layout.ops.append({ kind, QRect(x, y, w, h), {} });
}

BarcodeLayout invalidMarker(BarcodeLayout layout, const BarcodeTarget &target)
{
    layout.outcome = BarcodeOutcome::Invalid;
    layout.ops.clear();
    if (target.ownCanvas)
        layout.ops.append(
            { BarcodeOp::Outline, QRect(target.left, target.top, target.boxW, target.boxH), {} });
    return layout;
}

// Picks wide and narrow widths from the ladder; `fits` decides for a pair. When the
// largest pair fits, `scaled` gives the step s for widths 8s and 3s.
template <typename Fits, typename Scaled> WidthPair chooseWidths(Fits fits, Scaled scaled)
{
    for (const WidthPair &pair : kWidthLadder) {
        if (!fits(pair))
            continue;
        if (pair.wide == kWidthLadder.front().wide) {
            // A box too small for one step would give zero widths; one step always fits
            // where the largest pair does.
            const int s = std::max(1, scaled());
            return { 8 * s, 3 * s };
        }
        return pair;
    }
    return { 2, 1 };
}

// Draws the two-width elements from `x`; returns x after them.
int addTwoWidthElements(BarcodeLayout &layout, int x, int top, int height)
{
    for (const BarElement &element : layout.symbol.elements) {
        const int width = element.wide ? layout.wide : layout.narrow;
        addRect(layout, element.isBar() ? BarcodeOp::Bar : BarcodeOp::Background, x, top, width,
            height);
        x += width;
    }
    return x;
}

void addTrailingSpaces(BarcodeLayout &layout, int x, const BarcodeTarget &target)
{
    const int spaces = layout.margin - 1;
    if (spaces <= 0)
        return;
    // Never paint the quiet zone beyond the box: a neighbouring label may sit there.
    const int right = std::min(x + spaces * layout.narrow, target.left + target.boxW);
    addRect(layout, BarcodeOp::Background, x, target.top, right - x, target.boxH);
}

BarcodeLayout layoutCode39(
    BarcodeLayout layout, const BarcodeSpec &spec, const BarcodeTarget &target)
{
    const int n = int(layout.symbol.encodedText.size());
    const int boxW = target.boxW;
    if (13 * (n + 2) + 18 > boxW)
        return invalidMarker(layout, target);
    const auto fits = [&](const WidthPair &p) {
        const int q = !spec.clearZone ? 0 : p.wide <= 3 ? 16 : 20;
        return p.narrow * q + (3 * p.wide + 7 * p.narrow) * (n + 2) <= boxW;
    };
    const auto scaled = [&] {
        const int z = spec.clearZone ? 0 : 19;
        return boxW / (145 * (n + 2) + 9 * z);
    };
    const WidthPair widths = chooseWidths(fits, scaled);
    layout.wide = widths.wide;
    layout.narrow = widths.narrow;
    const int symbolWidth = (3 * widths.wide + 7 * widths.narrow) * (n + 2);
    layout.margin = (boxW - symbolWidth + widths.narrow) / (2 * widths.narrow);

    int x = target.left;
    addRect(
        layout, BarcodeOp::Background, x, target.top, layout.margin * layout.narrow, target.boxH);
    x += std::max(0, layout.margin) * layout.narrow;
    const int start = x;
    x = addTwoWidthElements(layout, x, target.top, target.boxH);
    // The last element is the narrow gap after the stop character.
    layout.symbolRect = QRect(start, target.top, x - start - layout.narrow, target.boxH);
    addTrailingSpaces(layout, x, target);
    layout.outcome = BarcodeOutcome::Drawn;
    return layout;
}

BarcodeLayout layoutInterleaved(
    BarcodeLayout layout, const BarcodeSpec &spec, const BarcodeTarget &target)
{
    const int n = int(layout.symbol.encodedText.size());
    const int boxW = target.boxW;
    if (7 * n + 16 > boxW)
        return invalidMarker(layout, target);
    const auto fits = [&](const WidthPair &p) {
        const int q = !spec.clearZone ? 0 : p.wide > 3 ? 21 : p.wide == 3 ? 20 : 12;
        return p.narrow * q + 8 * p.narrow + (2 * p.wide + 3 * p.narrow) * n <= boxW;
    };
    const auto scaled = [&] {
        const int z = spec.clearZone ? 8 : 29;
        return boxW / (75 * (n + 2) + 9 * z);
    };
    const WidthPair widths = chooseWidths(fits, scaled);
    layout.wide = widths.wide;
    layout.narrow = widths.narrow;
    const int N = widths.narrow;
    const int digitsWidth = (2 * widths.wide + 3 * N) * n;
    layout.margin = (boxW - digitsWidth - 8 * N + N) / (2 * N);

    int x = target.left;
    addRect(layout, BarcodeOp::Background, x, target.top, layout.margin * N, target.boxH);
    x += std::max(0, layout.margin) * N;
    const int start = x;
    x = addTwoWidthElements(layout, x, target.top, target.boxH);
    layout.symbolRect = QRect(start, target.top, x - start, target.boxH);
    addTrailingSpaces(layout, x, target);

    // Bearer bars along the top and the bottom edge of the code.
    const int bearerX = target.left + layout.margin * N;
    const int bearerW = digitsWidth + 8 * N;
    addRect(layout, BarcodeOp::Bar, bearerX, target.top, bearerW, 2 * N);
    addRect(layout, BarcodeOp::Bar, bearerX, target.top + target.boxH - 2 * N, bearerW, 2 * N);
    layout.outcome = BarcodeOutcome::Drawn;
    return layout;
}

void addModuleElements(BarcodeLayout &layout, int x, int top, int height)
{
    for (const BarElement &element : layout.symbol.elements) {
        const int width = element.modules * layout.module;
        addRect(layout, element.isBar() ? BarcodeOp::Bar : BarcodeOp::Background, x, top, width,
            height);
        x += width;
    }
}

BarcodeLayout layoutCode128(
    BarcodeLayout layout, const BarcodeSpec &spec, const BarcodeTarget &target)
{
    const int k = int(layout.symbol.values.size());
    const int symbolModules = 11 * k + 13;
    if (!isControl(spec)) {
        const int q = target.boxW / symbolModules;
        if (q <= 0 || target.boxH <= 0)
            return layout; // nothing
        layout.module = q;
        layout.margin = (target.boxW - q * symbolModules) / 2;
        addRect(layout, BarcodeOp::Background, target.left, target.top, target.boxW, target.boxH);
        const int x = target.left + layout.margin;
        addModuleElements(layout, x, target.top, target.boxH);
        layout.symbolRect = QRect(x, target.top, q * symbolModules, target.boxH);
        layout.outcome = BarcodeOutcome::Drawn;
        return layout;
    }

    const int q = std::max(1, int(std::lround(target.dpiX * 0.03937 * spec.magnification)));
    int height = 32 * q;
    if (spec.barCodeType == TBarCodeType::EAN128)
        height = std::max(height, int(std::lround(target.dpiX * 0.7874)));
    const int z = spec.clearZone ? 10 : 0;
    if (target.ownCanvas) {
        layout.ownWidth = q * (11 * k + 24) + 2 * z * q;
        layout.ownHeight = height;
    }
    layout.module = q;
    layout.margin = z * q;
    addRect(layout, BarcodeOp::Background, target.left, target.top, (2 * z + symbolModules) * q,
        height);
    const int x = target.left + z * q;
    addModuleElements(layout, x, target.top, height);
    layout.symbolRect = QRect(x, target.top, q * symbolModules, height);
    layout.outcome = BarcodeOutcome::Drawn;
    return layout;
}

BarcodeLayout layoutPostnet(
    BarcodeLayout layout, const BarcodeSpec &spec, const BarcodeTarget &target)
{
    const int pitch = (target.dpiX + 11) / 22;
    const int barW = pitch / 2;
    const int spaceW = pitch - barW;
    const int fullH = (target.dpiY + 4) / 8;
    const int halfH = (target.dpiY + 10) / 20;
    const int characters = int(layout.symbol.encodedText.size());
    if (isControl(spec) && target.ownCanvas)
        layout.ownWidth = (5 * characters + 2) * pitch + 4;
    layout.module = pitch;

    int x = target.left;
    const int top = target.top;
    for (const BarElement &element : layout.symbol.elements) {
        switch (element.kind) {
        case BarKind::Bar:
        case BarKind::GuardBar:
            addRect(layout, BarcodeOp::Bar, x, top, barW, fullH);
            x += barW;
            break;
        case BarKind::HalfBar:
            addRect(layout, BarcodeOp::Background, x, top, barW, fullH - halfH);
            addRect(layout, BarcodeOp::Bar, x, top + fullH - halfH, barW, halfH);
            x += barW;
            break;
        case BarKind::Space:
            addRect(layout, BarcodeOp::Background, x, top, spaceW, fullH);
            x += spaceW;
            break;
        }
    }
    layout.symbolRect = QRect(target.left, top, x - target.left, fullH);
    layout.outcome = BarcodeOutcome::Drawn;
    return layout;
}

BarcodeLayout layoutFim(BarcodeLayout layout, const BarcodeSpec &spec, const BarcodeTarget &target)
{
    const int barW = (target.dpiX + 16) / 32;
    const int height = (5 * target.dpiY + 4) / 8;
    layout.module = barW;
    int left = target.left;
    int top = target.top;
    if (isControl(spec)) {
        if (target.ownCanvas) {
            layout.ownWidth = target.dpiX / 2 + barW + 2;
            layout.ownHeight = height;
        } else if (spec.autoPosition && target.clipBox.isValid()) {
            // Top right of the page, where mail sorting looks for the mark.
            top = 1;
            left = target.clipBox.x() + target.clipBox.width() - 2 * target.dpiX - 18 * barW - 2;
        }
    }
    int x = left;
    for (const BarElement &element : layout.symbol.elements) {
        addRect(
            layout, element.isBar() ? BarcodeOp::Bar : BarcodeOp::Background, x, top, barW, height);
        x += barW;
    }
    // The last element is the space after position nine.
    layout.symbolRect = QRect(left, top, x - left - barW, height);
    layout.outcome = BarcodeOutcome::Drawn;
    return layout;
}

// Draws the EAN bars from `x0` down from `barTop`, the guard bars longer by five modules,
// and returns where the symbol ends.
int addEanBars(BarcodeLayout &layout, int x0, int barTop, int q, int h)
{
    int x = x0;
    for (const BarElement &element : layout.symbol.elements) {
        const int width = element.modules * q;
        switch (element.kind) {
        case BarKind::Bar:
        case BarKind::HalfBar:
            addRect(layout, BarcodeOp::Bar, x, barTop, width, h);
            break;
        case BarKind::GuardBar:
            addRect(layout, BarcodeOp::Bar, x, barTop, width, h + 5 * q);
            break;
        case BarKind::Space:
            addRect(layout, BarcodeOp::Background, x, barTop, width, h + 5 * q);
            break;
        }
        x += width;
    }
    return x;
}

// Writes each data digit under its seven modules, the two halves apart by the centre guard.
void addEanDigits(BarcodeLayout &layout, bool ean13, int x0, int textTop, int q, int cellH)
{
    const QString &digits = layout.symbol.encodedText;
    const auto addDigit = [&](int digitIndex, int moduleOffset) {
        layout.ops.append({ BarcodeOp::Text, QRect(x0 + moduleOffset * q, textTop, 7 * q, cellH),
            digits.mid(digitIndex, 1) });
    };
    if (ean13) {
        for (int i = 1; i <= 6; ++i)
            addDigit(i, 3 + 7 * (i - 1));
        for (int i = 7; i <= 12; ++i)
            addDigit(i, 50 + 7 * (i - 7));
    } else {
        for (int i = 0; i <= 3; ++i)
            addDigit(i, 3 + 7 * i);
        for (int i = 4; i <= 7; ++i)
            addDigit(i, 36 + 7 * (i - 4));
    }
}

BarcodeLayout layoutEan(BarcodeLayout layout, const BarcodeSpec &spec, const BarcodeTarget &target)
{
    const bool ean13 = layout.symbol.eanLength == 13;
    const bool autoSizing = isControl(spec) && spec.autoSizing;
    int q = 0;
    int h = 0;
    if (autoSizing) {
        const double dpi = target.dpiX;
        const int wanted = ean13 ? int(std::lround(dpi * 1.23 * spec.magnification / 95))
                                 : int(std::lround(dpi * 0.87 * spec.magnification / 67));
        const int least = ean13 ? int(dpi * 1.22 * 0.7 / 95) + 1 : int(dpi * 0.86 * 0.7 / 67) + 1;
        q = std::max({ wanted, least, 1 });
        h = 55 * q;
        if (target.ownCanvas) {
            layout.ownWidth = (ean13 ? 113 : 81) * q;
            layout.ownHeight = 66 * q;
        }
    } else {
        q = target.boxW / (ean13 ? 113 : 81);
        h = target.boxH - 12 * q;
        // Bars of no height would be drawn upside down above the box.
        if (q <= 0 || h <= 0)
            return invalidMarker(layout, target);
    }
    layout.module = q;

    const int left = target.left;
    const int top = target.top;
    if (target.ownCanvas && !autoSizing)
        addRect(layout, BarcodeOp::Background, 0, 0, target.boxW, target.boxH);
    // The whole symbol's width, so no digit of an EAN-13 stands on a foreign background.
    addRect(layout, BarcodeOp::Background, left, top, (ean13 ? 113 : 81) * q, h + 11 * q);

    const QString &digits = layout.symbol.encodedText;
    const int textTop = top + h; // one module above the lower end of the data bars
    const int cellH = kEanFontCells * q;
    int quiet = 7;
    if (!autoSizing && ean13) {
        quiet = 11;
        layout.ops.append(
            { BarcodeOp::Text, QRect(left + 5 * q, textTop, 6 * q, cellH), digits.left(1) });
    }
    layout.margin = quiet * q;

    const int x0 = left + quiet * q;
    const int barTop = top + q;
    const int x = addEanBars(layout, x0, barTop, q, h);
    layout.symbolRect = QRect(x0, barTop, x - x0, h + 5 * q);
    addEanDigits(layout, ean13, x0, textTop, q, cellH);
    layout.outcome = BarcodeOutcome::Drawn;
    return layout;
}

// The digits' font: bold, its cell as tall as the cell and a digit no wider than it.
QFont eanFont(const QRect &cell)
{
    QFont font(QStringLiteral("Ariel"));
    font.setBold(true);
    font.setPixelSize(std::max(1, cell.height()));
    for (int i = 0; i < 4; ++i) {
        const QFontMetrics metrics(font);
        const double byHeight = double(cell.height()) / std::max(1, metrics.height());
        const double byWidth
            = double(cell.width()) / std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
        const double factor = std::min(byHeight, byWidth);
        if (factor >= 1.0)
            break;
        font.setPixelSize(std::max(1, int(font.pixelSize() * factor)));
    }
    return font;
}

void drawText(QPainter &painter, const BarcodeOp &op, const BarcodeSpec &spec)
{
    const QFont font = eanFont(op.rect);
    const QFontMetrics metrics(font);
    const int width = std::min(op.rect.width(), metrics.horizontalAdvance(op.text));
    const int height = std::min(op.rect.height(), metrics.height());
    painter.fillRect(QRect(op.rect.x(), op.rect.y(), width, height), spec.color);
    painter.setFont(font);
    painter.setPen(spec.barColor);
    painter.drawText(QPoint(op.rect.x(), op.rect.y() + metrics.ascent()), op.text);
}

// Pixels of the printable barcode's layout for a length of the page in millimetres, as
// paintBarcode counts them.
int layoutPixels(double mm)
{
    return int(std::lround(mm * kLayoutDpi / 25.4));
}

// `pixels` of the layout in millimetres, rounded up to a tenth.
QString neededMm(int pixels)
{
    return mmText(std::ceil(pixels * 254.0 / kLayoutDpi - 1e-6) / 10);
}

// The least whole millimetres a setting must hold to give `pixels`.
int settingMm(int pixels)
{
    int mm = int(pixels * 25.4 / kLayoutDpi);
    while (layoutPixels(mm) < pixels)
        ++mm;
    return mm;
}

// Whether the printable barcode draws the whole symbol inside a box of the layout: no
// invalid marker, no empty box, no bar past its edges (the fixed-size symbologies keep
// their size whatever the box).
bool printsWhole(TBarCodeType type, const QString &text, int boxW, int boxH)
{
    BarcodeSpec spec;
    spec.barCodeType = type;
    spec.text = text;
    spec.component = BarcodeComponent::Printable;
    BarcodeTarget target;
    target.dpiX = kLayoutDpi;
    target.dpiY = kLayoutDpi;
    target.boxW = boxW;
    target.boxH = boxH;
    target.clipBox = QRect(0, 0, boxW, boxH);
    const BarcodeLayout layout = layoutBarcode(spec, target);
    if (layout.outcome != BarcodeOutcome::Drawn)
        return false;
    const QRect box(0, 0, boxW, boxH);
    return std::ranges::all_of(layout.ops,
        [&box](const BarcodeOp &op) { return op.kind != BarcodeOp::Bar || box.contains(op.rect); });
}

// The least value of [from, to] for which `fits` holds, when it holds for every larger
// one too; -1 when even `to` does not fit.
template <typename Fits> int leastFitting(int from, int to, Fits fits)
{
    if (!fits(to))
        return -1;
    while (from < to) {
        const int mid = from + (to - from) / 2;
        if (fits(mid))
            to = mid;
        else
            from = mid + 1;
    }
    return from;
}

QString characterName(QChar c)
{
    return c == QLatin1Char(' ') ? QStringLiteral("空格") : QStringLiteral("“%1”").arg(c);
}

// What a symbology's characters are, for the operator.
QString characterSet(TBarCodeType type)
{
    switch (barcodeGeometry(type)) {
    case BarcodeGeometry::Code39:
        return QStringLiteral("数字、大写字母、空格和 - . $ / + %");
    case BarcodeGeometry::Code128:
        return QStringLiteral("ASCII 字符");
    default:
        return QStringLiteral("数字");
    }
}

// The digits an EAN symbology takes, leading zeros made up as the field's text is.
QString eanLengths(TBarCodeType type)
{
    switch (type) {
    case TBarCodeType::EAN13:
        return QStringLiteral("1 到 13");
    case TBarCodeType::EAN8:
        return QStringLiteral("1 到 8、12 或 13");
    default:
        return QStringLiteral("7、8、12 或 13");
    }
}

// Why the symbology cannot hold the code's text at all, whatever the label's size.
LabelBarcodeCheck textProblem(TBarCodeType type, const QString &code)
{
    using Check = LabelBarcodeCheck;
    const QString name = barCodeTypeName(type);
    const BarcodeGeometry geometry = barcodeGeometry(type);
    if (geometry == BarcodeGeometry::Fim)
        return { Check::NoCode,
            QStringLiteral("不能用 %1 表示：%1 是邮件分拣用的识别标记，不含任何字符，"
                           "每张标签都会是同一个标记")
                .arg(name),
            {} };
    if (barcodeScans(type, code))
        return {};
    const bool anyText
        = geometry == BarcodeGeometry::Code39 || geometry == BarcodeGeometry::Code128;
    for (QChar c : code) {
        const bool held = anyText ? encodeBarcode(type, QString(c)).isValid()
                                  : c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!held)
            return { Check::Characters,
                QStringLiteral("含有 %1 不能表示的字符%2（%1 只能表示%3）")
                    .arg(name, characterName(c), characterSet(type)),
                {} };
    }
    if (geometry == BarcodeGeometry::Ean) {
        const BarcodeSymbol symbol = encodeBarcode(type, barcodeFieldText(type, code));
        if (!symbol.isValid())
            return { Check::Length,
                QStringLiteral("有 %1 位，%2 只能表示 %3 位数字")
                    .arg(code.size())
                    .arg(name, eanLengths(type)),
                {} };
        const QString &digits = symbol.encodedText;
        return { Check::CheckDigit,
            QStringLiteral("的末位“%1”不是 %2 的校验位（按前 %3 位应为“%4”），扫描器不会接受")
                .arg(digits.back())
                .arg(name)
                .arg(digits.size() - 1)
                .arg(eanCheckDigit(digits.left(digits.size() - 1))),
            {} };
    }
    return { Check::Characters, QStringLiteral("不能用 %1 表示").arg(name), {} };
}

constexpr double kMaxLabelMm = 999; // the largest width and height the settings take

LabelBarcodeCheck labelProblem(TBarCodeType type, const QString &code, const QSizeF &labelMm)
{
    using Check = LabelBarcodeCheck;
    if (code.isEmpty())
        return {};
    if (Check check = textProblem(type, code); !check.ok())
        return check;
    const QString text = barcodeFieldText(type, code);
    const int boxW = layoutPixels(labelMm.width());
    const int boxH = layoutPixels(labelMm.height());
    if (printsWhole(type, text, boxW, boxH))
        return {};
    const QString name = barCodeTypeName(type);
    const int most = layoutPixels(kMaxLabelMm);
    const int width = leastFitting(
        std::max(1, boxW), most, [&](int w) { return printsWhole(type, text, w, most); });
    if (width > boxW || width < 0) {
        if (width < 0)
            return { Check::TooWide,
                QStringLiteral("用 %1 画不到 %2 毫米宽的标签上").arg(name, mmText(kMaxLabelMm)),
                {} };
        return { Check::TooWide,
            QStringLiteral("用 %1 画需要 %2 毫米宽，条码宽度只有 %3 毫米，画不下")
                .arg(name, neededMm(width), mmText(labelMm.width())),
            QStringLiteral("请把条码宽度调到至少 %1 毫米").arg(settingMm(width)) };
    }
    const int height = leastFitting(
        std::max(1, boxH), most, [&](int h) { return printsWhole(type, text, boxW, h); });
    return { Check::TooShort,
        QStringLiteral("用 %1 画需要 %2 毫米高，条码高度只有 %3 毫米，画不下")
            .arg(name, neededMm(std::max(height, boxH + 1)), mmText(labelMm.height())),
        QStringLiteral("请把条码高度调到至少 %1 毫米").arg(settingMm(std::max(height, boxH + 1))) };
}

} // namespace

QString mmText(double mm)
{
    QString text = QString::number(mm, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

LabelBarcodeCheck checkLabelBarcode(TBarCodeType type, const QString &code, const QSizeF &labelMm)
{
    LabelBarcodeCheck check = labelProblem(type, code, labelMm);
    if (check.ok())
        return check;
    // Another symbology is offered only where it prints this code on this label.
    QString other;
    for (TBarCodeType candidate : { TBarCodeType::Code128, TBarCodeType::Code39 }) {
        if (candidate != type && labelProblem(candidate, code, labelMm).ok()) {
            other = barCodeTypeName(candidate);
            break;
        }
    }
    if (check.advice.isEmpty())
        check.advice = other.isEmpty()
            ? QStringLiteral("请换用能表示它的条码标准，或修改条码编号。")
            : QStringLiteral("请改用 %1 等能表示它的条码标准。").arg(other);
    else
        check.advice += other.isEmpty()
            ? QStringLiteral("。")
            : QStringLiteral("，或改用 %1（现有尺寸即可画下）。").arg(other);
    return check;
}

BarcodeLayout layoutBarcode(const BarcodeSpec &spec, const BarcodeTarget &target)
{
    BarcodeLayout layout;
    layout.symbol = encodeBarcode(spec.barCodeType, spec.text);
    if (layout.symbol.status == BarcodeStatus::Empty)
        return layout;
    if (layout.symbol.status == BarcodeStatus::Invalid)
        return invalidMarker(layout, target);
    switch (barcodeGeometry(spec.barCodeType)) {
    case BarcodeGeometry::Code39:
        return layoutCode39(layout, spec, target);
    case BarcodeGeometry::Interleaved2Of5:
        return layoutInterleaved(layout, spec, target);
    case BarcodeGeometry::Code128:
        return layoutCode128(layout, spec, target);
    case BarcodeGeometry::Postnet:
        return layoutPostnet(layout, spec, target);
    case BarcodeGeometry::Ean:
        return layoutEan(layout, spec, target);
    case BarcodeGeometry::Fim:
        return layoutFim(layout, spec, target);
    }
    return layout;
}

void drawBarcodeLayout(QPainter &painter, const BarcodeLayout &layout, const BarcodeSpec &spec)
{
    if (layout.ops.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const BarcodeOp &op : layout.ops) {
        switch (op.kind) {
        case BarcodeOp::Bar:
            painter.fillRect(op.rect, spec.barColor);
            break;
        case BarcodeOp::Background:
            painter.fillRect(op.rect, spec.color);
            break;
        case BarcodeOp::Text:
            drawText(painter, op, spec);
            break;
        case BarcodeOp::Outline: {
            const QRect &r = op.rect;
            painter.fillRect(QRect(r.x(), r.y(), r.width(), 1), spec.barColor);
            painter.fillRect(QRect(r.x(), r.bottom(), r.width(), 1), spec.barColor);
            painter.fillRect(QRect(r.x(), r.y(), 1, r.height()), spec.barColor);
            painter.fillRect(QRect(r.right(), r.y(), 1, r.height()), spec.barColor);
            break;
        }
        }
    }
    painter.restore();
}

BarcodeLayout drawBarcode(QPainter &painter, const BarcodeSpec &spec, const BarcodeTarget &target)
{
    BarcodeLayout layout = layoutBarcode(spec, target);
    drawBarcodeLayout(painter, layout, spec);
    return layout;
}

void paintBarcode(QPainter &painter, const QRectF &rect, const BarcodeSpec &spec)
{
    QPaintDevice *device = painter.device();
    if (!device)
        return;
    const double dpiX = spec.resolution >= 5 ? spec.resolution : device->logicalDpiX();
    const double dpiY = spec.resolution >= 5 ? spec.resolution : device->logicalDpiY();
    if (dpiX <= 0 || dpiY <= 0)
        return;

    // The box in device pixels, in a frame that keeps any rotation and the origin of the
    // painter's own coordinates.
    const QTransform toDevice = painter.deviceTransform();
    QTransform frame;
    QRectF box;
    if (toDevice.type() <= QTransform::TxScale) {
        box = toDevice.mapRect(rect);
    } else {
        const double sx = std::hypot(toDevice.m11(), toDevice.m12());
        const double sy = std::hypot(toDevice.m21(), toDevice.m22());
        if (sx <= 0 || sy <= 0)
            return;
        frame = QTransform::fromScale(1 / sx, 1 / sy) * toDevice;
        box = QRectF(rect.x() * sx, rect.y() * sy, rect.width() * sx, rect.height() * sy);
    }

    // The width rules pick whole pixels, so the pixels they count must not depend on the
    // device: at 1200 dpi they would choose bars a quarter as wide as the preview shows,
    // too thin to scan. The symbol is laid out at the preview's resolution and that
    // layout is scaled to the device, so every printer, paper and zoom gives the same
    // symbol as the preview.
    const double scaleX = dpiX / kLayoutDpi;
    const double scaleY = dpiY / kLayoutDpi;
    BarcodeTarget target;
    target.dpiX = kLayoutDpi;
    target.dpiY = kLayoutDpi;
    target.boxW = int(std::lround(box.width() / scaleX));
    target.boxH = int(std::lround(box.height() / scaleY));
    target.clipBox = QRect(0, 0, int(std::lround(device->width() / scaleX)),
        int(std::lround(device->height() / scaleY)));
    const BarcodeLayout layout = layoutBarcode(spec, target);

    painter.save();
    painter.setViewTransformEnabled(false);
    painter.setWorldTransform(QTransform::fromScale(scaleX, scaleY)
        * QTransform::fromTranslate(box.left(), box.top()) * frame);
    drawBarcodeLayout(painter, layout, spec);
    painter.restore();
}

QImage renderBarcode(const BarcodeSpec &spec, const QSize &size, int dpi, bool ownCanvas)
{
    QImage image(size, QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(spec.color);
    QPainter painter(&image);
    BarcodeTarget target;
    target.dpiX = dpi;
    target.dpiY = dpi;
    target.boxW = size.width();
    target.boxH = size.height();
    target.ownCanvas = ownCanvas;
    target.clipBox = image.rect();
    drawBarcode(painter, spec, target);
    return image;
}

} // namespace lectora
