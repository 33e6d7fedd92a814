#include "admin/open_day_calendar.h"
#include "circulation/fines.h"
#include "circulation/fines_window.h"
#include "circulation/lending.h"
#include "circulation/returning.h"
#include "circulation_fixture.h"
#include "platform/database_connection.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/grid_columns.h"
#include "shell/paged_table_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {
const QString kCard = QStringLiteral("0000000123");
const QString kBarcode = QStringLiteral("000000000000777");

// A fine of 0.10 a day, the reader 张三 and two copies, 数据库原理 (kBarcode) and 编译原理.
void stockTwoCopies(CirculationFixture &f)
{
    IniFile(f.state().settingsFile())
        .writeString(QStringLiteral("tsgcs"), QStringLiteral("CQFK"), QStringLiteral("0.1"));
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    f.addCopy(QStringLiteral("000000000000778"), QStringLiteral("K82"), QStringLiteral("编译原理"));
}

// A scanner: the code's keys and its Enter, each to whatever has the focus as it comes.
void scanInto(const QString &code)
{
    for (const QChar c : code)
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}
} // namespace

class TestFines : public QObject
{
    Q_OBJECT

private slots:
    void init() { FineTotal::current() = FineTotal(); }
    void computeFine_data();
    void computeFine();
    void countsOnTheCalendarAsItStands();
    void fineClosesTheLoanAndFreesTheCopy();
    void fineFindsTheLoanOfThisReader();
    void failedSaveChangesNothing();
    void bookedFeeIsSettled();
    void runningTotalPerCard();
    void pickListTakesTextAsTyped();
    void counterRegistersFinesByKeys();
    void scansGoToTheirFieldsWhereverTheFocusIs();
    void counterTellsAFailedSave();
    void deleteOnBusyDatabaseIsTold();
    void windowGoesWhileAFieldIsBeingTyped();
    void gridLayout_data();
    void gridLayout();
};

void TestFines::computeFine_data()
{
    QTest::addColumn<QString>("rate"); // [tsgcs] cqfk
    QTest::addColumn<int>("dueOffset");
    QTest::addColumn<QString>("dayMode");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<int>("days");
    QTest::addColumn<qint64>("fen");
    QTest::newRow("ten days late") << "0.10" << -10 << "0" << true << 10 << qint64(100);
    QTest::newRow("due today") << "0.10" << 0 << "0" << false << 0 << qint64(0);
    // 2024-03-05 .. 2024-03-15 holds 9 weekdays.
    QTest::newRow("open days only") << "0.10" << -10 << "1" << true << 9 << qint64(90);
    // The fee per day stays 0.125; the fine is the product rounded once, half a fen up.
    QTest::newRow("half a fen") << "0.125" << -1 << "0" << true << 1 << qint64(13);
    QTest::newRow("0.125, three days: 0.375") << "0.125" << -3 << "0" << true << 3 << qint64(38);
    QTest::newRow("0.125, ten days: 1.25") << "0.125" << -10 << "0" << true << 10 << qint64(125);
}

