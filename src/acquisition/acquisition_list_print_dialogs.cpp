/*
 * Builds the members of the acquisition list print family: each member names its dialog, settings
 * section and dictionary table, the fields it leaves out or computes, its report style, and a rows
 * function returning the statement and date values the list reads. The registration list also
 * fills a work table in TSGTMP and drops it again through its release function. The funds list
 * turns off the style's sums and rebuilds its summary band with totals computed apart in fen,
 * adding a date range line under the title.
 */
#include "acquisition/acquisition_list_print_dialogs.h"

#include "acquisition/list_controls.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"

#include <QLineEdit>

namespace lectora {

namespace {

// True only for a non-empty string of ASCII digits: "12" passes, while "", "1a" and "-3" fail.
bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

BuiltStatement orderListStatement(QSqlDatabase db, const ListFilter &filter)
{
    // The database is unused; the parameter keeps the signature of a member's rows function.
    Q_UNUSED(db);
    // SUMHJJE is copies times price rounded to two places, a missing value counting as 0: FBS 3
    // and YDJG 12.5 give 37.5, and an empty FBS gives 0.
    return { QStringLiteral("SELECT *, ROUND(IFNULL(FBS, 0) * IFNULL(YDJG, 0), 2) AS SUMHJJE "
                            "FROM TSG_TSZD WHERE YDRQ >= ? AND YDRQ <= ? ORDER BY YDRQ, Mey"),
        { filter.from.toString(Qt::ISODate), filter.to.toString(Qt::ISODate) } };
}

void dropRegistrationList(QSqlDatabase db)
{
    execSql(db, QStringLiteral("DROP TABLE IF EXISTS TSGTMP.tsg_print"));
}

BuiltStatement fillRegistrationList(QSqlDatabase db, const ListFilter &filter)
{
    // Dropping first lets the list be built again in the same session without a table-exists
    // error.
    dropRegistrationList(db);
    execSql(db,
        QStringLiteral("CREATE TABLE TSGTMP.tsg_print (BBBC TEXT, CBBZ TEXT, CBD TEXT, CBM TEXT, "
                       "CBRQ TEXT, CBS TEXT, DYZRZ TEXT, FBS INTEGER, ISBN TEXT, KB TEXT, "
                       "TITLE TEXT, WXLX TEXT, YDJG REAL, YSJS TEXT, ZDH TEXT, ZPYZ TEXT, "
                       "YDCJ REAL, SDSL INTEGER, HJCJ REAL, FTITLE TEXT, FLH TEXT, FXDW TEXT, "
                       "DGH TEXT)"));
    execSql(db, QStringLiteral("ALTER TABLE TSGTMP.tsg_print ADD COLUMN DGRQ TEXT"));

    // YDCJ is YDJG times SDSL rounded to two places, missing values counting as 0; HJCJ is left
    // empty.
    QString sql = QStringLiteral(
        "INSERT INTO TSGTMP.tsg_print (SDSL, BBBC, CBBZ, CBD, CBM, CBRQ, CBS, DGRQ, DYZRZ, FBS, "
        "ISBN, KB, TITLE, WXLX, YDJG, YSJS, ZDH, ZPYZ, FTITLE, FLH, FXDW, DGH, YDCJ) "
        "SELECT SDSL, BBBC, CBBZ, CBD, CBM, CBRQ, CBS, DGRQ, DYZRZ, FBS, ISBN, KB, TITLE, WXLX, "
        "YDJG, YSJS, ZDH, ZPYZ, FTITLE, FLH, FXDW, DGH, "
        "ROUND(IFNULL(YDJG, 0) * IFNULL(SDSL, 0), 2) FROM TSG_TSDJ WHERE DGRQ >= ? AND DGRQ <= ?");
    QVariantList values { filter.from.toString(Qt::ISODate), filter.to.toString(Qt::ISODate) };
    const QString first = filter.registerFrom.trimmed();
    const QString second = filter.registerTo.trimmed();
    if (!first.isEmpty()) {
        // Summary numbers are typed as digits of differing widths: "9" comes before "10".
        const bool numbers = allDigits(first) && (second.isEmpty() || allDigits(second));
        // With "9" to "12" both bounds are digits, so ZDH is compared as an integer and "10" and
        // "11" fall in the range, where text order would put "10" before "9". If either bound has
        // another character, both compare as text.
        const QString value
            = numbers ? QStringLiteral("CAST(ZDH AS INTEGER)") : QStringLiteral("ZDH");
        // In numeric mode, ZDH values that are empty or hold any non-digit are left out, since
        // SQLite's CAST would turn them into 0 or their leading number.
        if (numbers)
            sql += QStringLiteral(" AND ZDH NOT GLOB '*[^0-9]*' AND ZDH <> ''");
        sql += QStringLiteral(" AND ") + value + QStringLiteral(" >= ?");
        values << (numbers ? QVariant(first.toLongLong()) : QVariant(first));
        if (!second.isEmpty()) {
            // The upper bound is exclusive: a second number of 12 stops at 11.
            sql += QStringLiteral(" AND ") + value + QStringLiteral(" < ?");
            values << (numbers ? QVariant(second.toLongLong()) : QVariant(second));
        }
    }
    // The fresh work table's rowids follow this insertion order, so the returned statement reads
    // the rows in DGRQ, Mey order.
    sql += QStringLiteral(" ORDER BY DGRQ, Mey");
    execSql(db, sql, values);
    return { QStringLiteral("SELECT * FROM TSGTMP.tsg_print ORDER BY rowid"), {} };
}

AcquisitionListMember orderListMember()
{
    AcquisitionListMember m;
    m.objectName = QStringLiteral("Formtsgtszdsz");
    m.section = QStringLiteral("TSGtszd");
    m.dictTable = QStringLiteral("TSG_TSZD");
    m.excluded = { "DGRQ", "SJH", "ZDH", "ZKYF", "SDSL" };
    m.computed = OfferedColumn { QStringLiteral("SUMHJJE"), QStringLiteral("合计"), 0, false };
    m.title = QStringLiteral("图书征订清单");
    m.dateCaption = QStringLiteral("征订时间：");
    m.style = WrittenOffListForm::style();
    m.style.emptySumField.clear(); // the order list sums its prices too
    m.rows = orderListStatement;
    return m;
}

AcquisitionListMember registrationListMember()
{
    AcquisitionListMember m;
    m.objectName = QStringLiteral("Formtsgxsdjsz");
    m.section = QStringLiteral("TSGXSDJ");
    m.dictTable = QStringLiteral("TSG_TSDJ");
    m.excluded = { "SJH", "ZKYN", "SJHRK", "BMYN" };
    m.computed = OfferedColumn { QStringLiteral("YDCJ"), QStringLiteral("金额"), 0, false };
    m.typeCodes.insert(QStringLiteral("SDSL"), QStringLiteral("I"));
    m.title = QStringLiteral("新书登记清单");
    m.dateCaption = QStringLiteral("到馆时间段：");
    m.registerRange = true;
    m.style = WrittenOffListForm::style();
    m.style.headerCellTop = 62;
    m.style.integerSum = QStringLiteral("#,##0"); // a zero total prints 0
    m.rows = fillRegistrationList;
    // The work table built by fillRegistrationList is dropped again through release.
    m.release = dropRegistrationList;
    return m;
}

BuiltStatement distributionListStatement(QSqlDatabase db, const ListFilter &filter)
{
    Q_UNUSED(db);
    return { QStringLiteral("SELECT TITLE, YDJG, FBS, JINE, ZDH, JZRQ, GMDW, FKFS, ADDR, ZIP, SJR, "
                            "ZPBH FROM TSG_TSFF WHERE JZRQ >= ? AND JZRQ <= ? ORDER BY JZRQ, Mey"),
        { dateText(filter.from), dateText(filter.to) } };
}

BuiltStatement fundsListStatement(VoucherKind kind, const ListFilter &filter)
{
    return { QStringLiteral("SELECT * FROM TSG_TSJF WHERE JZDATE >= ? AND JZDATE <= ? "
                            "AND SJLB = ? ORDER BY ZKDJNO, Mey"),
        { dateText(filter.from), dateText(filter.to), voucherKindCode(kind) } };
}

FundsTotals fundsTotals(QSqlDatabase db, VoucherKind kind, const ListFilter &filter)
{
    // Amounts are summed as whole fen, each rounded on its own, so 0.10 and 0.20 add to exactly 30
    // fen rather than a float sum; empty values count as 0.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT SUM(CAST(ROUND(IFNULL(CGJE, 0) * 100) AS INTEGER)) AS CGJE, "
                       "SUM(IFNULL(FBS, 0)) AS FBS, SUM(IFNULL(QKCS, 0)) AS QKCS FROM TSG_TSJF "
                       "WHERE JZDATE >= ? AND JZDATE <= ? AND SJLB = ?"),
        { dateText(filter.from), dateText(filter.to), voucherKindCode(kind) });
    FundsTotals totals;
    // SUM over no vouchers gives NULL, which reads as 0, so an empty range totals zero.
    if (q.next()) {
        totals.CGJE = q.value(QStringLiteral("CGJE")).toLongLong();
        totals.FBS = q.value(QStringLiteral("FBS")).toLongLong();
        totals.QKCS = q.value(QStringLiteral("QKCS")).toLongLong();
    }
    return totals;
}

