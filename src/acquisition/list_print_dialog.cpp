/*
 * Describes each acquisition list (order, registration, distribution, funds) as an
 * AcquisitionListMember and prints it with one shared dialog. A member names the dictionary table
 * whose fields are offered, the fields kept out, an optional computed column, the report style, a
 * builder for the row statement, and optional finish and release steps. The dialog offers columns
 * from fsysdata and restores page settings from the member's section. On preview or print,
 * buildDocument runs member.rows for the chosen dates and register numbers, builds the report,
 * lets finish adjust it, lays it out, then calls release.
 */
#include "acquisition/list_print_dialog.h"

#include "acquisition/list_controls.h"
#include "platform/database.h"
#include "platform/ini_file.h"
#include "platform/money_dates.h"
#include "platform/report/row_source.h"
#include "shell/app_state.h"

#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>

namespace lectora {

namespace {

constexpr int kComputedWidth = 120;

// Empty text is no number; only ASCII digits count, so a sign, a blank or a full-width digit
// fails.
bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QList<OfferedColumn> dictionaryOffered(
    QSqlDatabase db, const AcquisitionListMember &member, const ListFieldTypes &types)
{
    QList<OfferedColumn> offered;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT Ffield, Fcname FROM fsysdata WHERE UPPER(Ftable) = UPPER(?) "
                       "ORDER BY Fsystem, Ftable, Ffield"),
        { member.dictTable });
    while (q.next()) {
        const QString field = q.value(QStringLiteral("Ffield")).toString().trimmed();
        // The key column Mey and the member's excluded fields are never offered; both are compared
        // without case.
        if (field.compare(QLatin1String("Mey"), Qt::CaseInsensitive) == 0
            || member.excluded.contains(field, Qt::CaseInsensitive))
            continue;
        QString caption = q.value(QStringLiteral("Fcname")).toString();
        // A member caption replaces the dictionary caption when its key matches the field in any
        // case; an empty caption falls back to the field name.
        for (auto it = member.captions.cbegin(); it != member.captions.cend(); ++it)
            if (it.key().compare(field, Qt::CaseInsensitive) == 0)
                caption = it.value();
        offered << OfferedColumn { field, caption.isEmpty() ? field : caption,
            types.displayWidthOf(field), true };
    }
    // The computed column is offered after all dictionary fields.
    if (!member.computed.field.isEmpty()) {
        OfferedColumn computed = member.computed;
        computed.inRows = false; // sized as a column the table lacks
        offered << computed;
    }
    return offered;
}

// The text a whole number setting must hold, or its default.
QString wholeOrDefault(const QString &text, const QString &fallback)
{
    // Accepts a whole number from 1 to 100 and returns it trimmed: " 25 " gives "25", while "0",
    // "150" or "abc" give the fallback.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 1 && value <= 100 ? text.trimmed() : fallback;
}

} // namespace