void TestFines::computeFine()
{
    QFETCH(QString, rate);
    QFETCH(int, dueOffset);
    QFETCH(QString, dayMode);
    QFETCH(bool, overdue);
    QFETCH(int, days);
    QFETCH(qint64, fen);
    CirculationFixture f;
    f.state().OverdueDayMode = dayMode;
    f.addMonth(2024, 3, CirculationFixture::weekdays(2024, 3));
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    const QString loanKey = f.addLoan(
        kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), f.workDate.addDays(dueOffset));
    // The fee per day as the window reads it when it opens.
    IniFile(f.state().settingsFile())
        .writeString(QStringLiteral("tsgcs"), QStringLiteral("cqfk"), rate);
    FinesService service(f.db, f.state(), fineRateOrThrow(f.state(), QStringLiteral("CQFK")));
    FineRow row = service.newRow();
    QCOMPARE(row.FKRQ, f.workDate);
    const auto reader = service.fillReader(row, QStringLiteral("123"));
    QVERIFY(reader.found);
    QCOMPARE(row.ZJNO, kCard);
    QCOMPARE(row.DZXM, QStringLiteral("张三"));
    QCOMPARE(row.BMNM, QStringLiteral("信息系"));
    const auto copy = service.fillCopy(row, QStringLiteral("777"));
    QVERIFY(copy.loanFound);
    QCOMPARE(row.TXMBH, kBarcode);
    QCOMPARE(row.TITLE, QStringLiteral("数据库原理"));
    QCOMPARE(row.YHRQ, f.workDate.addDays(dueOffset));
    QString message;
    QCOMPARE(service.computeFine(row, &message), overdue);
    if (!overdue) {
        QCOMPARE(message, QStringLiteral("图书《数据库原理》还没超期! "));
        return;
    }
    QCOMPARE(row.CQTS, days);
    QCOMPARE(row.FKJE, fen);
    QCOMPARE(row.FKYY, QStringLiteral("借阅超期"));
    // Stored as computed, in the fee row and in the loan it closes.
    QCOMPARE(service.save(row), QStringLiteral("登记成功，请继续。"));
    QCOMPARE(service.loadRow(row.SJHFK).FKJE, fen);
    QCOMPARE(f.value(QStringLiteral("SELECT FKJE FROM TSG_DZFK WHERE SJHFK = ?"), { row.SJHFK })
                 .toDouble(),
        fen / 100.0);
    QCOMPARE(findLoan(f.db, loanKey).FKJE, fen);
}

// The register open all along: days opened in the open-day calendar meanwhile count at its
// next fine, which is stored with them.
void TestFines::countsOnTheCalendarAsItStands()
{
    CirculationFixture f;
    f.state().OverdueDayMode = QStringLiteral("1");
    f.addMonth(2024, 3, {});
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    const QStringList barcodes { QStringLiteral("000000000000701"),
        QStringLiteral("000000000000702") };
    for (const QString &barcode : barcodes) {
        f.addCopy(barcode, QStringLiteral("K81"));
        f.addLoan(kCard, barcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    }
    FinesService service(f.db, f.state(), *parseMoneyRate(QStringLiteral("0.125")));
    const auto fine = [&](const QString &barcode) {
        FineRow row = service.newRow();
        service.fillReader(row, kCard);
        service.fillCopy(row, barcode);
        QVERIFY(service.computeFine(row, nullptr));
        service.save(row);
    };
    // A month with no open day: no day counts.
    fine(barcodes.at(0));
    toggleOpenDays(f.db, 2024, 3, { 6, 7, 8 });
    fine(barcodes.at(1));
    const QList<std::pair<int, double>> stored { { 0, 0.0 }, { 3, 0.38 } };
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(
            f.value(QStringLiteral("SELECT CQTS FROM TSG_DZFK WHERE TXMBH = ?"), { barcodes.at(i) })
                .toInt(),
            stored.at(i).first);
        QCOMPARE(
            f.value(QStringLiteral("SELECT FKJE FROM TSG_DZFK WHERE TXMBH = ?"), { barcodes.at(i) })
                .toDouble(),
            stored.at(i).second);
        QCOMPARE(
            f.value(QStringLiteral("SELECT CQTS FROM TSG_TSLT WHERE TXMBH = ?"), { barcodes.at(i) })
                .toInt(),
            stored.at(i).first);
    }
}

