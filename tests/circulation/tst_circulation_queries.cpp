#include "circulation/circulation_queries.h"
#include "circulation/circulation_queries_dialogs.h"
#include "circulation/circulation_queries_window.h"
#include "circulation/computed_grid_model.h"
#include "circulation/lent_copies_condition_dialog.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/keyed_list_model.h"

#include "circulation_fixture.h"
#include "platform/ini_file.h"
#include "platform/report/document.h"
#include "shell/list_print_dialog.h"
#include "shell/paged_table_model.h"
#include "shell/query_builder_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace lectora;
using namespace lectora::test;

namespace {

// Readers of the type "学生" (4 card years): 0000000001 with two open loans and a
// returned one, 0000000002 issued on 29 February. Title RKT with five copies: two lent,
// one written off.
void makeLibrary(CirculationFixture &f)
{
    f.addType("学生", 4, 10);
    f.addReader("0000000001", "张三", "学生", QDate(2000, 3, 15));
    f.addReader("0000000002", "李四", "学生", QDate(2024, 2, 29));
    execSql(f.db,
        "INSERT INTO TSG_TSGC (SJHRK, TITLE, SSH, FBS, CBZ) VALUES "
        "('RKT', '数据库原理', 'TP311/1', 3, '高等教育出版社')");
    for (int i = 1; i <= 5; ++i)
        execSql(f.db,
            "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES, ZXNO, ZXDATE, ZXREASON) VALUES "
            "('RKT', ?, ?, 0, ?, ?, ?)",
            { i, QStringLiteral("T%1").arg(i), i == 5 ? QVariant("000001") : QVariant(),
                i == 5 ? QVariant("2024-01-02") : QVariant(),
                i == 5 ? QVariant("ab人为损坏") : QVariant() });
    f.addLoan("0000000001", "T1", "TP311", f.workDate.addDays(-40), f.workDate.addDays(-10));
    f.addLoan("0000000001", "T2", "TP311", f.workDate.addDays(-5), f.workDate.addDays(25));
    const QString returned
        = f.addLoan("0000000001", "T3", "TP311", f.workDate.addDays(-60), f.workDate.addDays(-30));
    execSql(f.db, "UPDATE TSG_TSLT SET HSBJ = 1 WHERE LTSJH = ?", { returned });
    execSql(f.db, "UPDATE TSG_TXM SET JCYES = 0 WHERE TXMBH = 'T3'");
}

QString cell(QAbstractItemModel *model, int row, const QString &field)
{
    const auto *query = static_cast<QSqlQueryModel *>(model);
    return model->index(row, query->record().indexOf(field)).data().toString();
}

// Answers a condition builder with a search without conditions: the result page's tab
// runs it, "确定" closes.
template <typename Builder> int searchAll(QDialog &d)
{
    auto &dialog = static_cast<Builder &>(d);
    QTabBar *tabs = dialog.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    dialog.Button1->click();
    return dialog.result();
}

// The captions of the columns `grid` shows, in their order.
QStringList shownCaptions(const QTableView *grid)
{
    QStringList captions;
    const QHeaderView *header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            captions << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return captions;
}

} // namespace

class TestCirculationQueries : public QObject
{
    Q_OBJECT
private slots:
    void computedCellsOfTheGrids();
    void computedCellsAskOncePerBlock();
    void unreadableComputedCellsAreMarkedAndToldOnce();
    void readerLoansAndTitleCopies();
    void readersTabThroughTheWindow();
    void titlesAndLentCopiesTabs();
    void longLentCopiesListHoldsWhatIsDrawn();
};

