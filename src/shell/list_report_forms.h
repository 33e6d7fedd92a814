#pragma once

// The three run-time list reports: a plain ruled table whose columns a print dialog
// chooses. Each template keeps its own page footer, title and summary rules; one builder
// lays out the ruled table for all of them.

#include "platform/report/report.h"

#include <QHash>
#include <QList>
#include <QSizeF>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace lectora {

// What a printed column holds, as far as alignment, display format and sums care.
enum class ListColumnType {
    Text, // text and byte fields
    Date,
    Time,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Currency,
    Other, // logical, memo, binary
};

bool isIntegerType(ListColumnType type);
bool isDecimalType(ListColumnType type);
inline bool isNumberType(ListColumnType type)
{
    return isIntegerType(type) || isDecimalType(type);
}

// The type of a dictionary type code (A C N I S D T L $ M B G +).
ListColumnType listColumnTypeOfCode(const QString &typeCode);
// The type of a column a query gave, judged from its value type.
ListColumnType listColumnTypeOfMetaType(int metaTypeId);

// Long texts (titles, notes, publishers) start narrow in a list (a value wider than its
// column wraps in its row); at their full length one such column would take a whole page
// and push the others off it.
constexpr int kListTextDisplayWidth = 14;
// A cap of fieldDisplayWidth that leaves a text field at its full length.
constexpr int kWholeTextWidth = 0;

// The display width in characters of a field of dictionary type `typeCode` in the lists:
// a text field's length up to `textCap` characters (kListTextDisplayWidth when it has
// none), fixed widths for the other types.
int fieldDisplayWidth(const QString &typeCode, int length, int textCap = kListTextDisplayWidth);

// The field types the printed columns take: the dictionary's codes of the printed
// table's fields first, then of any table with a field of that name, then what the
// query's record says.
class ListFieldTypes
{
public:
    // The printed table's own dictionary rows come first, then the columns as the engine
    // declares them in that table (a result table has no dictionary rows), then the
    // dictionary rows of other tables.
    static ListFieldTypes load(QSqlDatabase db, const QString &preferredTable = {});
    void addCode(const QString &field, const QString &typeCode);

    ListColumnType typeOf(const QString &field, const QSqlRecord &record = {}) const;
    // The display width in characters of the field in a list (see fieldDisplayWidth); a
    // text column the printed table declares with a length is as wide as declared.
    int displayWidthOf(const QString &field, const QSqlRecord &record = {}) const;

private:
    void addDeclaredColumns(QSqlDatabase db, const QString &table);

    QHash<QString, QString> m_codes; // upper-case field -> type code
    QHash<QString, int> m_lengths;
    QHash<QString, int> m_declaredWidths; // text columns of the printed table, by length
};

// The database a list's table is in: "TSGTMP" for a work table ("TMP..."), else "main".
QString listTableSchema(const QString &table);
// The dictionary type code of a column the engine declares ("CHAR(50)", "MONEY",
// "NUMERIC(12, 2)"), with the declared length; empty when the declaration tells none.
QString typeCodeOfDeclaration(const QString &declaration, int *length = nullptr);

struct ListReportColumn
{
    QString field;
    QString title;
    int width = 80;
    ListColumnType type = ListColumnType::Text;
    // Looked up row by row ("GCSY", "SYS", "JSZS", "SHRQ") instead of read from the rows.
    bool computed = false;
    // False when the printed rows have no such field.
    bool inRows = true;
};

// What a print dialog hands the report.
struct ListReportRequest
{
    QString title;
    QList<ListReportColumn> columns;
    int rowsPerPage = 30;
    int leftMarginMm = 10;
    int paperIndex = report::Paper::B5;
    QSizeF customPaperMm;
    report::Orientation orientation = report::Orientation::Portrait;
    // What the report prints right of the columns (a fixed column of its own), in units.
    qreal extraWidth = 0;
    // The display pictures of the columns the list shows with one (",0" for a count,
    // ",0.00" for an amount), by upper-case field, so the page shows the figures the
    // screen does; other columns print by the form's own.
    QHash<QString, QString> pictures;
};