void TestFines::fineClosesTheLoanAndFreesTheCopy()
{
    CirculationFixture f;
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addReader(
        QStringLiteral("0000000456"), QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    const QString key
        = f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    FinesService service(f.db, f.state(), MoneyRate::fen(10));
    FineRow row = service.newRow();
    service.fillReader(row, QStringLiteral("123"));
    service.fillCopy(row, QStringLiteral("777"));
    QVERIFY(service.computeFine(row, nullptr));
    QCOMPARE(service.save(row), QStringLiteral("登记成功，请继续。"));
    const LoanRecord loan = findLoan(f.db, key);
    QVERIFY(loan.HSBJ);
    QCOMPARE(loan.HSDATE, f.workDate);
    QCOMPARE(loan.CQTS, 10);
    QCOMPARE(loan.FKJE, 100);
    QCOMPARE(f.value(QStringLiteral("SELECT PAYED FROM TSG_DZFK WHERE SJHFK = ?"), { row.SJHFK })
                 .toString(),
        QStringLiteral("1"));
    // The copy is back on the shelf: another reader can borrow it.
    QVERIFY(!f.copyLent(kBarcode));
    LendingService lending(f.db, f.state());
    LendingReader other = lending.checkReader(QStringLiteral("456"));
    QVERIFY(lending.lend(other, lending.checkCopy(other, QStringLiteral("777"))).ok);
}

void TestFines::fineFindsTheLoanOfThisReader()
{
    CirculationFixture f;
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    const QString key
        = f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    FinesService service(f.db, f.state(), MoneyRate::fen(10));
    FineRow row = service.newRow();
    service.fillReader(row, QStringLiteral("999"));
    const auto copy = service.fillCopy(row, QStringLiteral("777"));
    QVERIFY(!copy.loanFound);
    QCOMPARE(copy.question, QStringLiteral("读者()没借图书《数据库原理》，是否继续进行？ "));
    // A fine typed in for another card leaves this reader's loan open.
    row.CQTS = 1;
    row.FKJE = 10;
    QCOMPARE(service.save(row), QStringLiteral("登记成功，请继续。"));
    QVERIFY(!findLoan(f.db, key).HSBJ);
    QVERIFY(f.copyLent(kBarcode));
    FineRow unknown = service.newRow();
    QCOMPARE(service.fillCopy(unknown, QStringLiteral("5")).question,
        QStringLiteral("馆藏库中没有这本图书《000000000000005》，是否继续进行？ "));
}

void TestFines::failedSaveChangesNothing()
{
    CirculationFixture f;
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    const QString key
        = f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    f.breakWrites(QStringLiteral("TSG_DZFK"));
    FinesService service(f.db, f.state(), MoneyRate::fen(10));
    FineRow row = service.newRow();
    service.fillReader(row, QStringLiteral("123"));
    service.fillCopy(row, QStringLiteral("777"));
    QVERIFY(service.computeFine(row, nullptr));
    // The register's own words come first, the engine's reason after them.
    try {
        service.save(row);
        QFAIL("a failed save must throw");
    } catch (const DbError &error) {
        QCOMPARE(error.text(), QStringLiteral("登记失败，请检查！\nbroken"));
    }
    QVERIFY(row.isNew);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 0);
    QVERIFY(!findLoan(f.db, key).HSBJ);
    QVERIFY(f.copyLent(kBarcode));
    QCOMPARE(FineTotal::current().total, 0);
}

void TestFines::bookedFeeIsSettled()
{
    CirculationFixture f;
    execSql(f.db,
        QStringLiteral("INSERT INTO TSG_DZFK (SJHFK, ZJNO, DZXM, TXMBH, JSRQ, YHRQ, CQTS, FKJE, "
                       "FKYY, PAYED) VALUES ('FYABC', ?, '张三', ?, '2024-01-02', '2024-02-01', 3, "
                       "0.3, '借阅超期', '0')"),
        { kCard, kBarcode });
    FinesService service(f.db, f.state(), MoneyRate::fen(10));
    FineRow row = service.loadRow(QStringLiteral("FYABC"));
    QVERIFY(!row.isNew);
    QCOMPARE(row.FKJE, 30);
    QCOMPARE(row.JSRQ, QDate(2024, 1, 2));
    QCOMPARE(row.YHRQ, QDate(2024, 2, 1));
    QCOMPARE(service.save(row), QStringLiteral("登记成功，请继续。"));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 1);
    QCOMPARE(f.value(QStringLiteral("SELECT PAYED FROM TSG_DZFK")).toString(), QStringLiteral("1"));
    QCOMPARE(f.value(QStringLiteral("SELECT FKJE FROM TSG_DZFK")).toDouble(), 0.3);
}