void TestCirculationQueries::computedCellsOfTheGrids()
{
    CirculationFixture f;
    makeLibrary(f);
    ComputedGridModel readers(f.db);
    QAbstractItemModelTester readersTester(
        &readers, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const BuiltStatement shown = withComputedColumns(
        { "SELECT * FROM TSG_READER ORDER BY ZJNO", {} }, kReaderComputedColumns);
    readers.setQuery(execScrollableSql(f.db, shown.sql));
    QCOMPARE(readers.rowCount(), 2);
    QCOMPARE(cell(&readers, 0, "JSZS"), QString("2"));
    QCOMPARE(cell(&readers, 0, "SHRQ"), QString("2004-03-15"));
    QCOMPARE(cell(&readers, 1, "JSZS"), QString("0"));
    QCOMPARE(cell(&readers, 1, "SHRQ"), QString("2028-02-29"));
    QCOMPARE(readers.index(0, readers.record().indexOf("JSZS")).data(Qt::TextAlignmentRole),
        QVariant(Qt::AlignRight | Qt::AlignVCenter));

    ComputedGridModel titles(f.db);
    QAbstractItemModelTester titlesTester(
        &titles, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const BuiltStatement titleRows = withComputedColumns(
        { "SELECT * FROM TSG_TSGC WHERE SJHRK = ?", { "RKT" } }, kTitleComputedColumns);
    titles.setQuery(execScrollableSql(f.db, titleRows.sql, titleRows.values));
    QCOMPARE(cell(&titles, 0, "GCSY"), QString("2"));

    // A loan made elsewhere shows once the values are asked again.
    f.addLoan("0000000002", "T4", "TP311", f.workDate, f.workDate.addDays(30));
    QCOMPARE(cell(&titles, 0, "GCSY"), QString("2"));
    titles.invalidate();
    QCOMPARE(cell(&titles, 0, "GCSY"), QString("1"));
}

void TestCirculationQueries::computedCellsAskOncePerBlock()
{
    CirculationFixture f;
    f.addType("学生", 4, 10);
    for (int i = 0; i < 150; ++i)
        f.addReader(
            QStringLiteral("%1").arg(i, 10, 10, QChar('0')), "读者", "学生", QDate(2023, 1, 1));
    ComputedGridModel readers(f.db);
    readers.setQuery(execScrollableSql(
        f.db, withComputedColumns({ "SELECT * FROM TSG_READER", {} }, kReaderComputedColumns).sql));
    fetchAllRows(readers);
    QTableView grid;
    grid.setModel(&readers);
    grid.resize(600, 400);
    grid.grab(); // paints the visible rows
    const int afterPaint = readers.lookups();
    QVERIFY2(afterPaint <= 3, qPrintable(QString::number(afterPaint)));
    grid.grab();
    QCOMPARE(readers.lookups(), afterPaint);
    for (int r = 0; r < readers.rowCount(); ++r)
        QCOMPARE(cell(&readers, r, "SHRQ"), QString("2027-01-01"));
    // 150 rows: three blocks of loan counts and one read of the reader types.
    QCOMPARE(readers.lookups(), 4);
}

// Loans that cannot be counted show as unreadable, never as a count of nought; the reason
// is logged and told once, after the painting.
void TestCirculationQueries::unreadableComputedCellsAreMarkedAndToldOnce()
{
    CirculationFixture f;
    makeLibrary(f);
    ComputedGridModel readers(f.db);
    QSignalSpy told(&readers, &ComputedGridModel::lookupsUnreadable);
    readers.setQuery(execScrollableSql(f.db,
        withComputedColumns(
            { "SELECT * FROM TSG_READER ORDER BY ZJNO", {} }, kReaderComputedColumns)
            .sql));
    execSql(f.db, "ALTER TABLE TSG_TSLT RENAME TO TSG_TSLT_GONE");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("表格中有数据读不出.*TSG_TSLT"));
    QCOMPARE(cell(&readers, 0, "JSZS"), PagedTableModel::kUnreadableCell);
    QCOMPARE(cell(&readers, 1, "JSZS"), PagedTableModel::kUnreadableCell);
    QCOMPARE(cell(&readers, 1, "SHRQ"), PagedTableModel::kUnreadableCell);
    QTRY_COMPARE(told.size(), 1);
    QVERIFY(told.constFirst().constFirst().toString().contains("TSG_TSLT"));
    QCoreApplication::processEvents();
    QCOMPARE(told.size(), 1);

    // Read again once the table is back, the counts are the library's.
    execSql(f.db, "ALTER TABLE TSG_TSLT_GONE RENAME TO TSG_TSLT");
    readers.invalidate();
    QCOMPARE(cell(&readers, 0, "JSZS"), QString("2"));
}

void TestCirculationQueries::readerLoansAndTitleCopies()
{
    CirculationFixture f;
    makeLibrary(f);

    const BuiltStatement loans = readerLoansStatement("0000000001", f.workDate);
    QSqlQuery rows = execSql(f.db, loans.sql, loans.values);
    QStringList seen;
    while (rows.next())
        seen << rows.value("TXMBH").toString() + ":" + rows.value("CQBJ").toString();
    QCOMPARE(seen, (QStringList { "T1:已超期", "T2:未超期" }));

    // The copy list: every copy once though the title counts three; the reason is cut
    // to six bytes without splitting a character.
    QCOMPARE(fillTitleCopies(f.db, "RKT", "数据库原理", "TP311/1"), 5);
    QSqlQueryModel copies;
    copies.setQuery(execScrollableSql(f.db, titleCopiesStatement()));
    QCOMPARE(copies.rowCount(), 5);
    QStringList marks;
    for (int r = 0; r < copies.rowCount(); ++r)
        marks << copies.record(r).value("JCBJ").toString();
    QCOMPARE(marks, (QStringList { "已借出", "已借出", "未借出", "未借出", "未借出" }));
    QCOMPARE(copies.record(4).value("ZXREASON").toString(), QString("ab人为"));
    QCOMPARE(copies.record(4).value("ZXNO").toString(), QString("000001"));
    QCOMPARE(copies.record(0).value("SSH").toString(), QString("TP311/1"));
    // Made anew each time.
    QCOMPARE(fillTitleCopies(f.db, "RKT", "数据库原理", "TP311/1"), 5);
    QCOMPARE(f.count("SELECT COUNT(*) FROM TSGTMP.tsg_ltcxsm"), 5);

    QCOMPARE(findBorrower(f.db, "T1").READNAME, QString("张三"));
    QVERIFY(!findBorrower(f.db, "T3").found);
}

void TestCirculationQueries::readersTabThroughTheWindow()
{
    CirculationFixture f;
    makeLibrary(f);
    ScriptedInteraction ui;
    CirculationQueriesWindow window(f.state(), f.db);
    window.resize(900, 500);

    // Nothing to print or detail before a search.
    window.SpeedButtonPrint->click();
    window.SpeedButtonmx->click();
    QVERIFY(ui.prompts().isEmpty());
    QCOMPARE(window.Querydzk()
                 ->headerData(window.Querydzk()->record().indexOf("JSZS"), Qt::Horizontal)
                 .toString(),
        QString("借书总数"));

    ui.onDialog(searchAll<QueryBuilderDialog>);
    window.SpeedButtonzx->click();
    QVERIFY(window.isListOpen(CirculationQueriesWindow::Readers));
    QCOMPARE(window.Querydzk()->rowCount(), 2);
    const int first = cell(window.Querydzk(), 0, "ZJNO") == "0000000001" ? 0 : 1;
    QCOMPARE(cell(window.Querydzk(), first, "JSZS"), QString("2"));
    QCOMPARE(cell(window.Querydzk(), first, "SHRQ"), QString("2004-03-15"));
    window.grab().save(QDir::tempPath() + "/lectora_circulation_queries.png");

    // The printed list works out the computed columns row by row.
    QStringList printed;
    ui.onDialog([&](QDialog &d) {
        auto &dialog = static_cast<ListPrintDialog &>(d);
        for (int i = 0; i < dialog.offered().size(); ++i)
            dialog.setTick(i, true);
        // Paper wide enough for every column: what passes the page is not printed.
        dialog.ComboBoxzz->setCurrentIndex(report::Paper::Custom);
        dialog.MaskEditkd->setText("1200");
        const report::Document document = dialog.buildDocument();
        for (const report::DocItem &item : document.pageAt(0).items)
            if (item.band == report::BandKind::Detail && item.kind == report::DocItem::Kind::Text)
                printed << item.name + "=" + item.text;
        return int(QDialog::Rejected);
    });
    window.SpeedButtonPrint->click();
    QVERIFY2(printed.contains("qrlabelJSZS=2"), qPrintable(printed.join(' ')));
    QVERIFY(printed.contains("qrlabelSHRQ=2004-3-15"));
    QVERIFY(printed.contains("qrlabelSHRQ=2028-2-29"));

    // The reader's open loans, each with its mark.
    window.DBGrid1->setCurrentIndex(window.Querydzk()->index(first, 0));
    int loanRows = 0;
    QString markTitle;
    int width = 0;
    ui.onDialog([&](QDialog &d) {
        auto &dialog = static_cast<ReaderLoansDialog &>(d);
        const QSqlRecord columns = dialog.model()->record();
        loanRows = dialog.model()->rowCount();
        markTitle = dialog.model()->headerData(columns.indexOf("CQBJ"), Qt::Horizontal).toString();
        width = dialog.DBGrid1->columnWidth(0);
        dialog.grab().save(QDir::tempPath() + "/lectora_reader_loans.png");
        dialog.DBGrid1->setColumnWidth(0, 140);
        return int(QDialog::Accepted);
    });
    window.SpeedButtonmx->click();
    QCOMPARE(loanRows, 2);
    QCOMPARE(markTitle, QString("超期标记"));
    QCOMPARE(width, 100);
    const QString saved = IniFile(f.state().settingsFile()).readString("TSGTSLTCXDZMX", "LLNAME");
    QVERIFY2(saved.startsWith("索书号~SSH;140^"), qPrintable(saved));

    // Sorting is not offered on the lent copies; the panel follows the tab.
    window.PageControl1->setCurrentIndex(CirculationQueriesWindow::LentCopies);
    QVERIFY(!window.SpeedButtonSetOrd->isEnabled());
    QCOMPARE(window.StatusBar1[2]->text(), QString());
    window.PageControl1->setCurrentIndex(CirculationQueriesWindow::Readers);
    QVERIFY(window.SpeedButtonSetOrd->isEnabled());
}

void TestCirculationQueries::titlesAndLentCopiesTabs()
{
    CirculationFixture f;
    makeLibrary(f);
    ScriptedInteraction ui;
    CirculationQueriesWindow window(f.state(), f.db);
    window.resize(900, 500);

    window.PageControl1->setCurrentIndex(CirculationQueriesWindow::Titles);
    window.show();
    const QStringList behindBefore = shownCaptions(window.DBGrid2);
    QVERIFY(behindBefore.contains(QString("馆藏剩余")));
    // While the builder shows what it found, its grid and the window's behind it show
    // the dictionary's captions, never the fields' names nor the key Mey.
    QStringList preview;
    QStringList behind;
    ui.onDialog([&](QDialog &d) {
        auto &dialog = static_cast<QueryBuilderDialog &>(d);
        dialog.show();
        QTabBar *tabs = dialog.PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        preview = shownCaptions(dialog.DBGridcxjg);
        behind = shownCaptions(window.DBGrid2);
        dialog.Button1->click();
        return dialog.result();
    });
    window.SpeedButtonzx->click();
    QVERIFY2(preview.contains(QString("正题名")), qPrintable(preview.join(' ')));
    for (const QString &caption : std::as_const(preview))
        QVERIFY2(!caption.contains(QRegularExpression("^[A-Za-z_]+$")), qPrintable(caption));
    // Behind it, the window's columns in their order; the count of copies on the shelf,
    // which the window works out, comes back with the window's own list.
    QStringList behindExpected = behindBefore;
    behindExpected.removeAll(QString("馆藏剩余"));
    QCOMPARE(behind, behindExpected);
    QCOMPARE(shownCaptions(window.DBGrid2), behindBefore);
    // The list holds its keys and the rows drawn.
    QVERIFY(window.Querytsgc()->keyed());
    QCOMPARE(window.Querytsgc()->rowCount(), 1);
    QCOMPARE(cell(window.Querytsgc(), 0, "GCSY"), QString("2"));

    // The copy list, and the borrower of a lent copy from it.
    window.DBGrid2->setCurrentIndex(window.Querytsgc()->index(0, 0));
    int copyRows = 0;
    QStringList borrowers;
    ui.onDialog([&](QDialog &d) {
        auto &dialog = static_cast<TitleCopiesDialog &>(d);
        copyRows = dialog.model()->rowCount();
        ui.onDialog([&](QDialog &borrower) {
            auto &b = static_cast<CopyBorrowerDialog &>(borrower);
            borrowers << b.DBEditZJNO->text() + ":" + b.DBEditREADNAME->text();
            return int(QDialog::Accepted);
        });
        dialog.showBorrower(0);
        dialog.showBorrower(3); // on the shelf: nothing
        dialog.grab().save(QDir::tempPath() + "/lectora_title_copies.png");
        return int(QDialog::Accepted);
    });
    window.SpeedButtonmx->click();
    QCOMPARE(copyRows, 5);
    QCOMPARE(borrowers, QStringList { "0000000001:张三" });

    // Lent copies: every copy out on loan, and the holder of the current one.
    window.PageControl1->setCurrentIndex(CirculationQueriesWindow::LentCopies);
    ui.onDialog(searchAll<LentCopiesConditionDialog>);
    window.SpeedButtonzx->click();
    QCOMPARE(window.Querytslt()->rowCount(), 2);
    const int column = window.Querytslt()->record().indexOf("TXMBH");
    QCOMPARE(window.Querytslt()->headerData(column, Qt::Horizontal).toString(), QString("条形码"));
    window.DBGrid3->setCurrentIndex(window.Querytslt()->index(0, 0));
    QString holder;
    ui.onDialog([&](QDialog &d) {
        holder = static_cast<CopyBorrowerDialog &>(d).DBEditREADNAME->text();
        d.grab().save(QDir::tempPath() + "/lectora_borrower.png");
        return int(QDialog::Accepted);
    });
    window.SpeedButtonmx->click();
    QCOMPARE(holder, QString("张三"));
    QVERIFY(ui.prompts().isEmpty());
}

// The lent copies of a long history are listed as the grouping lists them, every one in its
// place, while the list holds its keys and a few pages: 3,000 lent copies of titles that
// read alike, one of them lent twice (one row).
void TestCirculationQueries::longLentCopiesListHoldsWhatIsDrawn()
{
    CirculationFixture f;
    f.addType("学生", 4, 10);
    f.addReader("0000000001", "张三", "学生", QDate(2020, 3, 15));
    constexpr int kCopies = 3000;
    {
        Transaction t(f.db);
        for (int i = 0; i < 40; ++i)
            execSql(f.db,
                "INSERT INTO TSG_TSGC (SJHRK, TITLE, SSH, FBS, CBZ, DYZRZ) VALUES (?, ?, ?, 1, ?, "
                "?)",
                { QStringLiteral("K%1").arg(i), QStringLiteral("题名%1").arg(i % 13),
                    QStringLiteral("TP%1").arg(i % 7), QStringLiteral("出版社"),
                    i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("作者%1").arg(i % 3)) });
        for (int i = 0; i < kCopies; ++i) {
            const QString barcode = QStringLiteral("C%1").arg(i, 6, 10, QChar('0'));
            execSql(f.db, "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES) VALUES (?, ?, ?, 1)",
                { QStringLiteral("K%1").arg((i * 17) % 40), i, barcode });
            execSql(f.db,
                "INSERT INTO TSG_TSLT (LTSJH, ZJNO, TXMBH, JSDATE, YHDATE, HSBJ) VALUES (?, "
                "'0000000001', ?, '2024-01-01', '2024-02-01', 0)",
                { QStringLiteral("L%1").arg(i), barcode });
        }
        execSql(f.db,
            "INSERT INTO TSG_TSLT (LTSJH, ZJNO, TXMBH, JSDATE, YHDATE, HSBJ) VALUES ('L-twice', "
            "'0000000001', 'C000007', '2024-01-02', '2024-02-02', NULL)");
        t.commit();
    }
    const BuiltStatement statement = lentCopiesStatement(f.db, "TSG_TSGC", {}, {});
    QList<QStringList> expected;
    QSqlQuery whole = execSql(f.db, statement.sql);
    while (whole.next()) {
        QStringList row;
        for (int c = 0; c < whole.record().count(); ++c)
            row << whole.value(c).toString();
        expected << row;
    }
    QCOMPARE(expected.size(), kCopies);

    ScriptedInteraction ui;
    CirculationQueriesWindow window(f.state(), f.db);
    window.PageControl1->setCurrentIndex(CirculationQueriesWindow::LentCopies);
    window.show();
    ui.onDialog(searchAll<LentCopiesConditionDialog>);
    window.SpeedButtonzx->click();
    KeyedListModel *model = window.Querytslt();
    QVERIFY(model->keyed());
    // The first screen's rows, not the list.
    QVERIFY(model->rowCount() < expected.size());
    fetchAllRows(*model);
    QCOMPARE(model->rowCount(), int(expected.size()));
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            row << model->index(r, c).data(Qt::EditRole).toString();
        QCOMPARE(row, expected.at(r));
        // However far the list was read, a few pages are held.
        QVERIFY(model->cachedRows() <= KeyedListModel::kCachedPages * KeyedListModel::kPageRows);
    }
    // The columns under the dictionary's captions, the barcode as "条形码".
    const QStringList captions = shownCaptions(window.DBGrid3);
    QVERIFY2(captions.contains(QString("条形码")), qPrintable(captions.join(' ')));
    for (const QString &caption : captions)
        QVERIFY2(!caption.contains(QRegularExpression("^[A-Za-z_]+$")), qPrintable(caption));
    // The last copy's holder, from the row drawn.
    window.DBGrid3->setCurrentIndex(model->index(model->rowCount() - 1, 0));
    QString holder;
    ui.onDialog([&](QDialog &d) {
        holder = static_cast<CopyBorrowerDialog &>(d).DBEditREADNAME->text();
        return int(QDialog::Accepted);
    });
    window.SpeedButtonmx->click();
    QCOMPARE(holder, QString("张三"));
    QVERIFY(ui.prompts().isEmpty());
}

QTEST_MAIN(TestCirculationQueries)
#include "tst_circulation_queries.moc"
