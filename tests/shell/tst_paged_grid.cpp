/*
 * Tests a grid paged from a table of 3000 code rows: the model reads only the pages it needs and
 * keeps its cache bounded, its row order is the same whichever way it is read, locating goes
 * through SQL, and add, edit, cancel and delete keep the grid's current row and the field editors
 * in step. init gives each test function a fresh TestTree filled by fillRows and a
 * ScriptedInteraction, and cleanup drops both. GridWindow builds a FeatureWindow on
 * EditWindowFrame with code and name fields, sorted by DM and filtered to category PG.
 */
#include "shell/browse_edit_controller.h"
#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"
#include "shell/field_panel.h"
#include "shell/locate_dialog.h"
#include "shell/paged_table_model.h"
#include "shell/table_row_source.h"

#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "test_tree.h"

#include <QAbstractItemModelTester>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace lectora;

namespace {

// With codes P0000..P2999 and a DM sort, code Pn sits at row n, which the tests rely on.
constexpr int kRows = 3000;

// A code-table window over a few thousand rows of one category, built on the shared frame
// and showing its grid.
struct GridWindow
{
    // A feature window frees itself when it closes.
    QPointer<FeatureWindow> window
        = new FeatureWindow(QStringLiteral("Formtest"), QStringLiteral("代码"));
    // Members are built in declaration order: window first, then frame, which takes window, then
    // grid and controller, which read frame's members.
    EditWindowFrame frame;
    QTableView *grid = frame.DBGrid1;
    QLineEdit *dm = nullptr;
    QLineEdit *mc = nullptr;
    BrowseEditController *controller = frame.controller;

    GridWindow(const AppState &state, QSqlDatabase db)
        : frame(window, db, state, QStringLiteral("TSG_DMB"), {})
    {
        QFormLayout *form = frame.addFormPanel(QStringLiteral("Panel1"));
        // Two editors bound to DM and MC; their pointers land in dm and mc for the tests to read
        // and type into.
        FieldPanel(controller, form->parentWidget(), form)
            .add({
                { .caption = "代码", .field = "DM", .edit = &dm, .name = "dm" },
                { .caption = "名称", .field = "MC", .edit = &mc, .name = "mc" },
            });
        // Sorted by code and limited to LB = 'PG', the grid holds exactly the rows fillRows adds.
        controller->setSort(QStringLiteral("DM"));
        controller->setFilterEquals(QStringLiteral("LB"), QStringLiteral("PG"));
        // The grid page is made current so the grid is the visible view that scrolls and takes
        // keys.
        frame.PageControl1->setCurrentWidget(grid);
        window->resize(500, 400);
    }
    // The QPointer is null once the window has freed itself on closing, and deleting null does
    // nothing.
    ~GridWindow() { delete window; }
    GridWindow(const GridWindow &) = delete;
    GridWindow &operator=(const GridWindow &) = delete;

    // The grid's rows, paged from the table.
    PagedTableModel *rows() const { return qobject_cast<PagedTableModel *>(grid->model()); }
    int cached() const { return rows()->cachedRows(); }
};

// Codes "P0000".."P2999" in a shuffled insertion order, names falling into ten groups
// with every tenth one NULL, so sorts meet equal values and NULLs.
void fillRows(QSqlDatabase db)
{
    // One transaction holds all 3000 inserts, committed together.
    Transaction transaction(db);
    for (int i = 0; i < kRows; ++i) {
        // i = 0, 1, 2 give n = 0, 1919, 838; since 7919 and 3000 share no factor, each n from 0 to
        // 2999 comes exactly once.
        const int n = (i * 7919) % kRows; // a permutation: 7919 is prime to 3000
        // The name is 组 plus n % 7, or NULL when n is a multiple of 10: P0007 gets 组0, P0010 NULL.
        execSql(db, QStringLiteral("INSERT INTO TSG_DMB (LB, DM, MC) VALUES ('PG', ?, ?)"),
            { QStringLiteral("P%1").arg(n, 4, 10, QLatin1Char('0')),
                n % 10 == 0 ? QVariant(QMetaType::fromType<QString>())
                            : QVariant(QStringLiteral("组%1").arg(n % 7)) });
    }
    transaction.commit();
}

// Under the DM sort this is a code's row: "P2500a0" has P0000..P2500 before it, so it lands at row
// 2501.
int rowsBefore(QSqlDatabase db, const QString &dm)
{
    return scalar(
        db, QStringLiteral("SELECT COUNT(*) FROM TSG_DMB WHERE LB = 'PG' AND DM < ?"), { dm })
        .toInt();
}

} // namespace

