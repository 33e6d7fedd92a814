/*
 * Holds the claim logic for unreceived orders: the day settings and cutoff dates, the SELECT that
 * lists unaccepted TSG_TSZD orders placed on or before a cutoff, the work table a single letter
 * prints from, and the letter report. ClaimLetterForm::report builds one detail band per letter
 * from fixed coordinates. Before letters lays the report out, paperRefusal measures the widest
 * line the rows need against the chosen paper, so a paper that is too narrow or too short gives a
 * message. wrapOrderLines runs as each letter prints and lengthens that letter to fit values
 * wrapped onto extra lines.
 */
#include "acquisition/claims.h"

#include "acquisition/entry_checks.h"
#include "platform/ini_file.h"
#include "platform/money_dates.h"
#include "platform/report/paper_sizes.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"
#include "shell/sort_order.h"

#include <QSqlField>
#include <QSqlRecord>

namespace lectora {

using namespace report;

namespace {

// The fields the edit page shows and the letter prints, beside the grid's.
const QStringList &pageAndLetterFields()
{
    // claimSelectFields appends these after the grid's fields, so the edit page and the letter
    // have their columns whenever the table has them.
    static const QStringList fields { "TITLE", "ISBN", "DYZRZ", "CBD", "CBRQ", "KB", "BBBC", "WXLX",
        "FBS", "FXDW", "YDJG", "YSJS", "ZPYZ", "YDRQ", "FTITLE", "CBM", "CBBZ", "DGH", "CBS" };
    return fields;
}

const QStringList &letterFields()
{
    // The order matches the column list of the work table that makeClaimListTable creates and
    // fills, value for value.
    static const QStringList fields { "FXDW", "TITLE", "DYZRZ", "YDJG", "FBS", "DGH", "YDRQ" };
    return fields;
}

QStringList tableFields(QSqlDatabase db, const QString &table)
{
    QStringList fields;
    const QSqlRecord record = db.record(table);
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    return fields;
}

// The report's default font at the given point size. paperRefusal measures with the same 11-point
// font the letter uses.
QFont letterFont(int points)
{
    QFont font = Report::defaultFont();
    font.setPointSize(points);
    return font;
}

// Anything that is not a whole number from 0 to 36500 after trimming gives the fallback. A missing
// key reads as the fallback itself.
int claimDaysSetting(const AppState &state, const QString &key, int fallback)
{
    bool ok = false;
    const int days = IniFile(state.settingsFile())
                         .readString(kClaimsSection, key, QString::number(fallback))
                         .trimmed()
                         .toInt(&ok);
    return ok && days >= 0 && days <= 36500 ? days : fallback;
}

} // namespace

int claimListDays(const AppState &state)
{
    // The list's look-back defaults to 365 days and the query's to 16.
    return claimDaysSetting(state, QStringLiteral("CLAIMDAYS"), 365);
}

int claimQueryDays(const AppState &state)
{
    return claimDaysSetting(state, QStringLiteral("QUERYDAYS"), 16);
}

QDate claimCutoff(const QDate &workDate, int days)
{
    // QDate::addYears gives the last day of the month when the day does not exist.
    if (days > 0 && days % 365 == 0)
        return workDate.addYears(-(days / 365));
    return workDate.addDays(-days);
}

QDate claimQueryCutoff(const QDate &workDate, int days)
{
    // The cutoff is one day further back than the setting: with 16, it is 17 days before the work
    // date.
    return workDate.addDays(-days - 1);
}

QStringList claimSelectFields(QSqlDatabase db, const QStringList &gridFields)
{
    const QStringList columns = tableFields(db, QStringLiteral("TSG_TSZD"));
    QStringList fields;
    // Each name is matched to a table column case-insensitively and added once, in the table's own
    // spelling. Grid fields keep their order and come first, and names the table lacks are
    // dropped.
    auto take = [&](const QString &name) {
        for (const QString &column : columns)
            if (column.compare(name.trimmed(), Qt::CaseInsensitive) == 0
                && !fields.contains(column, Qt::CaseInsensitive)) {
                fields << column;
                return;
            }
    };
    for (const QString &field : gridFields)
        take(field);
    for (const QString &field : pageAndLetterFields())
        take(field);
    return fields;
}

BuiltStatement claimListStatement(QSqlDatabase db, const QStringList &fields, const QDate &cutoff,
    const QList<QueryCondition> &conditions, const QStringList &allowedFields,
    const QString &orderClause)
{
    const QStringList columns = tableFields(db, QStringLiteral("TSG_TSZD"));
    QStringList select;
    // Unknown fields are left out of the SELECT. YDJE is always added as copies times price,
    // rounded to 2 places with nulls taken as 0; for example, 3 copies at 12.5 give 37.5.
    for (const QString &field : fields)
        if (columns.contains(field, Qt::CaseInsensitive))
            select << field;
    select << QStringLiteral("ROUND(IFNULL(FBS, 0) * IFNULL(YDJG, 0), 2) AS YDJE");

    BuiltStatement statement;
    QString from = QStringLiteral("TSG_TSZD");
    // Conditions turn the source into a subquery. Its bound values go first because its
    // placeholders come before the cutoff's in the SQL text.
    if (!conditions.isEmpty()) {
        const BuiltStatement inner = buildQueryStatement(
            db, QStringLiteral("TSG_TSZD"), conditions, QString(), allowedFields);
        from = QLatin1Char('(') + inner.sql + QLatin1Char(')');
        statement.values = inner.values;
    }
    // Orders without an order date are never claimed.
    statement.sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", "))
        + QStringLiteral(" FROM ") + from
        + QStringLiteral(" WHERE IFNULL(ZKYF, 0) = 0 AND IFNULL(YDRQ, '') <> '' AND YDRQ <= ?");
    statement.values << dateText(cutoff);
    // A caller's ORDER BY clause is used only when isAcceptedOrderClause passes it against the
    // table's columns. Either way, Mey is the last sort key.
    if (!orderClause.trimmed().isEmpty() && isAcceptedOrderClause(orderClause, columns))
        statement.sql += QLatin1Char(' ') + orderClause.trimmed() + QStringLiteral(", Mey");
    else
        statement.sql += QStringLiteral(" ORDER BY YDRQ, Mey");
    return statement;
}

