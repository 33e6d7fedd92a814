/*
 * Maps class numbers to group codes, sums source rows per group, and turns the groups into named,
 * ordered result rows that end with a total. StatGrouper keeps a list of groups and a hash from
 * code to list index, so each code has exactly one group, and groups stay in the order their codes
 * first arrived. nameStatRows matches those groups case-insensitively to the class-list entries
 * and adds empty rows for entries that have no group. It then gives each row its entry index as a
 * sort key, sorts stably, and appends the row from statTotalRow. Amounts stay in fen until
 * measureValue writes them out.
 */
#include "statistics/class_grouping.h"

#include <QSqlRecord>

#include <algorithm>

namespace lectora {

const QStringList &StatClassList()
{
    // The static list is built on the first call, and its entry order becomes the order of the
    // result rows.
    static const QStringList list {
        QStringLiteral("A 马恩列毛"),
        QStringLiteral("B 哲学"),
        QStringLiteral("C 社会科学总论"),
        QStringLiteral("D 政治法律"),
        QStringLiteral("E 军事"),
        QStringLiteral("F 经济"),
        QStringLiteral("G 文化.科学教育.体育"),
        QStringLiteral("H 语言.文字"),
        QStringLiteral("I 文学"),
        QStringLiteral("J 艺术"),
        QStringLiteral("K 历史.地理"),
        QStringLiteral("N 自然科学总论"),
        QStringLiteral("O 数理科学和化学"),
        QStringLiteral("P 天文学.地球科学"),
        QStringLiteral("Q 生物科学"),
        QStringLiteral("R 医药卫生"),
        QStringLiteral("S 农业科学"),
        QStringLiteral("TB 一般科学技术"),
        QStringLiteral("TD 矿业工程"),
        QStringLiteral("TE 石油天然气工业"),
        QStringLiteral("TF 冶金工业"),
        QStringLiteral("TG 金属学.金属工业"),
        QStringLiteral("TH 机械仪表工业"),
        QStringLiteral("TJ 武器工业"),
        QStringLiteral("TK 动力工程"),
        QStringLiteral("TL 原子能技术"),
        QStringLiteral("TM 电工技术"),
        QStringLiteral("TN 电子技术"),
        QStringLiteral("TP 自动化技术.计算技术"),
        QStringLiteral("TQ 化学工业"),
        QStringLiteral("TS 轻工业.手工业"),
        QStringLiteral("TU 建筑科学"),
        QStringLiteral("TV 水利工程"),
        QStringLiteral("U 交通运输"),
        QStringLiteral("V 航空航天"),
        QStringLiteral("X 环境科学"),
        QStringLiteral("Z 综合性图书"),
        QStringLiteral("KT 科图法"),
    };
    return list;
}

QString statEntryCode(const QString &caption)
{
    // For "A 马恩列毛", left(2) gives "A " and the loop chops it to "A"; for "TB 一般科学技术" it gives "TB"
    // unchanged.
    QString code = caption.left(2);
    while (code.endsWith(QLatin1Char(' ')))
        code.chop(1);
    return code;
}

QString statGroupCode(const QString &classNumber)
{
    // Some examples: "TM31" gives "TM", "KT5" gives "KT", "K81" and "KZ1" both give "K", and ""
    // gives "".
    if (classNumber.startsWith(QLatin1Char('T')) || classNumber.startsWith(QLatin1String("KT")))
        return classNumber.left(2);
    return classNumber.left(1);
}

StatGrouper::StatGrouper(QString classField, Accumulate accumulate, CodeOf codeOf)
    : m_classField(std::move(classField))
    , m_accumulate(std::move(accumulate))
    , m_codeOf(std::move(codeOf))
{ }

StatGroup &StatGrouper::groupOf(const QString &classNumber)
{
    const QString code = m_codeOf(classNumber);
    auto it = m_index.constFind(code);
    // A new code is indexed at the current size and then appended, so each hash value stays a
    // valid index into m_groups.
    if (it == m_index.constEnd()) {
        it = m_index.insert(code, int(m_groups.size()));
        m_groups.append(StatGroup { code, { 0, 0, 0 } });
    }
    // The reference points into m_groups, so the caller should use it before the next call that
    // may append a new group.
    return m_groups[*it];
}

void StatGrouper::add(const QSqlRecord &row)
{
    // The Accumulate callback decides which of the three sums the row adds to.
    m_accumulate(groupOf(row.value(m_classField).toString()), row);
}

namespace {

QVariant measureValue(qint64 value, bool money)
{
    return money ? fenToField(value) : QVariant(value);
}

} // namespace

StatResultRow statTotalRow(const QList<StatResultRow> &rows, const StatMeasureKinds &kinds)
{
    qint64 sums[3] = { 0, 0, 0 };
    for (const StatResultRow &row : rows) {
        const QVariant *values[3] = { &row.N1, &row.N2, &row.N3 };
        for (int i = 0; i < 3; ++i)
            sums[i] += kinds.money[i] ? fenFromField(*values[i]) : values[i]->toLongLong();
    }
    StatResultRow total;
    total.A1 = kStatTotalCaption;
    total.N1 = measureValue(sums[0], kinds.money[0]);
    total.N2 = measureValue(sums[1], kinds.money[1]);
    total.N3 = measureValue(sums[2], kinds.money[2]);
    total.N4 = kStatOrderTotal;
    return total;
}

QList<StatResultRow> nameStatRows(
    const QList<StatGroup> &groups, const QStringList &classList, const StatMeasureKinds &kinds)
{
    QList<StatResultRow> rows;
    for (const StatGroup &g : groups) {
        StatResultRow row;
        row.A1 = g.code;
        QVariant *values[3] = { &row.N1, &row.N2, &row.N3 };
        for (int i = 0; i < 3; ++i)
            if (!(kinds.zeroIsEmpty[i] && g.n[i] == 0))
                *values[i] = measureValue(g.n[i], kinds.money[i]);
        rows << row;
    }
    // named stops a second entry with the same code from taking a row that is already captioned;
    // appended entry rows start out named.
    QList<bool> named(rows.size(), false);
    for (const QString &caption : classList) {
        const QString code = statEntryCode(caption);
        bool found = false;
        for (int i = 0; i < rows.size() && !found; ++i) {
            if (!named[i] && rows[i].A1.compare(code, Qt::CaseInsensitive) == 0) {
                rows[i].A1 = caption;
                named[i] = found = true;
            }
        }
        if (!found) {
            // An entry with no group gets empty measures; its order key is set in the loop below.
            rows << StatResultRow { caption, {}, {}, {}, {}, 0 };
            named << true;
        }
    }
    QHash<QString, int> order;
    // The loop runs backwards, so for a code listed twice the later insert of the lower index
    // wins, and the first entry decides the order.
    for (int i = int(classList.size()) - 1; i >= 0; --i)
        order.insert(statEntryCode(classList[i]), i);
    for (StatResultRow &row : rows) {
        row.A2 = row.A1.left(2);
        QString key = row.A2;
        while (key.endsWith(QLatin1Char(' ')))
            key.chop(1);
        // A code outside the list, or a row still keyed by a bare group code such as "W", sorts at
        // 88, after every entry.
        row.N4 = order.value(key, kStatOrderOutsideList);
    }
    // Because the sort is stable, rows with equal keys keep their order, for example all rows at
    // 88 stay in first-seen order.
    std::stable_sort(rows.begin(), rows.end(),
        [](const StatResultRow &a, const StatResultRow &b) { return a.N4 < b.N4; });
    // The total covers every row, including the empty entry rows, which add 0.
    rows << statTotalRow(rows, kinds);
    return rows;
}

} // namespace lectora