class TestPagedGrid : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWithoutReadingEveryRow();
    void orderIsStableWhicheverWayItIsRead_data();
    void orderIsStableWhicheverWayItIsRead();
    void locateGoesToARowBeyondTheFirstPages();
    void editsKeepGridAndFieldsInStep();
    void locateDialogSearchesThroughSql();

private:
    std::unique_ptr<test::TestTree> m_tree;
    std::unique_ptr<test::ScriptedInteraction> m_ui;
};

// The ScriptedInteraction is made after the tree, and cleanup frees it first.
void TestPagedGrid::init()
{
    m_tree = std::make_unique<test::TestTree>();
    m_tree->openAsSuperUser();
    m_ui = std::make_unique<test::ScriptedInteraction>();
    fillRows(m_tree->db());
}

void TestPagedGrid::cleanup()
{
    m_ui.reset();
    m_tree.reset();
}

void TestPagedGrid::opensWithoutReadingEveryRow()
{
    GridWindow w(m_tree->state(), m_tree->db());
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window));
    // The row count is the full 3000 while at most one page is cached, so opening did not read
    // every row.
    QCOMPARE(w.controller->rowCount(), kRows);
    QVERIFY(w.cached() > 0);
    QVERIFY(w.cached() <= PagedTableModel::kPageRows);
    QCOMPARE(w.controller->currentRow(), 0);
    QCOMPARE(w.dm->text(), QStringLiteral("P0000"));

    // Ctrl+End goes to the last row; memory stays bounded whatever was scrolled over.
    w.grid->setFocus();
    QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.controller->currentRow(), kRows - 1);
    QCOMPARE(w.dm->text(), QStringLiteral("P2999"));
    // Scrolling over every 97th row must still leave at most kCachedPages pages in the cache.
    for (int row = 0; row < kRows; row += 97)
        w.grid->scrollTo(w.grid->model()->index(row, 1));
    QVERIFY(w.cached() <= PagedTableModel::kPageRows * PagedTableModel::kCachedPages);

    // The tester walks and reads the model; the cache bound must still hold after that.
    QAbstractItemModelTester tester(
        w.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(w.cached() <= PagedTableModel::kPageRows * PagedTableModel::kCachedPages);
}

void TestPagedGrid::orderIsStableWhicheverWayItIsRead_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::newRow("name, equal values and NULLs") << QStringLiteral("MC") << Qt::AscendingOrder;
    QTest::newRow("name descending") << QStringLiteral("MC") << Qt::DescendingOrder;
    QTest::newRow("code descending") << QStringLiteral("DM") << Qt::DescendingOrder;
    QTest::newRow("no sort: rowid") << QString() << Qt::AscendingOrder;
}

