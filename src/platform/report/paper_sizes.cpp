/*
 * Holds the paper list of the print dialogs as a table indexed by paper number, and turns a
 * PageSetup's paper, orientation and margins into page sizes in millimetres and report units and
 * into a QPageLayout. paperCaptions reads captions from the table, paperSizeMm reads its sizes for
 * positions 1 to 26, and applyPaperChoice writes such a size, or a custom one, into a PageSetup.
 * Rows stand in paper-number order, so inserting one shifts every later number.
 */
#include "platform/report/paper_sizes.h"

#include <QPageSize>

#include <array>

namespace lectora::report {

namespace {

constexpr qreal inch(qreal inches)
{
    // Evaluated at compile time for the table: inch(8.5) is 215.9 mm.
    return inches * kMmPerInch;
}

struct PaperRow
{
    const char *caption; // UTF-8
    // Read only by paperCaptions when English envelope names are asked for.
    const char *englishCaption; // where the envelope names differ, else nullptr
    // Width and length in millimetres as the paper is named; 0 x 0 rows are never read by
    // paperSizeMm.
    qreal widthMm;
    qreal heightMm;
};

// Sizes are those of the Windows paper codes the positions stand for.
const std::array<PaperRow, Paper::Count> kPapers { {
    { "Default 默认尺寸", nullptr, 0, 0 },
    { "Letter 8 1/2x11 英寸", nullptr, inch(8.5), inch(11) },
    { "Letter transver 8 1/2x11 英寸", nullptr, inch(8.5), inch(11) },
    { "Tabloid 11x17 英寸", nullptr, inch(11), inch(17) },
    { "Ledger 17x11 英寸", nullptr, inch(17), inch(11) },
    { "Legal 8 1/2x14 英寸", nullptr, inch(8.5), inch(14) },
    { "Statement 5 1/2x8 1/2 英寸", nullptr, inch(5.5), inch(8.5) },
    { "Executive 7 1/2x10 英寸", nullptr, inch(7.25), inch(10.5) },
    { "A3 297x420 毫米", nullptr, 297, 420 },
    { "A4 210x297 毫米", nullptr, 210, 297 },
    { "A4 transver 210x297 毫米", nullptr, 210, 297 },
    { "A5 148x210 毫米", nullptr, 148, 210 },
    { "B4 250x354 毫米", nullptr, 250, 354 },
    { "B5 182x257 毫米", nullptr, 182, 257 },
    { "Folio 8 1/2x13 英寸", nullptr, inch(8.5), inch(13) },
    { "Quarto 215x275 毫米", nullptr, 215, 275 },
    { "Qr 10x14 英寸", nullptr, inch(10), inch(14) },
    { "Qr 11x17 英寸", nullptr, inch(11), inch(17) },
    { "Note 8 1/2x11 英寸", nullptr, inch(8.5), inch(11) },
    { "信封 #9 3 7/8x8 7/8 英寸", "Envelope#9 3 7/8x8 7/8 英寸", inch(3.875), inch(8.875) },
    { "信封 #10 4 1/8x9 1/2 英寸", "Envelope#10 4 1/8x9 1/2 英寸", inch(4.125), inch(9.5) },
    { "信封 #11 4 1/2x10 3/8 英寸", "Envelope#11 4 1/2x10 3/8 英寸", inch(4.5), inch(10.375) },
    { "信封 #12 4x11 英寸", "Envelope#12 4x11 英寸", inch(4.75), inch(11) },
    { "信封 #14 5x11 1/2 英寸", "Envelope#14 5x11 1/2 英寸", inch(5), inch(11.5) },
    { "C Size Sheet", nullptr, inch(17), inch(22) },
    { "D Size Sheet", nullptr, inch(22), inch(34) },
    { "E Size Sheet", nullptr, inch(34), inch(44) },
    { "Custom 用户自定义尺寸", nullptr, 0, 0 },
    { " ", nullptr, 0, 0 },
} };

} // namespace

QSizeF PageSetup::pageSizeMm() const
{
    // Landscape swaps the sides: B5 182 x 257 becomes 257 x 182.
    return orientation == Orientation::Landscape ? paperMm.transposed() : paperMm;
}

QSizeF PageSetup::pageSizeUnits() const
{
    const QSizeF mm = pageSizeMm();
    // At 96 units per 25.4 mm, 210 mm gives about 793.7 units.
    return { mmToUnits(mm.width()), mmToUnits(mm.height()) };
}

QSizeF PageSetup::printableSizeUnits() const
{
    // Margins are converted as sums per axis: the default 10 mm each side takes about 75.6 units
    // off width and height.
    return pageSizeUnits()
        - QSizeF(mmToUnits(marginsMm.left() + marginsMm.right()),
            mmToUnits(marginsMm.top() + marginsMm.bottom()));
}

QPageLayout PageSetup::pageLayout() const
{
    // QPageSize wants the paper upright; a page wider than long is an upright paper
    // turned to landscape, whatever the paper's own name says (Ledger is 17 x 11).
    const QSizeF page = pageSizeMm();
    // A square page counts as portrait.
    const bool wide = page.width() > page.height();
    const QSizeF upright = wide ? page.transposed() : page;
    // FuzzyMatch lets QPageSize settle on a standard size close to the given one; the margins are
    // left at zero.
    return QPageLayout(QPageSize(upright, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
        wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
        QPageLayout::Millimeter);
}

QStringList paperCaptions(int count, EnvelopeNames envelopes)
{
    QStringList captions;
    // A negative count gives an empty list, and one past the table gives the whole list.
    count = std::clamp(count, 0, int(kPapers.size()));
    for (int i = 0; i < count; ++i) {
        const PaperRow &row = kPapers[i];
        // Rows without an English caption keep their caption even in English mode.
        const char *text = envelopes == EnvelopeNames::English && row.englishCaption
            ? row.englishCaption
            : row.caption;
        captions << QString::fromUtf8(text);
    }
    return captions;
}

QSizeF paperSizeMm(int index)
{
    // Default, Custom, Blank and out-of-range numbers give an invalid size, which applyPaperChoice
    // takes as no paper.
    if (index <= Paper::Default || index >= Paper::Custom)
        return {};
    return { kPapers[index].widthMm, kPapers[index].heightMm };
}

void applyPaperChoice(PageSetup &page, int index, const QSizeF &customMm)
{
    if (index == Paper::Custom) {
        // Both sides must be positive; otherwise the page keeps its paper. Orientation and margins
        // are never touched here.
        if (customMm.width() > 0 && customMm.height() > 0)
            page.paperMm = customMm;
        return;
    }
    const QSizeF size = paperSizeMm(index);
    // The invalid size of other positions is empty, so those leave page.paperMm as it was.
    if (!size.isEmpty())
        page.paperMm = size;
}

} // namespace lectora::report
