#include "platform/database_connection.h"
#include "platform/sql_query.h"
#include "shell/record_navigator.h"

#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace lectora;

namespace {
// "1" for each enabled button, first to last.
QString enabledPattern(const RecordNavigator &navigator)
{
    QString pattern;
    for (int m = RecordNavigator::First; m <= RecordNavigator::Last; ++m)
        pattern += navigator.button(RecordNavigator::Move(m))->isEnabled() ? u'1' : u'0';
    return pattern;
}
} // namespace

class TestRecordNavigator : public QObject
{
    Q_OBJECT
private slots:
    void moves_data();
    void moves();
    void followsModelAndEditing();
    void lastIsTheLastRowOfALongResult();
};

void TestRecordNavigator::moves_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("move");
    QTest::addColumn<int>("landed");
    QTest::addColumn<QString>("enabled");

    QTest::newRow("next from first")
        << 5 << QList<int> {} << 0 << int(RecordNavigator::Next) << 1 << "1111";
    QTest::newRow("last") << 5 << QList<int> {} << 1 << int(RecordNavigator::Last) << 4 << "1100";
    QTest::newRow("prior stays on first")
        << 5 << QList<int> {} << 0 << int(RecordNavigator::Prior) << 0 << "0011";
    QTest::newRow("next skips hidden")
        << 5 << QList<int> { 1 } << 0 << int(RecordNavigator::Next) << 2 << "1111";
    QTest::newRow("last is the last shown")
        << 5 << QList<int> { 4 } << 0 << int(RecordNavigator::Last) << 3 << "1100";
    QTest::newRow("first is the first shown")
        << 5 << QList<int> { 0 } << 3 << int(RecordNavigator::First) << 1 << "0011";
    QTest::newRow("single row") << 1 << QList<int> {} << 0 << int(RecordNavigator::Next) << 0
                                << "0000";
}

void TestRecordNavigator::moves()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, hidden);
    QFETCH(int, start);
    QFETCH(int, move);
    QFETCH(int, landed);
    QFETCH(QString, enabled);

    QStandardItemModel model(rows, 3);
    QTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setColumnHidden(0, true);
    RecordNavigator navigator(&view);
    for (int r : hidden)
        view.setRowHidden(r, true);
    view.setCurrentIndex(model.index(start, 1));
    navigator.refresh();
    QSignalSpy moved(&navigator, &RecordNavigator::moved);

    navigator.button(RecordNavigator::Move(move))->click();

    QCOMPARE(view.currentIndex().row(), landed);
    QVERIFY(!view.isColumnHidden(view.currentIndex().column())); // lands on a shown column
    QVERIFY(view.selectionModel()->isRowSelected(landed, {}));
    // A button that has nowhere to go is disabled, and its click moves nothing.
    QCOMPARE(moved.size(), landed == start ? 0 : 1);
    if (!moved.isEmpty())
        QCOMPARE(moved.first().first().toInt(), landed);
    QCOMPARE(enabledPattern(navigator), enabled);
}

void TestRecordNavigator::followsModelAndEditing()
{
    QStandardItemModel model(0, 2);
    QTableView view;
    view.setModel(&model);
    RecordNavigator navigator(&view);
    QCOMPARE(enabledPattern(navigator), QStringLiteral("0000"));
    QVERIFY(!navigator.go(RecordNavigator::Last));

    model.setRowCount(3);
    view.setCurrentIndex(model.index(0, 0));
    QCOMPARE(enabledPattern(navigator), QStringLiteral("0011"));

    // While an edit is open the whole navigator is off; browsing again brings back the
    // buttons its row allows.
    navigator.setEnabled(false);
    QVERIFY(!navigator.button(RecordNavigator::Next)->isEnabled());
    navigator.setEnabled(true);
    QCOMPARE(enabledPattern(navigator), QStringLiteral("0011"));

    model.clear();
    QCOMPARE(enabledPattern(navigator), QStringLiteral("0000"));
}

// A query model reads its result in batches as the grid scrolls; "last", a "next" past
// the batches read and Ctrl+End reach the result's true last row all the same.
void TestRecordNavigator::lastIsTheLastRowOfALongResult()
{
    QTemporaryDir dir;
    const QString connection = QStringLiteral("navigator-long");
    {
        QSqlDatabase db = openDatabaseFile(connection, dir.filePath("long.sqlite"), true);
        execSql(db, "CREATE TABLE T (N INTEGER)");
        execSql(db,
            "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) "
            "INSERT INTO T SELECT n FROM c");
        QSqlQueryModel model;
        model.setQuery(execScrollableSql(db, "SELECT N FROM T ORDER BY N"));
        QVERIFY(model.rowCount() < 1000); // the fault needs a result longer than one batch
        QTableView view;
        view.setModel(&model);
        RecordNavigator navigator(&view);
        const int read = model.rowCount();

        // The last row read so far is not the end: ">" goes on into the next batch.
        view.setCurrentIndex(model.index(read - 1, 0));
        QCOMPARE(enabledPattern(navigator), QStringLiteral("1111"));
        QVERIFY(navigator.go(RecordNavigator::Next));
        QCOMPARE(view.currentIndex().data().toInt(), read + 1);

        view.setCurrentIndex(model.index(0, 0));
        navigator.button(RecordNavigator::Last)->click();
        QCOMPARE(view.currentIndex().data().toInt(), 1000);
        QCOMPARE(enabledPattern(navigator), QStringLiteral("1100"));

        // The same by the key, in a grid the navigator has not touched.
        QSqlQueryModel other;
        other.setQuery(execScrollableSql(db, "SELECT N FROM T ORDER BY N DESC"));
        QTableView grid;
        grid.setModel(&other);
        grid.setCurrentIndex(other.index(0, 0));
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid.currentIndex().data().toInt(), 1);
    }
    closeDatabase(connection);
}

QTEST_MAIN(TestRecordNavigator)
#include "tst_record_navigator.moc"
