/*
 * Helpers shared by the periodical windows. A table of frequencies and their issues a year feeds
 * both the frequency list and the annual price. Small checks cover typed text, and two makers
 * build prefixed keys. The row helpers work from the table's own field list: insertRow and
 * sameNamedFields both go through tableFields, so a row built from a map or a record carries only
 * columns the table has, matched by upper-cased name.
 */
#include "periodical_tables.h"

#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "shell/record_keys.h"

#include <QSqlField>
#include <QSqlQueryModel>

#include <cmath>

namespace lectora::periodicals {

namespace {

struct Frequency
{
    const char *name;
    int issues;
};

// Listing order is the order periodicalFrequencies returns. issuesPerYear takes the first entry
// whose name matches, so the duplicate counts (周刊 and 周报 are both 52) do not clash.
constexpr Frequency kFrequencies[]
    = { { "周刊", 52 }, { "半月刊", 24 }, { "月刊", 12 }, { "双月刊", 6 }, { "季刊", 4 },
          { "日报", 365 }, { "周报", 52 }, { "旬报", 36 }, { "半月报", 24 }, { "月报", 12 } };

} // namespace

QStringList periodicalFrequencies()
{
    QStringList names;
    for (const Frequency &f : kFrequencies)
        names << QString::fromUtf8(f.name);
    return names;
}

// Linear search over the ten names with exact, case-sensitive comparison; an empty or unlisted
// text falls through to 0.
int issuesPerYear(const QString &frequency)
{
    for (const Frequency &f : kFrequencies)
        if (frequency == QString::fromUtf8(f.name))
            return f.issues;
    return 0;
}

// Example: a monthly (月刊) at 850 fen an issue gives 850 × 12 = 10200 fen; an unlisted frequency
// gives 0.
qint64 annualPriceFen(qint64 unitPriceFen, const QString &frequency)
{
    return unitPriceFen * issuesPerYear(frequency);
}

// Example: "11-1234" becomes "CN11-1234", while "CN11-1234" is returned unchanged.
QString withCnPrefix(const QString &text)
{
    return text.startsWith(QLatin1String("CN")) ? text : QStringLiteral("CN") + text;
}

bool issnAccepts(const QString &text, QChar ch)
{
    if (ch.isDigit() || ch == QLatin1Char('-'))
        return true;
    return (ch == QLatin1Char('X') || ch == QLatin1Char('x')) && text.size() >= 12;
}

// Surrounding spaces are dropped before parsing, so " 3 " passes; "0", "2.5" and an empty text
// fail.
bool isCopyCount(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 1;
}

QString newArrivalKey()
{
    // Both keys share NewRecordKey and differ only in their two-letter prefix.
    return QStringLiteral("DL") + NewRecordKey();
}

QString newCatalogueKey()
{
    return QStringLiteral("RK") + NewRecordKey();
}

QStringList tableFields(QSqlDatabase db, const QString &table)
{
    QStringList fields;
    const QSqlRecord record = db.record(table);
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(QLatin1String("Mey"), Qt::CaseInsensitive) != 0)
            fields << record.fieldName(i).toUpper();
    return fields;
}

// The table's fields are read on every call. A key the table lacks is dropped silently rather than
// failing the insert.
void insertRow(QSqlDatabase db, const QString &table, const QVariantMap &row)
{
    const QStringList known = tableFields(db, table);
    QStringList names;
    QVariantList values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (!known.contains(it.key().toUpper()))
            continue;
        // The columns come out in the QVariantMap's key order, which is sorted, not table order;
        // names and values stay paired because both lists grow in the same step.
        names << it.key().toUpper();
        const QVariant &v = it.value();
        values << (v.typeId() == QMetaType::QString ? textValue(v.toString()) : v);
    }
    lectora::insertRow(db, table, names, values);
}

QVariantMap sameNamedFields(
    QSqlDatabase db, const QString &table, const QSqlRecord &record, const QStringList &only)
{
    const QStringList known = tableFields(db, table);
    QVariantMap row;
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i).toUpper();
        // An empty `only` means no restriction; otherwise a field must be both in the table and in
        // `only`.
        if (!known.contains(name) || (!only.isEmpty() && !only.contains(name)))
            continue;
        row.insert(name, record.value(i));
    }
    return row;
}

void searchTitlesContaining(QSqlDatabase db, const QString &select, const QString &orderBy,
    const QString &title, const QString &responsible, const QString &issn, QSqlQueryModel *result)
{
    QString sql = select;
    QVariantList values;
    auto contains = [&](const char *field, const QString &typed) {
        if (typed.isEmpty())
            return;
        // INSTR takes the typed text as it stands; "%" and "_" are no wildcards here.
        sql += QStringLiteral(" AND INSTR(%1, ?) > 0").arg(QLatin1String(field));
        values << typed;
    };
    contains("TITLE", title);
    contains("ZRZ", responsible);
    contains("ISSN", issn);
    sql += QStringLiteral(" ORDER BY ") + orderBy;
    result->setQuery(execScrollableSql(db, sql, values));
    fetchAllRows(*result);
}

} // namespace lectora::periodicals
