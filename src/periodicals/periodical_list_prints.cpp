/*
 * Describes the four periodical lists as ListPrintMember values for the shared list print dialog.
 * Each sets its object name, settings section, dictionary table, excluded fields, title, filter
 * caption, Escape handling and report style. Each also supplies a rows function that builds a
 * parameterised SELECT from the dialog's filter. Date-range lists filter on one date field with
 * both ends included, and year lists match DGYEAR exactly.
 */
#include "periodical_list_prints.h"

#include "periodical_tables.h"

#include "shell/list_report_forms.h"

namespace lectora::periodicals {

namespace {

BuiltStatement dateRangeRows(const QString &table, const char *field, const ListFilter &filter)
{
    // %2 appears three times and takes the field each time. For kSubscriptions and "YDRQ" the
    // statement is "SELECT * FROM … WHERE YDRQ >= ? AND YDRQ <= ? ORDER BY YDRQ, Mey", with both
    // dates bound as ISO text (yyyy-MM-dd).
    return { QStringLiteral("SELECT * FROM %1 WHERE %2 >= ? AND %2 <= ? ORDER BY %2, Mey")
                 .arg(table, QLatin1String(field)),
        { filter.from.toString(Qt::ISODate), filter.to.toString(Qt::ISODate) } };
}

BuiltStatement yearRows(const QString &table, const ListFilter &filter)
{
    // Only rows whose DGYEAR equals the filter year are kept, in Mey order.
    return { QStringLiteral("SELECT * FROM %1 WHERE DGYEAR = ? ORDER BY Mey").arg(table),
        { filter.year } };
}

// Fields a list prints left-aligned as text although the table keeps them otherwise.
void printAsText(ListPrintMember &m, const QStringList &fields)
{
    for (const QString &field : fields)
        m.typeCodes.insert(field, QStringLiteral("A"));
}

ListReportStyle withoutSums(ListReportStyle style)
{
    // Three of the lists use this: sums are switched off, and the header and data offsets and the
    // centring are set to the same values each time.
    style.sums = false;
    style.headerCellTop = 62;
    style.dataTop = 2;
    style.otherTypesCentred = false;
    return style;
}

} // namespace

ListPrintMember subscriptionListMember()
{
    ListPrintMember m;
    m.objectName = QStringLiteral("Formtsgqkzdsz");
    m.caption = QStringLiteral("期刊征订打印设置");
    m.section = QStringLiteral("TSGQKZD");
    m.dictTable = kSubscriptions;
    m.excluded = { "CGSJH", "ZKBJ", "FLH" };
    m.title = QStringLiteral("期刊征订清单");
    m.dateCaption = QStringLiteral("征订时间：");
    m.escape = ListPrintMember::Escape::PressesClose;
    // The only one of the four that skips withoutSums, so this style keeps its sums; the two
    // offsets are set by hand to the values withoutSums uses.
    m.style = WrittenOffListForm::style();
    m.style.headerCellTop = 62;
    m.style.dataTop = 2;
    m.style.emptySumField.clear();
    m.style.decimalDetail = QStringLiteral(",0.00");
    m.style.pageLabel = ListReportStyle::PageLabel::AtTableEnd;
    m.rows = [](QSqlDatabase, const ListFilter &filter) {
        return dateRangeRows(kSubscriptions, "YDRQ", filter);
    };
    return m;
}

ListPrintMember checkinListMember()
{
    ListPrintMember m;
    m.objectName = QStringLiteral("Formtsgqkdlsz");
    m.caption = QStringLiteral("期刊登到打印设置");
    m.section = QStringLiteral("TSGqkdl");
    m.dictTable = kArrivals;
    m.excluded = { "DJSJH", "CGSJH", "ZKBJ" };
    m.title = QStringLiteral("登记期刊清单");
    // The year filter pairs with rows built by yearRows below.
    m.filter = ListPrintMember::Filter::Year;
    m.dateCaption = QStringLiteral("订购年：");
    m.escape = ListPrintMember::Escape::Ignored;
    m.style = withoutSums(WrittenOffListForm::style());
    m.style.decimalDetail = QStringLiteral(",0.00");
    printAsText(m, { "DGYEAR", "YDRQ", "DGRQ" }); // only prices and copies stand right
    m.rows = [](QSqlDatabase, const ListFilter &filter) { return yearRows(kArrivals, filter); };
    return m;
}

ListPrintMember catalogueListMember(CatalogueKind kind)
{
    const CatalogueTexts &texts = catalogueTexts(kind);
    ListPrintMember m;
    m.objectName = QStringLiteral("Formtsgqkbmsz");
    m.section = texts.formName;
    // The section and table come from catalogueTexts(kind), so the pre-catalogue and the catalogue
    // each keep their own settings; the kind itself chooses only the title.
    m.dictTable = texts.table;
    // The transfer flag, not a field of the titles' description.
    m.excluded = { "XKZR", "ZPYZ", "RKSJH", "CGSJH" };
    m.title = kind == CatalogueKind::PreCatalogue ? QStringLiteral("期刊预编清单")
                                                  : QStringLiteral("期刊编目清单");
    m.dateCaption = QStringLiteral("编目时间：");
    m.escape = ListPrintMember::Escape::PressesClose;
    m.style = withoutSums(CatalogueListForm::style());
    m.style.integerDetail.clear(); // a year prints as 2024, not 2,024
    m.style.decimalDetail.clear();
    printAsText(m, { "BMRQ", "XGSJ" });
    // The table name is copied out of texts so that the rows function holds its own copy after
    // this call returns.
    const QString table = texts.table;
    m.rows = [table](QSqlDatabase, const ListFilter &filter) {
        return dateRangeRows(table, "BMRQ", filter);
    };
    return m;
}

ListPrintMember subjectListMember()
{
    ListPrintMember m;
    m.objectName = QStringLiteral("Formtsgqkztcsz");
    m.caption = QStringLiteral("期刊主题词打印设置");
    m.section = QStringLiteral("TSGqkztc");
    m.dictTable = kArticleIndex;
    m.excluded = { "RKSJH" };
    m.title = QStringLiteral("期刊主题词清单");
    m.filter = ListPrintMember::Filter::Year;
    m.dateCaption = QStringLiteral("出版年：");
    // The article list is the only member of the four set as not exportable.
    m.exportable = false;
    m.escape = ListPrintMember::Escape::Ignored;
    m.style = withoutSums(WrittenOffListForm::style());
    printAsText(m, { "DGYEAR" });
    m.rows = [](QSqlDatabase, const ListFilter &filter) { return yearRows(kArticleIndex, filter); };
    return m;
}

} // namespace lectora::periodicals
