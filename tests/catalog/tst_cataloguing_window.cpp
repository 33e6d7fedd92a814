#include "catalog/accession_number_dialogs.h"
#include "catalog/catalogue_edit_panel.h"
#include "catalog/catalogue_search_dialogs.h"
#include "catalog/cataloguing_window.h"
#include "catalog/copies_dialog.h"
#include "catalog/given_number_browse_dialog.h"
#include "catalog/publisher_entry_dialog.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "shell/paged_table_model.h"
#include "shell/post_messages.h"
#include "shell/record_navigator.h"

#include "copies_script.h"
#include "test_tree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/types.h>
#include <tuple>

using namespace lectora;
using namespace lectora::test;

namespace {

const QDateTime kNowUtc(QDate(2026, 12, 14), QTime(9, 30, 0), Qt::UTC);

QVariant value(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    return scalar(db, sql, values);
}

int count(QSqlDatabase db, const QString &table)
{
    return value(db, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// The rows of the tables a save or delete touches, to show that nothing changed.
QStringList holdings(QSqlDatabase db)
{
    QStringList rows;
    for (const char *sql : { "SELECT SJHRK, TITLE, FLH, PJH, SSH, FBS FROM TSG_TSGC ORDER BY Mey",
             "SELECT SJHRK, TXMBH, JCYES FROM TSG_TXM ORDER BY Mey",
             "SELECT SJHRK, TXMBH FROM TSG_TXMCK ORDER BY Mey",
             "SELECT FLH, XH, ZCBZ FROM TSG_ZCHK ORDER BY Mey",
             "SELECT SJHRK, BMYN FROM TSG_TSDJ ORDER BY Mey" }) {
        QSqlQuery q = execSql(db, QString::fromLatin1(sql));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            rows << cells.join(QLatin1Char('|'));
        }
        rows << QStringLiteral("--");
    }
    return rows;
}

void addTitle(QSqlDatabase db, const QString &key, const QString &title,
    const QStringList &copies = {}, bool lent = false)
{
    execSql(db,
        "INSERT INTO TSG_TSGC (SJHRK, TITLE, FLH, PJH, SSH, FBS, ISBN, DYZRZ, HDFS, BMRQ) "
        "VALUES (?, ?, 'I247.5', '1', 'I247.5/1', ?, '7-02-000220-X', '曹雪芹', 59.7, "
        "'2026-01-05')",
        { key, title, copies.size() });
    int position = 0;
    for (const QString &number : copies) {
        ++position;
        execSql(db, "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, CFD, JCYES) VALUES (?, ?, ?, ?, ?)",
            { key, position, number, QStringLiteral("基本书库"), lent ? 1 : 0 });
        execSql(db, "INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES (?, ?, ?)",
            { key, position, number });
    }
}

// Types any text (QTest::keyClicks takes Latin-1 only) as key events with that text.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// Types into the focused control, then presses Enter to leave it.
void typeAndEnter(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    typeText(focus, text);
    QTest::keyClick(focus, Qt::Key_Return);
}

// Saves a picture of a dialog when LECTORA_SHOT_DIR names a folder.
void grabShot(QWidget &widget, const char *name)
{
    const QString dir = qEnvironmentVariable("LECTORA_SHOT_DIR");
    if (dir.isEmpty())
        return;
    widget.resize(widget.size().expandedTo(widget.minimumSizeHint()));
    widget.layout()->activate();
    widget.grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

void focusOn(QWidget *editor)
{
    editor->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), editor);
}

} // namespace

class TestCataloguingWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addTitleThroughTheKeys();
    void isbnLeavesFillThePublisher_data();
    void isbnLeavesFillThePublisher();
    void scannedIsbnsFindTheirOwnPublishers();
    void duplicateCheckOnF2();
    void newBookIsMarkedOnlyWhenStored();
    void failingSaveLeavesTheDatabase();
    void cancelAndDelete();
    void cancelWhoseCopiesCannotGoIsTold();
    void editOfATitleDeletedElsewhere();
    void buttonsWithAnEmptyCatalogue();
    void highlightFollowsTheCurrentTitle();
    void datesAsTypedAndClosingWhileEditing();
    void childAddsATitleUntilKilled();
    void killBetweenTheTwoConfirms();

private:
    CataloguingWindow *openWindow();

    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<ScriptedInteraction> m_ui;
    std::unique_ptr<CataloguingWindow> m_window;
};

void TestCataloguingWindow::init()
{
    m_clock = std::make_unique<FixedClock>(kNowUtc);
    Clock::install(m_clock.get());
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    m_tree->state().WorkDate = QDate(2026, 12, 14);
    m_tree->state().ShelfNoMode = QStringLiteral("1");
    m_ui = std::make_unique<ScriptedInteraction>();
    execSql(m_tree->db(), "DELETE FROM TSG_TSGC");
    execSql(m_tree->db(), "DELETE FROM TSG_TXM");
    execSql(m_tree->db(), "DELETE FROM TSG_TXMCK");
}

void TestCataloguingWindow::cleanup()
{
    if (m_window && m_window->isEditing())
        m_window->cancel();
    m_window.reset();
    m_ui.reset();
    m_tree.reset();
    Clock::install(nullptr);
    m_clock.reset();
}

CataloguingWindow *TestCataloguingWindow::openWindow()
{
    m_window = std::make_unique<CataloguingWindow>(m_tree->state(), m_tree->db(), *m_clock);
    m_window->show();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning("window not active");
    return m_window.get();
}