void TestFines::runningTotalPerCard()
{
    CirculationFixture f;
    FinesService service(f.db, f.state(), MoneyRate::fen(10));
    auto saveFine = [&](const QString &card, qint64 fen) {
        FineRow row = service.newRow();
        row.ZJNO = card;
        row.FKJE = fen;
        service.save(row);
    };
    saveFine(kCard, 150);
    saveFine(kCard, 25);
    QCOMPARE(FineTotal::current().total, 175);
    saveFine(QStringLiteral("0000000456"), 40);
    QCOMPARE(FineTotal::current().total, 40);
}

void TestFines::pickListTakesTextAsTyped()
{
    CirculationFixture f;
    f.addReader(kCard, QStringLiteral("张\"三%"), QStringLiteral("学生"), f.workDate);
    f.addReader(
        QStringLiteral("0000000456"), QStringLiteral("张三丰"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"), QStringLiteral("100%纯C"));
    f.addCopy(QStringLiteral("000000000000778"), QStringLiteral("K81"), QStringLiteral("1000纯C"));
    f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5),
        QStringLiteral("100%纯C"));
    f.addLoan(QStringLiteral("0000000456"), QStringLiteral("000000000000778"),
        QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5), QStringLiteral("1000纯C"));
    FinesService service(f.db, f.state(), MoneyRate::fen(10));
    QCOMPARE(service.openLoans({}, QStringLiteral("张\"三%")).size(), 1);
    QCOMPARE(service.openLoans({}, QStringLiteral("张")).size(), 2);
    const QList<FinePick> byTitle = service.openLoans(QStringLiteral("100%"), {});
    QCOMPARE(byTitle.size(), 1);
    QCOMPARE(byTitle.first().ZJNO, kCard);
    QCOMPARE(byTitle.first().READNAME, QStringLiteral("张\"三%"));

    FineRow row = service.newRow();
    row.DZXM = QStringLiteral("张");
    service.applyPick(row, byTitle.first());
    QCOMPARE(row.ZJNO, kCard);
    QCOMPARE(row.DZXM, QStringLiteral("张"));
    QCOMPARE(row.YHRQ, QDate(2024, 3, 5));
    QVERIFY(row.BMNM.isEmpty());
}