QString claimElapsedText(const QDate &ordered, const QDate &workDate)
{
    // An invalid date, or an order on or after the work date, gives 不足1个月.
    if (!ordered.isValid() || !workDate.isValid() || ordered >= workDate)
        return QStringLiteral("不足1个月");
    int months = (workDate.year() - ordered.year()) * 12 + workDate.month() - ordered.month();
    // A month is complete when its day is reached; 31 January to 28 February is one.
    if (ordered.addMonths(months) > workDate)
        --months;
    if (months < 1)
        return QStringLiteral("不足1个月");
    if (months < 12)
        return QStringLiteral("%1个月").arg(months);
    return QStringLiteral("%1年%2个月").arg(months / 12).arg(months % 12);
}

QString makeClaimListTable(QSqlDatabase db, const QList<QSqlRecord> &rows)
{
    // Each call makes a new table named T plus a fresh record key, created and filled inside one
    // transaction. Nothing here drops it; the caller does.
    const QString name = QStringLiteral("T") + NewRecordKey();
    Transaction transaction(db);
    execSql(db,
        QStringLiteral("CREATE TABLE TSGTMP.") + name
            + QStringLiteral(" (FXDW TEXT, TITLE TEXT, DYZRZ TEXT, YDJG REAL, FBS INTEGER, "
                             "DGH TEXT, YDRQ TEXT)"));
    for (const QSqlRecord &row : rows) {
        QVariantList values;
        for (const QString &field : letterFields())
            values << row.value(field);
        execSql(db,
            QStringLiteral("INSERT INTO TSGTMP.") + name
                + QStringLiteral(" (FXDW, TITLE, DYZRZ, YDJG, FBS, DGH, YDRQ) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            values);
    }
    transaction.commit();
    return name;
}

namespace {

// The letter's design width; on a paper whose printable width is less it is that wide.
constexpr qreal kLetterWidth = 600;
constexpr qreal kTextInset = 40; // the text stands this far inside the letter's edges
constexpr qreal kBodyLeft = 64; // the claim itself is indented
constexpr qreal kSignatureWidth = 280;
// The frame ends at 444, inside this height, and paperRefusal checks the paper's printable height
// against it.
constexpr qreal kLetterHeight = 462;
constexpr qreal kOrderLinesTop = 160; // the first of the order's lines

QString claimText(const QDate &ordered, const QDate &workDate)
{
    return QStringLiteral("我馆在您处订购以下图书，已逾期") + claimElapsedText(ordered, workDate)
        + QStringLiteral(",仍未收到。");
}

// The heading, frame, lines and signature are all placed from this width, so on a narrow paper
// they shrink together.
qreal letterWidthOn(const PageSetup &page)
{
    return qMin(kLetterWidth, page.printableSizeUnits().width());
}

// The heading, the frame, the supplier and the text of the claim.
void addLetterHead(Band &letter, qreal width, const QDate &workDate)
{
    Element heading = Element::label(
        QRectF(0, 8, width, 32), QStringLiteral("未到催书单"), Qt::AlignHCenter | Qt::AlignVCenter);
    heading.name = QStringLiteral("heading");
    heading.font = letterFont(16);
    letter.add(heading);
    // The frame spans 48 to 444, and wrapOrderLines lengthens it when lines wrap.
    letter.add(Element::rectangle(QRectF(20, 48, width - 40, 396)));

    Element supplier
        = Element::dataField(QRectF(40, 64, width - 80, 22), QStringLiteral("FXDW"), Qt::AlignLeft);
    supplier.name = QStringLiteral("FXDW");
    letter.add(supplier);
    // Each letter gives the time since its own order was placed.
    Element body = Element::computed(
        QRectF(kBodyLeft, 96, width - kBodyLeft - kTextInset, 22), [workDate](const RowContext &c) {
            return claimText(dateFromField(c.value(QStringLiteral("YDRQ"))), workDate);
        });
    body.name = QStringLiteral("elapsed");
    letter.add(body);
    letter.add(Element::label(QRectF(40, 124, width - 80, 22), QStringLiteral("望查询回函。")));
}

// The order's title, author, price, copies, class and date, a line each.
void addOrderLines(Band &letter, qreal width)
{
    struct Line
    {
        const char *caption;
        QString field;
        ComputeText text;
    };
    const QList<Line> lines {
        { "书    名", QStringLiteral("TITLE"), {} },
        { "作    者", QStringLiteral("DYZRZ"), {} },
        { "价    格", QStringLiteral("YDJG"),
            [](const RowContext &c) {
                const QVariant price = c.value(QStringLiteral("YDJG"));
                return isBlank(price) ? QString()
                                      : QStringLiteral("￥") + moneyText(fenFromField(price));
            } },
        { "预定册数", QStringLiteral("FBS"),
            [](const RowContext &c) {
                const QVariant copies = c.value(QStringLiteral("FBS"));
                return isBlank(copies)
                    ? QString()
                    : QString::number(copies.toLongLong()) + QStringLiteral("册");
            } },
        { "订购类号", QStringLiteral("DGH"), {} },
        { "预订日期", QStringLiteral("YDRQ"),
            [](const RowContext &c) {
                return dateText(dateFromField(c.value(QStringLiteral("YDRQ"))));
            } },
    };
    qreal top = kOrderLinesTop;
    for (const Line &line : lines) {
        letter.add(Element::label(QRectF(80, top, 90, 22), QString::fromUtf8(line.caption)));
        // A line with a text function prints what that function returns, and the rest print their
        // field as stored. Each value is named after its field so that wrapOrderLines can find
        // TITLE, DYZRZ and DGH.
        Element value = line.text
            ? Element::computed(QRectF(180, top, width - 240, 22), line.text)
            : Element::dataField(QRectF(180, top, width - 240, 22), line.field);
        value.name = line.field;
        value.wordWrap = false;
        letter.add(value);
        top += 30;
    }
}

// The letter as it prints one order: a value wider than its line (a long title or list
// of authors) is broken into lines of whole characters inside the frame, and what
// stands below it, the frame's lower edge with it, moves down by the lines added.
bool wrapOrderLines(BandPrint &print)
{
    static const QFont font = withChineseFallback(letterFont(11));
    const QStringList wrapped { QStringLiteral("TITLE"), QStringLiteral("DYZRZ"),
        QStringLiteral("DGH") };
    qreal shift = 0;
    for (Element &e : print.elements) {
        // Each element moves by the shift gathered from the values before it, so a wrapped TITLE
        // pushes down the next caption and everything after it. Shapes are never moved.
        if (e.kind != ElementKind::Shape && e.rect.top() >= kOrderLinesTop)
            e.rect.translate(0, shift);
        if (wrapped.contains(e.name))
            shift += wrapFieldToWidth(e, print.context, font);
    }
    // The frame, being the shape, grows by the total shift, and so does the band's printed height.
    if (shift > 0) {
        for (Element &e : print.elements)
            if (e.kind == ElementKind::Shape)
                e.rect.setHeight(e.rect.height() + shift);
        print.height += shift;
    }
    return true;
}

// The library's name, telephone and the date it is printed, at the foot.
void addSignature(Band &letter, qreal width, const ClaimLetterRequest &request)
{
    // Ends at the text's inset; on a narrow letter it starts no further left than the text.
    const qreal left = qMax(kTextInset, width - kTextInset - kSignatureWidth);
    const qreal signatureWidth = width - kTextInset - left;
    Element library = Element::label(QRectF(left, 360, signatureWidth, 22), request.libraryName,
        Qt::AlignRight | Qt::AlignVCenter);
    library.name = QStringLiteral("tsgmc");
    letter.add(library);
    Element phone = Element::label(QRectF(left, 384, signatureWidth, 22),
        QStringLiteral("电话：") + request.telephone, Qt::AlignRight | Qt::AlignVCenter);
    phone.name = QStringLiteral("lxdh");
    letter.add(phone);
    Element date = Element::system(QRectF(left, 408, signatureWidth, 22), SystemDataKind::Date,
        QStringLiteral("%1"), Qt::AlignRight | Qt::AlignVCenter);
    date.name = QStringLiteral("printDate");
    letter.add(date);
}

} // namespace

Report ClaimLetterForm::report(const ClaimLetterRequest &request)
{
    Report r;
    // Nothing prints when there are no rows. Each detail row is one letter, and a page holds at
    // least one.
    r.printIfEmpty = false;
    r.rowsPerPage = qMax(1, request.lettersPerPage);
    // 182 by 257 mm is the paper before applyPaperChoice applies the chosen index and custom size.
    r.page.paperMm = QSizeF(182, 257);
    applyPaperChoice(r.page, request.paperIndex, request.customPaperMm);
    r.page.orientation = request.orientation;
    // The left margin comes from the request and never goes below 0. The other margins are fixed
    // at 10 mm.
    r.page.marginsMm = QMarginsF(qMax(0, request.leftMarginMm), 10, 10, 10);
    r.font = letterFont(11);

    Band &letter = r.detail;
    letter.height = kLetterHeight;
    const qreal width = letterWidthOn(r.page);

    addLetterHead(letter, width, request.workDate);
    addOrderLines(letter, width);
    addSignature(letter, width, request);
    letter.beforePrint = wrapOrderLines;
    return r;
}

QString ClaimLetterForm::paperRefusal(
    const ClaimLetterRequest &request, const report::RowSource &rows)
{
    // The check builds the same report the letters use, so its page and printable size match those
    // of the printout.
    const Report letters = report(request);
    const PageSetup &page = letters.page;
    const QSizeF printable = page.printableSizeUnits();
    // What the letter must hold on one line: each letter's claim and supplier, and the
    // signature. The heading, captions and frame need less.
    const QFont font = letterFont(11);
    const int ydrq = rows.columnIndex(QStringLiteral("YDRQ"));
    const int fxdw = rows.columnIndex(QStringLiteral("FXDW"));
    // The needed width is the widest of three things: the signature lines plus both insets, each
    // row's claim text from the body indent, and each supplier plus both insets. Without a YDRQ
    // column the claim text is measured for an invalid date; without an FXDW column suppliers are
    // not measured.
    qreal needed = 2 * kTextInset
        + qMax(measureText(request.libraryName, font).width(),
            measureText(QStringLiteral("电话：") + request.telephone, font).width());
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QDate ordered = ydrq >= 0 ? dateFromField(rows.value(row, ydrq)) : QDate();
        needed = qMax(needed,
            kBodyLeft + kTextInset
                + measureText(claimText(ordered, request.workDate), font).width());
        if (fxdw >= 0)
            needed = qMax(needed,
                2 * kTextInset + measureText(rows.value(row, fxdw).toString(), font).width());
    }
    const auto mm = [](qreal units) { return qCeil(unitsToMm(units)); };
    const qreal sides = page.marginsMm.left() + page.marginsMm.right();
    // Allows half a unit of slack. The message gives the printable width rounded down, and the
    // needed width and full paper width rounded up.
    if (needed > printable.width() + 0.5)
        return QStringLiteral("所选纸张可打印的宽度只有 %1 毫米，未到催书单需要 %2 毫米"
                              "（纸宽至少 %3 毫米）。请改用更宽的纸张、横向打印，或减小左边距。")
            .arg(qFloor(unitsToMm(printable.width())))
            .arg(mm(needed))
            .arg(mm(needed) + qCeil(sides));
    // The height check uses the fixed letter height, without any growth from wrapping.
    if (kLetterHeight > printable.height() + 0.5)
        return QStringLiteral("所选纸张可打印的高度只有 %1 毫米，一封未到催书单需要 %2 毫米"
                              "（纸高至少 %3 毫米）。请改用更高的纸张或纵向打印。")
            .arg(qFloor(unitsToMm(printable.height())))
            .arg(mm(kLetterHeight))
            .arg(mm(kLetterHeight) + qCeil(page.marginsMm.top() + page.marginsMm.bottom()));
    return {};
}

report::Document ClaimLetterForm::letters(
    const ClaimLetterRequest &request, const report::RowSource &rows)
{
    if (const QString refusal = paperRefusal(request, rows); !refusal.isEmpty())
        throw ReportError(refusal);
    return layout(report(request), rows);
}

} // namespace lectora
