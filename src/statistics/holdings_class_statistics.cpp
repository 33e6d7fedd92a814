#include "statistics/holdings_class_statistics.h"

#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "platform/sql_statement.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"
#include "statistics/holdings_class_dialogs.h"
#include "statistics/statistics_window.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace lectora {

namespace {

struct ClassEntry
{
    QString code;
    QString name;
};

QList<ClassEntry> classEntries(QSqlQuery &q)
{
    QList<ClassEntry> entries;
    while (q.next())
        entries << ClassEntry { q.value("LMBH").toString(), q.value("LMMC").toString() };
    return entries;
}

QList<ClassEntry> firstLevelClasses(QSqlDatabase db)
{
    QSqlQuery q = execSql(
        db, QStringLiteral("SELECT LMBH, LMMC FROM TSG_LMB WHERE LMNL = 1 ORDER BY LMBH"));
    return classEntries(q);
}

// The classes whose parent code begins with `code`, in code order; `level` 0 for any.
QList<ClassEntry> subclasses(QSqlDatabase db, const QString &code, int level)
{
    QString sql = QStringLiteral("SELECT LMBH, LMMC FROM TSG_LMB WHERE SUBSTR(PLMH, 1, ?) = ?");
    QVariantList values { int(code.size()), code };
    if (level > 0) {
        sql += QStringLiteral(" AND LMNL = ?");
        values << level;
    }
    QSqlQuery q = execSql(db, sql + QStringLiteral(" ORDER BY LMBH"), values);
    return classEntries(q);
}

// What a group or a subclass sums: titles are the distinct class numbers.
struct Holding
{
    QSet<QString> classNumbers;
    qint64 copies = 0;
    qint64 fen = 0;

    void add(const QString &flh, qint64 cs, qint64 priceFen)
    {
        classNumbers.insert(flh);
        copies += cs;
        fen += cs * priceFen;
    }
};

// Result rows keyed by their trimmed key, case ignored; a key met again adds to its row.
class ClassRows
{
public:
    void add(const QString &code, const QString &key, const QString &name, const Holding &h)
    {
        const QString k = key.trimmed().toUpper();
        auto it = m_index.constFind(k);
        if (it != m_index.cend()) {
            StatResultRow &row = m_rows[*it];
            row.N1 = row.N1.toLongLong() + h.classNumbers.size();
            row.N2 = row.N2.toLongLong() + h.copies;
            row.N3 = fenToField(fenFromField(row.N3) + h.fen);
            return;
        }
        m_index.insert(k, int(m_rows.size()));
        m_rows << StatResultRow { code.trimmed() + QLatin1Char(' ') + name, key.trimmed(),
            qint64(h.classNumbers.size()), h.copies, fenToField(h.fen), 0 };
    }
    QList<StatResultRow> &rows() { return m_rows; }

private:
    QList<StatResultRow> m_rows;
    QHash<QString, int> m_index;
};

StatMeasureKinds holdingsKinds()
{
    StatMeasureKinds kinds;
    kinds.money[2] = true;
    return kinds;
}

void openSettings(StatisticsWindow &window, const std::shared_ptr<QString> &secclass)
{
    runAction(&window, [&] {
        SubdividedClassesDialog dialog(window.state(), window.database(), &window);
        if (Interaction::current().exec(dialog) == QDialog::Accepted)
            *secclass = dialog.secclass();
    });
}

} // namespace

QStringList subdividedCodes(const QString &secclass)
{
    return secclass.split(QLatin1Char('*'), Qt::SkipEmptyParts);
}