// Insert, the card number, the barcode and Alt+Y register a fine: the window finds the
// open loan, computes the fine, closes the loan and keeps the running total for the card.
void TestFines::counterRegistersFinesByKeys()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    stockTwoCopies(f);
    f.addCopy(QStringLiteral("000000000000779"), QStringLiteral("K83"), QStringLiteral("操作系统"));
    const QString key
        = f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    f.addLoan(kCard, QStringLiteral("000000000000778"), QStringLiteral("K82"), QDate(2024, 2, 1),
        QDate(2024, 3, 10), QStringLiteral("编译原理"));
    f.addLoan(kCard, QStringLiteral("000000000000779"), QStringLiteral("K83"), QDate(2024, 3, 1),
        f.workDate, QStringLiteral("操作系统"));
    FinesWindow window(f.state(), f.db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!window.SpeedButtonedit->isEnabled());
    QVERIFY(!window.SpeedButtondelet->isEnabled());

    auto enter = [&](const QString &barcode) {
        QTest::keyClick(&window, Qt::Key_Insert);
        QCOMPARE(window.PageControl1->currentIndex(), 0);
        QVERIFY(window.DBEditZJNO->hasFocus());
        QVERIFY(!window.Buttonyes->isEnabled());
        QTest::keyClicks(window.DBEditZJNO, QStringLiteral("123"));
        QTest::keyClick(window.DBEditZJNO, Qt::Key_Return);
        QCOMPARE(window.DBEditZJNO->text(), kCard);
        QCOMPARE(window.DBEditDZXM->text(), QStringLiteral("张三"));
        QCOMPARE(window.DBEditBMNAME->text(), QStringLiteral("信息系"));
        // On past the name, which is the reader's and is not typed over: the copy is
        // scanned next.
        QVERIFY(window.DBEditDZXM->isReadOnly());
        QVERIFY(window.DBEditTXMBH->hasFocus());
        QTest::keyClicks(window.DBEditTXMBH, barcode);
        QTest::keyClick(window.DBEditTXMBH, Qt::Key_Return);
    };
    auto confirm = [&] {
        QTest::keyClick(&window, Qt::Key_Y, Qt::AltModifier);
        QTRY_VERIFY(!window.Panel2->isEnabled());
        QCOMPARE(window.statusPanels[2]->text(), QStringLiteral("登记成功，请继续。"));
    };

    enter(QStringLiteral("777"));
    QCOMPARE(window.DBEditTXMBH->text(), kBarcode);
    QCOMPARE(window.DBEditTITLE->text(), QStringLiteral("数据库原理"));
    QCOMPARE(window.DBEditYHRQ->text(), QStringLiteral("2024-03-05"));
    QCOMPARE(window.DBEditCQTS->text(), QStringLiteral("10"));
    QCOMPARE(window.DBEditFKJE->text(), moneyText(100));
    QCOMPARE(window.DBEditFKYY->text(), QStringLiteral("借阅超期"));
    // Letters in the days or the amount are refused as they are typed, never saved as 0.
    QTest::keyClicks(window.DBEditCQTS, QStringLiteral("x"));
    QTest::keyClicks(window.DBEditFKJE, QStringLiteral("abc"));
    QCOMPARE(window.DBEditCQTS->text(), QStringLiteral("10"));
    QCOMPARE(window.DBEditFKJE->text(), moneyText(100));
    QVERIFY(window.Buttonyes->isEnabled());
    // Days past what the fine and the loan hold are refused, never stored as another number.
    window.DBEditCQTS->selectAll();
    QTest::keyClicks(window.DBEditCQTS, QStringLiteral("99999999999"));
    ui.clear();
    QTest::keyClick(&window, Qt::Key_Y, Qt::AltModifier);
    QTRY_COMPARE(ui.texts(), QStringList { QStringLiteral("超期时间不是有效数字：99999999999") });
    QVERIFY(window.Panel2->isEnabled());
    QVERIFY(window.DBEditCQTS->hasFocus());
    QCOMPARE(window.DBEditCQTS->text(), QStringLiteral("99999999999"));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 0);
    QVERIFY(!findLoan(f.db, key).HSBJ);
    window.DBEditCQTS->setText(QStringLiteral("10"));
    confirm();
    const LoanRecord loan = findLoan(f.db, key);
    QVERIFY(loan.HSBJ);
    QCOMPARE(loan.HSDATE, f.workDate);
    QCOMPARE(loan.FKJE, 100);
    QCOMPARE(f.value(QStringLiteral("SELECT PAYED FROM TSG_DZFK WHERE TXMBH = ?"), { kBarcode })
                 .toString(),
        QStringLiteral("1"));
    QVERIFY(window.PanelMoney->text().contains(QStringLiteral("1.00")));
    QVERIFY(window.SpeedButtonadd->isEnabled());
    QVERIFY(!window.SpeedButtonedit->isEnabled()); // the saved row is paid
    QCOMPARE(gridColumns(window.DBGrid1).size(), 12);
    // The card number of the saved row shows whole, not cut short with "…".
    {
        const QModelIndex card = window.DBGrid1->model()->index(
            0, modelFields(window.DBGrid1->model()).indexOf(QStringLiteral("ZJNO")));
        const QString number = card.data().toString();
        QVERIFY(!number.isEmpty());
        QVERIFY(window.DBGrid1->columnWidth(card.column())
            > window.DBGrid1->fontMetrics().horizontalAdvance(number) + 8);
    }

    // A second fine for the same card adds to the total.
    enter(QStringLiteral("778"));
    QCOMPARE(window.DBEditCQTS->text(), QStringLiteral("5"));
    confirm();
    QVERIFY(window.PanelMoney->text().contains(QStringLiteral("1.50")));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 2);

    // A copy due today is not overdue: said so, and the row cannot be confirmed.
    ui.clear();
    enter(QStringLiteral("779"));
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("图书《操作系统》还没超期! ") });
    QVERIFY(!window.Buttonyes->isEnabled());
    QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
    QVERIFY(!window.Panel2->isEnabled());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 2);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT WHERE HSBJ = 0")), 1);

    // A copy scanned on the list of fines is refused whole: its digits do not search the
    // list for another fine, and its Enter presses nothing.
    window.PageControl1->setCurrentWidget(window.DBGrid1);
    QAbstractItemModel *fines = window.DBGrid1->model();
    const int barcodes = modelFields(fines).indexOf(QStringLiteral("TXMBH"));
    QVERIFY(barcodes >= 0);
    int first = -1;
    for (int row = 0; row < fines->rowCount(); ++row)
        if (fines->index(row, barcodes).data().toString() == kBarcode)
            first = row;
    QVERIFY(first >= 0);
    window.DBGrid1->setCurrentIndex(fines->index(first, barcodes));
    window.DBGrid1->setFocus();
    QTRY_VERIFY(window.DBGrid1->hasFocus());
    QTest::keyClicks(window.DBGrid1, QStringLiteral("000000000000778"));
    QTest::keyClick(window.DBGrid1, Qt::Key_Return);
    QCOMPARE(window.DBGrid1->currentIndex().row(), first);
    QVERIFY(!window.Panel2->isEnabled());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 2);
}

