/*
 * Turns the dialog's query conditions into one parameterised SELECT and keeps the field
 * dictionary's use counts in fsysdata. loadQueryFields reads the offered fields, most used first.
 * countQueryFieldPick raises a count in memory, and saveQueryUseCounts writes all counts back.
 * QueryConditionList holds the conditions and gives the first one no connective; conditionLine
 * renders each condition for display. buildQueryStatement checks the table, each field and each
 * value against the database before it binds every value.
 */
#include "query_builder.h"
#include "typed_values.h"

#include "sort_order.h"

#include "platform/money_dates.h"
#include "platform/sql_like.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"

#include <QDate>

namespace lectora {

namespace {

// Contains and BeginsWith both map to LIKE; the pattern itself is made in buildQueryStatement. The
// return after the switch covers a value outside the enum.
QString comparison(QueryRelation relation)
{
    switch (relation) {
    case QueryRelation::Equal:
        return QStringLiteral("=");
    case QueryRelation::Greater:
        return QStringLiteral(">");
    case QueryRelation::Less:
        return QStringLiteral("<");
    case QueryRelation::NotEqual:
        return QStringLiteral("<>");
    case QueryRelation::GreaterOrEqual:
        return QStringLiteral(">=");
    case QueryRelation::LessOrEqual:
        return QStringLiteral("<=");
    case QueryRelation::Contains:
    case QueryRelation::BeginsWith:
        return QStringLiteral("LIKE");
    }
    return QStringLiteral("=");
}

// Tries a whole number first, so "12" binds as an integer, then a real, so "3.5" gives 3.5. Empty
// text or text such as "3a" throws. The trimmed text is parsed, but the message quotes the text as
// typed.
QVariant numberValue(const QString &typed)
{
    const QString text = typed.trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = text.toDouble(&ok);
    if (ok)
        return real;
    throw QueryBuildError { QStringLiteral("“%1”不是数字").arg(typed) };
}

} // namespace

// Indexed by int(QueryRelation), so this list must keep the enum's order.
const QStringList &queryRelationCaptions()
{
    static const QStringList captions { QStringLiteral("等于"), QStringLiteral("大于"),
        QStringLiteral("小于"), QStringLiteral("不等于"), QStringLiteral("大于等于"),
        QStringLiteral("小于等于"), QStringLiteral("包含"), QStringLiteral("前部分包含") };
    return captions;
}

bool isPatternRelation(QueryRelation relation)
{
    return relation == QueryRelation::Contains || relation == QueryRelation::BeginsWith;
}

// Type codes are compared trimmed and upper-cased: "d" gives Time, and I, N or S give Int.
// Anything else, including A and empty, gives Str. The enum order Str, Time, Int is also the index
// of the dialog's stacked value editors.
ValuePage valuePageOf(const QString &type)
{
    const QString t = type.trimmed().toUpper();
    if (t == QLatin1String("D"))
        return ValuePage::Time;
    if (t == QLatin1String("I") || t == QLatin1String("N") || t == QLatin1String("S"))
        return ValuePage::Int;
    return ValuePage::Str;
}

// A date typed as every date field's commit reads it ("2027-1-5" is 2027-01-05).
std::optional<QDate> typedDate(const QString &typed)
{
    // An absent result and a null variant both mean no date.
    const std::optional<QVariant> stored = storedDate(typed);
    if (!stored || stored->isNull())
        return std::nullopt;
    return dateFromText(stored->toString());
}

QString engineDate(const QDate &date)
{
    // For example, 2027-01-05 gives "1/5/2027", since arg on integers adds no leading zeros.
    return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
}

QString conditionLine(const QueryCondition &c)
{
    QString line;
    if (c.connective == Connective::And)
        line += QStringLiteral("并且");
    else if (c.connective == Connective::Or)
        line += QStringLiteral("或者");
    // value() gives an empty caption for a relation outside the list.
    line += c.field.caption + queryRelationCaptions().value(int(c.relation));
    switch (c.page) {
    case ValuePage::Time:
        // A Time value that does not convert shows nothing after the relation.
        if (const auto date = typedDate(c.typed))
            line += QLatin1Char('"') + engineDate(*date) + QLatin1Char('"');
        break;
    case ValuePage::Str:
        line += QLatin1Char('"') + c.typed + QLatin1Char('"');
        break;
    case ValuePage::Int:
        // Numbers are shown exactly as typed, without quotes.
        line += c.typed;
        break;
    }
    return line;
}

BuiltStatement buildQueryStatement(QSqlDatabase db, const QString &fromTable,
    const QList<QueryCondition> &conditions, const QString &orderClause,
    const QStringList &allowedFields)
{
    QString schema = QStringLiteral("main");
    QString table = fromTable.trimmed();
    // The TSGTMP. prefix is matched in any case; mid(7) drops its seven characters.
    if (table.startsWith(QLatin1String("TSGTMP."), Qt::CaseInsensitive)) {
        schema = QStringLiteral("TSGTMP");
        table = table.mid(7);
    }
    // An empty name, or a table the schema does not hold, throws before any SQL is built.
    if (table.isEmpty() || !tableExists(db, table, schema))
        throw QueryBuildError { QStringLiteral("没有数据表 %1").arg(fromTable) };

    // A field must be one offered and a column of the table: the dictionary's rows are
    // data (an import writes them), and only the engine knows what the table holds.
    const TableColumns columns(db, table, schema);
    // accepted keeps allowedFields' own spelling; conditions are matched against it
    // case-insensitively.
    QStringList accepted;
    for (const QString &field : allowedFields)
        if (columns.contains(field))
            accepted << field;

    BuiltStatement statement;
    const QString from
        = schema == QLatin1String("main") ? table : schema + QLatin1Char('.') + table;
    statement.sql = QStringLiteral("SELECT * FROM ") + from;
    for (int i = 0; i < conditions.size(); ++i) {
        const QueryCondition &c = conditions.at(i);
        // An unaccepted field throws before its condition is added, so it never reaches the
        // statement text.
        if (!accepted.contains(c.field.field, Qt::CaseInsensitive))
            throw QueryBuildError { QStringLiteral("不能按字段 %1 查询").arg(c.field.field) };
        // The first condition opens WHERE whatever its connective. A later one joins with OR only
        // when asked, otherwise with AND, so None after the first also means AND.
        if (i == 0)
            statement.sql += QStringLiteral(" WHERE");
        else
            statement.sql
                += c.connective == Connective::Or ? QStringLiteral(" OR") : QStringLiteral(" AND");
        // The column name comes from TableColumns' quoting, never from the condition's text.
        QString column = columns.quoted(c.field.field);
        QVariant value;
        switch (c.page) {
        case ValuePage::Str:
            if (c.relation == QueryRelation::Contains)
                value = likeContaining(c.typed);
            else if (c.relation == QueryRelation::BeginsWith)
                value = likeStartingWith(c.typed);
            else
                value = c.typed;
            // Empty text is stored as NULL: an empty value compares with blanks.
            if (c.typed.isEmpty() && !isPatternRelation(c.relation))
                column = QStringLiteral("IFNULL(%1,'')").arg(column);
            break;
        case ValuePage::Time: {
            const auto date = typedDate(c.typed);
            if (!date)
                throw QueryBuildError { QStringLiteral("“%1”不是日期").arg(c.typed) };
            // The date is bound in dateText's form, not in the month/day/year form used for
            // display.
            value = dateText(*date);
            break;
        }
        case ValuePage::Int:
            value = numberValue(c.typed);
            break;
        }
        // Each condition adds " (column op ?)". LIKE gets ESCAPE '\' so that backslash is the
        // escape character of the bound pattern.
        statement.sql
            += QStringLiteral(" (%1 %2 ?%3)")
                   .arg(column, comparison(c.relation),
                       isPatternRelation(c.relation) ? QStringLiteral(" ESCAPE '\\'") : QString());
        // Values are appended in placeholder order, one for each condition.
        statement.values << value;
    }
    // A blank clause, or one that fails isAcceptedOrderClause against the accepted fields, is
    // dropped silently rather than thrown.
    if (isAcceptedOrderClause(orderClause, accepted) && !orderClause.trimmed().isEmpty())
        statement.sql += QLatin1Char(' ') + orderClause.trimmed();
    return statement;
}

QList<QueryField> loadQueryFields(
    QSqlDatabase db, const QString &dictTable, const QString &excludeFields)
{
    // Splits on '^' and skips empty pieces, so "A^B^" excludes A and B.
    const QStringList excluded = excludeFields.split(QLatin1Char('^'), Qt::SkipEmptyParts);
    QList<QueryField> fields;
    // Only types A, I, N and D are read. Counts sort as integers with NULL as 0, and ties go by
    // KEY.
    QSqlQuery rows = execSql(db,
        QStringLiteral(
            "SELECT Fcname,Ffield,Flength,ftype,Ffrequence FROM fsysdata WHERE Ftable = ? "
            "AND UPPER(Ftype) IN ('A','I','N','D') "
            "ORDER BY CAST(IFNULL(Ffrequence,'0') AS INTEGER) DESC, KEY"),
        { dictTable });
    while (rows.next()) {
        QueryField f;
        f.caption = rows.value(QStringLiteral("Fcname")).toString();
        f.field = rows.value(QStringLiteral("Ffield")).toString();
        // Exclusion compares the trimmed name case-insensitively, but the field keeps its
        // untrimmed name.
        if (excluded.contains(f.field.trimmed(), Qt::CaseInsensitive))
            continue;
        // A missing, zero or negative length falls back to 10.
        f.length = rows.value(QStringLiteral("Flength")).toInt() > 0
            ? rows.value(QStringLiteral("Flength")).toInt()
            : 10;
        f.type = rows.value(QStringLiteral("ftype")).toString().toUpper();
        bool ok = false;
        // A count that is not integer text, for example empty, becomes 0.
        f.useCount = rows.value(QStringLiteral("Ffrequence")).toString().trimmed().toInt(&ok);
        if (!ok)
            f.useCount = 0;
        fields << f;
    }
    return fields;
}

void countQueryFieldPick(QueryField &field)
{
    // The count stops at 32767, the largest signed 16-bit value.
    if (field.useCount < 32767)
        ++field.useCount;
}

void saveQueryUseCounts(QSqlDatabase db, const QString &dictTable, const QList<QueryField> &fields)
{
    // All updates run in one transaction, committed after the last one. Unlike loadQueryFields,
    // the WHERE here also requires Fsystem 'TSG'.
    Transaction transaction(db);
    for (const QueryField &f : fields)
        execSql(db,
            QStringLiteral("UPDATE fsysdata SET Ffrequence = ? WHERE Fsystem = 'TSG' AND "
                           "Ftable = ? AND Ffield = ?"),
            { QString::number(f.useCount), dictTable, f.field });
    transaction.commit();
}

void QueryConditionList::add(Connective connective, const QueryField &field, QueryRelation relation,
    ValuePage page, const QString &typed)
{
    // Dates are checked before anything is stored, so a failed add leaves the list unchanged.
    // Numbers are checked only when the statement is built.
    if (page == ValuePage::Time && !typedDate(typed))
        throw QueryBuildError { QStringLiteral("“%1”不是日期").arg(typed) };
    // The first condition always gets None, whatever connective is passed.
    QueryCondition c { m_conditions.isEmpty() ? Connective::None : connective, field, relation,
        page, typed };
    m_conditions << c;
}

void QueryConditionList::remove(int index)
{
    // An index out of range is ignored.
    if (index < 0 || index >= m_conditions.size())
        return;
    m_conditions.removeAt(index);
    // Clearing the new first condition's connective keeps conditionLine from prefixing it with a
    // connective word.
    if (!m_conditions.isEmpty())
        m_conditions.first().connective = Connective::None;
}

QStringList QueryConditionList::lines() const
{
    QStringList list;
    for (const QueryCondition &c : m_conditions)
        list << conditionLine(c);
    return list;
}

} // namespace lectora