BuiltStatement orderListStatement(QSqlDatabase db, const ListFilter &filter)
{
    Q_UNUSED(db);
    // SUMHJJE is FBS times YDJG with missing values taken as 0, rounded to two places: 3 copies at
    // 12.50 give 37.5. Both dates bind as ISO text, and both ends are included.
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
    // Dropping first means each run fills an empty table.
    dropRegistrationList(db);
    execSql(db,
        QStringLiteral("CREATE TABLE TSGTMP.tsg_print (BBBC TEXT, CBBZ TEXT, CBD TEXT, CBM TEXT, "
                       "CBRQ TEXT, CBS TEXT, DYZRZ TEXT, FBS INTEGER, ISBN TEXT, KB TEXT, "
                       "TITLE TEXT, WXLX TEXT, YDJG REAL, YSJS TEXT, ZDH TEXT, ZPYZ TEXT, "
                       "YDCJ REAL, SDSL INTEGER, HJCJ REAL, FTITLE TEXT, FLH TEXT, FXDW TEXT, "
                       "DGH TEXT)"));
    execSql(db, QStringLiteral("ALTER TABLE TSGTMP.tsg_print ADD COLUMN DGRQ TEXT"));

    // YDCJ is YDJG times SDSL rounded to two places, with missing values taken as 0; HJCJ is not
    // filled.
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
        const QString value
            = numbers ? QStringLiteral("CAST(ZDH AS INTEGER)") : QStringLiteral("ZDH");
        if (numbers)
            sql += QStringLiteral(" AND ZDH NOT GLOB '*[^0-9]*' AND ZDH <> ''");
        sql += QStringLiteral(" AND ") + value + QStringLiteral(" >= ?");
        values << (numbers ? QVariant(first.toLongLong()) : QVariant(first));
        if (!second.isEmpty()) {
            // The upper bound is exclusive, as the (不含) label says.
            sql += QStringLiteral(" AND ") + value + QStringLiteral(" < ?");
            values << (numbers ? QVariant(second.toLongLong()) : QVariant(second));
        }
    }
    // Rows are inserted in DGRQ and Mey order, and the returned select reads them back by rowid in
    // that insertion order.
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
    m.style = TFormtszxbb::style();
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
    // Adds the register number fields to the dialog; their text feeds the range in
    // fillRegistrationList.
    m.registerRange = true;
    m.style = TFormtszxbb::style();
    m.style.headerCellTop = 62;
    m.style.integerSum = QStringLiteral("#,##0"); // a zero total prints 0
    m.rows = fillRegistrationList;
    // tsg_print is dropped after each built document; exportTo does not call release.
    m.release = dropRegistrationList;
    return m;
}

BuiltStatement distributionListStatement(QSqlDatabase db, const ListFilter &filter)
{
    Q_UNUSED(db);
    // Dates bind through dateText, the same form the distribution window writes into JZRQ.
    return { QStringLiteral("SELECT TITLE, YDJG, FBS, JINE, ZDH, JZRQ, GMDW, FKFS, ADDR, ZIP, SJR, "
                            "ZPBH FROM TSG_TSFF WHERE JZRQ >= ? AND JZRQ <= ? ORDER BY JZRQ, Mey"),
        { dateText(filter.from), dateText(filter.to) } };
}

BuiltStatement fundsListStatement(VoucherKind kind, const ListFilter &filter)
{
    // SJLB holds the kind's code, so the voucher kinds share TSG_TSJF but are listed apart.
    return { QStringLiteral("SELECT * FROM TSG_TSJF WHERE JZDATE >= ? AND JZDATE <= ? "
                            "AND SJLB = ? ORDER BY ZKDJNO, Mey"),
        { dateText(filter.from), dateText(filter.to), voucherKindCode(kind) } };
}

FundsTotals fundsTotals(QSqlDatabase db, VoucherKind kind, const ListFilter &filter)
{
    // CGJE is summed in fen: each amount is multiplied by 100, rounded and made an integer before
    // the sum, so 12.34 and 0.66 give exactly 1300.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT SUM(CAST(ROUND(IFNULL(CGJE, 0) * 100) AS INTEGER)) AS CGJE, "
                       "SUM(IFNULL(FBS, 0)) AS FBS, SUM(IFNULL(QKCS, 0)) AS QKCS FROM TSG_TSJF "
                       "WHERE JZDATE >= ? AND JZDATE <= ? AND SJLB = ?"),
        { dateText(filter.from), dateText(filter.to), voucherKindCode(kind) });
    FundsTotals totals;
    // The aggregate yields a row even with no matches; its sums are then NULL, and toLongLong
    // gives 0.
    if (q.next()) {
        totals.CGJE = q.value(QStringLiteral("CGJE")).toLongLong();
        totals.FBS = q.value(QStringLiteral("FBS")).toLongLong();
        totals.QKCS = q.value(QStringLiteral("QKCS")).toLongLong();
    }
    return totals;
}