// A copy or a card scanned while the focus is in the title, the days, the amount or on a
// button goes to its own field with its look-up; the field it was typed into keeps what it
// held. Copy, card and the copy again, each scanned, make a fine; a code scanned a second
// time is looked up again.
void TestFines::scansGoToTheirFieldsWhereverTheFocusIs()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    stockTwoCopies(f);
    const QString second = QStringLiteral("000000000000778");
    f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    f.addLoan(kCard, second, QStringLiteral("K82"), QDate(2024, 2, 1), QDate(2024, 3, 10),
        QStringLiteral("编译原理"));
    FinesWindow window(f.state(), f.db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_Insert);
    QVERIFY(window.DBEditZJNO->hasFocus());
    scanInto(kCard);
    QVERIFY(window.DBEditTXMBH->hasFocus());
    scanInto(kBarcode);
    QCOMPARE(window.DBEditCQTS->text(), QStringLiteral("10"));
    QCOMPARE(window.DBEditFKJE->text(), moneyText(100));

    // The next overdue copy, scanned with the focus in each of the fine's own fields.
    const struct
    {
        QLineEdit *into;
        QString code, days, amount, title;
    } steps[] = {
        { window.DBEditTITLE, second, "5", moneyText(50), "编译原理" },
        { window.DBEditCQTS, kBarcode, "10", moneyText(100), "数据库原理" },
        { window.DBEditFKJE, second, "5", moneyText(50), "编译原理" },
    };
    for (const auto &step : steps) {
        QTest::mouseClick(step.into, Qt::LeftButton);
        QVERIFY(step.into->hasFocus());
        scanInto(step.code);
        QCOMPARE(window.DBEditTXMBH->text(), step.code);
        QCOMPARE(window.DBEditCQTS->text(), step.days);
        QCOMPARE(window.DBEditFKJE->text(), step.amount);
        QCOMPARE(window.DBEditTITLE->text(), step.title);
    }
    // The card, scanned into the title: the card field's, the title as it was.
    QTest::mouseClick(window.DBEditTITLE, Qt::LeftButton);
    scanInto(kCard);
    QCOMPARE(window.DBEditZJNO->text(), kCard);
    QCOMPARE(window.DBEditTITLE->text(), QStringLiteral("编译原理"));
    QVERIFY(ui.texts().isEmpty());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 0);
    QTest::keyClick(&window, Qt::Key_Y, Qt::AltModifier);
    QTRY_VERIFY(!window.Panel2->isEnabled());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK WHERE TXMBH = ? AND ZJNO = ? "
                                    "AND CQTS = 5 AND FKJE = 0.5"),
                 { second, kCard }),
        1);

    // The copy first (no reader's loan of it without a card: 否 to going on leaves the
    // focus on 取消), then the card, then the copy again twice: each is looked up.
    QTest::keyClick(&window, Qt::Key_Insert);
    QTest::mouseClick(window.DBEditTXMBH, Qt::LeftButton);
    ui.answer(QMessageBox::No);
    scanInto(kBarcode);
    QCOMPARE(ui.texts().size(), 1);
    QVERIFY(window.Buttonno->hasFocus());
    ui.clear();
    scanInto(kCard);
    QCOMPARE(window.DBEditZJNO->text(), kCard);
    QVERIFY(window.DBEditTXMBH->hasFocus());
    for (int i = 0; i < 2; ++i) {
        scanInto(kBarcode);
        QCOMPARE(window.DBEditTXMBH->text(), kBarcode);
        QCOMPARE(window.DBEditCQTS->text(), QStringLiteral("10"));
        QVERIFY(window.Buttonyes->isEnabled());
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('|')));
    }
    QTest::keyClick(&window, Qt::Key_Y, Qt::AltModifier);
    QTRY_VERIFY(!window.Panel2->isEnabled());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK WHERE TXMBH = ? AND CQTS = 10"),
                 { kBarcode }),
        1);
}

