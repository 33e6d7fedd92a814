#pragma once

// The page settings and printed columns the list print dialogs keep per list, and the
// rules with which they choose columns.

#include "platform/report/paper_sizes.h"
#include "shell/list_report_forms.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>

namespace lectora {

class IniChanges;
class IniFile;

// One list's print settings, kept in its section of the settings file.
struct PrintPageSettings
{
    QString rowsPerPage = QStringLiteral("30"); // PAGENUMBER
    QString leftMargin = QStringLiteral("10"); // PAGELEFT
    int paperIndex = report::Paper::B5; // PAGEINDEX
    QString paperWidth = QStringLiteral("297"); // PAGEWIDTH
    QString paperHeight = QStringLiteral("420"); // PAGEHEIGTH
    QString title; // RPTTITLE
    int orientation = 0; // PRINTFX: 0 portrait, 1 landscape
    QString fieldName; // FIELDNAME: the printed columns as a column layout

    // Reads `section`; every missing key gives its default, RPTTITLE `defaultTitle`.
    static PrintPageSettings read(
        const IniFile &ini, const QString &section, const QString &defaultTitle);
    // Adds the eight keys to a save, or the seven without RPTTITLE.
    void addTo(IniChanges &changes, const QString &section, bool withTitle = true) const;
    // The five keys of the rows, margin and paper alone, which the label dialogs keep
    // beside an orientation of their own.
    void readPaper(const IniFile &ini, const QString &section);
    void addPaperTo(IniChanges &changes, const QString &section) const;

    // The values as a report takes them. Rows and margin are kept within 1 to 100; a
    // custom size that is not a number is no size (the report keeps its own paper).
    int rowsPerPageValue() const;
    int leftMarginValue() const;
    QSizeF customPaperMm() const;
    report::Orientation orientationValue() const;
};

// The paper list of the print dialogs: 0 the report's own paper, 13 B5, 27 a size of the
// operator's, then a blank entry.
QStringList printPaperCaptions();
inline bool isCustomPaper(int index)
{
    return index == report::Paper::Custom;
}

// A column the calling list offers for printing.
struct OfferedColumn
{
    QString field;
    QString title;
    int displayWidth = 0; // characters, when the printed rows have the field
    bool inRows = true;
    // Report units the widest value prints at (a number's sum included) when the rows are
    // known, else 0; `text` tells a text column, which wraps, from a figure or a code.
    int valueWidth = 0;
    bool text = false;
};

// The widest a text column starts at: a code of 20 characters prints on one line, a
// longer text wraps in its row.
constexpr int kTextStartWidth = 160;

// The texts longest in GBK bytes (a wide character counting two) of those added, at
// most 8 of them: the ones worth measuring for the widest.
class LongestTexts
{
public:
    void add(const QString &text);
    QStringList texts() const { return m_texts; }

private:
    int m_longest = 0;
    QStringList m_texts;
};

// The report units the widest of `values` prints at in the list reports' font, with the
// room a cell keeps beside its text.
int widestValueWidth(const QStringList &values);

// A printed column with its width in pixels.
struct PrintColumn
{
    QString field;
    QString title;
    int width = 80;

    bool operator==(const PrintColumn &) const = default;
};

// The printed columns kept under FIELDNAME, in their order: entries of fields the list
// does not offer (letter case ignored) are dropped; the others take the list's title and
// keep their saved width.
QList<PrintColumn> printColumnsFromLayout(
    const QString &fieldName, const QList<OfferedColumn> &offered);
// FIELDNAME of the printed columns.
QString printColumnsLayout(const QList<PrintColumn> &columns);

// The width of a newly ticked column. With its values known: as wide as the widest value
// (a text column at most kTextStartWidth) and never narrower than 8 pixels a GBK byte of
// its title. Else 8 pixels a character of the larger of the field's display width and
// the title's length in GBK bytes. `missingWidth` when the printed rows lack the field;
// a width above the column grid's `gridWidth` becomes that less 50.
int newPrintColumnWidth(const OfferedColumn &column, int missingWidth, int gridWidth);

// After a tick changed: drops printed columns whose title is not ticked, then appends a
// column for each ticked title that has none, in the list's order, sized by
// `widthOf`.
QList<PrintColumn> syncPrintColumns(const QList<PrintColumn> &current,
    const QList<OfferedColumn> &offered, const QList<bool> &ticked,
    const std::function<int(const OfferedColumn &)> &widthOf);

// The request a report gets from the settings and the printed columns; `describe` tells
// each column's type and whether it is looked up per row.
ListReportRequest listReportRequest(const PrintPageSettings &settings,
    const QList<PrintColumn> &columns, const QString &title,
    const std::function<ListReportColumn(const PrintColumn &)> &describe);

// The note a print dialog shows under its columns when the printed columns (and
// `extraWidth` the report prints right of them) are wider than the chosen paper's
// printable width, or empty when they fit. The reports leave such columns off whole.
QString printWidthWarning(
    const PrintPageSettings &settings, const QList<PrintColumn> &columns, qreal extraWidth = 0);

} // namespace lectora
