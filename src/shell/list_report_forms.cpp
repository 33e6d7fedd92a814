#include "shell/list_report_forms.h"

#include "platform/sql_query.h"
#include "shell/computed_columns.h"
#include "shell/money_delegate.h"

#include <QRegularExpression>
#include <QSqlField>

#include <algorithm>
#include <cmath>

namespace lectora {

using namespace report;
namespace G = ListReportGeometry;

bool isIntegerType(ListColumnType type)
{
    return type == ListColumnType::SmallInt || type == ListColumnType::Integer
        || type == ListColumnType::LargeInt;
}

bool isDecimalType(ListColumnType type)
{
    return type == ListColumnType::Float || type == ListColumnType::Currency;
}

ListColumnType listColumnTypeOfCode(const QString &typeCode)
{
    const QString code = typeCode.trimmed().toUpper();
    if (code == QLatin1String("A") || code == QLatin1String("C"))
        return ListColumnType::Text;
    if (code == QLatin1String("D"))
        return ListColumnType::Date;
    if (code == QLatin1String("T"))
        return ListColumnType::Time;
    if (code == QLatin1String("S"))
        return ListColumnType::SmallInt;
    if (code == QLatin1String("I") || code == QLatin1String("+"))
        return ListColumnType::Integer;
    if (code == QLatin1String("N"))
        return ListColumnType::Float;
    if (code == QLatin1String("$"))
        return ListColumnType::Currency;
    return ListColumnType::Other;
}

ListColumnType listColumnTypeOfMetaType(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::QByteArray:
        return ListColumnType::Text;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ListColumnType::Date;
    case QMetaType::QTime:
        return ListColumnType::Time;
    case QMetaType::Short:
    case QMetaType::UShort:
        return ListColumnType::SmallInt;
    case QMetaType::Int:
    case QMetaType::UInt:
        return ListColumnType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ListColumnType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return ListColumnType::Float;
    default:
        return ListColumnType::Other;
    }
}

QString listTableSchema(const QString &table)
{
    return table.startsWith(QLatin1String("TMP"), Qt::CaseInsensitive) ? QStringLiteral("TSGTMP")
                                                                       : QStringLiteral("main");
}

QString typeCodeOfDeclaration(const QString &declaration, int *length)
{
    const QString d = declaration.trimmed().toUpper();
    if (length) {
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("\\(\\s*(\\d+)")).match(d);
        *length = m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    if (d.startsWith(QLatin1String("MONEY")) || d.startsWith(QLatin1String("CURRENCY")))
        return QStringLiteral("$");
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT"))
        || d.contains(QLatin1String("CLOB")))
        return QStringLiteral("A");
    if (d.startsWith(QLatin1String("SMALLINT")))
        return QStringLiteral("S");
    if (d.contains(QLatin1String("INT")))
        return QStringLiteral("I");
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA"))
        || d.contains(QLatin1String("DOUB")) || d.startsWith(QLatin1String("NUMERIC"))
        || d.startsWith(QLatin1String("DECIMAL")))
        return QStringLiteral("N");
    if (d == QLatin1String("DATE"))
        return QStringLiteral("D");
    if (d == QLatin1String("TIME"))
        return QStringLiteral("T");
    if (d.startsWith(QLatin1String("BOOL")) || d.startsWith(QLatin1String("LOGICAL")))
        return QStringLiteral("L");
    if (d.startsWith(QLatin1String("BLOB")))
        return QStringLiteral("B");
    return {};
}

ListFieldTypes ListFieldTypes::load(QSqlDatabase db, const QString &preferredTable)
{
    ListFieldTypes types;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT Ffield, Ftype, Flength, "
                       "CASE WHEN UPPER(Ftable) = UPPER(?) THEN 0 ELSE 1 END AS other "
                       "FROM fsysdata ORDER BY other, KEY"),
        { preferredTable });
    bool declaredAdded = false;
    while (q.next()) {
        if (!declaredAdded && q.value(QStringLiteral("other")).toInt() == 1) {
            types.addDeclaredColumns(db, preferredTable);
            declaredAdded = true;
        }
        const QString field = q.value(QStringLiteral("Ffield")).toString().trimmed().toUpper();
        if (field.isEmpty() || types.m_codes.contains(field))
            continue;
        types.m_codes.insert(field, q.value(QStringLiteral("Ftype")).toString());
        types.m_lengths.insert(field, q.value(QStringLiteral("Flength")).toInt());
    }
    if (!declaredAdded)
        types.addDeclaredColumns(db, preferredTable);
    return types;
}