// A save the engine refuses is told with the register's words and the reason; the third
// panel keeps its own text, the edit stays open and the loan and the fee table are as they
// were.
void TestFines::counterTellsAFailedSave()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    IniFile(f.state().settingsFile())
        .writeString(QStringLiteral("tsgcs"), QStringLiteral("CQFK"), QStringLiteral("0.1"));
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
    f.addCopy(kBarcode, QStringLiteral("K81"));
    const QString key
        = f.addLoan(kCard, kBarcode, QStringLiteral("K81"), QDate(2024, 2, 1), QDate(2024, 3, 5));
    f.breakWrites(QStringLiteral("TSG_DZFK"));
    FinesWindow window(f.state(), f.db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_Insert);
    QTest::keyClicks(window.DBEditZJNO, QStringLiteral("123"));
    QTest::keyClick(window.DBEditZJNO, Qt::Key_Return);
    QTest::keyClick(window.DBEditDZXM, Qt::Key_Return);
    QTest::keyClicks(window.DBEditTXMBH, QStringLiteral("777"));
    QTest::keyClick(window.DBEditTXMBH, Qt::Key_Return);
    QVERIFY(window.Buttonyes->isEnabled());
    QTest::keyClick(&window, Qt::Key_Y, Qt::AltModifier);
    QTRY_COMPARE(ui.texts(), QStringList { QStringLiteral("登记失败，请检查！\nbroken") });
    QCOMPARE(ui.prompts().constFirst().icon, MessageIcon::Error);
    QCOMPARE(window.statusPanels[2]->text(), QStringLiteral("登记失败，请检查！"));
    QVERIFY(window.Panel2->isEnabled());
    QVERIFY(!findLoan(f.db, key).HSBJ);
    QVERIFY(f.copyLent(kBarcode));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 0);
    QCOMPARE(FineTotal::current().total, 0);
}

// Another program holding the database makes the delete fail: the operator is told the
// engine's message and the window (and the program) carry on.
void TestFines::deleteOnBusyDatabaseIsTold()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    execSql(f.db,
        QStringLiteral("INSERT INTO TSG_DZFK (SJHFK, ZJNO, DZXM, TXMBH, TITLE, FKRQ, FKJE, PAYED) "
                       "VALUES ('FK1', ?, '张三', ?, '数据库原理', ?, 1.0, '0')"),
        { kCard, kBarcode, dateToField(f.workDate) });
    FinesWindow window(f.state(), f.db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(window.SpeedButtondelet->isEnabled());

    execSql(f.db, QStringLiteral("PRAGMA busy_timeout = 50"));
    QSqlDatabase other = openDatabaseFile(QStringLiteral("other"), f.db.databaseName(), false);
    execSql(other, QStringLiteral("BEGIN IMMEDIATE"));
    ui.answer(QMessageBox::Yes);
    QTest::mouseClick(window.SpeedButtondelet, Qt::LeftButton);
    QCOMPARE(ui.prompts().size(), 2);
    QCOMPARE(ui.prompts().last().icon, MessageIcon::Error);
    QVERIFY(ui.prompts().last().text.contains(QStringLiteral("正被其他程序或操作占用")));
    execSql(other, QStringLiteral("ROLLBACK"));
    other = QSqlDatabase();
    closeDatabase(QStringLiteral("other"));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TSG_DZFK")), 1);
    QVERIFY(window.isVisible());
}