// The rules in which the templates differ.
struct ListReportStyle
{
    enum class PageLabel {
        AtTableEnd, // right-aligned, ending where the table ends
        BandEndLess100, // from 100 units before the band's end, centred
        BandEnd, // right-aligned at the band's end
        EndsBandLess100, // right-aligned, ending 100 units before the band's end
    };

    QString totalCaption = QStringLiteral("合  计");
    qreal headerCellTop = 67;
    qreal dataTop = 7;
    qreal ruleLeft = 1; // where the horizontal rules start
    PageLabel pageLabel = PageLabel::AtTableEnd;
    bool otherTypesCentred = false; // logical, memo and so on: centred, else left
    bool textCentredField = false; // a text field named "TXMBH" centred
    QString integerSum; // picture of integer sums
    QString decimalSum = QStringLiteral("#,##0.00");
    QString integerDetail; // display format of integer cells
    QString decimalDetail; // of float and money cells
    QString rowCountField; // a number field whose sum counts the rows instead
    QString rowCountPicture = QStringLiteral("#,##0");
    QString emptySumField; // a number field whose sum cell stays empty
    bool computeColumns = false;
    // False for the form without a summary: no sums, no total line, whatever the columns.
    bool sums = true;
};

// Rows of the computed columns, looked up in the library database while a report prints.
class ComputedColumns;

// Told when a list is to be printed with no column chosen.
inline const QString kMsgNoPrintColumns
    = QStringLiteral("没有选择打印的列，请先在“打印字段”中勾选要打印的列。");

// Builds the ruled-table report of a template for `request`. `computed` answers the
// computed columns when the style computes them; it must outlive the layout. Throws
// report::ReportError with listWidthNote's text when the columns (and the extra width)
// do not fit the page, and with kMsgNoPrintColumns when no column is chosen: such a
// report would print pages without the figures it exists for, or only the title.
report::Report buildListReport(const ListReportStyle &style, const ListReportRequest &request,
    const ComputedColumns *computed = nullptr);

// The report forms. Each one is a style and the page it prints on.
struct RecommendationListForm
{
    static ListReportStyle style();
};
struct WrittenOffListForm
{
    static ListReportStyle style();
};
struct CatalogueListForm
{
    static ListReportStyle style();
};

// The page a list report is printed on, and the width its bands have on that page.
report::PageSetup listReportPage(const ListReportRequest &request);
qreal listReportBandWidth(const report::PageSetup &page);
// Where a list report's title stands: centred over a table `tableWidth` wide (over the
// band when no column prints), wide enough for the whole title and within the band.
QRectF listTitleRect(
    const QString &title, const QFont &font, qreal tableWidth, qreal bandWidth, qreal top);
// The title broken into lines of whole characters, each at most `bandWidth` wide in `font`
// (one line when it fits).
QStringList listTitleLines(const QString &title, const QFont &font, qreal bandWidth);
// The width the table of columns of these widths takes in a list report.
qreal listTableWidth(const QList<int> &columnWidths);
// Whether a table `tableWidth` wide fits a band `bandWidth` wide.
bool listTableFits(qreal tableWidth, qreal bandWidth);
// The note telling that the columns of these widths (and `extraWidth` the report prints
// right of them) are wider than the band, or empty when they fit. When not even the first
// column fits, nothing of the table could be printed: the reports refuse with this note.
QString listWidthNote(const QList<int> &columnWidths, qreal extraWidth, qreal bandWidth);

// The height of one line of a list report's cells as it is drawn (report::lineHeight of
// the report's font): a cell of one line is this high and ends above the rule under it.
qreal listLineHeight();

// Geometry of the bands, shared by the templates.
namespace ListReportGeometry {
constexpr qreal headerHeight = 85;
constexpr qreal detailHeight = 26;
constexpr qreal summaryHeight = 22;
constexpr qreal footerHeight = 30;
constexpr qreal cellHeight = 20;
constexpr qreal columnGap = 4;
} // namespace ListReportGeometry

} // namespace lectora