void TestCataloguingWindow::addTitleThroughTheKeys()
{
    QSqlDatabase db = m_tree->db();
    addTitle(db, "RK00000001", "围城", { "000000000000001" });
    CataloguingWindow *w = openWindow();
    CatalogueEditPanel *panel = w->Panel3;
    QVERIFY(!panel->isEnabled());

    QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
    QVERIFY(w->isEditing());
    QCOMPARE(QApplication::focusWidget(), panel->DBEdit9);
    QCOMPARE(panel->text("DGRQ"), QStringLiteral("2026-12-14"));
    QCOMPARE(panel->text("ZD"), QStringLiteral("平装本"));

    // Arrival date -> class number: a class of its own starts at shelf number 1.
    QTest::keyClick(panel->DBEdit9, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), panel->DBEditFLH);
    typeAndEnter(QStringLiteral("k825.6"));
    QCOMPARE(panel->text("FLH"), QStringLiteral("K825.6"));
    QCOMPARE(panel->text("PJH"), QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), panel->DBEditPJH);
    QTest::keyClick(panel->DBEditPJH, Qt::Key_Return); // on to the volume
    QTest::keyClick(panel->DBEditJS, Qt::Key_Return); // on to the title
    typeAndEnter(QStringLiteral("苏东坡传"));
    focusOn(panel->DBEdit13);
    QTest::keyClicks(panel->DBEdit13, QStringLiteral("420"));
    QTest::keyClick(panel->DBEdit13, Qt::Key_Return);
    QCOMPARE(panel->text("YJCS"), QStringLiteral("420页"));
    // A price keeps its digits and one point: letters never reach the record.
    panel->DBEdit18->clear();
    QTest::keyClicks(panel->DBEdit18, QStringLiteral("abc25.5x0."));
    QCOMPARE(panel->text("HDFS"), QStringLiteral("25.50"));
    QCOMPARE(panel->record().value("HDFS").toDouble(), 25.5);
    // Leaving 编目时间 goes on to the copies button forwards only: Shift+Tab goes back to
    // the field before it, and on up the fields.
    focusOn(panel->DBEdit22);
    QTest::keyClick(panel->DBEdit22, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(QApplication::focusWidget() != static_cast<QWidget *>(w->ButtonTXM));
    QVERIFY(panel->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(QApplication::focusWidget(), panel->DBEdit22->previousInFocusChain());
    focusOn(panel->DBEdit22);
    QTest::keyClick(panel->DBEdit22, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->ButtonTXM));
    // Enter leaves the editable binding list like any other field; what it holds stays.
    focusOn(panel->DBComboBox1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != panel->DBComboBox1
        && !panel->DBComboBox1->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(panel->text("ZD"), QStringLiteral("平装本"));

    // Without copies the save is refused and the focus goes to the copies button.
    QVERIFY(!w->save());
    QCOMPARE(m_ui->texts().last(), QStringLiteral("复本数不能为空,请输入登记号!"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->ButtonTXM));
    QVERIFY(w->isEditing());
    QVERIFY(w->ButtonTXM->isEnabled());

    // Two copies through the copies dialog and its number dialog.
    const QString key = panel->record().value("SJHRK").toString();
    QVERIFY(key.startsWith(QStringLiteral("RK")));
    scriptCopies(*m_ui, QStringLiteral("101-102"));
    QTest::keyClick(w->ButtonTXM, Qt::Key_Space);
    QCOMPARE(panel->text("FBS"), QStringLiteral("2"));

    m_ui->clear();
    QTest::keyClick(w, Qt::Key_Y, Qt::AltModifier); // the button's mnemonic clicks it shortly
    QTRY_VERIFY(!w->isEditing());
    QVERIFY(m_ui->texts().isEmpty());
    QCOMPARE(w->currentKey(), key);
    QSqlQuery stored = execSql(db,
        "SELECT TITLE, FLH, PJH, SSH, FBS, YJCS, BMR, BMRQ, ZD, XSZR FROM TSG_TSGC WHERE SJHRK = ?",
        { key });
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString(), QStringLiteral("苏东坡传"));
    QCOMPARE(stored.value(3).toString(), QStringLiteral("K825.6/1"));
    QCOMPARE(stored.value(4).toInt(), 2);
    QCOMPARE(stored.value(5).toString(), QStringLiteral("420页"));
    QCOMPARE(stored.value(6).toString(), m_tree->state().OperatorName);
    QCOMPARE(stored.value(7).toString(), QStringLiteral("2026-12-14"));
    QCOMPARE(stored.value(8).toString(), QStringLiteral("平装本"));
    QCOMPARE(stored.value(9).toInt(), 0);
    QCOMPARE(value(db,
                 "SELECT COUNT(*) FROM TSG_ZCHK WHERE FLH = 'K825.6' AND XH = 1 AND "
                 "ZCBZ = '1'")
                 .toInt(),
        1);
    QCOMPARE(value(db, "SELECT COUNT(*) FROM TSG_TXM WHERE SJHRK = ?", { key }).toInt(), 2);
    const QString shot = qEnvironmentVariable("LECTORA_SHOT_DIR");
    if (!shot.isEmpty()) {
        w->resize(1000, 620);
        w->PageControl1->setCurrentIndex(1);
        w->grab().save(shot + QStringLiteral("/cataloguing_browse.png"));
        w->PageControl1->setCurrentIndex(2);
        w->grab().save(shot + QStringLiteral("/cataloguing_marc.png"));
        w->PageControl1->setCurrentIndex(0);
    }

    // Copying the previous record keeps its shelf number while the class stays, and the
    // size is the fixed "32".
    w->CheckBox1->setChecked(true);
    QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
    QVERIFY(w->isEditing());
    QCOMPARE(panel->text("TITLE"), QStringLiteral("苏东坡传"));
    QCOMPARE(panel->text("KB"), QStringLiteral("32"));
    QCOMPARE(panel->text("FBS"), QString());
    focusOn(panel->DBEditFLH);
    QTest::keyClick(panel->DBEditFLH, Qt::Key_Return);
    QCOMPARE(panel->text("PJH"), QStringLiteral("1"));
    // Shift+Esc in the shelf number lists the titles numbered under the class.
    QString counted;
    m_ui->onDialog([&counted](QDialog &dialog) {
        auto &browse = dynamic_cast<GivenNumberBrowseDialog &>(dialog);
        counted = browse.Label1->text();
        grabShot(dialog, "given_numbers");
        return int(QDialog::Rejected);
    });
    QTest::keyClick(panel->DBEditPJH, Qt::Key_Escape, Qt::ShiftModifier);
    QCOMPARE(counted, QStringLiteral("共 1 种"));
    QVERIFY(w->isEditing());
    focusOn(panel->DBEditFLH);
    QTest::keyClick(panel->DBEditFLH, Qt::Key_Backspace);
    QTest::keyClicks(panel->DBEditFLH, QStringLiteral("5"));
    QTest::keyClick(panel->DBEditFLH, Qt::Key_Return);
    QCOMPARE(panel->text("PJH"), QStringLiteral("1")); // K825.5 is a class of its own
    QTest::keyClick(panel->DBEditPJH, Qt::Key_Escape);
    QVERIFY(!w->isEditing());
}