QString fundsTotalText(const FundsTotals &totals, const QString &field)
{
    // Field names match in any case; a field with no total gives empty text, which finishFundsList
    // takes to mean no total for that column.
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
    // Each page-header caption named qrlabel plus a field name stands over a column; mid(7) strips
    // the prefix, so qrlabelCGJE gives CGJE. The title label is skipped.
    for (const Element &caption : list.pageHeader.elements) {
        if (!caption.name.startsWith(QLatin1String("qrlabel")) || caption.name == "qrlabelTitle")
            continue;
        const QString field = caption.name.mid(7);
        const qreal x = caption.rect.left() - 2;
        // end follows the right edge of the rightmost column plus the gap, and sizes the outer
        // rules and the range label.
        end = qMax(end, caption.rect.right() + ListReportGeometry::columnGap - 2);
        const QString text = fundsTotalText(totals, field);
        // Every column widens end, but only CGJE, FBS and QKCS get a total.
        if (text.isEmpty())
            continue;
        // A rule at the left edge of each totaled column divides the summary.
        summary.add(Element::vrule(x, -1, 26));
        Element total = Element::label(
            QRectF(x + 2, 2, caption.rect.width(), 20), text, Qt::AlignRight | Qt::AlignVCenter);
        total.name = QStringLiteral("total") + field;
        summary.add(total);
    }
    summary.add(Element::vrule(0, -1, 27));
    summary.add(Element::vrule(end + 1, -1, 27));
    summary.add(Element::hrule(1, 24, end + 1));
    summary.height = 26;

    // The range line stands between the title, raised a little, and the column heads.
    if (Element *title = list.pageHeader.find(QStringLiteral("qrlabelTitle")))
        title->rect.moveTop(2);
    // The range label spans the columns and is at least 300 wide.
    Element range = Element::label(QRectF(0, 42, qMax<qreal>(end, 300), 16),
        QStringLiteral("时间: ") + dateText(filter.from) + QStringLiteral("—")
            + dateText(filter.to),
        Qt::AlignLeft | Qt::AlignVCenter);
    range.name = QStringLiteral("QRLabel2");
    list.pageHeader.add(range);
    // The page number is placed right-aligned near the band's right edge, and never left of 0.
    if (Element *page = list.pageFooter.find(QStringLiteral("qrlabelPage"))) {
        const qreal bandWidth = listReportBandWidth(list.page);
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
    // The dialog then has a title field, and reportRequest prints its text instead of the member's
    // title.
    m.titleEdit = true;
    m.dateCaption = QStringLiteral("时间段：");
    // The date range opens ten days before the working date.
    m.rangeDaysBack = 10;
    m.style = TFormtszxbb::style();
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
    // Any kind other than Books is titled as the periodicals list.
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
    // Escape saves the settings and closes the dialog; see reject.
    m.escCloses = true;
    m.style = TFormtszxbb::style();
    m.style.sums = false; // its totals are summed apart, in fen
    m.style.headerCellTop = 62;
    m.style.dataTop = 2;
    // The lambdas capture kind, because rows and finish receive only the database and the filter.
    m.rows = [kind](QSqlDatabase, const ListFilter &filter) {
        return fundsListStatement(kind, filter);
    };
    m.finish = [kind](report::Report &list, QSqlDatabase db, const ListFilter &filter) {
        finishFundsList(kind, list, db, filter);
    };
    return m;
}

PrintPageSettings readListSettings(const AppState &state, const QString &section)
{
    const IniFile ini(state.settingsFile());
    // A saved row count or left margin that is not a whole number from 1 to 100 falls back to the
    // value in a fresh PrintPageSettings.
    PrintPageSettings settings = PrintPageSettings::read(ini, section, QString());
    const PrintPageSettings defaults;
    settings.rowsPerPage = wholeOrDefault(settings.rowsPerPage, defaults.rowsPerPage);
    settings.leftMargin = wholeOrDefault(settings.leftMargin, defaults.leftMargin);
    return settings;
}

AcquisitionListPrintDialog::AcquisitionListPrintDialog(
    const AcquisitionListMember &member, const AppState &state, QSqlDatabase db, QWidget *parent)
    : PrintSettingsDialog(member.titleEdit, parent)
    , m_member(member)
    , m_state(state)
    , m_db(db)
{
    setObjectName(member.objectName);
    setWindowTitle(member.caption);
    ButtonExport->setToolTip(QStringLiteral("导出数据到Excel或Word"));

    // The range starts rangeDaysBack days before the working date and ends on it.
    DateTimePicker1 = rangeDateEdit(
        this, QStringLiteral("DateTimePicker1"), state.WorkDate.addDays(-member.rangeDaysBack));
    DateTimePicker2 = rangeDateEdit(this, QStringLiteral("DateTimePicker2"), state.WorkDate);
    extraRow()->addWidget(new QLabel(member.dateCaption, this));
    extraRow()->addWidget(DateTimePicker1);
    extraRow()->addWidget(new QLabel(QStringLiteral("到"), this));
    extraRow()->addWidget(DateTimePicker2);
    // Only the registration list asks for register numbers; elsewhere Editzdh1 and Editzdh2 stay
    // null, which filter and setFilter test.
    if (member.registerRange) {
        Editzdh1 = new QLineEdit(this);
        Editzdh1->setObjectName(QStringLiteral("Editzdh1"));
        Editzdh2 = new QLineEdit(this);
        Editzdh2->setObjectName(QStringLiteral("Editzdh2"));
        for (QLineEdit *edit : { Editzdh1, Editzdh2 })
            edit->setMaximumWidth(90);
        extraRow()->addSpacing(12);
        extraRow()->addWidget(new QLabel(QStringLiteral("总括登记号"), this));
        extraRow()->addWidget(Editzdh1);
        extraRow()->addWidget(new QLabel(QStringLiteral("到"), this));
        extraRow()->addWidget(Editzdh2);
        extraRow()->addWidget(new QLabel(QStringLiteral("(不含)"), this));
        Editzdh1->setToolTip(QStringLiteral("空白时打印整个时间段"));
        Editzdh2->setToolTip(QStringLiteral("到这个号为止，不含这个号"));
        // Enter moves from the first number to the second, and from there to "预览".
        connect(Editzdh1, &QLineEdit::returnPressed, Editzdh2, [this] { Editzdh2->setFocus(); });
        connect(Editzdh2, &QLineEdit::returnPressed, ButtonPreview,
            [this] { ButtonPreview->setFocus(); });
    }
    extraRow()->addStretch(1);

    // Column types come from the dictionary, then the computed column's type code and the member's
    // own codes are added.
    m_types = ListFieldTypes::load(db, member.dictTable);
    if (!member.computed.field.isEmpty())
        m_types.addCode(member.computed.field, member.computedType);
    for (auto it = member.typeCodes.cbegin(); it != member.typeCodes.cend(); ++it)
        m_types.addCode(it.key(), it.value());

    const QList<OfferedColumn> offered = dictionaryOffered(db, member, m_types);
    setOffered(offered);
    PrintPageSettings settings = readListSettings(state, member.section);
    // A saved title is kept; with none, the member's title is shown.
    if (settings.title.isEmpty())
        settings.title = member.title;
    showSettings(settings);
    // The printed columns follow the saved layout, matched against the offered columns.
    setPrintColumns(printColumnsFromLayout(settings.fieldName, offered));
    tickPrintedColumns();
}

ListFilter AcquisitionListPrintDialog::filter() const
{
    ListFilter f;
    f.from = DateTimePicker1->date();
    f.to = DateTimePicker2->date();
    // Register numbers are read only for lists that show them.
    if (Editzdh1) {
        f.registerFrom = Editzdh1->text();
        f.registerTo = Editzdh2->text();
    }
    return f;
}

void AcquisitionListPrintDialog::setFilter(const ListFilter &filter)
{
    DateTimePicker1->setDate(filter.from);
    DateTimePicker2->setDate(filter.to);
    if (Editzdh1) {
        Editzdh1->setText(filter.registerFrom);
        Editzdh2->setText(filter.registerTo);
    }
}

int AcquisitionListPrintDialog::newColumnWidth(const OfferedColumn &column) const
{
    // Passes kComputedWidth (120) and the grid width to newPrintColumnWidth.
    return newPrintColumnWidth(column, kComputedWidth, gridWidth());
}

void AcquisitionListPrintDialog::selectAll()
{
    tickAll(true);
}

void AcquisitionListPrintDialog::clearAll()
{
    tickAll(false);
}

ListReportRequest AcquisitionListPrintDialog::reportRequest() const
{
    // The typed title is used when the dialog has a title field, else the member's title; each
    // column's type comes from m_types.
    return listReportRequest(settingsFromControls(), printColumns(),
        Edittitle ? Edittitle->text() : m_member.title, [this](const PrintColumn &c) {
            ListReportColumn column;
            column.field = c.field;
            column.title = c.title;
            column.width = c.width;
            column.type = m_types.typeOf(c.field);
            return column;
        });
}

report::Document AcquisitionListPrintDialog::buildDocument()
{
    // The statement is built first; for the registration list this also fills the work table.
    const BuiltStatement statement = m_member.rows(m_db, filter());
    report::Document document;
    {
        QSqlQuery q = execSql(m_db, statement.sql, statement.values);
        const report::TableRows rows = report::TableRows::fromQuery(q);
        report::Report list = buildListReport(m_member.style, reportRequest());
        // finish, when set, reworks the built report before layout and gets a fresh filter() read
        // from the same controls.
        if (m_member.finish)
            m_member.finish(list, m_db, filter());
        document = report::layout(list, rows);
    }
    if (m_member.release)
        m_member.release(m_db);
    return document;
}

void AcquisitionListPrintDialog::preview()
{
    // An open preview is raised instead of building the document again.
    if (m_preview.raiseIfOpen())
        return;
    runReporting([this] { m_preview.open(this, buildDocument()); });
}

void AcquisitionListPrintDialog::print()
{
    report::Document document;
    // Printing follows only when the document was built without failure.
    if (runReporting([&] { document = buildDocument(); }))
        printReport(this, document);
}

void AcquisitionListPrintDialog::reject()
{
    // With escCloses, Escape keeps the edited settings and accepts; the other lists reject as
    // usual.
    if (m_member.escCloses)
        closeAndSave();
    else
        PrintSettingsDialog::reject();
}

void AcquisitionListPrintDialog::closeAndSave()
{
    IniFile ini(m_state.settingsFile());
    // The settings go to the member's section, which readListSettings reads back on the next
    // opening.
    settingsFromControls().write(ini, m_member.section, false);
    accept();
}

void AcquisitionListPrintDialog::exportTo(ExportTarget target)
{
    runReporting([&] {
        // After an export the work table stays until the next use.
        const BuiltStatement statement = m_member.rows(m_db, filter());
        QSqlQueryModel rows;
        rows.setQuery(execScrollableSql(m_db, statement.sql, statement.values));
        // QSqlQueryModel reads rows in batches, so every row is fetched before the export.
        while (rows.canFetchMore())
            rows.fetchMore();
        exportPrintedRows(target, rows, printColumns(), m_state.TempDir);
    });
}

void AcquisitionListPrintDialog::exportRows()
{
    QMenu menu(this);
    QAction *excel = menu.addAction(QStringLiteral("导出到 Excel"));
    QAction *word = menu.addAction(QStringLiteral("导出到 Word"));
    // A dismissed menu returns no action, and nothing is exported.
    QAction *chosen = menu.exec(QCursor::pos());
    if (chosen == excel)
        exportTo(ExportTarget::Excel);
    else if (chosen == word)
        exportTo(ExportTarget::Word);
}

TFormtsgxsdjsz::TFormtsgxsdjsz(
    const AppState &state, QSqlDatabase db, const QString &currentRegisterNumber, QWidget *parent)
    : AcquisitionListPrintDialog(registrationListMember(), state, db, parent)
{
    // The end number starts as the current register number; the bound is exclusive, so the list
    // stops just before it.
    Editzdh2->setText(currentRegisterNumber);
}

} // namespace lectora