// Pages read after a neighbour seek by key, others by offset from the nearer end: every
// way of reading gives the engine's own order, the rowid breaking ties.
void TestPagedGrid::orderIsStableWhicheverWayItIsRead()
{
    QFETCH(QString, field);
    QFETCH(Qt::SortOrder, order);
    QSqlDatabase db = m_tree->db();
    const QString direction
        = order == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QList<qint64> expected;
    // With MC descending this reads ORDER BY MC DESC, rowid DESC; with no field just rowid ASC,
    // the engine's own order with rowid breaking ties.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT rowid AS id FROM TSG_DMB WHERE LB = ? ORDER BY %1 rowid%2")
            .arg(field.isEmpty() ? QString() : field + direction + QStringLiteral(", "), direction),
        { QStringLiteral("PG") });
    while (q.next())
        expected << q.value(QStringLiteral("id")).toLongLong();
    QCOMPARE(expected.size(), kRows);

    PagedTableModel::Source source { QStringLiteral("TSG_DMB"),
        db.record(QStringLiteral("TSG_DMB")), {}, QStringLiteral("LB = ?"),
        { QStringLiteral("PG") }, field, order };
    // Each read order gets a fresh model so no cache carries over; an empty result, meaning the
    // cache outgrew its bound, fails the comparison.
    auto readAll = [&](const QList<int> &rows) {
        PagedTableModel model(db);
        model.setSource(source);
        model.refresh();
        QList<qint64> ids(kRows);
        for (int row : rows) {
            ids[row] = model.rowId(row).toLongLong();
            if (model.cachedRows() > PagedTableModel::kPageRows * PagedTableModel::kCachedPages)
                return QList<qint64>();
        }
        return ids;
    };
    QList<int> forward(kRows);
    std::iota(forward.begin(), forward.end(), 0);
    QList<int> backward(forward.rbegin(), forward.rend());
    // Visits 1500, 1501, 1499, 1502 and so on out to both ends; the guard stops 1500 + 1500 from
    // going past the last row.
    QList<int> middleOut; // the middle first, then both ways from it
    for (int d = 0; d <= kRows / 2; ++d) {
        if (kRows / 2 + d < kRows)
            middleOut << kRows / 2 + d;
        if (d > 0)
            middleOut << kRows / 2 - d;
    }
    QCOMPARE(readAll(forward), expected);
    QCOMPARE(readAll(backward), expected);
    QCOMPARE(readAll(middleOut), expected);

    // Each row's place is found again by SQL.
    PagedTableModel model(db);
    model.setSource(source);
    model.refresh();
    // Rows at both ends and in between map back from their rowid; a rowid of no row gives -1.
    for (int row : { 0, 1, 255, 256, 1499, 2222, kRows - 1 })
        QCOMPARE(model.rowOfRowId(expected.at(row)), row);
    QCOMPARE(model.rowOfRowId(-5), -1);
}

void TestPagedGrid::locateGoesToARowBeyondTheFirstPages()
{
    GridWindow w(m_tree->state(), m_tree->db());
    w.window->show();
    const QString wanted = QStringLiteral("P2718");
    // P2718 is past the first pages, yet locating it caches at most two pages; a failed locate
    // leaves the current row where it was.
    QVERIFY(w.controller->locate(QStringLiteral("DM"), wanted));
    QCOMPARE(w.controller->currentRow(), rowsBefore(m_tree->db(), wanted));
    QCOMPARE(w.grid->currentIndex().row(), 2718);
    QCOMPARE(w.controller->value(QStringLiteral("DM")).toString(), wanted);
    QCOMPARE(w.dm->text(), wanted);
    QVERIFY(w.cached() <= 2 * PagedTableModel::kPageRows);
    QVERIFY(!w.controller->locate(QStringLiteral("DM"), QStringLiteral("P9999")));
    QCOMPARE(w.controller->currentRow(), 2718);
    // A value with a quote is a value, not SQL.
    QVERIFY(!w.controller->locate(QStringLiteral("DM"), QStringLiteral("P' OR '1'='1")));
}