void TestCataloguingWindow::isbnLeavesFillThePublisher_data()
{
    QTest::addColumn<QString>("isbn");
    QTest::addColumn<bool>("known"); // the publisher table holds the prefix
    QTest::addColumn<int>("entry"); // the entry dialog: -1 not shown, 0 cancelled, 1 confirmed
    QTest::addColumn<QString>("publisher");

    QTest::newRow("known prefix") << "7-5321-0101-0" << true << -1 << "上海文艺出版社";
    QTest::newRow("known, isbn-13") << "978-7-5321-0101-6" << true << -1 << "上海文艺出版社";
    QTest::newRow("unknown, entered") << "7-02-000220-X" << false << 1 << "人民文学出版社";
    QTest::newRow("unknown, cancelled") << "7-02-000220-X" << false << 0 << "";
}

void TestCataloguingWindow::isbnLeavesFillThePublisher()
{
    QFETCH(QString, isbn);
    QFETCH(bool, known);
    QFETCH(int, entry);
    QFETCH(QString, publisher);
    QSqlDatabase db = m_tree->db();
    execSql(db, "DELETE FROM TSG_D_CBS");
    if (known)
        execSql(db, "INSERT INTO TSG_D_CBS (CBS, CBD, ISBN) VALUES (?, ?, ?)",
            { QStringLiteral("上海文艺出版社"), QStringLiteral("上海"), QStringLiteral("7-5321") });
    CataloguingWindow *w = openWindow();
    CatalogueEditPanel *panel = w->Panel3;
    w->add();
    QVERIFY(w->isEditing());

    QString seenPrefix;
    if (entry >= 0) {
        m_ui->onDialog([&seenPrefix, entry](QDialog &dialog) {
            auto &add = dynamic_cast<PublisherEntryDialog &>(dialog);
            seenPrefix = add.Edit3->text();
            grabShot(dialog, "publisher_entry");
            add.Edit1->setText(QStringLiteral("人民文学出版社"));
            add.Edit2->setText(QStringLiteral("北京"));
            (entry ? add.Button1 : add.Button2)->click();
            return entry ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }
    focusOn(panel->DBEdit5);
    QTest::keyClicks(panel->DBEdit5, isbn);
    QTest::keyClick(panel->DBEdit5, Qt::Key_Return);

    QVERIFY(m_ui->texts().isEmpty()); // a right ISBN asks nothing
    QCOMPARE(QApplication::focusWidget(), panel->DBEdit12);
    QCOMPARE(panel->text("CBZ"), publisher);
    if (entry >= 0)
        QCOMPARE(seenPrefix, QStringLiteral("7-02"));
    const int rows = value(db, "SELECT COUNT(*) FROM TSG_D_CBS WHERE ISBN = '7-02'").toInt();
    QCOMPARE(rows, entry == 1 ? 1 : 0);
    if (entry == 1)
        QCOMPARE(panel->text("CBD"), QStringLiteral("北京"));

    // A wrong ISBN asks; No keeps the focus in the ISBN and looks nothing up.
    panel->setText("CBZ", QString());
    focusOn(panel->DBEdit5);
    panel->DBEdit5->setText(QStringLiteral("7-5321-0101-3"));
    m_ui->answer(QMessageBox::No);
    QTest::keyClick(panel->DBEdit5, Qt::Key_Return);
    QCOMPARE(m_ui->texts(), QStringList { QStringLiteral("  ISBN号错误，是否保存？    ") });
    QCOMPARE(m_ui->prompts().first().icon, MessageIcon::Question);
    QCOMPARE(QApplication::focusWidget(), panel->DBEdit5);
    QCOMPARE(panel->text("CBZ"), QString());
}

// ISBNs as a scanner sends them, without hyphens: each finds its own publisher, and one
// of a group whose ranges are unknown looks nothing up rather than a wrong prefix.
void TestCataloguingWindow::scannedIsbnsFindTheirOwnPublishers()
{
    QSqlDatabase db = m_tree->db();
    execSql(db, "DELETE FROM TSG_D_CBS");
    for (const auto &[name, place, prefix] : { std::tuple { "人民文学出版社", "北京", "7-02" },
             std::tuple { "高等教育出版社", "北京", "7-04" },
             std::tuple { "清华大学出版社", "北京", "7-302" } })
        execSql(db, "INSERT INTO TSG_D_CBS (CBS, CBD, ISBN) VALUES (?, ?, ?)",
            { QString::fromUtf8(name), QString::fromUtf8(place), QString::fromUtf8(prefix) });
    CataloguingWindow *w = openWindow();
    CatalogueEditPanel *panel = w->Panel3;
    w->add();
    QVERIFY(w->isEditing());
    const auto scan = [&](const QString &isbn) {
        panel->setText("CBZ", QString());
        focusOn(panel->DBEdit5);
        panel->DBEdit5->clear();
        QTest::keyClicks(panel->DBEdit5, isbn);
        QTest::keyClick(panel->DBEdit5, Qt::Key_Return);
        return panel->text("CBZ");
    };
    QCOMPARE(scan("9787020002207"), QStringLiteral("人民文学出版社"));
    QCOMPARE(scan("9787040396263"), QStringLiteral("高等教育出版社"));
    QCOMPARE(scan("9787302224464"), QStringLiteral("清华大学出版社"));
    QCOMPARE(scan("9780201616224"), QString()); // no entry dialog either
    QVERIFY(m_ui->texts().isEmpty());
    QCOMPARE(value(db, "SELECT COUNT(*) FROM TSG_D_CBS").toInt(), 3);
}

void TestCataloguingWindow::duplicateCheckOnF2()
{
    QSqlDatabase db = m_tree->db();
    addTitle(db, "RK00000001", "红楼梦", { "000000000000001" });
    addTitle(db, "RK00000002", "100%纯净", { "000000000000002" });
    CataloguingWindow *w = openWindow();
    CatalogueEditPanel *panel = w->Panel3;

    // Found: the record is copied as a new title with a key and a price of its own.
    int shown = -1;
    m_ui->onDialog([&shown](QDialog &dialog) {
        auto &check = dynamic_cast<CatalogueDuplicateCheckDialog &>(dialog);
        check.Edit1->setText(QStringLiteral("红楼"));
        check.Button3->click();
        shown = check.DBGrid1->model()->rowCount();
        return int(QDialog::Accepted);
    });
    QTest::keyClick(w->DBGrid1, Qt::Key_F2);
    QCOMPARE(shown, 1);
    QVERIFY(w->isEditing());
    QCOMPARE(panel->text("TITLE"), QStringLiteral("红楼梦"));
    QCOMPARE(panel->text("DYZRZ"), QStringLiteral("曹雪芹"));
    QCOMPARE(panel->text("HDFS"), QStringLiteral("0.00"));
    QCOMPARE(panel->text("ZD"), QStringLiteral("平装本"));
    const QString copied = panel->record().value("SJHRK").toString();
    QVERIFY(copied.startsWith(QStringLiteral("RK")) && copied != QLatin1String("RK00000001"));
    w->cancel();

    // "%" typed into a box is a literal, not a wildcard.
    m_ui->onDialog([&shown](QDialog &dialog) {
        auto &check = dynamic_cast<CatalogueDuplicateCheckDialog &>(dialog);
        check.Edit1->setText(QStringLiteral("%"));
        check.Button3->click();
        shown = check.DBGrid1->model()->rowCount();
        check.Button1->click();
        return int(QDialog::Rejected);
    });
    QTest::keyClick(w->DBGrid1, Qt::Key_F2);
    QCOMPARE(shown, 1);
    QVERIFY(!w->isEditing());

    // Nothing found: the typed texts start a title with a bare key.
    m_ui->onDialog([](QDialog &dialog) {
        auto &check = dynamic_cast<CatalogueDuplicateCheckDialog &>(dialog);
        check.Edit1->setText(QStringLiteral("纯净"));
        check.Edit2->setText(QStringLiteral("某人"));
        check.Button3->click();
        return int(QDialog::Accepted);
    });
    QTest::keyClick(w->DBGrid1, Qt::Key_F2);
    QVERIFY(w->isEditing());
    QCOMPARE(panel->text("TITLE"), QStringLiteral("纯净"));
    QCOMPARE(panel->text("DYZRZ"), QStringLiteral("某人"));
    QVERIFY(!panel->record().value("SJHRK").toString().startsWith(QStringLiteral("RK")));
    w->cancel();

    // Cancelled, or closed without a search: nothing happens.
    m_ui->onDialog([](QDialog &dialog) {
        auto &check = dynamic_cast<CatalogueDuplicateCheckDialog &>(dialog);
        check.Button3->click();
        check.Button1->click();
        return int(QDialog::Rejected);
    });
    m_ui->onDialog([](QDialog &) { return int(QDialog::Accepted); });
    QTest::keyClick(w->DBGrid1, Qt::Key_F2);
    QTest::keyClick(w->DBGrid1, Qt::Key_F2);
    QVERIFY(!w->isEditing());
    QCOMPARE(count(db, "TSG_TSGC"), 2);
}

void TestCataloguingWindow::newBookIsMarkedOnlyWhenStored()
{
    QSqlDatabase db = m_tree->db();
    execSql(db,
        "INSERT INTO TSG_TSDJ (SJHRK, TITLE, DYZRZ, CBS, FLH, YDJG, YSJS, BMYN) "
        "VALUES ('RKNEW00001', '平凡的世界', '路遥', '北京十月文艺出版社', 'I247.5', 38.5, "
        "'560页', 0)");
    addTitle(db, "RK00000001", "围城");
    CataloguingWindow *w = openWindow();
    CatalogueEditPanel *panel = w->Panel3;

    auto pick = [this](int *offered) {
        m_ui->onDialog([offered](QDialog &dialog) {
            auto &pick = dynamic_cast<CatalogueNewBookPickerDialog &>(dialog);
            pick.Button3->click();
            grabShot(dialog, "new_book_pick");
            *offered = pick.DBGrid1->model()->rowCount();
            return int(QDialog::Accepted);
        });
    };
    int offered = -1;
    pick(&offered);
    w->SpeedButtonxz->click();
    QCOMPARE(offered, 1);
    QVERIFY(w->isEditing());
    QVERIFY(w->registerMark());
    QCOMPARE(panel->text("TITLE"), QStringLiteral("平凡的世界"));
    QCOMPARE(panel->text("CBZ"), QStringLiteral("北京十月文艺出版社"));
    QCOMPARE(panel->text("YJCS"), QStringLiteral("560页"));
    QCOMPARE(panel->text("HDFS"), QStringLiteral("38.50"));
    QCOMPARE(panel->record().value("SJHRK").toString(), QStringLiteral("RKNEW00001"));

    // A refused save marks nothing.
    QVERIFY(!w->save());
    QCOMPARE(value(db, "SELECT BMYN FROM TSG_TSDJ").toInt(), 0);

    scriptCopies(*m_ui, QStringLiteral("201"));
    w->ButtonTXM->click();
    QCOMPARE(value(db, "SELECT BMYN FROM TSG_TSDJ").toInt(), 0);
    QVERIFY(w->save());
    QCOMPARE(value(db, "SELECT BMYN FROM TSG_TSDJ").toInt(), 1);
    QVERIFY(!w->registerMark());
    QCOMPARE(value(db, "SELECT XSZR FROM TSG_TSGC WHERE SJHRK = 'RKNEW00001'").toInt(), 1);

    // Once stored, the register row is no longer offered.
    pick(&offered);
    w->SpeedButtonxz->click();
    QCOMPARE(offered, 0);
}

void TestCataloguingWindow::failingSaveLeavesTheDatabase()
{
    QSqlDatabase db = m_tree->db();
    execSql(db,
        "INSERT INTO TSG_TSDJ (SJHRK, TITLE, FLH, BMYN) VALUES ('RKNEW00002', '白鹿原', "
        "'I247.5', 0)");
    addTitle(db, "RK00000001", "围城", { "000000000000001" });
    CataloguingWindow *w = openWindow();
    m_ui->onDialog([](QDialog &dialog) {
        dynamic_cast<CatalogueNewBookPickerDialog &>(dialog).Button3->click();
        return int(QDialog::Accepted);
    });
    w->pickNewBook();
    QVERIFY(w->isEditing());
    // Copies as the copies dialog leaves them for a title not yet stored.
    execSql(db, "INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES ('RKNEW00002', 1, ?)",
        { QStringLiteral("000000000000301") });
    execSql(db, "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES) VALUES ('RKNEW00002', 1, ?, 0)",
        { QStringLiteral("000000000000301") });
    w->Panel3->setText("FBS", QStringLiteral("1"));
    const QStringList before = holdings(db);

    // The register row cannot be marked: the title, its shelf number and the mark all stay
    // unwritten, and the edit stays open.
    execSql(db,
        "CREATE TRIGGER refuse_mark BEFORE UPDATE ON TSG_TSDJ BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    QVERIFY(!w->save());
    QCOMPARE(m_ui->prompts().size(), 1);
    QCOMPARE(m_ui->prompts().first().icon, MessageIcon::Error);
    QVERIFY(w->isEditing());
    QCOMPARE(holdings(db), before);

    // A shelf number without a number part is refused with a message, nothing stored.
    execSql(db, "DROP TRIGGER refuse_mark");
    m_ui->clear();
    w->Panel3->setText("PJH", QStringLiteral("甲-1"));
    QVERIFY(!w->save());
    QCOMPARE(m_ui->prompts().size(), 1);
    QCOMPARE(holdings(db), before);
    QCOMPARE(QApplication::focusWidget(), w->Panel3->DBEditPJH);

    // The class-number check runs first, on the text as typed.
    m_ui->clear();
    w->Panel3->setText("FLH", QStringLiteral("L11"));
    QVERIFY(!w->save());
    QCOMPARE(
        m_ui->texts(), QStringList { QStringLiteral("分类号号错误，请重新输入。按ESC键取消！") });
    QCOMPARE(holdings(db), before);

    // Cancelling the never-stored title takes its copies with it.
    QTest::keyClick(w->Panel3->DBEditFLH, Qt::Key_Escape);
    QVERIFY(!w->isEditing());
    QCOMPARE(value(db, "SELECT COUNT(*) FROM TSG_TXM WHERE SJHRK = 'RKNEW00002'").toInt(), 0);
    QCOMPARE(value(db, "SELECT COUNT(*) FROM TSG_TXMCK WHERE SJHRK = 'RKNEW00002'").toInt(), 0);
    QCOMPARE(value(db, "SELECT BMYN FROM TSG_TSDJ WHERE SJHRK = 'RKNEW00002'").toInt(), 0);
}

void TestCataloguingWindow::cancelAndDelete()
{
    QSqlDatabase db = m_tree->db();
    addTitle(db, "RK00000001", "围城", { "000000000000001", "000000000000002" });
    addTitle(db, "RK00000002", "边城", { "000000000000003" }, true);
    execSql(db, "INSERT INTO TSG_ZCHK (FLH, XH, ZCBZ) VALUES ('I247.5', 1, '1')");
    CataloguingWindow *w = openWindow();
    QVERIFY(w->moveToKey("RK00000001"));

    // Editing a stored title and cancelling keeps it as it was.
    QTest::keyClick(w->DBGrid1, Qt::Key_F12);
    QVERIFY(w->isEditing());
    QCOMPARE(w->Panel3->text("TITLE"), QStringLiteral("围城"));
    w->Panel3->setText("TITLE", QStringLiteral("改了"));
    QTest::keyClick(w->Panel3->DBEdit4, Qt::Key_Escape);
    QVERIFY(!w->isEditing());
    QCOMPARE(value(db, "SELECT TITLE FROM TSG_TSGC WHERE SJHRK = 'RK00000001'").toString(),
        QStringLiteral("围城"));
    QCOMPARE(count(db, "TSG_TXM"), 3);

    // No keeps the title.
    m_ui->answer(QMessageBox::No);
    QTest::keyClick(w->DBGrid1, Qt::Key_Delete);
    QCOMPARE(m_ui->texts(), QStringList { QStringLiteral("确认删除图书《围城》的记录吗?") });
    QCOMPARE(count(db, "TSG_TSGC"), 2);

    // A lent copy stops the deletion.
    QVERIFY(w->moveToKey("RK00000002"));
    m_ui->clear();
    m_ui->answer(QMessageBox::Yes);
    QTest::keyClick(w->DBGrid1, Qt::Key_Delete);
    QCOMPARE(m_ui->prompts().size(), 2);
    QCOMPARE(m_ui->prompts().at(1).text,
        QStringLiteral("  图书《边城》000000000000003已经借出， 不能删除！  "));
    QCOMPARE(m_ui->prompts().at(1).icon, MessageIcon::Error);
    QCOMPARE(count(db, "TSG_TSGC"), 2);

    // Yes deletes the title with its copies, numbers and shelf number.
    QVERIFY(w->moveToKey("RK00000001"));
    m_ui->clear();
    m_ui->answer(QMessageBox::Yes);
    QTest::keyClick(w->DBGrid1, Qt::Key_Delete);
    QCOMPARE(count(db, "TSG_TSGC"), 1);
    QCOMPARE(value(db, "SELECT COUNT(*) FROM TSG_TXM WHERE SJHRK = 'RK00000001'").toInt(), 0);
    QCOMPARE(value(db, "SELECT COUNT(*) FROM TSG_TXMCK WHERE SJHRK = 'RK00000001'").toInt(), 0);
    QCOMPARE(count(db, "TSG_ZCHK"), 0);
    QCOMPARE(w->currentKey(), QStringLiteral("RK00000002"));
}

void TestCataloguingWindow::editOfATitleDeletedElsewhere()
{
    QSqlDatabase db = m_tree->db();
    addTitle(db, "RK00000001", "围城", { "000000000000001" });
    addTitle(db, "RK00000002", "边城", { "000000000000002" });
    CataloguingWindow *w = openWindow();
    QVERIFY(w->moveToKey("RK00000001"));
    QTest::keyClick(w->DBGrid1, Qt::Key_F12);
    QVERIFY(w->isEditing());
    w->Panel3->setText("TITLE", QStringLiteral("改了"));
    // Another window deletes the title while it is edited here: saving would bring it
    // back without its copies, so the save is refused and the list read again.
    execSql(db, "DELETE FROM TSG_TSGC WHERE SJHRK = 'RK00000001'");
    QVERIFY(!w->save());
    QCOMPARE(
        m_ui->texts().last(), QStringLiteral("这条记录已在别处被删除，不能保存修改；列表已刷新。"));
    QVERIFY(!w->isEditing());
    QCOMPARE(count(db, "TSG_TSGC"), 1);
    QCOMPARE(w->currentKey(), QStringLiteral("RK00000002"));
}

void TestCataloguingWindow::buttonsWithAnEmptyCatalogue()
{
    CataloguingWindow *w = openWindow();
    const QList<QWidget *> usable { w->SpeedButtonadd, w->SpeedButtonxz, w->SpeedButtoncc,
        w->SpeedButtonLocate, w->SpeedButton2, w->SpeedButtonmarc, w->SpeedButtonHelp,
        w->SpeedButtonClose };
    const QList<QWidget *> unusable { w->SpeedButtonedit, w->SpeedButtondelet, w->SpeedButtonbmcx,
        w->SpeedButtonPrint, w->ButtonTXM, w->CheckBox1, w->Buttonyes, w->Buttonno };
    for (QWidget *control : usable)
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    for (QWidget *control : unusable)
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));

    // Editing locks the commands that would leave the record, and the browse page.
    w->add();
    for (QWidget *control : std::initializer_list<QWidget *> { w->SpeedButtonadd, w->SpeedButtonxz,
             w->SpeedButtoncc, w->SpeedButtonClose, w->SpeedButtonLocate })
        QVERIFY(!control->isEnabled());
    QVERIFY(w->ButtonTXM->isEnabled());
    w->PageControl1->setCurrentIndex(1);
    QCOMPARE(w->PageControl1->currentIndex(), 0);
    // Keys of the browse state do nothing while editing.
    QTest::keyClick(w->Panel3->DBEdit9, Qt::Key_F2);
    QVERIFY(m_ui->prompts().isEmpty());
    // Enter on "取消" moves on; it does not cancel.
    focusOn(w->Buttonno);
    QTest::keyClick(w->Buttonno, Qt::Key_Return);
    QVERIFY(w->isEditing());
    QVERIFY(!w->Buttonno->hasFocus());

    const QString shot = qEnvironmentVariable("LECTORA_SHOT_DIR");
    if (!shot.isEmpty()) {
        w->resize(1000, 620);
        w->grab().save(shot + QStringLiteral("/cataloguing_edit.png"));
    }
    w->cancel();

    // The grid layout is kept in [TSGTSBM] LLNAME when the window closes, and read back.
    const int title = w->Tabletsgc->record().indexOf(QStringLiteral("TITLE"));
    w->DBGrid1->horizontalHeader()->resizeSection(title, 150);
    QVERIFY(w->close());
    const QString layout = IniFile(m_tree->state().settingsFile())
                               .readString(QStringLiteral("TSGTSBM"), QStringLiteral("LLNAME"));
    QVERIFY2(layout.startsWith(QStringLiteral("正题名~TITLE;150^")), qPrintable(layout));
    QVERIFY(!layout.contains(QStringLiteral("~SJHRK;")));
    w = openWindow();
    QCOMPARE(w->DBGrid1->columnWidth(title), 150);
}

// The browse page: Ctrl+End and Ctrl+Home take the highlight with the current title, as
// the navigator does; Shift with the arrows still adds rows to the selection.
void TestCataloguingWindow::highlightFollowsTheCurrentTitle()
{
    QSqlDatabase db = m_tree->db();
    for (const char *key : { "RK00000001", "RK00000002", "RK00000003", "RK00000004" })
        addTitle(db, QString::fromLatin1(key), QStringLiteral("围城"));
    CataloguingWindow *w = openWindow();
    w->PageControl1->setCurrentIndex(1);
    focusOn(w->DBGrid1);
    QTableView *grid = w->DBGrid1;
    const int last = grid->model()->rowCount() - 1;
    QCOMPARE(last, 3);
    auto highlighted = [grid] {
        QList<int> rows;
        for (const QModelIndex &index : grid->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    auto keyOfRow = [grid](int row) {
        const int column = modelFields(grid->model()).indexOf(QStringLiteral("SJHRK"));
        return grid->model()->index(row, column).data().toString();
    };

    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex().row(), last);
    QCOMPARE(highlighted(), QList<int> { last });
    QCOMPARE(w->currentKey(), keyOfRow(last));
    QVERIFY(!w->DBNavigator1->button(RecordNavigator::Last)->isEnabled());

    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(highlighted(), QList<int> { 0 });
    QCOMPARE(w->currentKey(), keyOfRow(0));

    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(highlighted(), (QList<int> { 0, 1 }));
    QTest::mouseClick(w->DBNavigator1->button(RecordNavigator::Last), Qt::LeftButton);
    QCOMPARE(highlighted(), QList<int> { last });
    QCOMPARE(w->currentKey(), keyOfRow(last));
}

void TestCataloguingWindow::datesAsTypedAndClosingWhileEditing()
{
    QSqlDatabase db = m_tree->db();
    addTitle(db, "RK00000001", "围城", { "000000000000001" });
    CataloguingWindow *w = openWindow();
    QVERIFY(w->moveToKey("RK00000001"));
    QTest::keyClick(w->DBGrid1, Qt::Key_F12);
    QVERIFY(w->isEditing());
    // An impossible date is refused, naming the field; the stored date stays.
    w->Panel3->DBEdit22->setText(QStringLiteral("2026-02-30"));
    QVERIFY(!w->save());
    QCOMPARE(m_ui->texts().last(), QStringLiteral("编目时间不是有效日期：2026-02-30"));
    QVERIFY(w->isEditing());
    QCOMPARE(w->Panel3->DBEdit22->text(), QStringLiteral("2026-02-30"));
    QVERIFY(!value(db, "SELECT BMRQ FROM TSG_TSGC").isNull());
    w->Panel3->DBEdit22->setText(QStringLiteral("2026-02-03"));
    w->Panel3->DBEdit9->setText(QStringLiteral("26--"));

    // The title bar's close asks first: Cancel stays, Yes saves through the same checks
    // (here refused: the window stays open with the typing), No drops the edit and closes.
    m_ui->clear();
    m_ui->answer(QMessageBox::Cancel);
    QVERIFY(!w->close());
    m_ui->answer(QMessageBox::Yes);
    QVERIFY(!w->close());
    QCOMPARE(m_ui->texts(),
        (QStringList { QStringLiteral("记录正在编辑，是否保存修改？"),
            QStringLiteral("记录正在编辑，是否保存修改？"),
            QStringLiteral("到馆日期不是有效日期：") + w->Panel3->DBEdit9->text() }));
    QVERIFY(w->isEditing());
    w->Panel3->DBEdit9->setText(QStringLiteral("2026-01-05"));
    m_ui->answer(QMessageBox::Yes);
    QVERIFY(w->close());
    QCOMPARE(value(db, "SELECT DGRQ || ' ' || BMRQ FROM TSG_TSGC").toString(),
        QStringLiteral("2026-01-05 2026-02-03"));

    w = openWindow();
    QVERIFY(w->moveToKey("RK00000001"));
    QTest::keyClick(w->DBGrid1, Qt::Key_F12);
    w->Panel3->setText("TITLE", QStringLiteral("改了"));
    m_ui->answer(QMessageBox::No);
    QVERIFY(w->close());
    QCOMPARE(value(db, "SELECT TITLE FROM TSG_TSGC").toString(), QStringLiteral("围城"));
}

namespace {
const char kChildTree[] = "LECTORA_CATALOGUING_CHILD_TREE";

// The copies of one title key, in barcode order.
QStringList copiesOf(QSqlDatabase db, const QString &table, const QString &key)
{
    QStringList numbers;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT TXMBH FROM %1 WHERE SJHRK = ? ORDER BY TXMBH").arg(table), { key });
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}
} // namespace

// Run by killBetweenTheTwoConfirms as a process of its own: adds a title, enters its five
// copies through the copies dialog (written at once), says so, and waits for its end
// before the record's own confirm.
void TestCataloguingWindow::childAddsATitleUntilKilled()
{
    const QString root = qEnvironmentVariable(kChildTree);
    if (root.isEmpty())
        QSKIP("runs only as the process killBetweenTheTwoConfirms kills");
    AppState &state = m_tree->state();
    TDtsgData::deriveDirectories(state, root + QStringLiteral("BIN/"));
    state.WorkDate = QDate(2026, 12, 14);
    m_tree->data().openDatabases(state);
    CataloguingWindow *w = openWindow();
    QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
    QVERIFY(w->isEditing());
    w->Panel3->setText("FLH", QStringLiteral("TP312"));
    w->Panel3->setText("TITLE", QStringLiteral("现代建筑制图精要"));
    scriptCopies(*m_ui, QStringLiteral("1001-1005"));
    QTest::keyClick(w->ButtonTXM, Qt::Key_Space);
    QCOMPARE(w->Panel3->text("FBS"), QStringLiteral("5"));
    std::printf("copies written %s\n", qPrintable(w->Panel3->record().value("SJHRK").toString()));
    std::fflush(stdout);
    for (;;)
        QTest::qWait(1000);
}

void TestCataloguingWindow::killBetweenTheTwoConfirms()
{
    QSqlDatabase db = m_tree->db();
    addTitle(db, "RK00000001", "围城", { "000000000000001" });
    // A copy without its title from older data: never noted, so never removed here.
    execSql(db,
        "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES) VALUES ('RKOLD', 1, "
        "'000000000000900', 0)");

    // Killed between the copies' confirm and the record's.
    const QString key = killChildOnceItsCopiesAreWritten(
        kChildTree, m_tree->root(), QStringLiteral("childAddsATitleUntilKilled"));
    QVERIFY(key.startsWith(QStringLiteral("RK")));
    const QStringList written = copiesOf(db, "TSG_TXM", key);
    QCOMPARE(written.size(), 5);
    QCOMPARE(copiesOf(db, "TSG_TXMCK", key), written);
    QCOMPARE(value(db, "SELECT COUNT(*) FROM TSG_TSGC WHERE SJHRK = ?", { key }).toInt(), 0);

    // The next opening of the window removes exactly those copies, with one log line, and
    // tells the operator which.
    const QString removed = QStringLiteral("删除了从未保存的新书目 %1 留下的复本 %2")
                                .arg(key, written.join(QLatin1Char(',')));
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("lectora: ") + removed));
    CataloguingWindow *w = openWindow();
    QCOMPARE(m_ui->texts(),
        QStringList { removed
            + QStringLiteral("。\n这些复本是为一条没有保存下来的新书目录入的，"
                             "它们的登记号现在可以重新使用。") });
    QCOMPARE(m_ui->prompts().constFirst().icon, MessageIcon::Information);
    m_ui->clear();
    QVERIFY(copiesOf(db, "TSG_TXM", key).isEmpty());
    QVERIFY(copiesOf(db, "TSG_TXMCK", key).isEmpty());
    QCOMPARE(copiesOf(db, "TSG_TXM", "RK00000001"), QStringList { "000000000000001" });
    QCOMPARE(copiesOf(db, "TSG_TXM", "RKOLD"), QStringList { "000000000000900" });

    // A new title being added in an open window keeps its copies when another opens.
    QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
    const QString adding = w->Panel3->record().value("SJHRK").toString();
    scriptCopies(*m_ui, QStringLiteral("2001-2002"));
    QTest::keyClick(w->ButtonTXM, Qt::Key_Space);
    QCOMPARE(copiesOf(db, "TSG_TXM", adding).size(), 2);
    {
        CataloguingWindow other(m_tree->state(), db, *m_clock);
        QCOMPARE(copiesOf(db, "TSG_TXM", adding).size(), 2);
    }
    // Stored, they are the title's for good: a later opening leaves them.
    w->Panel3->setText("FLH", QStringLiteral("TP312"));
    w->Panel3->setText("TITLE", QStringLiteral("建筑制图"));
    QVERIFY(w->save());
    {
        CataloguingWindow other(m_tree->state(), db, *m_clock);
    }
    QCOMPARE(copiesOf(db, "TSG_TXM", adding).size(), 2);
    QCOMPARE(copiesOf(db, "TSG_TXM", "RKOLD").size(), 1);
}

