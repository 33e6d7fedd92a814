/*
 * Prints and exports the list of copies written off in a date range, with a price column and the
 * range's total under the chosen columns. writtenOffReport takes the operator's request, forces
 * every column to plain text, and reserves a width beyond the last chosen column that is sized to
 * the printed total. It then adds the price header, the price field, the right rules and the
 * summary cells in that space. The dialog rebuilds the document from the picked dates on each
 * preview, print or export, and saves its settings on every close through done(). Widths for newly
 * ticked columns are measured once over all written-off copies and kept.
 */
#include "catalog/written_off_print.h"

#include "catalog/write_off.h"
#include "platform/database_error.h"
#include "platform/gbk.h"
#include "platform/ini_file.h"
#include "platform/money_dates.h"
#include "platform/report/row_source.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/date_picker.h"
#include "shell/guarded_action.h"
#include "shell/settings.h"

#include <QDateEdit>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQueryModel>
#include <cmath>

namespace lectora {

namespace {

const QString kTitle = QStringLiteral("注销图书清单");
// Least width of the price column, in report units.
constexpr qreal kPriceWidth = 50;
constexpr qreal kTableEndGap = 55; // from the last column's rule to the table's right rule

bool isHorizontalRule(const report::Element &e)
{
    return e.kind == report::ElementKind::Line && qFuzzyCompare(e.line.y1(), e.line.y2());
}

// The table's horizontal rules reach over the price column too.
void extendRules(report::Band &band, qreal end)
{
    // Only the end point moves, so each horizontal rule keeps its start and height and now ends
    // exactly at `end`, whether that lengthens or shortens it.
    for (report::Element &e : band.elements)
        if (isHorizontalRule(e))
            e.line.setP2(QPointF(end, e.line.y2()));
}

// The price column is as wide as the total, the widest figure it holds.
qreal priceWidthOf(const QString &totalText)
{
    // The 4 units are padding. If the total measures 61.3 units, ceil gives 62, plus 4 is 66,
    // wider than 50. A total narrower than 46 units leaves the column at 50.
    return qMax(kPriceWidth,
        std::ceil(report::printedTextWidth(totalText, report::Report::defaultFont())) + 4);
}

// From the last chosen column's rule to the table's right rule: the price column.
qreal endGapOf(const QString &totalText)
{
    // With a price column 66 wide the gap is 55 - 50 + 66 = 71. The 5 units beyond the price
    // column's least width never change with the total.
    return kTableEndGap - kPriceWidth + priceWidthOf(totalText);
}

} // namespace

QList<OfferedColumn> writtenOffOfferedColumns(QSqlDatabase db)
{
    QList<OfferedColumn> offered;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT Ffield, Fcname, Ftype, Flength FROM fsysdata "
                       "WHERE UPPER(Ftable) IN ('TSG_TSGC', 'TSG_TXM') AND UPPER(Ffield) IN "
                       "('SSH', 'ISBN', 'TITLE', 'DYZRZ', 'ZXNO', 'ZXDATE', 'ZXREASON', 'TXMBH') "
                       "ORDER BY KEY"));
    while (q.next()) {
        // A field with no Chinese caption is offered under its field name.
        const QString caption = q.value(QStringLiteral("Fcname")).toString();
        offered << OfferedColumn { q.value(QStringLiteral("Ffield")).toString(),
            caption.isEmpty() ? q.value(QStringLiteral("Ffield")).toString() : caption,
            fieldDisplayWidth(q.value(QStringLiteral("Ftype")).toString(),
                q.value(QStringLiteral("Flength")).toInt()),
            true };
    }
    return offered;
}