// A window torn down while the card field has the focus and fresh typing: the field's
// leave check (a reader look-up, a question) must not run on what is left of the window.
void TestFines::windowGoesWhileAFieldIsBeingTyped()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    auto *window = new FinesWindow(f.state(), f.db);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::mouseClick(window->SpeedButtonadd, Qt::LeftButton);
    QVERIFY(window->DBEditZJNO->hasFocus());
    QTest::keyClicks(window->DBEditZJNO, QStringLiteral("NO-SUCH-CARD"));
    delete window;
    QVERIFY(ui.prompts().isEmpty());
}

void TestFines::gridLayout_data()
{
    QTest::addColumn<QString>("saved"); // LLNAME before opening
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("none: design columns")
        << QString()
        << QStringList { "BMNM", "ZJNO", "DZXM", "CQTS", "FKJE", "TITLE", "DYZRZ", "HDFS", "CBZ",
               "JSRQ", "YHRQ", "FKRQ" }
        << QList<int>();
    QTest::newRow("saved layout, with a field the design leaves out")
        << "FKJE;120^ZJNO;50^FKYY;200^" << QStringList { "FKJE", "ZJNO", "FKYY" }
        << QList<int> { 120, 80, 200 };
}

// The browse grid takes its columns from LLNAME and the dictionary, keeps them across a
// refresh and writes them back when the window closes.
void TestFines::gridLayout()
{
    QFETCH(QString, saved);
    QFETCH(QStringList, fields);
    QFETCH(QList<int>, widths);
    CirculationFixture f;
    ScriptedInteraction ui;
    if (!saved.isEmpty())
        IniFile(f.state().settingsFile())
            .writeString(QStringLiteral("Formtsgdzfk"), QStringLiteral("LLNAME"), saved);
    execSql(f.db,
        QStringLiteral("INSERT INTO TSG_DZFK (SJHFK, ZJNO, DZXM, TXMBH, CQTS, FKJE, FKYY, PAYED) "
                       "VALUES ('FYABC', ?, '张三', ?, 3, 0.3, '借阅超期', '0')"),
        { kCard, kBarcode });
    const GridDictionary dict = GridDictionary::load(f.db, QStringLiteral("TSG_DZFK"));
    auto *window = new FinesWindow(f.state(), f.db);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QList<GridColumn> columns = gridColumns(window->DBGrid1);
    QStringList shown;
    for (const GridColumn &c : columns) {
        shown << c.field;
        QCOMPARE(c.title, dict.captionOf(c.field));
    }
    QCOMPARE(shown, fields);
    for (int i = 0; i < widths.size(); ++i)
        QCOMPARE(columns.at(i).width, widths.at(i));

    // The operator widens the second column, then settles the unpaid fee, which reloads
    // the rows.
    QHeaderView *header = window->DBGrid1->horizontalHeader();
    header->resizeSection(header->logicalIndex(1), 150);
    QVERIFY(window->SpeedButtonedit->isEnabled());
    QTest::keyClick(window, Qt::Key_F12);
    QVERIFY(window->Buttonyes->isEnabled());
    QTest::keyClick(window, Qt::Key_Y, Qt::AltModifier);
    QTRY_VERIFY(!window->Panel2->isEnabled());
    QCOMPARE(f.value(QStringLiteral("SELECT PAYED FROM TSG_DZFK")).toString(), QStringLiteral("1"));
    columns = gridColumns(window->DBGrid1);
    QCOMPARE(columns.size(), fields.size());
    QCOMPARE(columns.at(1).width, 150);

    QVERIFY(window->close());
    QList<ColumnLayoutEntry> expected;
    for (const GridColumn &c : columns)
        expected << ColumnLayoutEntry { {}, c.field, c.width };
    QCOMPARE(IniFile(f.state().settingsFile())
                 .readString(QStringLiteral("Formtsgdzfk"), QStringLiteral("LLNAME")),
        formatColumnLayout(expected));
}

QTEST_MAIN(TestFines)
#include "tst_fines.moc"