// A new title cancelled whose copies the engine will not remove: told once with the
// reason, the cancel goes through, and the copies go at the next opening.
void TestCataloguingWindow::cancelWhoseCopiesCannotGoIsTold()
{
    QSqlDatabase db = m_tree->db();
    CataloguingWindow *w = openWindow();
    QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
    const QString adding = w->Panel3->record().value("SJHRK").toString();
    scriptCopies(*m_ui, QStringLiteral("3001-3002"));
    QTest::keyClick(w->ButtonTXM, Qt::Key_Space);
    QCOMPARE(copiesOf(db, "TSG_TXM", adding).size(), 2);
    execSql(db,
        "CREATE TRIGGER refuse BEFORE DELETE ON TSG_TXM BEGIN SELECT RAISE(ABORT, 'disk full'); "
        "END");
    m_ui->clear();
    QTest::keyClick(w->Panel3->DBEdit4, Qt::Key_Escape);
    QVERIFY(!w->isEditing());
    QCOMPARE(m_ui->prompts().size(), 1);
    QCOMPARE(m_ui->prompts().at(0).icon, MessageIcon::Error);
    QVERIFY2(
        m_ui->texts().at(0).contains(QStringLiteral("disk full")), qPrintable(m_ui->texts().at(0)));
    QCOMPARE(copiesOf(db, "TSG_TXM", adding).size(), 2);

    execSql(db, "DROP TRIGGER refuse");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("删除了从未保存的新书目")));
    {
        CataloguingWindow other(m_tree->state(), db, *m_clock);
    }
    QVERIFY(copiesOf(db, "TSG_TXM", adding).isEmpty());
}

QTEST_MAIN(TestCataloguingWindow)
#include "tst_cataloguing_window.moc"
