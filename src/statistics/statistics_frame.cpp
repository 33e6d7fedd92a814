/*
 * Runs a statistic and stores its result. runStatistic chooses one of the three row sources in the
 * configuration, turns it into result rows and writes them through StatResultTable into a scratch
 * table, which the window's grid reads back. StatResultTable owns one table under TSGTMP: it is
 * created in the constructor, emptied and refilled by each run, and dropped in the destructor. The
 * other helpers build pieces that many statistics share: the amount, titles and copies measures,
 * class-tab columns from a field list, a class-code prefix condition, and chart points from result
 * rows.
 */
#include "statistics/statistics_frame.h"

#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"
#include "shell/record_keys.h"

#include <QSqlRecord>

namespace lectora {

QList<StatMeasure> statAmountTitlesCopies()
{
    return { { QStringLiteral("N1"), QStringLiteral("金额"), QStringLiteral(",0.00") },
        { QStringLiteral("N2"), QStringLiteral("种数"), QStringLiteral(",0") },
        { QStringLiteral("N3"), QStringLiteral("册数"), QStringLiteral(",0") } };
}

QList<GridColumn> statFieldColumns(const QString &fields)
{
    QList<GridColumn> columns;
    // Empty pieces are skipped and each field is trimmed, so "FLH, TITLE," gives two 80-wide
    // columns, FLH and TITLE, each titled by its field.
    for (const QString &field : fields.split(QLatin1Char(','), Qt::SkipEmptyParts))
        columns << GridColumn { field.trimmed(), field.trimmed(), 80 };
    return columns;
}

BuiltStatement classCodeStatement(const QString &select, const QString &field, const QString &code,
    const QString &extra, const QVariantList &extraValues)
{
    BuiltStatement s;
    s.sql = select + QStringLiteral(" WHERE SUBSTR(%1, 1, ?) = ?").arg(field) + extra;
    // The prefix length is bound before the code, so "TP3" binds 3 and then "TP3". Values for
    // `extra` follow these two.
    s.values = { int(code.size()), code };
    s.values << extraValues;
    return s;
}

StatResultTable::StatResultTable(QSqlDatabase db, QString columns)
    : m_db(db)
    , m_name(QStringLiteral("TMP") + NewRecordKey())
    , m_columns(std::move(columns))
{
    create();
}

StatResultTable::~StatResultTable()
{
    try {
        // Exceptions may not leave a destructor, so a DbError from dropping the table stops here.
        drop();
    } catch (const DbError &) {
        // A table that cannot be dropped now is dropped at the next start.
    }
}

void StatResultTable::create()
{
    execSql(m_db, QStringLiteral("CREATE TABLE %1 (%2)").arg(qualifiedName(), m_columns));
}

void StatResultTable::drop()
{
    // Nothing is dropped when the connection is closed or the table is already gone, so a second
    // drop does nothing.
    if (m_db.isOpen() && tableExists(m_db, m_name, QStringLiteral("TSGTMP")))
        execSql(m_db, QStringLiteral("DROP TABLE %1").arg(qualifiedName()));
}

void StatResultTable::refill(const QList<StatResultRow> &rows)
{
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const StatResultRow &row : rows)
        values << QVariantList { textValue(row.A1), textValue(row.A2), row.N1, row.N2, row.N3,
            row.N4 };
    refillRows({ "A1", "A2", "N1", "N2", "N3", "N4" }, values);
}

void StatResultTable::refillRows(const QStringList &columns, const QList<QVariantList> &rows)
{
    // The delete (or the re-create) and every insert share one transaction, and the rows take
    // effect at commit.
    Transaction transaction(m_db);
    if (tableExists(m_db, m_name, QStringLiteral("TSGTMP")))
        execSql(m_db, QStringLiteral("DELETE FROM %1").arg(qualifiedName()));
    else
        create();
    const QString insert = insertStatement(m_db, m_name, columns, QStringLiteral("TSGTMP"));
    for (const QVariantList &row : rows)
        execSql(m_db, insert, row);
    transaction.commit();
}

QList<StatResultRow> runStatistic(QSqlDatabase db, const StatFrameConfig &config,
    const std::optional<StatPeriod> &period, StatResultTable &table)
{
    if (const auto *own = std::get_if<StatOwnRows>(&config.rowSource)) {
        // Own rows skip grouping and naming: they are stored and returned exactly as the statistic
        // built them.
        const QList<StatResultRow> rows = own->rows(db, period);
        table.refill(rows);
        return rows;
    }
    QList<StatGroup> groups;
    if (const auto *own = std::get_if<StatOwnGroups>(&config.rowSource)) {
        groups = own->groups(db, period);
    } else {
        // This is the only alternative left, so std::get cannot fail here.
        const auto &from = std::get<StatSourceRows>(config.rowSource);
        const BuiltStatement source = from.source(period);
        QSqlQuery q = execSql(db, source.sql, source.values);
        StatGrouper grouper(from.classField, from.accumulate, from.groupCode);
        while (q.next())
            grouper.add(q.record());
        groups = grouper.groups();
    }
    // Groups from both grouping paths are named and ordered by the class list.
    const QList<StatResultRow> rows = nameStatRows(groups, config.classList, config.measureKinds);
    table.refill(rows);
    return rows;
}

QList<chart::ChartPoint> statChartPoints(
    const QList<StatResultRow> &rows, const QString &column, bool fullLabels)
{
    QList<chart::ChartPoint> points;
    for (const StatResultRow &row : rows) {
        if (row.A1 == kStatTotalCaption)
            continue;
        // The column is matched without regard to case, and anything other than N1 or N2 draws N3:
        // "n2" draws N2, "N4" draws N3.
        const QVariant &value = column.compare(QLatin1String("N1"), Qt::CaseInsensitive) == 0
            ? row.N1
            : column.compare(QLatin1String("N2"), Qt::CaseInsensitive) == 0 ? row.N2
                                                                            : row.N3;
        // An empty value converts to 0.
        points << chart::ChartPoint { fullLabels ? row.A1 : row.A1.left(2), value.toDouble(), {} };
    }
    return points;
}

} // namespace lectora
