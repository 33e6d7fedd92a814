/*
 * Reads and writes one list's print settings in a settings-file section and turns them into the
 * values a report takes. It also holds the rules for printed columns: rebuilding them from a saved
 * layout, sizing a newly ticked column from its measured values, and keeping them in step with the
 * ticks. The request a report gets and the too-wide warning both come from the same settings
 * through listReportRequest.
 */
#include "shell/print_page_settings.h"

#include "platform/gbk.h"
#include "platform/ini_file.h"
#include "shell/grid_columns.h"

#include <cmath>

namespace lectora {

namespace {

// The key names under which each setting is kept in its section; they are used for both reading
// and writing.
const QString kPageNumber = QStringLiteral("PAGENUMBER");
const QString kPageLeft = QStringLiteral("PAGELEFT");
const QString kPageIndex = QStringLiteral("PAGEINDEX");
const QString kPageWidth = QStringLiteral("PAGEWIDTH");
const QString kPageHeight = QStringLiteral("PAGEHEIGTH");
const QString kTitle = QStringLiteral("RPTTITLE");
const QString kOrientation = QStringLiteral("PRINTFX");
const QString kFieldName = QStringLiteral("FIELDNAME");

// Any integer text, sign included and surrounding blanks trimmed, gives its value; other text
// gives 0. For example, " 30 " gives 30 and "abc" gives 0.
int positiveNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

PrintPageSettings PrintPageSettings::read(
    const IniFile &ini, const QString &section, const QString &defaultTitle)
{
    PrintPageSettings s;
    // The paper keys are read first; the title, orientation and layout follow. A missing
    // orientation keeps the default, 0.
    s.readPaper(ini, section);
    s.title = ini.readString(section, kTitle, defaultTitle);
    s.orientation = ini.readInteger(section, kOrientation, s.orientation);
    s.fieldName = ini.readString(section, kFieldName);
    return s;
}

void PrintPageSettings::addTo(IniChanges &changes, const QString &section, bool withTitle) const
{
    addPaperTo(changes, section);
    if (withTitle)
        changes.setString(section, kTitle, title);
    // The setters return the same IniChanges, so the keys are added in one chain.
    changes.setInteger(section, kOrientation, orientation)
        .setString(section, kFieldName, fieldName);
}

void PrintPageSettings::readPaper(const IniFile &ini, const QString &section)
{
    rowsPerPage = ini.readString(section, kPageNumber, rowsPerPage);
    leftMargin = ini.readString(section, kPageLeft, leftMargin);
    paperIndex = ini.readInteger(section, kPageIndex, paperIndex);
    paperWidth = ini.readString(section, kPageWidth, paperWidth);
    paperHeight = ini.readString(section, kPageHeight, paperHeight);
}

void PrintPageSettings::addPaperTo(IniChanges &changes, const QString &section) const
{
    changes.setString(section, kPageNumber, rowsPerPage)
        .setString(section, kPageLeft, leftMargin)
        .setInteger(section, kPageIndex, paperIndex)
        .setString(section, kPageWidth, paperWidth)
        .setString(section, kPageHeight, paperHeight);
}

int PrintPageSettings::rowsPerPageValue() const
{
    // Out-of-range text is pulled into 1 to 100: "abc" gives 0 and then 1, and "250" gives 100.
    return std::clamp(positiveNumber(rowsPerPage), 1, 100);
}

int PrintPageSettings::leftMarginValue() const
{
    return std::clamp(positiveNumber(leftMargin), 1, 100);
}

QSizeF PrintPageSettings::customPaperMm() const
{
    // A width or height that is not a number gives 0, which makes the size empty.
    return QSizeF(positiveNumber(paperWidth), positiveNumber(paperHeight));
}

report::Orientation PrintPageSettings::orientationValue() const
{
    // Only 1 means landscape; any other stored value prints portrait.
    return orientation == 1 ? report::Orientation::Landscape : report::Orientation::Portrait;
}

QStringList printPaperCaptions()
{
    return report::paperCaptions();
}

QList<PrintColumn> printColumnsFromLayout(
    const QString &fieldName, const QList<OfferedColumn> &offered)
{
    QList<PrintColumn> columns;
    // The outer loop runs over the saved entries, so the saved order is kept. The inner loop takes
    // the first offered column whose field matches, letter case ignored. The entry's own spelling
    // of the field is kept, while the title comes from the list.
    for (const ColumnLayoutEntry &entry : parseColumnLayout(fieldName)) {
        for (const OfferedColumn &column : offered) {
            if (column.field.compare(entry.field, Qt::CaseInsensitive) == 0) {
                columns << PrintColumn { entry.field, column.title, entry.width };
                break;
            }
        }
    }
    return columns;
}

QString printColumnsLayout(const QList<PrintColumn> &columns)
{
    QList<ColumnLayoutEntry> entries;
    // ColumnLayoutEntry takes the title first, then the field, then the width.
    for (const PrintColumn &c : columns)
        entries << ColumnLayoutEntry { c.title, c.field, c.width };
    return formatColumnLayout(entries);
}

void LongestTexts::add(const QString &text)
{
    const int length = gbkLength(text);
    // A longer text replaces all the texts kept so far. An equal one is added while fewer than 8
    // are held. An empty text is never kept, since its length 0 can exceed or join nothing. For
    // example, "ab" and then "中" (2 GBK bytes each) keep both; a later "abc" leaves only "abc".
    if (length > m_longest) {
        m_longest = length;
        m_texts = { text };
    } else if (length == m_longest && length > 0 && m_texts.size() < 8) {
        m_texts << text;
    }
}

int widestValueWidth(const QStringList &values)
{
    // Measuring is slow next to counting: only the values longest in GBK bytes are
    // measured.
    LongestTexts longest;
    for (const QString &value : values)
        longest.add(value);
    qreal widest = 0;
    const QFont font = report::Report::defaultFont();
    for (const QString &value : longest.texts())
        widest = qMax(widest, report::printedTextWidth(value, font));
    // The widest measurement is rounded up, and 4 units are added for the cell's room: 57.2 gives
    // 62. No values, or only empty ones, give 0.
    return widest > 0 ? int(std::ceil(widest)) + 4 : 0;
}

int newPrintColumnWidth(const OfferedColumn &column, int missingWidth, int gridWidth)
{
    int width = missingWidth;
    // For example, a text column whose widest value is 300 and whose title is "名称" (4 GBK bytes)
    // gives max(min(300, 160), 32) = 160. Without a value width, a display width of 10 and that
    // title give 8 × 10 = 80. A field outside the rows keeps missingWidth.
    if (column.inRows && column.valueWidth > 0)
        width = std::max(
            column.text ? std::min(column.valueWidth, kTextStartWidth) : column.valueWidth,
            8 * gbkLength(column.title));
    else if (column.inRows)
        width = 8 * std::max(column.displayWidth, gbkLength(column.title));
    // With gridWidth 560, a width of 700 becomes 510.
    if (width > gridWidth)
        width = gridWidth - 50;
    return width;
}

QList<PrintColumn> syncPrintColumns(const QList<PrintColumn> &current,
    const QList<OfferedColumn> &offered, const QList<bool> &ticked,
    const std::function<int(const OfferedColumn &)> &widthOf)
{
    auto isTicked = [&](const QString &title) {
        for (int i = 0; i < offered.size(); ++i) {
            // ticked.value(i) gives false past the end of the tick list, so an offered column
            // without a tick counts as unticked.
            if (offered.at(i).title == title && ticked.value(i))
                return true;
        }
        return false;
    };
    QList<PrintColumn> columns;
    // Kept columns stay in their current order and keep their widths.
    for (const PrintColumn &c : current) {
        if (isTicked(c.title))
            columns << c;
    }
    for (int i = 0; i < offered.size(); ++i) {
        if (!ticked.value(i))
            continue;
        const OfferedColumn &o = offered.at(i);
        // The check is by title, so a ticked column that is already printed is never added twice.
        const bool present = std::any_of(columns.cbegin(), columns.cend(),
            [&o](const PrintColumn &c) { return c.title == o.title; });
        if (!present)
            columns << PrintColumn { o.field, o.title, widthOf(o) };
    }
    return columns;
}

ListReportRequest listReportRequest(const PrintPageSettings &settings,
    const QList<PrintColumn> &columns, const QString &title,
    const std::function<ListReportColumn(const PrintColumn &)> &describe)
{
    ListReportRequest request;
    request.title = title;
    for (const PrintColumn &c : columns)
        request.columns << describe(c);
    request.rowsPerPage = settings.rowsPerPageValue();
    request.leftMarginMm = settings.leftMarginValue();
    request.paperIndex = settings.paperIndex;
    // Only the custom paper index carries a size of its own; any other index leaves the request's
    // size untouched.
    if (isCustomPaper(settings.paperIndex))
        request.customPaperMm = settings.customPaperMm();
    request.orientation = settings.orientationValue();
    return request;
}

QString printWidthWarning(
    const PrintPageSettings &settings, const QList<PrintColumn> &columns, qreal extraWidth)
{
    QList<int> widths;
    for (const PrintColumn &c : columns)
        widths << c.width;
    // A request with no columns, title or describe yields only the page geometry. The empty
    // describe is never called, because there are no columns to describe.
    const qreal band = listReportBandWidth(listReportPage(listReportRequest(settings, {}, {}, {})));
    return listWidthNote(widths, extraWidth, band);
}

} // namespace lectora
