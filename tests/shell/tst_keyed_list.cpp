#include "shell/keyed_list_model.h"

#include "platform/database_connection.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace lectora;

namespace {

// Loans of copies of titles, some copies sharing a barcode (as a damaged library may), so
// that a join finds a loan twice; a few thousand rows, many pages and several fetches.
constexpr int kLoans = 9000;

void fill(QSqlDatabase db)
{
    execSql(
        db, "CREATE TABLE TITLE (Mey INTEGER PRIMARY KEY AUTOINCREMENT, SJHRK TEXT, NAME TEXT)");
    execSql(
        db, "CREATE TABLE COPY (Mey INTEGER PRIMARY KEY AUTOINCREMENT, TXMBH TEXT, SJHRK TEXT)");
    execSql(db, "CREATE TABLE LOAN (Mey INTEGER PRIMARY KEY AUTOINCREMENT, TXMBH TEXT, DAY TEXT)");
    execSql(db, "CREATE INDEX LOAN_DAY ON LOAN (DAY)");
    execSql(db, "CREATE INDEX COPY_TXMBH ON COPY (TXMBH)");
    Transaction t(db);
    for (int i = 0; i < 300; ++i)
        execSql(db, "INSERT INTO TITLE (SJHRK, NAME) VALUES (?, ?)",
            { QStringLiteral("K%1").arg(i), QStringLiteral("题名%1").arg(i % 37) });
    for (int i = 0; i < 600; ++i)
        execSql(db, "INSERT INTO COPY (TXMBH, SJHRK) VALUES (?, ?)",
            { QStringLiteral("B%1").arg(i % 590), QStringLiteral("K%1").arg(i % 300) });
    for (int i = 0; i < kLoans; ++i)
        execSql(db, "INSERT INTO LOAN (TXMBH, DAY) VALUES (?, ?)",
            { QStringLiteral("B%1").arg((i * 7) % 600),
                QStringLiteral("2026-01-%1").arg(1 + (i * 13) % 28, 2, 10, QChar('0')) });
    t.commit();
}

QList<QVariantList> readWhole(QSqlDatabase db, const QString &sql)
{
    QList<QVariantList> rows;
    QSqlQuery q = execSql(db, sql);
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

QList<QVariantList> readModel(const KeyedListModel &model)
{
    QList<QVariantList> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < model.columnCount(); ++c)
            row << model.index(r, c).data(Qt::EditRole);
        rows << row;
    }
    return rows;
}

bool lessRow(const QVariantList &a, const QVariantList &b)
{
    for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
        const QString x = a.at(i).toString();
        const QString y = b.at(i).toString();
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

} // namespace

class TestKeyedList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;