QString fundsTotalText(const FundsTotals &totals, const QString &field)
{
    // Field names match case-insensitively; a field with no total returns empty, and
    // finishFundsList then prints nothing under that column.
    const QString f = field.toUpper();
    if (f == QLatin1String("CGJE"))
        return QStringLiteral("￥") + moneyText(totals.CGJE);
    if (f == QLatin1String("FBS"))
        return QString::number(totals.FBS);
    if (f == QLatin1String("QKCS"))
        return QString::number(totals.QKCS);
    return {};
}

namespace {

// The funds list prints the range under its title and its own totals under the amount,
// copies and titles columns.
void finishFundsList(
    VoucherKind kind, report::Report &list, QSqlDatabase db, const ListFilter &filter)
{
    using report::Element;
    const FundsTotals totals = fundsTotals(db, kind, filter);
    report::Band &summary = list.summary;
    summary.elements.clear();
    qreal end = 0;
    // Column captions are named qrlabel followed by the field, so "qrlabelCGJE" gives CGJE after
    // the seven-letter prefix; the title shares the prefix and is skipped.
    for (const Element &caption : list.pageHeader.elements) {
        if (!caption.name.startsWith(QLatin1String("qrlabel")) || caption.name == "qrlabelTitle")
            continue;
        const QString field = caption.name.mid(7);
        const qreal x = caption.rect.left() - 2;
        // end tracks the right edge of the furthest-reaching column plus the gap, and sizes the
        // frame rules and the range line.
        end = qMax(end, caption.rect.right() + ListReportGeometry::columnGap - 2);
        const QString text = fundsTotalText(totals, field);
        if (text.isEmpty())
            continue;
        // Each totalled column gets a rule at its left edge and a right-aligned total two points
        // in.
        summary.add(Element::vrule(x, -1, 26));
        Element total = Element::label(
            QRectF(x + 2, 2, caption.rect.width(), 20), text, Qt::AlignRight | Qt::AlignVCenter);
        total.name = QStringLiteral("total") + field;
        summary.add(total);
    }
    // Closing rules at both ends and a bottom rule make a boxed total row 26 high.
    summary.add(Element::vrule(0, -1, 27));
    summary.add(Element::vrule(end + 1, -1, 27));
    summary.add(Element::hrule(1, 24, end + 1));
    summary.height = 26;

    // The range line stands between the title, raised a little, and the column heads.
    if (Element *title = list.pageHeader.find(QStringLiteral("qrlabelTitle")))
        title->rect.moveTop(2);
    // The range line spans the columns, and is at least 300 wide.
    Element range = Element::label(QRectF(0, 42, qMax<qreal>(end, 300), 16),
        QStringLiteral("时间: ") + dateText(filter.from) + QStringLiteral("—")
            + dateText(filter.to),
        Qt::AlignLeft | Qt::AlignVCenter);
    range.name = QStringLiteral("QRLabel2");
    list.pageHeader.add(range);
    if (Element *page = list.pageFooter.find(QStringLiteral("qrlabelPage"))) {
        const qreal bandWidth = listReportBandWidth(list.page);
        // The page number is right-aligned in a box ending 30 before the band's right edge, its
        // left held at 0 on bands narrower than 130.
        page->rect = QRectF(qMax<qreal>(0, bandWidth - 130), 4, 100, 24);
        page->alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
}

} // namespace

AcquisitionListMember distributionListMember()
{
    AcquisitionListMember m;
    m.objectName = QStringLiteral("Formtsgtsffdysz");
    m.section = QStringLiteral("Formtsgtsffdysz");
    m.dictTable = QStringLiteral("TSG_TSFF");
    m.excluded = { "DGRQ", "SJH", "FFSJH", "ZKYF", "SDSL" };
    m.title = QStringLiteral("图书发放清单");
    m.titleEdit = true;
    m.dateCaption = QStringLiteral("时间段：");
    m.rangeDaysBack = 10;
    m.style = WrittenOffListForm::style();
    m.style.totalCaption = QStringLiteral("合  计");
    m.style.headerCellTop = 67;
    m.style.dataTop = 7;
    m.style.integerSum = QStringLiteral("#,##0");
    m.style.decimalDetail = QStringLiteral(",0.00");
    m.style.integerDetail = QStringLiteral(",0");
    m.style.emptySumField.clear(); // every number column is summed
    m.rows = distributionListStatement;
    return m;
}

AcquisitionListMember fundsListMember(VoucherKind kind)
{
    const bool books = kind == VoucherKind::Books;
    AcquisitionListMember m;
    m.objectName = QStringLiteral("Formtsgjfdysz");
    m.caption = QStringLiteral("经费打印设置");
    m.section = QStringLiteral("TSGCGJZ");
    m.dictTable = QStringLiteral("TSG_TSJF");
    m.excluded = { "SJLB", "ZS", "SJH" };
    if (books)
        m.captions.insert(QStringLiteral("QKCS"), QStringLiteral("图书种数"));
    m.title = books ? QStringLiteral("图书采购经费清单") : QStringLiteral("期刊采购经费清单");
    m.dateCaption = QStringLiteral("时间段：");
    m.escape = ListPrintMember::Escape::PressesClose;
    m.style = WrittenOffListForm::style();
    m.style.sums = false; // its totals are summed apart, in fen
    m.style.headerCellTop = 62;
    m.style.dataTop = 2;
    // Both lambdas capture kind by value, so the member stays usable after this function returns.
    m.rows = [kind](QSqlDatabase, const ListFilter &filter) {
        return fundsListStatement(kind, filter);
    };
    m.finish = [kind](report::Report &list, QSqlDatabase db, const ListFilter &filter) {
        finishFundsList(kind, list, db, filter);
    };
    return m;
}

AcceptanceListPrintDialog::AcceptanceListPrintDialog(
    const AppState &state, QSqlDatabase db, const QString &currentRegisterNumber, QWidget *parent)
    : AcquisitionListPrintDialog(registrationListMember(), state, db, parent)
{
    // Sets the upper register number passed in by the acceptance window, which is empty when no
    // register row is selected.
    Editzdh2->setText(currentRegisterNumber);
}

} // namespace lectora