report::Report writtenOffReport(const ListReportRequest &request, qint64 totalFen)
{
    using report::Element;
    namespace G = ListReportGeometry;
    // The shared list style, moved to fit this form: header cells start 62 down and data cells 2
    // down.
    ListReportStyle style = WrittenOffListForm::style();
    style.headerCellTop = 62;
    style.dataTop = 2;
    style.otherTypesCentred = false;
    style.pageLabel = ListReportStyle::PageLabel::BandEndLess100;

    // Every printed cell is left-aligned text and no column sums: the total is the price's.
    ListReportRequest plain = request;
    for (ListReportColumn &column : plain.columns)
        column.type = ListColumnType::Text;
    // The total decides the price column's width. Passing the gap as extraWidth lets the list
    // builder count the price column when it checks the table's width.
    const QString totalText = writtenOffTotalText(totalFen);
    const qreal priceWidth = priceWidthOf(totalText);
    const qreal endGap = endGapOf(totalText);
    plain.extraWidth = endGap;
    report::Report r = buildListReport(style, plain);

    // x ends at the last chosen column's right rule. For columns 80 and 120 wide with gap g, x =
    // 200 + 2g, and the price column starts 2 units after it.
    qreal x = 0;
    for (const ListReportColumn &column : plain.columns)
        x += column.width + G::columnGap;
    const qreal end = x + endGap;

    Element priceTitle = Element::label(QRectF(x + 2, 62, priceWidth, listLineHeight()),
        QStringLiteral("价 格"), Qt::AlignHCenter | Qt::AlignVCenter);
    priceTitle.name = QStringLiteral("qrlabelHDFS");
    r.pageHeader.add(priceTitle);
    // The table's right rule, at the end of the price column, in the header and in each detail
    // row.
    r.pageHeader.add(Element::vrule(end, 61, 24));
    Element price = Element::dataField(QRectF(x + 2, 2, priceWidth, G::cellHeight),
        QStringLiteral("HDFS"), Qt::AlignRight | Qt::AlignTop, QStringLiteral("0.00"));
    price.name = QStringLiteral("qrdbtextHDFS");
    r.detail.add(price);
    r.detail.add(Element::vrule(end, -1, 26));

    // The summary draws its own left, price and right rules. The caption's box is clamped at 0 so
    // it never starts left of the page when the chosen columns are narrower than 70.
    r.summary.height = G::summaryHeight + 4;
    for (const qreal at : { qreal(0), x, end })
        r.summary.add(Element::vrule(at, -1, 26));
    Element caption = Element::label(QRectF(qMax<qreal>(0, x - 70), 3, 70, G::cellHeight),
        QStringLiteral("合计总价"), Qt::AlignHCenter | Qt::AlignVCenter);
    caption.name = QStringLiteral("total");
    r.summary.add(caption);
    Element total = Element::label(
        QRectF(x + 3, 3, priceWidth, G::cellHeight), totalText, Qt::AlignRight | Qt::AlignVCenter);
    total.name = QStringLiteral("sumHDFS");
    r.summary.add(total);
    r.summary.add(Element::hrule(0, 24, end));

    // These run last so that they also stretch the rules buildListReport drew, and the title
    // centres over the whole table, price column included.
    extendRules(r.pageHeader, end);
    extendRules(r.detail, end);
    if (Element *title = r.pageHeader.find(QStringLiteral("qrlabelTitle")))
        title->rect.setWidth(end);
    // The page number sits 130 units before the footer's end.
    if (Element *page = r.pageFooter.find(QStringLiteral("qrlabelPage"))) {
        // The band width is the page width less both margins. The label's box is 130 wide,
        // right-aligned and ends at the band's right edge, so the number stays on the page.
        const qreal bandWidth = r.page.pageSizeUnits().width()
            - report::mmToUnits(r.page.marginsMm.left())
            - report::mmToUnits(r.page.marginsMm.right());
        page->rect = QRectF(qMax<qreal>(0, bandWidth - 130), 4, 130, 24);
        page->alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    return r;
}

WrittenOffPrintDialog::WrittenOffPrintDialog(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : PrintSettingsDialog(false, parent)
    , m_state(state)
    , m_db(db)
{
    setObjectName(QStringLiteral("Formtsgtszxsz"));
    setWindowTitle(QStringLiteral("打印设置"));
    ButtonExport->setToolTip(QStringLiteral("导出数据到Excel表格"));

    DateTimePicker1 = new DatePicker(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new DatePicker(this);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit *edit : { DateTimePicker1, DateTimePicker2 }) {
        edit->setDisplayFormat(kDateFormat);
        edit->setCalendarPopup(true);
    }
    extraRow()->addWidget(new QLabel(QStringLiteral("注销日期"), this));
    extraRow()->addWidget(DateTimePicker1);
    extraRow()->addWidget(new QLabel(QStringLiteral("到"), this));
    extraRow()->addWidget(DateTimePicker2);
    extraRow()->addStretch(1);
    // Both dates start at the work date, so a first print covers that one day.
    setRange(state.WorkDate, state.WorkDate);
    for (QDateEdit *edit : { DateTimePicker1, DateTimePicker2 })
        onAction(edit, &QDateEdit::dateChanged, this, &WrittenOffPrintDialog::updateWidthWarning);

    const QList<OfferedColumn> offered = writtenOffOfferedColumns(db);
    setOffered(offered);
    const IniFile ini(state.settingsFile());
    // The saved layout's field names are matched against the offered columns to rebuild the
    // printed columns, and the ticks then follow them.
    const PrintPageSettings settings = PrintPageSettings::read(ini, kWriteoffSection, kTitle);
    showSettings(settings);
    setPrintColumns(printColumnsFromLayout(settings.fieldName, offered));
    tickPrintedColumns();
}

void WrittenOffPrintDialog::setRange(const QDate &from, const QDate &to)
{
    DateTimePicker1->setDate(from);
    DateTimePicker2->setDate(to);
}

int WrittenOffPrintDialog::newColumnWidth(const OfferedColumn &column) const
{
    // Measured over every copy written off, not the range shown: the range may change
    // after a column is ticked, and no range holds a wider value than all of them.
    if (!m_measured) {
        // The widest dates a QDate range can hold here, so every written-off copy is read.
        const WrittenOffStatement statement
            = writtenOffStatement(QDate(1, 1, 1), QDate(9999, 12, 31));
        m_measured = measuredOver(
            offered(), [&] { return execSql(m_db, statement.sql, statement.values); },
            ListFieldTypes::load(m_db, QStringLiteral("TSG_TSGC")));
    }
    // The field's display width times 8 is passed along with the measured column.
    return newPrintColumnWidth(
        measuredColumn(column, *m_measured), 8 * column.displayWidth, gridWidth());
}

void WrittenOffPrintDialog::tickAll(bool ticked)
{
    // With the list's signals blocked, ticking each item does not resync the columns one by one. A
    // single sync follows.
    const QSignalBlocker blocker(CheckListBoxzd);
    for (int i = 0; i < CheckListBoxzd->count(); ++i)
        setTick(i, ticked);
    syncColumnsWithTicks();
}

void WrittenOffPrintDialog::selectAll()
{
    tickAll(true);
}

void WrittenOffPrintDialog::clearAll()
{
    tickAll(false);
}

ListReportRequest WrittenOffPrintDialog::reportRequest() const
{
    const PrintPageSettings settings = settingsFromControls();
    return listReportRequest(settings, printColumns(), kTitle, [](const PrintColumn &c) {
        ListReportColumn column;
        column.field = c.field;
        column.title = c.title;
        column.width = c.width;
        return column;
    });
}

report::Document WrittenOffPrintDialog::buildDocument() const
{
    const QDate from = committedDate(DateTimePicker1);
    const QDate to = committedDate(DateTimePicker2);
    // The rows and the total are read for the same two dates, so the printed total matches the
    // listed copies.
    const WrittenOffStatement statement = writtenOffStatement(from, to);
    QSqlQuery q = execSql(m_db, statement.sql, statement.values);
    // The rows are shared with the document, which lays pages out as they are needed.
    auto rows = std::make_shared<report::TableRows>(report::TableRows::fromQuery(q));
    const report::Report r = writtenOffReport(reportRequest(), writtenOffTotalFen(m_db, from, to));
    return report::layoutOnDemand(r, std::move(rows));
}

void WrittenOffPrintDialog::preview()
{
    runAction(this, [this] { m_preview.open(this, buildDocument()); });
}

void WrittenOffPrintDialog::print()
{
    report::Document document;
    // Nothing is printed when building the document fails. runAction's result tells which.
    if (runAction(this, [&] { document = buildDocument(); }))
        printReport(this, document);
}

void WrittenOffPrintDialog::closeAndSave()
{
    accept();
}

void WrittenOffPrintDialog::done(int result)
{
    IniChanges changes;
    // Runs on accept and reject alike, so the layout is kept however the dialog closes.
    settingsFromControls().addTo(changes, kWriteoffSection, false);
    lectora::saveSettings(this, m_state.settingsFile(), changes);
    PrintSettingsDialog::done(result);
}

void WrittenOffPrintDialog::exportRows()
{
    runAction(this, [this] {
        const WrittenOffStatement statement
            = writtenOffStatement(committedDate(DateTimePicker1), committedDate(DateTimePicker2));
        QSqlQueryModel rows;
        // Export reads the range's rows again and writes them with the same printed columns as the
        // print.
        fillListModel(&rows, m_db, statement.sql, statement.values);
        exportPrintedRows(ExportTarget::Excel, rows, printColumns(), m_state.TempDir);
    });
}

qreal WrittenOffPrintDialog::extraTableWidth() const
{
    // The note tells the width the print will refuse: the price column as wide as the
    // range's total. When the total cannot be read the least width is told; the print
    // reads it again and says why it fails.
    try {
        return endGapOf(writtenOffTotalText(
            writtenOffTotalFen(m_db, DateTimePicker1->date(), DateTimePicker2->date())));
    } catch (const DbError &) {
        // kTableEndGap is the gap for a price column at its least width.
        return kTableEndGap;
    }
}

} // namespace lectora