void ListFieldTypes::addDeclaredColumns(QSqlDatabase db, const QString &table)
{
    if (table.isEmpty())
        return;
    // A column the driver cannot type (a MONEY column reads as text) still prints and
    // exports as the number it is.
    QSqlQuery info = execSql(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?, ?)"),
        { table, listTableSchema(table) });
    while (info.next()) {
        const QString field = info.value(QStringLiteral("name")).toString().trimmed().toUpper();
        int length = 0;
        const QString code
            = typeCodeOfDeclaration(info.value(QStringLiteral("type")).toString(), &length);
        if (field.isEmpty() || code.isEmpty() || m_codes.contains(field))
            continue;
        m_codes.insert(field, code);
        m_lengths.insert(field, length);
        // A result table's text column was made as wide as its longest text (a class
        // caption, an issuing unit): the list shows it whole.
        if (code == QLatin1String("A") && length > 0)
            m_declaredWidths.insert(field, length);
    }
}

void ListFieldTypes::addCode(const QString &field, const QString &typeCode)
{
    m_codes.insert(field.trimmed().toUpper(), typeCode);
}

ListColumnType ListFieldTypes::typeOf(const QString &field, const QSqlRecord &record) const
{
    const auto it = m_codes.constFind(field.trimmed().toUpper());
    if (it != m_codes.constEnd())
        return listColumnTypeOfCode(it.value());
    const int index = record.indexOf(field);
    if (index >= 0)
        return listColumnTypeOfMetaType(record.field(index).metaType().id());
    return ListColumnType::Text;
}

int fieldDisplayWidth(const QString &typeCode, int length, int textCap)
{
    const QString code = typeCode.trimmed().toUpper();
    switch (listColumnTypeOfCode(code)) {
    case ListColumnType::Text:
        if (length <= 0)
            return kListTextDisplayWidth;
        return textCap == kWholeTextWidth ? length : std::min(length, textCap);
    case ListColumnType::Date:
    case ListColumnType::Time:
    case ListColumnType::Float:
    case ListColumnType::Currency:
        return 10;
    case ListColumnType::SmallInt:
        return 6;
    case ListColumnType::Integer:
        return 11;
    case ListColumnType::LargeInt:
        return 15;
    case ListColumnType::Other:
        return code == QLatin1String("L") ? 5 : 10;
    }
    return 10;
}

int ListFieldTypes::displayWidthOf(const QString &field, const QSqlRecord &record) const
{
    const QString key = field.trimmed().toUpper();
    if (const auto declared = m_declaredWidths.constFind(key); declared != m_declaredWidths.cend())
        return declared.value();
    const auto it = m_codes.constFind(key);
    if (it != m_codes.constEnd())
        return fieldDisplayWidth(it.value(), m_lengths.value(key));
    switch (typeOf(field, record)) {
    case ListColumnType::Text:
        return kListTextDisplayWidth;
    case ListColumnType::SmallInt:
        return 6;
    case ListColumnType::Integer:
        return 11;
    case ListColumnType::LargeInt:
        return 15;
    default:
        return 10;
    }
}