namespace {

// The holdings of one class: "KT" or a first letter, with the subclasses it is
// subdivided into.
struct ClassGroup
{
    QString code;
    Holding total;
    QList<ClassEntry> subs;
    QList<Holding> subTotals;
    QList<bool> used;
};

// Groups by "KT" or the first letter; a code met again (after KT, "KZ" comes back to K)
// adds to its row.
QList<ClassGroup> groupHoldings(QSqlDatabase db, const QStringList &subdivided)
{
    // One forward read of a row per class number and price, its columns in this order.
    enum { Flh, Hdfs, Cs };
    SqlStatement source(db,
        QStringLiteral("SELECT a.FLH AS FLH, a.HDFS AS HDFS, SUM(FBS) AS CS FROM TSG_TSGC a "
                       "GROUP BY a.FLH, a.HDFS ORDER BY a.FLH, a.HDFS"));
    source.exec();

    QList<ClassGroup> groups;
    QHash<QString, int> index;
    while (source.next()) {
        const QString flh = source.text(Flh);
        const QString code
            = flh.startsWith(QLatin1String("KT")) ? QStringLiteral("KT") : flh.left(1);
        int at = index.value(code, -1);
        if (at < 0) {
            at = int(groups.size());
            index.insert(code, at);
            ClassGroup g { code, {}, {}, {}, {} };
            if (code != QLatin1String("KT") && subdivided.contains(code)) {
                // A subclass list that cannot be read ends the count: a class shown whole
                // where its breakdown was asked for would pass for a result.
                g.subs = subclasses(db, code, 0);
                g.subTotals.resize(g.subs.size());
                g.used.fill(false, g.subs.size());
            }
            groups << g;
        }
        ClassGroup &g = groups[at];
        const qint64 cs = source.integer(Cs);
        const qint64 price = fenFromField(source.value(Hdfs));
        g.total.add(flh, cs, price);
        for (int i = 0; i < g.subs.size(); ++i) {
            if (!g.subs[i].code.isEmpty() && flh.startsWith(g.subs[i].code)) {
                g.subTotals[i].add(flh, cs, price);
                g.used[i] = true;
                break;
            }
        }
    }
    return groups;
}

// A row per used subclass, then the class's own row.
ClassRows rowsOfGroups(const QList<ClassGroup> &groups, const QList<ClassEntry> &firstLevel)
{
    ClassRows rows;
    for (const ClassGroup &g : groups) {
        for (int i = 0; i < g.subs.size(); ++i)
            if (g.used[i])
                rows.add(g.subs[i].code, g.subs[i].code, g.subs[i].name, g.subTotals[i]);
        QString name;
        for (const ClassEntry &e : firstLevel)
            if (e.code.compare(g.code, Qt::CaseInsensitive) == 0) {
                name = e.name;
                break;
            }
        // The class table need not list the second classification.
        if (name.isEmpty() && g.code == QLatin1String("KT"))
            name = QStringLiteral("科图法");
        rows.add(g.code, g.code, name, g.total);
    }
    return rows;
}

// Every first-level class has a row keyed by its code and captioned with its name.
void labelFirstLevel(QList<StatResultRow> &result, const QList<ClassEntry> &firstLevel)
{
    for (StatResultRow &row : result)
        row.A2 = row.A1.startsWith(QLatin1String("KT")) ? QStringLiteral("ZY") : row.A1.left(2);
    for (const ClassEntry &e : firstLevel) {
        StatResultRow *found = nullptr;
        for (StatResultRow &row : result)
            if (row.A2.trimmed().compare(e.code, Qt::CaseInsensitive) == 0) {
                found = &row;
                break;
            }
        if (!found) {
            result << StatResultRow {};
            found = &result.last();
        }
        found->A1 = e.code + QLatin1Char(' ') + e.name;
        found->A2 = e.code;
    }
}

} // namespace

QList<StatResultRow> holdingsClassRows(QSqlDatabase db, const QString &secclass)
{
    const QStringList subdivided = subdividedCodes(secclass);
    const QList<ClassEntry> firstLevel = firstLevelClasses(db);
    const QList<ClassGroup> groups = groupHoldings(db, subdivided);
    ClassRows rows = rowsOfGroups(groups, firstLevel);
    QList<StatResultRow> &result = rows.rows();
    labelFirstLevel(result, firstLevel);
    // The total counts the classes and KT once; subclass rows are already inside their
    // class. Holdings without a class number (a blank key) count too.
    QList<StatResultRow> counted;
    for (const StatResultRow &row : result)
        if (row.A2.trimmed().size() <= 1 || row.A2 == QLatin1String("ZY"))
            counted << row;
    StatResultRow total = statTotalRow(counted, holdingsKinds());
    total.A2 = QStringLiteral("ZZ");
    total.N4 = 0;
    result << total;
    std::stable_sort(result.begin(), result.end(),
        [](const StatResultRow &a, const StatResultRow &b) { return a.A2 < b.A2; });
    return result;
}

