#pragma once

#include "platform/money_dates.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QSqlRecord;

namespace lectora {

// The 38 class captions the statistics name and order their rows by: the top classes,
// class T by its second-level classes, and "KT" last.
const QStringList &StatClassList();
// The code of a class-list entry: its first two characters without trailing blanks.
QString statEntryCode(const QString &caption);

// The group of a class number: its first two characters when it begins with "T" or
// "KT", else its first character; "" for an empty class number.
QString statGroupCode(const QString &classNumber);

// The sums of one group. Amounts are kept in fen, counts as they are.
struct StatGroup
{
    QString code;
    qint64 n[3] = { 0, 0, 0 }; // N1, N2, N3
};

// Sums source rows by group code. Rows of one code add to one group wherever they come
// in the source, so a class that comes back after another ("KZ" after "KT" in the
// order of the class numbers) does not make a second group. Groups keep the order in
// which their codes first came.
class StatGrouper
{
public:
    using CodeOf = std::function<QString(const QString &classNumber)>;
    using Accumulate = std::function<void(StatGroup &group, const QSqlRecord &row)>;

    StatGrouper(QString classField, Accumulate accumulate, CodeOf codeOf = statGroupCode);

    void add(const QSqlRecord &row);
    // The group of a class number, made when it is new.
    StatGroup &groupOf(const QString &classNumber);
    const QList<StatGroup> &groups() const { return m_groups; }

private:
    QString m_classField;
    Accumulate m_accumulate;
    CodeOf m_codeOf;
    QList<StatGroup> m_groups;
    QHash<QString, int> m_index;
};

// One row of a result table. Empty measures are invalid QVariants (null in the table).
struct StatResultRow
{
    QString A1;
    QString A2;
    QVariant N1;
    QVariant N2;
    QVariant N3;
    int N4 = 0;
};

inline const QString kStatTotalCaption = QStringLiteral("合计");
constexpr int kStatOrderOutsideList = 88;
constexpr int kStatOrderTotal = 99;

// Which measures are amounts (kept in fen in the groups, written in yuan).
struct StatMeasureKinds
{
    bool money[3] = { false, false, false };
    // A group's count of 0 is shown empty: the group came only from another pass (a
    // class with returns but no loans), not from a count that was made.
    bool zeroIsEmpty[3] = { false, false, false };
};

// The result rows of the groups, named and ordered by `classList`: every entry gets a
// row (its caption in A1; empty measures when no group has its code), a group whose
// code no entry has keeps the code as its caption; A2 is the first two characters of
// A1, N4 the index of the entry with that code (88 outside the list), and the total row
// "合计" (sums of the three measures, 0 when empty; order key 99) comes last. Rows are
// in order of N4.
QList<StatResultRow> nameStatRows(
    const QList<StatGroup> &groups, const QStringList &classList, const StatMeasureKinds &kinds);

// The total row of `rows`: "合计" and the sums, an empty measure counting 0.
StatResultRow statTotalRow(const QList<StatResultRow> &rows, const StatMeasureKinds &kinds);

} // namespace lectora