void TestPagedGrid::editsKeepGridAndFieldsInStep()
{
    QSqlDatabase db = m_tree->db();
    GridWindow w(m_tree->state(), db);
    w.window->show();
    QVERIFY(w.controller->locate(QStringLiteral("DM"), QStringLiteral("P1500")));

    // Cancelling an insert goes back to the row that was current.
    QVERIFY(w.controller->add());
    QVERIFY(w.dm->text().isEmpty());
    w.dm->setText(QStringLiteral("P1500x"));
    w.controller->cancel();
    QCOMPARE(w.controller->currentRow(), 1500);
    QCOMPARE(w.dm->text(), QStringLiteral("P1500"));
    QCOMPARE(w.controller->rowCount(), kRows);

    // Two rounds run because the first round's rows are deleted again, so the second starts from
    // the same table.
    for (int round = 0; round < 2; ++round) {
        // A new row lands where the order puts it, and is the current one.
        const QString code = QStringLiteral("P2500a%1").arg(round);
        QVERIFY(w.controller->add());
        w.controller->setValue(QStringLiteral("LB"), QStringLiteral("PG"));
        w.dm->setText(code);
        w.mc->setText(QStringLiteral("新的"));
        QVERIFY(w.controller->post());
        QCOMPARE(w.controller->rowCount(), kRows + 1);
        // Model column 2 holds DM and column 3 MC, which the checks below read.
        QCOMPARE(w.controller->currentRow(), rowsBefore(db, code));
        QCOMPARE(w.grid->model()->index(w.controller->currentRow(), 2).data().toString(), code);
        QCOMPARE(w.mc->text(), QStringLiteral("新的"));

        // An edit that moves the row in the order follows it.
        QVERIFY(w.controller->edit());
        w.dm->setText(QStringLiteral("P0000a"));
        w.mc->setText(QStringLiteral("改过"));
        QVERIFY(w.controller->post());
        // P0000a sorts after P0000 and before P0001, so the edited row moves to row 1.
        QCOMPARE(w.controller->currentRow(), 1);
        QCOMPARE(w.grid->model()->index(1, 3).data().toString(), QStringLiteral("改过"));
        QCOMPARE(w.dm->text(), QStringLiteral("P0000a"));

        // A cancelled edit leaves the row as it was.
        QVERIFY(w.controller->edit());
        w.mc->setText(QStringLiteral("不存"));
        w.controller->cancel();
        QCOMPARE(w.mc->text(), QStringLiteral("改过"));
        QCOMPARE(w.controller->currentRow(), 1);

        // Deleting it leaves the grid on the row that took its place.
        QVERIFY(w.controller->remove());
        QCOMPARE(w.controller->rowCount(), kRows);
        QCOMPARE(w.controller->currentRow(), 1);
        QCOMPARE(w.dm->text(), QStringLiteral("P0001"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_DMB WHERE DM LIKE 'P0000a%'"))
                     .toInt(),
            0);
    }

    // The last row deleted: the grid goes to the new last row.
    QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(w.controller->remove());
    QCOMPARE(w.controller->currentRow(), kRows - 2);
    QCOMPARE(w.dm->text(), QStringLiteral("P2998"));
    QVERIFY(m_ui->prompts().isEmpty());
}

void TestPagedGrid::locateDialogSearchesThroughSql()
{
    GridWindow w(m_tree->state(), m_tree->db());
    const QAbstractItemModel &grid = *w.grid->model();
    const int dm = w.rows()->fieldIndex(QStringLiteral("DM"));
    // Exact matching finds p2999 whatever its case, prefix matching is case-sensitive, a lone % is
    // no wildcard, and a value no row has gives -1.
    QCOMPARE(findLocateRow(grid, dm, QStringLiteral("p2999"), LocateMatch::Exact), kRows - 1);
    QCOMPARE(findLocateRow(grid, dm, QStringLiteral("P27"), LocateMatch::Prefix), 2700);
    QCOMPARE(findLocateRow(grid, dm, QStringLiteral("p27"), LocateMatch::Prefix), -1);
    QCOMPARE(findLocateRow(grid, dm, QStringLiteral("%"), LocateMatch::Prefix), -1);
    QCOMPARE(findLocateRow(grid, dm, QStringLiteral("P9"), LocateMatch::Exact), -1);
}

QTEST_MAIN(TestPagedGrid)
#include "tst_paged_grid.moc"