QList<StatTreeNode> holdingsClassTree(QSqlDatabase db, const QString &secclass)
{
    const QStringList subdivided = subdividedCodes(secclass);
    QList<StatTreeNode> nodes;
    for (const ClassEntry &e : firstLevelClasses(db)) {
        StatTreeNode node { e.code + QLatin1Char(' ') + e.name, {} };
        // Whole codes: "*KT" subdivides KT, not K.
        if (subdivided.contains(e.code))
            for (const ClassEntry &sub : subclasses(db, e.code, 2))
                node.children << sub.code + QLatin1Char(' ') + sub.name;
        nodes << node;
    }
    return nodes;
}

StatFrameConfig holdingsClassStatisticsConfig(std::shared_ptr<QString> secclass)
{
    StatFrameConfig c;
    c.formName = QStringLiteral("FormtsgTSTJ");
    c.caption = QStringLiteral("馆藏图书分类统计");
    c.helpContext = 93009;
    c.waitText = QStringLiteral("正在进行馆藏图书分类统计,请稍侯...");
    c.resultColumns
        = QStringLiteral("A1 CHAR(62),A2 CHAR(62),N1 NUMERIC(10,2),N2 INTEGER,N3 MONEY,N4 INTEGER");
    c.rowSource = StatOwnRows { [secclass](QSqlDatabase db, const std::optional<StatPeriod> &) {
        return holdingsClassRows(db, *secclass);
    } };
    c.resultOrder = QStringLiteral("A2, rowid");
    c.tree = [secclass](QSqlDatabase db, const std::optional<StatPeriod> &) {
        return holdingsClassTree(db, *secclass);
    };
    c.measureKinds = holdingsKinds();
    c.resultCaption = QStringLiteral("项目名称");
    // The class table's names are long: the name column is wider than the others.
    c.resultWidths = { 260, 94, 95, 90 };
    c.measures = { { QStringLiteral("N3"), QStringLiteral("金额"), QStringLiteral(",0.00") },
        { QStringLiteral("N1"), QStringLiteral("种数"), QStringLiteral(",0") },
        { QStringLiteral("N2"), QStringLiteral("册数"), QStringLiteral(",0") } };
    c.chartItems = { { QStringLiteral("种数"), QStringLiteral("N1") },
        { QStringLiteral("册数"), QStringLiteral("N2") },
        { QStringLiteral("金额"), QStringLiteral("N3") } };
    c.chartStretchedOnPrint = true;
    c.chartMessage = QStringLiteral("请先进行馆藏图书分类统计...");
    c.classRows = [](const QString &code, const std::optional<StatPeriod> &) {
        return classCodeStatement(
            QStringLiteral("SELECT SSH, TITLE, WXLX, BLTITLE, DYZRZ, CBD, CBZ, CBRQ, YJCS, FBS, "
                           "DGRQ, FLH, SJHRK FROM TSG_TSGC"),
            QStringLiteral("FLH"), code);
    };
    c.listActivated = [](StatisticsWindow &window, const QSqlRecord &record) {
        runAction(&window, [&] {
            ClassCopiesDialog copies(
                record.value(QStringLiteral("SJHRK")).toString(), window.database(), &window);
            Interaction::current().exec(copies);
        });
    };
    c.listTable = QStringLiteral("TSG_TSGC");
    c.listColumns = statFieldColumns(
        QStringLiteral("SSH,TITLE,WXLX,BLTITLE,DYZRZ,CBD,CBZ,CBRQ,YJCS,FBS,DGRQ,FLH"));
    c.settingsSection = QStringLiteral("TSGTSTJ");
    c.printKey = QStringLiteral("TSGTSTJ");
    c.resultTitle = QStringLiteral("图书分类统计");
    c.listTitle = QStringLiteral("馆藏图书分类");
    return c;
}

QList<StatExtraCommand> holdingsClassStatisticsCommands(std::shared_ptr<QString> secclass)
{
    return { { QStringLiteral("设置"), QStringLiteral("统计设置"),
        [secclass](StatisticsWindow &window) { openSettings(window, secclass); }, false } };
}

} // namespace lectora
