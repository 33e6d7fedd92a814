/*
 * Turns a CardForm and the print dialog's page choices into a report whose detail band is one
 * card, and flattens each record's CardText into one table row per card. cardRows fixes the column
 * names that cardReport's data fields read, so the two must keep the same C, L, H and ZCP naming.
 * cardContentSize and cardFitWarning reuse cardReport to find the page left after the choices and
 * compare it with the widest and lowest print a card can give.
 */
#include "printing/card_report.h"

#include <QtMath>

#include <algorithm>

namespace lectora::printing {

namespace {

// The cards name a Song face; the installed Chinese face stands in for it.
QFont songFont(int pixels)
{
    // Starts from the report's default font, so corner and line fonts differ only in pixel size.
    QFont font = report::Report::defaultFont();
    font.setPixelSize(pixels);
    return font;
}

// Every row carries four corner columns whatever the form; corner tops beyond the fourth get no
// field in cardReport, and missing corner texts read as empty.
constexpr int kCornerColumns = 4;

// Tall enough for the tenth line and "转次片" below it (top 230, 20 high): a shorter card
// cuts the mark, and where cards follow one another it would print onto the next card.
// The pages of the forms that have it keep a 1 mm bottom margin, so the band fits.
constexpr qreal kContinuationBandHeight = 252;

QString lineColumn(int row)
{
    return QStringLiteral("L") + QString::number(row);
}
QString holdingsColumn(int row)
{
    return QStringLiteral("H") + QString::number(row);
}
QString cornerColumn(int index)
{
    return QStringLiteral("C") + QString::number(index + 1);
}

} // namespace

CardForm bookCardForm(BookCardKind kind)
{
    CardForm form;
    switch (kind) {
    case BookCardKind::General:
        form.name = QStringLiteral("TFormtsgdytsk2");
        form.paperMm = { 129, 78.05 };
        form.marginsMm = { 5, 5, 5, 1 };
        form.bandHeight = 262;
        // Three tops because bookCardText gives general cards three corner texts; title and author
        // cards get a fourth for their extra leading text.
        form.cornerTops = { 19, 39, 59 };
        form.cornerFont = songFont(12);
        form.lineFont = form.cornerFont;
        break;
    case BookCardKind::Title:
        form.name = QStringLiteral("TFormtsgdytsk3");
        form.paperMm = { 129.12, 73.82 };
        form.marginsMm = { 5, 5, 5, 1 };
        form.bandHeight = kContinuationBandHeight;
        form.cornerTops = { 20, 40, 60, 80 };
        form.cornerFont = songFont(15);
        form.lineFont = songFont(14);
        form.lineWidth = 800;
        break;
    case BookCardKind::Author:
        form.name = QStringLiteral("TFormtsgdytsk4");
        form.paperMm = { 129.91, 73.82 };
        form.marginsMm = { 5, 5, 5, 1 };
        form.bandHeight = kContinuationBandHeight;
        form.newPagePerCard = false;
        form.cornerLeft = 25;
        form.cornerTops = { 20, 40, 60, 80 };
        form.cornerFont = songFont(15);
        form.lineFont = form.cornerFont;
        form.lineWidth = 800;
        break;
    }
    return form;
}

CardForm periodicalCardForm()
{
    CardForm form;
    form.name = QStringLiteral("TFormtsgdyqkkp2");
    form.paperMm = { 210, 297 };
    form.marginsMm = { 8, 10, 8, 10 };
    form.bandHeight = kContinuationBandHeight;
    form.newPagePerCard = false;
    form.cornerLeft = 16;
    form.cornerTops = { 20 };
    form.cornerFont = songFont(15);
    form.lineFont = songFont(14);
    form.textLeft = 100;
    form.lineWidth = 800;
    const QList<int> widths = periodicalCardWidths();
    // The widest periodical line sets the measured width: widths 48, 48, 48, 48, 58 give 58 bytes,
    // which cardContentSize measures as 29 Chinese characters.
    form.lineBytes = *std::max_element(widths.cbegin(), widths.cend());
    return form;
}

report::TableRows cardRows(const QList<CardText> &records)
{
    // Columns are RECORD, CARD, ZCP, C1 to C4, then L and H for each line in turn (L1, H1, L2, H2
    // ...); the row values below are appended in exactly this order, so changing one side means
    // changing the other.
    QStringList columns { QStringLiteral("RECORD"), QStringLiteral("CARD"), QStringLiteral("ZCP") };
    for (int i = 0; i < kCornerColumns; ++i)
        columns << cornerColumn(i);
    for (int r = 1; r <= kLinesPerCard; ++r)
        columns << lineColumn(r) << holdingsColumn(r);
    report::TableRows rows(columns);
    for (qsizetype record = 0; record < records.size(); ++record) {
        const CardText &text = records.at(record);
        const int cards = text.cardCount();
        for (int card = 1; card <= cards; ++card) {
            // Example: a record of 23 lines has cardCount 3, so three rows with CARD 1 to 3, and
            // only cards 1 and 2 carry the mark. A record with no lines still yields one blank
            // card.
            QVariantList row { int(record), card, card < cards ? kContinuationText : QString() };
            for (int i = 0; i < kCornerColumns; ++i)
                row << text.corner.value(i);
            // linesOfCard always returns kLinesPerCard entries, padded with empty lines, so each
            // row has one value per column; a line fills its L or its H column and leaves the
            // other empty, tracings going to L.
            for (const CardLine &line : text.linesOfCard(card)) {
                const bool holdings = line.kind == CardLineKind::Holdings;
                row << (holdings ? QString() : line.text) << (holdings ? line.text : QString());
            }
            rows.addRow(row);
        }
    }
    return rows;
}

report::Report cardReport(const CardForm &form, const CardPageChoice &page)
{
    report::Report report;
    report.page.paperMm = form.paperMm;
    report.page.marginsMm = form.marginsMm;
    // The form's paper and margins are the starting point; the chosen paper then applies, and only
    // the top and left margins come from the choice, right and bottom staying the form's.
    report::applyPaperChoice(report.page, page.paperIndex, page.customMm);
    report.page.marginsMm.setTop(page.topMarginMm);
    report.page.marginsMm.setLeft(page.leftMarginMm);
    report.page.orientation = page.orientation;
    report.printIfEmpty = false;
    report.font = form.lineFont;

    report::Band &band = report.detail;
    // Spacing may be negative; the height is clamped to 1, so 262 with a spacing of -300 gives 1
    // rather than a negative band.
    band.height = qMax<qreal>(1, form.bandHeight + page.spacing);
    band.newPageBefore = form.newPagePerCard;
    band.font = form.lineFont;
    for (qsizetype i = 0; i < form.cornerTops.size() && i < kCornerColumns; ++i) {
        report::Element corner = report::Element::dataField(
            QRectF(form.cornerLeft, form.cornerTops.at(i), 10, 16), cornerColumn(int(i)));
        corner.name = QStringLiteral("corner") + QString::number(i + 1);
        corner.font = form.cornerFont;
        corner.autoSize = true;
        band.add(corner);
    }
    // Fixed-size lines that clip what does not fit, as the card's pool of labels.
    const qreal holdingsLeft = report::mmToUnits(page.leftMarginMm) + form.holdingsIndent;
    for (int r = 1; r <= kLinesPerCard; ++r) {
        const qreal top = form.lineStep * r;
        report::Element text = report::Element::dataField(
            QRectF(form.textLeft, top, form.lineWidth, form.lineHeight), lineColumn(r));
        text.name = QStringLiteral("line") + QString::number(r);
        band.add(text);
        // Holdings lines follow the chosen left margin: 5 mm is about 18.9 units, plus the indent
        // of 15 puts them at about 33.9.
        report::Element holdings = report::Element::dataField(
            QRectF(holdingsLeft, top, form.lineWidth, form.lineHeight), holdingsColumn(r));
        holdings.name = QStringLiteral("holdings") + QString::number(r);
        band.add(holdings);
    }
    report::Element more = report::Element::dataField(
        QRectF(form.continuationAt, QSizeF(80, 20)), QStringLiteral("ZCP"));
    more.name = QStringLiteral("continuation");
    more.font = form.cornerFont;
    band.add(more);
    return report;
}

QSizeF cardContentSize(const CardForm &form, const CardPageChoice &page)
{
    // A full line is 52 bytes: 26 Chinese characters of text, or 52 digits of barcodes.
    const int lineBytes = form.lineBytes;
    const qreal text = form.textLeft
        + report::measureText(QString(lineBytes / 2, QChar(0x56FD)), form.lineFont).width();
    // Measured from the chosen left margin, so a larger left margin raises the width needed as
    // well as narrowing the room.
    const qreal holdings = report::mmToUnits(page.leftMarginMm) + form.holdingsIndent
        + report::measureText(QString(lineBytes, QLatin1Char('0')), form.lineFont).width();
    const QSizeF mark = report::measureText(kContinuationText, form.cornerFont);
    const qreal width = qMax(qMax(text, holdings), form.continuationAt.x() + mark.width());
    // The lowest print is either the tenth line, starting at 200 with a step of 20, or the bottom
    // of the continuation mark, whichever ends lower.
    const qreal lastLine = form.lineStep * kLinesPerCard
        + report::measureText(QStringLiteral("国"), form.lineFont).height();
    const qreal height = qMax(lastLine, form.continuationAt.y() + mark.height());
    return { width, height };
}

QString cardFitWarning(const CardForm &form, const CardPageChoice &page)
{
    // Going through cardReport applies the same paper and margin choices that printing will, so
    // warning and print agree.
    const report::Report report = cardReport(form, page);
    const QSizeF paper = report.page.pageSizeUnits();
    const QMarginsF margins = report.page.marginsMm;
    const QSizeF room(paper.width() - report::mmToUnits(margins.left() + margins.right()),
        paper.height() - report::mmToUnits(margins.top() + margins.bottom()));
    const QSizeF need = cardContentSize(form, page);
    // Half a unit of slack for the rounding of millimetres.
    const bool wide = need.width() > room.width() + 0.5;
    const bool tall = need.height() > room.height() + 0.5;
    if (!wide && !tall)
        return {};
    // What is needed rounded up, what there is rounded down: the note never reads as if
    // the card would fit.
    const auto up = [](qreal units) { return QString::number(qCeil(units * 25.4 / 96)); };
    const auto down
        = [](qreal units) { return QString::number(qFloor(qMax<qreal>(0, units) * 25.4 / 96)); };
    // Units are 1/96 inch: a need of 830.2 units is 219.65 mm and reads 220, a room of 819.9 units
    // is 216.93 mm and reads 216, and a negative room reads 0.
    QString text
        = QStringLiteral("卡片需宽 %1 毫米、高 %2 毫米，所选纸张除去边距只有宽 %3 "
                         "毫米、高 %4 毫米，")
              .arg(up(need.width()), up(need.height()), down(room.width()), down(room.height()));
    if (wide && tall)
        text += QStringLiteral("每行右端和卡片下部的行打印不出来。");
    else if (wide)
        text += QStringLiteral("每行右端的字打印不出来。");
    else
        text += QStringLiteral("卡片下部的行和“转次片”打印不出来。");
    return text + QStringLiteral("请减小顶距或左边距，或改用更大的纸张。");
}

report::Document layoutCards(
    const CardForm &form, const CardPageChoice &page, const QList<CardText> &records)
{
    return report::layout(cardReport(form, page), cardRows(records));
}

} // namespace lectora::printing
