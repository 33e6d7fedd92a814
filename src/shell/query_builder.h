#pragma once

#include "platform/operator_error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace lectora {

// What a caller of the query builder hands over.
struct QueryRequest
{
    QString dictTable {}; // the fsysdata table whose fields are offered
    QString fromTable {}; // the table the rows are selected from
    QString orderClause {}; // put after the conditions; empty or "ORDER BY ..."
    QString excludeFields {}; // fields not offered, each followed by "^"
};

// A field offered by the query builder, with the use count of the dictionary.
struct QueryField
{
    QString field;
    QString caption;
    int length = 10;
    QString type;
    int useCount = 0;
};

enum class QueryRelation {
    Equal,
    Greater,
    Less,
    NotEqual,
    GreaterOrEqual,
    LessOrEqual,
    Contains,
    BeginsWith
};
// "等于" ... "前部分包含", in the order of the relation list.
const QStringList &queryRelationCaptions();
bool isPatternRelation(QueryRelation relation);

// Where the value of a field is typed.
enum class ValuePage { Str, Time, Int };
ValuePage valuePageOf(const QString &type);

enum class Connective { None, And, Or };

struct QueryCondition
{
    Connective connective = Connective::None;
    QueryField field;
    QueryRelation relation = QueryRelation::Equal;
    ValuePage page = ValuePage::Str;
    QString typed; // as typed; dates as "YYYY-MM-DD"
};

// The shown line: connective, field caption, relation and the value, with dates as
// month/day/year and texts and dates in double quotes.
QString conditionLine(const QueryCondition &condition);
// "2001-03-05" -> 5 March 2001; nothing for an incomplete or impossible date.
std::optional<QDate> typedDate(const QString &typed);
// The engine's form of a date: month/day/year without leading zeros.
QString engineDate(const QDate &date);

// A statement with the values it binds, in order.
struct BuiltStatement
{
    QString sql;
    QVariantList values;
};

// Why a statement could not be built; the dialog tells it apart and shows "选择关系错误！".
struct QueryBuildError : OperatorError
{
    explicit QueryBuildError(const QString &why)
        : OperatorError(QStringLiteral("查询条件有误：%1").arg(why))
        , reason(why)
    { }
    QString reason;
};

// Builds "SELECT * FROM <table> WHERE ("F" op ?) AND (...) ORDER BY ...". The table must
// exist, every field must be one of `allowedFields` and a column of the table (quoted as
// such), and the order clause must pass
// isAcceptedOrderClause (it is dropped otherwise); every typed value is bound. A number
// that is no number or a date that is no date throws QueryBuildError.
BuiltStatement buildQueryStatement(QSqlDatabase db, const QString &fromTable,
    const QList<QueryCondition> &conditions, const QString &orderClause,
    const QStringList &allowedFields);

// The fields offered for `dictTable`: types A, I, N and D, not excluded, most used first
// (use counts compared as numbers).
QList<QueryField> loadQueryFields(
    QSqlDatabase db, const QString &dictTable, const QString &excludeFields);
// One pick of a field: its count goes up by one, up to 32767.
void countQueryFieldPick(QueryField &field);
// Writes the use counts of the offered fields back to fsysdata, in one transaction.
void saveQueryUseCounts(QSqlDatabase db, const QString &dictTable, const QList<QueryField> &fields);
// The program log's words for use counts that could not be kept.
inline const QString kUseCountsNotKept = QStringLiteral("查询字段的使用次数没有记下");

// The condition list of the dialog: adding and removing keep the connectives right.
class QueryConditionList
{
public:
    // Throws QueryBuildError for a date that does not convert; nothing is added then.
    void add(Connective connective, const QueryField &field, QueryRelation relation, ValuePage page,
        const QString &typed);
    // Removes condition `index`; the new first condition loses its connective.
    void remove(int index);
    const QList<QueryCondition> &conditions() const { return m_conditions; }
    QStringList lines() const;
    int size() const { return int(m_conditions.size()); }

private:
    QList<QueryCondition> m_conditions;
};

} // namespace lectora