namespace {

Qt::Alignment cellAlignment(const ListReportStyle &style, const ListReportColumn &column)
{
    if (column.computed)
        return Qt::AlignRight | Qt::AlignVCenter;
    switch (column.type) {
    case ListColumnType::Text:
        if (style.textCentredField && column.field.compare("TXMBH", Qt::CaseInsensitive) == 0)
            return Qt::AlignHCenter | Qt::AlignVCenter;
        return Qt::AlignLeft | Qt::AlignVCenter;
    case ListColumnType::Date:
    case ListColumnType::Time:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ListColumnType::Other:
        return (style.otherTypesCentred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    default:
        return Qt::AlignRight | Qt::AlignVCenter;
    }
}

QString detailFormat(const ListReportStyle &style, ListColumnType type)
{
    if (isIntegerType(type))
        return style.integerDetail;
    if (type == ListColumnType::Currency && style.decimalDetail.isEmpty())
        return kMoneyPicture; // money prints as the grids show it: its thousands, its fen
    if (isDecimalType(type))
        return style.decimalDetail;
    return {};
}

QFont fontOfSize(int points)
{
    QFont font = Report::defaultFont();
    font.setPointSize(points);
    return font;
}

constexpr qreal kHeaderRule = 84; // under the captions
constexpr qreal kRowRule = 24; // under a row
constexpr qreal kSumTop = 1;
constexpr qreal kTotalCaptionTop = kSumTop + 3;

// The top of a cell of one line standing at `top` over a rule at `rule`: where the line,
// as high as it is drawn, ends above the rule's pen.
qreal lineTopAbove(qreal top, qreal rule)
{
    return qMin(top, rule - 0.5 - listLineHeight());
}

// Where the summary's rule runs: under the total caption, which stands lower than the
// sums.
qreal summaryRuleTop()
{
    return kTotalCaptionTop + listLineHeight() + 1;
}

} // namespace

qreal listLineHeight()
{
    static const qreal height = lineHeight(withChineseFallback(Report::defaultFont()));
    return height;
}

QStringList listTitleLines(const QString &title, const QFont &font, qreal bandWidth)
{
    return breakTextToWidth(title, font, bandWidth);
}

QRectF listTitleRect(
    const QString &title, const QFont &font, qreal tableWidth, qreal bandWidth, qreal top)
{
    const QSizeF text = measureText(title, font);
    // Centred over the printed columns; a title wider than them reaches past them rather
    // than lose characters, and stays within the page. Its width is the one a printer
    // draws it at: the screen's measure is narrower, and a title centred in it would
    // reach past the margin on both sides.
    const qreal width
        = qMin(bandWidth, qMax(std::ceil(printedTextWidth(title, font)) + 2, tableWidth));
    const qreal centre = tableWidth > 0 ? tableWidth / 2 : bandWidth / 2;
    const qreal left = std::clamp(centre - width / 2, qreal(0), qMax<qreal>(0, bandWidth - width));
    return QRectF(left, top, width, qMax<qreal>(40, text.height()));
}

PageSetup listReportPage(const ListReportRequest &request)
{
    PageSetup page;
    page.paperMm = QSizeF(182, 257);
    applyPaperChoice(page, request.paperIndex, request.customPaperMm);
    page.orientation = request.orientation;
    page.marginsMm = QMarginsF(qMax(0, request.leftMarginMm), 10, 10, 10);
    return page;
}

qreal listReportBandWidth(const PageSetup &page)
{
    return page.printableSizeUnits().width();
}

qreal listTableWidth(const QList<int> &columnWidths)
{
    qreal width = 0;
    for (int w : columnWidths)
        width += w + G::columnGap;
    return width;
}

bool listTableFits(qreal tableWidth, qreal bandWidth)
{
    return tableWidth <= bandWidth + 0.5;
}

QString listWidthNote(const QList<int> &columnWidths, qreal extraWidth, qreal bandWidth)
{
    if (columnWidths.isEmpty())
        return {};
    const qreal table = listTableWidth(columnWidths) + extraWidth;
    if (listTableFits(table, bandWidth))
        return {};
    const auto mm = [](qreal units) { return QString::number(qRound(units * 25.4 / 96)); };
    const qreal first = listTableWidth({ columnWidths.constFirst() });
    if (!listTableFits(first, bandWidth))
        return QStringLiteral("第一列宽 %1 毫米，超出纸张可打印的 %2 毫米，各列都打印不出来。"
                              "请调窄列宽，或改用横向或更宽的纸张。")
            .arg(mm(first), mm(bandWidth));
    return QStringLiteral("所选各列共宽 %1 毫米，超出纸张可打印的 %2 毫米，右边的列打印不出来。"
                          "请去掉一些列、调窄列宽，或改用横向或更宽的纸张。")
        .arg(mm(table), mm(bandWidth));
}

namespace {

// The detail cell of one column: a field of the rows, a computed text, or an empty label
// where the rows hold no such field.
Element detailElement(const ListReportStyle &style, const ListReportColumn &column,
    const QString &picture, const QRectF &cell, const ComputedColumns *computed)
{
    const Qt::Alignment alignment = cellAlignment(style, column);
    Element data;
    if (column.computed) {
        if (style.computeColumns && computed) {
            const QString name = column.field;
            data = Element::computed(
                cell, [computed, name](const RowContext &c) { return computed->text(name, c); },
                alignment);
        } else {
            data = Element::label(cell, QString(), alignment);
        }
        data.name = (style.computeColumns ? QStringLiteral("qrlabel") : QStringLiteral("QRLabl"))
            + column.field;
    } else if (!column.inRows) {
        data = Element::label(cell, QString(), alignment);
        data.name = QStringLiteral("qrdbtext") + column.field;
    } else {
        data = Element::dataField(cell, column.field, alignment,
            picture.isEmpty() ? detailFormat(style, column.type) : picture);
        data.name = QStringLiteral("qrdbtext") + column.field;
    }
    // A value wider than its column is never cut: the row grows and it wraps in its cell
    // (wrapCellsInRow), so an identity number or a title prints whole.
    data.wordWrap = false;
    data.cutToWidth = false;
    return data;
}

// The summary cell of a column of numbers: its sum, the count of rows, or nothing.
Element sumElement(
    const ListReportStyle &style, const ListReportColumn &column, const QRectF &sumCell)
{
    const Qt::Alignment alignment = cellAlignment(style, column);
    Element sum;
    if (!style.emptySumField.isEmpty()
        && column.field.compare(style.emptySumField, Qt::CaseInsensitive) == 0) {
        sum = Element::label(sumCell, QString(), alignment);
    } else if (!style.rowCountField.isEmpty()
        && column.field.compare(style.rowCountField, Qt::CaseInsensitive) == 0) {
        sum = Element::aggregate(
            sumCell, AggregateFunction::Count, QString(), style.rowCountPicture, alignment);
    } else {
        sum = Element::aggregate(sumCell, AggregateFunction::Sum, column.field,
            isIntegerType(column.type) ? style.integerSum : style.decimalSum, alignment);
    }
    sum.name = QStringLiteral("sum") + column.field;
    return sum;
}

// Lays the columns out from the left, each with its caption, its detail cell and, under
// numbers, its sum; answers where the table ends and whether it has a summary.
qreal addColumns(const ListReportStyle &style, const ListReportRequest &request,
    const ComputedColumns *computed, Report &r, bool &hasSums)
{
    Band &header = r.pageHeader;
    Band &detail = r.detail;
    Band &summary = r.summary;
    const qreal line = listLineHeight();
    const qreal summaryRuleLength = summaryRuleTop() + 1;
    qreal x = 0;
    hasSums = false;
    for (const ListReportColumn &column : request.columns) {
        const qreal width = column.width;
        header.add(Element::vrule(x, 61, 24));
        detail.add(Element::vrule(x, -1, 26));

        Element caption = Element::label(
            QRectF(x + 2, lineTopAbove(style.headerCellTop, kHeaderRule), width, line),
            column.title, Qt::AlignHCenter | Qt::AlignVCenter);
        caption.name = QStringLiteral("qrlabel") + column.field;
        header.add(caption);
        detail.add(detailElement(style, column, request.pictures.value(column.field.toUpper()),
            QRectF(x + 2, lineTopAbove(style.dataTop, kRowRule), width, line), computed));

        const bool sums
            = style.sums && !column.computed && column.inRows && isNumberType(column.type);
        if (sums) {
            const QRectF sumCell(x + 2, kSumTop, width, line);
            if (!hasSums) {
                summary.add(Element::vrule(0, -1, summaryRuleLength));
                Element total
                    = Element::label(QRectF(2, kTotalCaptionTop, qMax<qreal>(0, x - 2), line),
                        style.totalCaption, Qt::AlignHCenter | Qt::AlignVCenter);
                total.name = QStringLiteral("total");
                summary.add(total);
                hasSums = true;
            }
            summary.add(Element::vrule(x, -1, summaryRuleLength));
            summary.add(sumElement(style, column, sumCell));
        } else if (hasSums) {
            summary.add(Element::vrule(x, -1, summaryRuleLength));
        }
        x += width + G::columnGap;
    }
    return x;
}

// The detail row as it prints one row: a value wider than its cell is broken into lines
// of whole characters and the row grows until its lines, as drawn, stand above the rule
// under it; the column rules grow with it. A value that fits is left as it is.
bool wrapCellsInRow(BandPrint &print)
{
    static const QFont reportFont = withChineseFallback(Report::defaultFont());
    qreal ruleTop = print.height;
    for (const Element &e : print.elements)
        if (e.kind == ElementKind::Line && qFuzzyCompare(e.line.y1(), e.line.y2()))
            ruleTop = qMin(ruleTop, e.line.y1() - e.penWidth / 2);
    qreal added = 0;
    for (Element &e : print.elements) {
        const QFont font = e.font ? withChineseFallback(*e.font) : reportFont;
        if (wrapFieldToWidth(e, print.context, font) > 0)
            added = qMax(added, e.rect.top() + e.rect.height() + 1 - ruleTop);
    }
    if (added <= 0)
        return true;
    for (Element &e : print.elements) {
        if (e.kind != ElementKind::Line)
            continue;
        if (qFuzzyCompare(e.line.x1(), e.line.x2())) // a column rule reaches the new bottom
            e.line.setP2(e.line.p2() + QPointF(0, added));
        else // the rule under the row moves down with it
            e.line.translate(0, added);
    }
    print.height += added;
    return true;
}

// The title over the table. A title wider than the page is broken into lines of whole
// characters, and what stands under it in the header moves down by the added lines.
Element titleElement(const QString &text, qreal tableWidth, qreal bandWidth, Band &header)
{
    constexpr qreal top = 10;
    const QFont font = fontOfSize(22);
    const QStringList lines = listTitleLines(text, font, bandWidth);
    Element title = Element::label(listTitleRect(text, font, tableWidth, bandWidth, top), text,
        Qt::AlignHCenter | Qt::AlignVCenter);
    if (lines.size() > 1) {
        const qreal pitch = lineHeight(withChineseFallback(font));
        const qreal height = lines.size() * pitch;
        const qreal added = top + height - title.rect.bottom();
        title.rect = QRectF(0, top, bandWidth, height);
        title.text = lines.join(QLatin1Char('\n'));
        title.wordWrap = true; // keeps the breaks made here
        title.linePitch = pitch;
        if (added > 0) {
            for (Element &e : header.elements) {
                e.rect.translate(0, added);
                e.line.translate(0, added);
            }
            header.height += added;
        }
    }
    title.name = QStringLiteral("qrlabelTitle");
    title.font = font;
    return title;
}

// "第 n 页" in the page footer, where the style puts it.
Element pageLabel(const ListReportStyle &style, qreal tableEnd, qreal bandWidth)
{
    QRectF labelRect;
    Qt::Alignment labelAlignment = Qt::AlignRight | Qt::AlignVCenter;
    switch (style.pageLabel) {
    case ListReportStyle::PageLabel::AtTableEnd:
        labelRect = QRectF(qMax<qreal>(0, tableEnd - 100), 4, 100, 24);
        break;
    case ListReportStyle::PageLabel::BandEndLess100:
        labelRect = QRectF(qMax<qreal>(0, bandWidth - 100), 4, 100, 24);
        labelAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        break;
    case ListReportStyle::PageLabel::BandEnd:
        labelRect = QRectF(qMax<qreal>(0, bandWidth - 100), 4, 100, 24);
        break;
    case ListReportStyle::PageLabel::EndsBandLess100:
        labelRect = QRectF(0, 4, qMax<qreal>(0, bandWidth - 100), 24);
        break;
    }
    // On paper narrower than the label it ends at the band's end, not past the paper.
    labelRect.setRight(qMin(labelRect.right(), bandWidth));
    Element page = Element::system(
        labelRect, SystemDataKind::PageNumber, QStringLiteral("第 %1 页"), labelAlignment);
    page.name = QStringLiteral("qrlabelPage");
    page.font = fontOfSize(12);
    return page;
}

} // namespace

Report buildListReport(
    const ListReportStyle &style, const ListReportRequest &request, const ComputedColumns *computed)
{
    Report r;
    r.printFirstPageHeader = true;
    r.printLastPageFooter = true;
    r.printIfEmpty = true;
    r.rowsPerPage = qMax(1, request.rowsPerPage);
    r.page = listReportPage(request);

    Band &header = r.pageHeader;
    Band &detail = r.detail;
    Band &summary = r.summary;
    header.height = G::headerHeight;
    detail.height = G::detailHeight;
    detail.beforePrint = wrapCellsInRow;

    const qreal bandWidth = listReportBandWidth(r.page);
    // A column past the printable width would be cut by the paper's edge or left off, and
    // a page without the figures it exists for is no list: such a print is refused with
    // the note the print dialog shows, as is a print of no column at all.
    if (request.columns.isEmpty())
        throw ReportError(kMsgNoPrintColumns);
    QList<int> widths;
    for (const ListReportColumn &column : request.columns)
        widths << column.width;
    if (const QString note = listWidthNote(widths, request.extraWidth, bandWidth); !note.isEmpty())
        throw ReportError(note);
    bool hasSums = false;
    const qreal x = addColumns(style, request, computed, r, hasSums);

    header.add(Element::vrule(x, 61, 24));
    detail.add(Element::vrule(x, -1, 26));
    header.add(Element::hrule(style.ruleLeft, 60, x));
    header.add(Element::hrule(style.ruleLeft, kHeaderRule, x));
    detail.add(Element::hrule(style.ruleLeft, kRowRule, x));
    if (hasSums) {
        // The band is as high as what it draws: the rule under the sums goes below the
        // total caption, which stands lower than the sums.
        summary.height = summaryRuleTop() + 2;
        summary.add(Element::hrule(0, summaryRuleTop(), x));
        summary.add(Element::vrule(x, -1, summaryRuleTop() + 1));
    }

    header.add(titleElement(request.title, x, bandWidth, header));

    r.pageFooter.height = G::footerHeight;
    r.pageFooter.add(pageLabel(style, x, bandWidth));
    return r;
}

ListReportStyle RecommendationListForm::style()
{
    ListReportStyle s;
    s.totalCaption = QStringLiteral("合  计");
    s.headerCellTop = 67;
    s.dataTop = 7;
    s.ruleLeft = 1;
    s.pageLabel = ListReportStyle::PageLabel::BandEndLess100;
    s.rowCountField = QStringLiteral("HDXH");
    s.emptySumField = QStringLiteral("DGYEAR");
    s.computeColumns = true;
    return s;
}

ListReportStyle WrittenOffListForm::style()
{
    ListReportStyle s;
    s.totalCaption = QStringLiteral("总  计");
    s.headerCellTop = 66;
    s.dataTop = 7;
    s.ruleLeft = 0;
    s.pageLabel = ListReportStyle::PageLabel::BandEnd;
    s.otherTypesCentred = true;
    s.integerSum = QStringLiteral("#,###");
    s.emptySumField = QStringLiteral("YDJG");
    return s;
}

ListReportStyle CatalogueListForm::style()
{
    ListReportStyle s;
    s.totalCaption = QStringLiteral("合  计");
    s.headerCellTop = 62;
    s.dataTop = 2;
    s.ruleLeft = 0;
    s.pageLabel = ListReportStyle::PageLabel::BandEndLess100;
    s.otherTypesCentred = true;
    s.textCentredField = true;
    s.integerDetail = QStringLiteral(",0");
    s.decimalDetail = QStringLiteral(",0.00");
    return s;
}

} // namespace lectora