private slots:
    void initTestCase()
    {
        m_db = openDatabaseFile(QStringLiteral("KEYED"), m_dir.filePath("keyed.sqlite"), true);
        fill(m_db);
    }
    void cleanupTestCase()
    {
        m_db = QSqlDatabase();
        closeDatabase(QStringLiteral("KEYED"));
    }

    // Read a page at a time by their keys, the rows are those of the statement read whole:
    // in its order (where the statement has none, in its first key's), a row found twice by a
    // join listed twice with each of its partners, never one of them twice.
    void rowsAreTheStatementsRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("whole"); // the statement read whole, in the list's order
        QTest::addColumn<int>("orderColumn"); // -1: every row in place; else ties may swap
        QTest::newRow("one table, no order")
            << "SELECT TXMBH, DAY FROM LOAN WHERE DAY >= '2026-01-03'" << QStringList { "rowid" }
            << "SELECT TXMBH, DAY FROM LOAN WHERE DAY >= '2026-01-03' ORDER BY rowid" << -1;
        QTest::newRow("ordered, with ties")
            << "SELECT l.DAY AS DAY, l.TXMBH AS TXMBH FROM LOAN l WHERE l.TXMBH <> 'B5' "
               "ORDER BY l.DAY"
            << QStringList { "l.rowid" }
            << "SELECT l.DAY AS DAY, l.TXMBH AS TXMBH FROM LOAN l WHERE l.TXMBH <> 'B5' "
               "ORDER BY l.DAY"
            << 0;
        QTest::newRow("a join finding rows twice")
            << "SELECT l.DAY AS DAY, c.SJHRK AS SJHRK, t.NAME AS NAME, (SELECT COUNT(*) FROM "
               "COPY x WHERE x.SJHRK = t.SJHRK) AS N FROM LOAN l JOIN COPY c ON c.TXMBH = "
               "l.TXMBH JOIN TITLE t ON t.SJHRK = c.SJHRK WHERE l.DAY <> '2026-01-05' "
               "ORDER BY l.DAY"
            << QStringList { "l.rowid", "c.rowid", "t.rowid" }
            << "SELECT l.DAY AS DAY, c.SJHRK AS SJHRK, t.NAME AS NAME, (SELECT COUNT(*) FROM "
               "COPY x WHERE x.SJHRK = t.SJHRK) AS N FROM LOAN l JOIN COPY c ON c.TXMBH = "
               "l.TXMBH JOIN TITLE t ON t.SJHRK = c.SJHRK WHERE l.DAY <> '2026-01-05' "
               "ORDER BY l.DAY"
            << 0;
        // Grouped: found by a term of the grouping (a text), told apart by the first loan
        // and title row of each group (the text of two titles' copies may be alike).
        QTest::newRow("grouped, keyed by a group's text and first rows")
            << "SELECT l.DAY AS DAY, t.NAME AS NAME, c.TXMBH AS TXMBH, COUNT(*) AS N FROM LOAN l "
               "JOIN COPY c ON c.TXMBH = l.TXMBH JOIN TITLE t ON t.SJHRK = c.SJHRK "
               "GROUP BY l.DAY, t.NAME, c.TXMBH"
            << QStringList { "c.TXMBH", "MIN(l.rowid)", "MIN(t.rowid)" }
            << "SELECT l.DAY AS DAY, t.NAME AS NAME, c.TXMBH AS TXMBH, COUNT(*) AS N FROM LOAN l "
               "JOIN COPY c ON c.TXMBH = l.TXMBH JOIN TITLE t ON t.SJHRK = c.SJHRK "
               "GROUP BY l.DAY, t.NAME, c.TXMBH ORDER BY c.TXMBH"
            << 2;
    }
    void rowsAreTheStatementsRows()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, keys);
        QFETCH(QString, whole);
        QFETCH(int, orderColumn);
        KeyedListModel model(m_db);
        model.setStatement({ sql, {} }, keys);
        QCOMPARE(model.rowCount(), KeyedListModel::kPageRows);
        QVERIFY(model.canFetchMore());
        fetchAllRows(model);
        const QList<QVariantList> expected = readWhole(m_db, whole);
        // The first screen's keys and more than one fetch after them.
        QVERIFY(expected.size() > KeyedListModel::kKeysPerFetch);
        QCOMPARE(model.rowCount(), int(expected.size()));
        QList<QVariantList> listed = readModel(model);
        // Never more than a few pages held, however far the rows were read.
        QVERIFY(model.cachedRows() <= KeyedListModel::kCachedPages * KeyedListModel::kPageRows);
        if (orderColumn < 0) {
            QCOMPARE(listed, expected);
        } else {
            for (int r = 0; r < listed.size(); ++r)
                QCOMPARE(listed.at(r).at(orderColumn), expected.at(r).at(orderColumn));
            QList<QVariantList> sortedExpected = expected;
            std::sort(listed.begin(), listed.end(), lessRow);
            std::sort(sortedExpected.begin(), sortedExpected.end(), lessRow);
            QCOMPARE(listed, sortedExpected);
        }
        // A row's record is the row drawn.
        const int last = model.rowCount() - 1;
        const QSqlRecord record = model.record(last);
        for (int c = 0; c < model.columnCount(); ++c)
            QCOMPARE(record.value(c), model.index(last, c).data(Qt::EditRole));
    }

    // A statement orders its rows itself only by an ORDER BY of its own: not one of a
    // subquery or a window, nor the words in a value, a name or a comment.
    void ownOrderBy_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("own");
        QTest::newRow("none") << "SELECT a FROM t WHERE b = 1" << false;
        QTest::newRow("own") << "SELECT a FROM t WHERE b = 1 ORDER BY a" << true;
        QTest::newRow("lower case, split over lines") << "select a from t order\n\tby a" << true;
        QTest::newRow("grouped and ordered")
            << "SELECT a, COUNT(*) FROM t GROUP BY a ORDER BY 2" << true;
        QTest::newRow("subquery's")
            << "SELECT a FROM t WHERE k IN (SELECT k FROM u ORDER BY k)" << false;
        QTest::newRow("subquery's, then own")
            << "SELECT a FROM t WHERE k IN (SELECT k FROM u ORDER BY k) ORDER BY a" << true;
        QTest::newRow("from a subquery that orders")
            << "SELECT * FROM (SELECT a FROM t ORDER BY a) WHERE a > 0" << false;
        QTest::newRow("window") << "SELECT a, ROW_NUMBER() OVER (ORDER BY a) FROM t" << false;
        QTest::newRow("in a value")
            << "SELECT a FROM t WHERE TITLE = 'sort ORDER BY name'" << false;
        QTest::newRow("a quote doubled in a value")
            << "SELECT a FROM t WHERE TITLE = 'it''s ORDER BY' AND b = ')'" << false;
        QTest::newRow("quoted names")
            << "SELECT \"ORDER BY\", [order by], `ORDER BY` FROM t WHERE x = 1" << false;
        QTest::newRow("names like it")
            << "SELECT ORDER_BY, BORDER FROM t WHERE BORDER BY_X" << false;
        QTest::newRow("before the statement's FROM")
            << "SELECT (SELECT 1 ORDER BY 1) AS x FROM t" << false;
        QTest::newRow("comments") << "SELECT a FROM t -- ORDER BY a\nWHERE b /* ORDER BY */ = 1"
                                  << false;
        QTest::newRow("compound") << "SELECT a FROM t UNION SELECT a FROM u ORDER BY 1" << true;
    }
    void ownOrderBy()
    {
        QFETCH(QString, sql);
        QFETCH(bool, own);
        QCOMPARE(hasOwnOrderBy(sql), own);
    }

    // A statement whose only ORDER BY is its subquery's is listed in its first key's order,
    // as it is for a statement with none: every row, none twice.
    void subqueryOrderLeavesTheKeysOrder()
    {
        KeyedListModel model(m_db);
        // Read for its keys alone the statement is read through the index of days.
        model.setStatement({ "SELECT TXMBH, DAY FROM LOAN WHERE DAY >= '2026-01-03' AND TXMBH IN "
                             "(SELECT TXMBH FROM COPY ORDER BY TXMBH DESC)",
                               {} },
            { "rowid" });
        fetchAllRows(model);
        QCOMPARE(readModel(model),
            readWhole(m_db,
                "SELECT TXMBH, DAY FROM LOAN WHERE DAY >= '2026-01-03' AND TXMBH IN (SELECT "
                "TXMBH FROM COPY) ORDER BY rowid"));
    }

    // Pages read again show what changed meanwhile, the rows staying where they were; a
    // row gone meanwhile is an empty row in its place, never a neighbour's values.
    void pagesReadAgainShowChanges()
    {
        KeyedListModel model(m_db);
        model.setStatement(
            { "SELECT NAME, SJHRK FROM TITLE WHERE SJHRK LIKE ?", { "K1%" } }, { "rowid" });
        fetchAllRows(model);
        const int rows = model.rowCount();
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("K10"));
        execSql(m_db, "UPDATE TITLE SET NAME = '改了' WHERE SJHRK = 'K10'");
        execSql(m_db, "DELETE FROM TITLE WHERE SJHRK = 'K11'");
        const auto restore = qScopeGuard([this] {
            execSql(m_db, "UPDATE TITLE SET NAME = '题名10' WHERE SJHRK = 'K10'");
            execSql(m_db, "INSERT INTO TITLE (SJHRK, NAME) VALUES ('K11', '题名11')");
        });
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("题名10"));
        model.rereadPages();
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("改了"));
        QCOMPARE(model.index(2, 1).data(), QVariant());
        QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("K12"));
    }

    // Of the pages held, the one drawn longest ago goes first: the page just drawn (the
    // rows in view) stays, whether it was read now or held already, and is not read again.
    void pageDrawnLastIsKept()
    {
        QStringListModel model;
        RowPages pages(3);
        QList<int> reads;
        const auto draw = [&](int number) {
            const RowPages::Rows *rows = pages.page(
                number, &model,
                [&] {
                    reads << number;
                    return RowPages::Rows { { number } };
                },
                [](const DbError &) { return QString(); }, [](const QString &) {});
            QVERIFY(rows);
            QCOMPARE(rows->value(0).value(0).toInt(), number);
        };
        for (int number : { 0, 1, 2, 0, 3, 0, 4, 3, 0 })
            draw(number);
        // 3 dropped 1 (0 drawn after it), 4 dropped 2, and 0 and 3 were held since.
        QCOMPARE(reads, QList<int>({ 0, 1, 2, 3, 4 }));
        QVERIFY(pages.held(0) && pages.held(3) && pages.held(4));
        QVERIFY(!pages.held(1) && !pages.held(2));
        // The page read last stays when the next one comes.
        draw(5);
        QVERIFY(pages.held(5) && pages.held(0) && pages.held(3));
        QCOMPARE(pages.rows(), 3);
    }

    // A query set on the model from outside (the query builder's preview) is read as a
    // plain query model reads it, until the next statement.
    void queryFromOutsideIsReadWhole()
    {
        KeyedListModel model(m_db);
        model.setStatement({ "SELECT NAME FROM TITLE", {} }, { "rowid" });
        QVERIFY(model.keyed());
        model.setQuery(execScrollableSql(m_db, "SELECT SJHRK, NAME FROM TITLE WHERE Mey <= 3"));
        QVERIFY(!model.keyed());
        fetchAllRows(model);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.record(2).value("SJHRK").toString(), QStringLiteral("K2"));
        model.setStatement({ "SELECT NAME FROM TITLE", {} }, { "rowid" });
        QVERIFY(model.keyed());
        fetchAllRows(model);
        QCOMPARE(model.rowCount(), 300);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(TestKeyedList)
#include "tst_keyed_list.moc"
