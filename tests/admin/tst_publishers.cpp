/*
 * Exercises the publisher and issuing-unit maintenance windows against a fresh test tree opened as
 * super user. It covers publisher lookup by ISBN prefix, the checks each window makes before
 * saving, printing, and how browse-grid column widths are kept in the settings file. Each test
 * builds its own TestTree, seeds rows through addPublisher or addUnit, and drives a window by
 * clicking its frame buttons. Results are read back through scalar queries, the settings file, or
 * ScriptedInteraction, which records the message boxes raised and plays back answers queued with
 * answer().
 */
#include "admin/issuing_units_window.h"
#include "admin/publishers.h"
#include "admin/publishers_window.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "test_tree.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {
// Writes an issuing unit straight into TSG_FXDW with only its code DH and name MC, so the rows
// exist before any window opens and no window check runs on them.
void addUnit(QSqlDatabase db, const QString &code, const QString &name)
{
    execSql(db, QStringLiteral("INSERT INTO TSG_FXDW (DH, MC) VALUES (?, ?)"), { code, name });
}

// Collects `field` from each row the model reports, in row order, so a test can see what the print
// query lists.
QStringList printedColumn(QSqlQueryModel *model, const QString &field)
{
    QStringList values;
    for (int r = 0; r < model->rowCount(); ++r)
        values << model->record(r).value(field).toString();
    return values;
}

// Selects each row whose cell in `column` displays `value`; with no match the current selection is
// left as it was.
void selectRowWith(QTableView *grid, int column, const QString &value)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, column).data().toString() == value)
            grid->selectRow(r);
}
} // namespace

class TestPublishers : public QObject
{
    Q_OBJECT

private slots:
    // Lookup trims blanks and ignores letter case, so " 7-x02 " finds the row stored as "7-X02".
    // It needs the whole prefix, so "7-532" misses, and "%" is matched as a plain character, not
    // as a wildcard.
    void lookupByPrefix()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        QVERIFY(addPublisher(db,
            { QStringLiteral("7-5321"), QStringLiteral("上海文艺出版社"),
                QStringLiteral("上海") }));
        QVERIFY(addPublisher(
            db, { QStringLiteral("7-X02"), QStringLiteral("某出版社"), QStringLiteral("北京") }));
        QCOMPARE(findPublisherByPrefix(db, QStringLiteral("7-5321"))->name,
            QStringLiteral("上海文艺出版社"));
        QCOMPARE(
            findPublisherByPrefix(db, QStringLiteral(" 7-x02 "))->place, QStringLiteral("北京"));
        QVERIFY(!findPublisherByPrefix(db, QStringLiteral("7-532")));
        QVERIFY(!findPublisherByPrefix(db, QStringLiteral("7-5%")));
        // Adding "7-x02" is refused as a duplicate of "7-X02" even though the letter case differs,
        // and the count below proves the refused name never reached TSG_D_CBS.
        QVERIFY(!addPublisher(db, { QStringLiteral("7-x02"), QStringLiteral("重"), QString() }));
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_D_CBS WHERE CBS = '重'")).toInt(),
            0);
    }

    // Walks one PublishersWindow through add, edit, save and delete. Panel3, the edit panel, is
    // disabled while browsing and enabled once a record is being edited, with printing disabled
    // meanwhile.
    void publisherWindowChecksBeforeSaving()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        QVERIFY(addPublisher(db,
            { QStringLiteral("7-5321"), QStringLiteral("上海文艺出版社"),
                QStringLiteral("上海") }));
        QVERIFY(addPublisher(db,
            { QStringLiteral("7-02"), QStringLiteral("人民文学出版社"), QStringLiteral("北京") }));
        ScriptedInteraction ui;
        PublishersWindow window(tree.state(), db);
        QCOMPARE(window.frame.PageControl1->currentIndex(), 0);
        QVERIFY(!window.Panel3->isEnabled());

        // An empty name and a taken prefix: both messages, nothing saved.
        window.frame.SpeedButtonadd->click();
        QVERIFY(window.Panel3->isEnabled());
        QVERIFY(!window.frame.SpeedButtonPrint->isEnabled());
        window.DBEdit3->setText(QStringLiteral("7-02"));
        window.frame.Buttonyes->click();
        // One save reports both problems, the duplicate prefix first and the empty name second,
        // rather than stopping at the first.
        QCOMPARE(ui.texts(),
            QStringList({ QStringLiteral("ISBN号重复，请核实！"),
                QStringLiteral("刊商名称为空，请核实！") }));
        // A refused save leaves the controller editing, so Buttonno must abandon the record before
        // the count can show the two seeded rows unchanged.
        QVERIFY(window.controller()->isEditing());
        window.frame.Buttonno->click();
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_D_CBS")).toInt(), 2);
        ui.clear();

        // A row keeps its own prefix when edited; another row's is refused.
        selectRowWith(window.frame.DBGrid1, window.controller()->columnOf(QStringLiteral("ISBN")),
            QStringLiteral("7-5321"));
        window.frame.SpeedButtonedit->click();
        window.DBEdit2->setText(QStringLiteral("上海市"));
        window.frame.Buttonyes->click();
        // Saving a row under its own prefix raises no message, so the duplicate check does not
        // count the edited row against itself.
        QCOMPARE(ui.texts(), QStringList());
        QCOMPARE(
            findPublisherByPrefix(db, QStringLiteral("7-5321"))->place, QStringLiteral("上海市"));
        window.frame.SpeedButtonedit->click();
        window.DBEdit3->setText(QStringLiteral("7-02"));
        window.frame.Buttonyes->click();
        // With the name present, giving the row another publisher's prefix "7-02" yields only the
        // duplicate message.
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("ISBN号重复，请核实！") });
        window.frame.Buttonno->click();
        ui.clear();

        // A new publisher is in the printed list at once.
        window.frame.SpeedButtonadd->click();
        window.DBEdit1->setText(QStringLiteral("作家出版社"));
        window.DBEdit3->setText(QStringLiteral("7-5063"));
        window.frame.Buttonyes->click();
        QCOMPARE(ui.texts(), QStringList());
        // printQuery is read right after the save, so the new publisher must appear without
        // reopening the window.
        QVERIFY(printedColumn(window.frame.printQuery(), QStringLiteral("CBS"))
                    .contains(QStringLiteral("作家出版社")));

        // Deleting asks with the window's own question.
        ui.answer(QMessageBox::Yes);
        window.frame.SpeedButtondelet->click();
        QCOMPARE(ui.prompts().constFirst().icon, MessageIcon::Question);
        // Only the fixed opening of the question, up to the quote before the row's name, is
        // checked.
        QVERIFY(ui.texts().constFirst().startsWith(QStringLiteral("确认删除部门\"")));
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_D_CBS")).toInt(), 2);
    }

    // A list that cannot be read is refused with the engine's reason; it never prints empty.
    void printRefusesAListThatCannotBeRead()
    {
        TestTree tree;
        tree.openAsSuperUser();
        ScriptedInteraction ui;
        PublishersWindow window(tree.state(), tree.db());
        // Dropping the table after the window is built makes the print query fail, so the window
        // reports the engine's message in an error box.
        execSql(tree.db(), QStringLiteral("DROP TABLE TSG_D_CBS"));
        window.frame.SpeedButtonPrint->click();
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("数据库中没有数据表“TSG_D_CBS”。") });
        QCOMPARE(ui.prompts().constFirst().icon, MessageIcon::Error);
    }

    // Page 1 is the browse grid, where Buttonyes is hidden, and page 0 is the edit page. The
    // widths are stored under section TSGCBS, key LLNAME, and a new window applies them when it
    // shows the browse page.
    void browsePageKeepsTheColumnWidths()
    {
        TestTree tree;
        tree.openAsSuperUser();
        ScriptedInteraction ui;
        {
            PublishersWindow window(tree.state(), tree.db());
            window.frame.PageControl1->setCurrentIndex(1);
            QVERIFY(window.frame.Buttonyes->isHidden());
            const int cbs = window.controller()->columnOf(QStringLiteral("CBS"));
            // A width of 100 is what a grid column has when no layout has been saved.
            QCOMPARE(window.frame.DBGrid1->columnWidth(cbs), 100); // nothing saved yet
            window.frame.DBGrid1->setColumnWidth(cbs, 230);
            window.frame.PageControl1->setCurrentIndex(0);
            QVERIFY(!window.frame.Buttonyes->isHidden());
        }
        const QString saved = IniFile(tree.state().settingsFile())
                                  .readString(QStringLiteral("TSGCBS"), QStringLiteral("LLNAME"));
        // The saved layout begins with the CBS entry carrying the new width 230.
        QVERIFY2(saved.startsWith(QStringLiteral("出版社~CBS;230^")), qPrintable(saved));
        PublishersWindow window(tree.state(), tree.db());
        window.frame.PageControl1->setCurrentIndex(1);
        QCOMPARE(
            window.frame.DBGrid1->columnWidth(window.controller()->columnOf(QStringLiteral("CBS"))),
            230);
    }

    // A layout naming only CBS is written before the window opens. CBS gets 150, while CBD and
    // ISBN, which the layout does not mention, stay visible at the default width of 100.
    void savedLayoutLeavesOtherColumnsAlone()
    {
        TestTree tree;
        tree.openAsSuperUser();
        IniFile(tree.state().settingsFile())
            .writeString(QStringLiteral("TSGCBS"), QStringLiteral("LLNAME"),
                QStringLiteral("出版社~CBS;150^"));
        PublishersWindow window(tree.state(), tree.db());
        window.frame.PageControl1->setCurrentIndex(1);
        const BrowseEditController *c = window.controller();
        QCOMPARE(window.frame.DBGrid1->columnWidth(c->columnOf(QStringLiteral("CBS"))), 150);
        // The columns without a saved entry keep their own.
        for (const char *field : { "CBD", "ISBN" }) {
            const int column = c->columnOf(QLatin1String(field));
            QVERIFY(!window.frame.DBGrid1->isColumnHidden(column));
            QCOMPARE(window.frame.DBGrid1->columnWidth(column), 100);
        }
    }

    // The issuing-unit window keeps its layout under section TSGQKKS. Clicking add from the browse
    // page switches to page 0 without writing anything, so the width 230 is lost. Only a change of
    // tab to page 0 writes the 240.
    void issuingUnitLayoutIsSavedByTheTabOnly()
    {
        TestTree tree;
        tree.openAsSuperUser();
        addUnit(tree.db(), QStringLiteral("001"), QStringLiteral("新华书店"));
        ScriptedInteraction ui;
        IssuingUnitsWindow window(tree.state(), tree.db());
        QTabWidget *pages = window.frame.PageControl1;
        QTableView *grid = window.frame.DBGrid1;
        const int mc = window.controller()->columnOf(QStringLiteral("MC"));
        // Reopens the settings file on each call, so each check sees what the window has written
        // up to that moment.
        auto saved = [&tree] {
            return IniFile(tree.state().settingsFile())
                .readString(QStringLiteral("TSGQKKS"), QStringLiteral("LLNAME"));
        };

        // "增加" bringing the edit page back saves nothing; the buttons stay shown.
        pages->setCurrentIndex(1);
        QVERIFY(!window.frame.Buttonyes->isHidden());
        grid->setColumnWidth(mc, 230);
        window.frame.SpeedButtonadd->click();
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(saved().isEmpty());
        window.frame.Buttonno->click();

        // The tab does.
        pages->setCurrentIndex(1);
        // The 230 set before the add round trip was never stored, so the column is back at 100.
        QCOMPARE(grid->columnWidth(mc), 100);
        grid->setColumnWidth(mc, 240);
        pages->setCurrentIndex(0);
        QVERIFY2(saved().startsWith(QStringLiteral("名称~MC;240^")), qPrintable(saved()));
    }

    void issuingUnitCodes()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        addUnit(db, QStringLiteral("001"), QStringLiteral("新华书店"));
        addUnit(db, QStringLiteral("002"), QStringLiteral("图书进出口公司"));
        ScriptedInteraction ui;
        IssuingUnitsWindow window(tree.state(), db);

        // A code already used, with an empty name: both messages, then the code has focus.
        window.frame.SpeedButtonadd->click();
        window.DBEdit4->setText(QStringLiteral("001"));
        window.frame.Buttonyes->click();
        // Both problems are reported together, but unlike the publisher window the empty name
        // comes first and the duplicate code second.
        QCOMPARE(ui.texts(),
            QStringList(
                { QStringLiteral("名称为空，请核实！"), QStringLiteral("代号重复，请核实！") }));
        // The refused record is still being edited, so Buttonno abandons it before the count shows
        // the two seeded units.
        window.frame.Buttonno->click();
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_FXDW")).toInt(), 2);
        ui.clear();

        // Modifying a unit without changing its code saves.
        const int dh = window.controller()->columnOf(QStringLiteral("DH"));
        selectRowWith(window.frame.DBGrid1, dh, QStringLiteral("002"));
        window.frame.SpeedButtonedit->click();
        window.DBEdit3->setText(QStringLiteral("010-1234"));
        window.frame.Buttonyes->click();
        QCOMPARE(ui.texts(), QStringList());
        // Only TEL changes here, so the save goes through under the unit's own code 002 without a
        // duplicate message.
        QCOMPARE(scalar(db, QStringLiteral("SELECT TEL FROM TSG_FXDW WHERE DH = '002'")).toString(),
            QStringLiteral("010-1234"));

        // Changing it to another unit's code is refused by the unique code.
        window.frame.SpeedButtonedit->click();
        window.DBEdit4->setText(QStringLiteral("001"));
        window.frame.Buttonyes->click();
        // This refusal comes from the write itself, not from the check before saving. It is shown
        // as a warning with a status-bar note, and the record stays in edit mode.
        QCOMPARE(ui.texts(),
            QStringList { QStringLiteral("  代号重复以至系统写数据失败，请重新输入。") });
        QCOMPARE(ui.prompts().constFirst().icon, MessageIcon::Warning);
        QCOMPARE(window.frame.StatusBar1->currentMessage(), QStringLiteral("写数据失败。"));
        QVERIFY(window.controller()->isEditing());
        window.frame.Buttonno->click();
        // After cancelling, 001 exists exactly once and unit 002 still has its old name, so the
        // failed write changed nothing.
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_FXDW WHERE DH = '001'")).toInt(),
            1);
        QCOMPARE(scalar(db, QStringLiteral("SELECT MC FROM TSG_FXDW WHERE DH = '002'")).toString(),
            QStringLiteral("图书进出口公司"));
        ui.clear();

        // A unit added is in the printed list.
        window.frame.SpeedButtonadd->click();
        window.DBEdit1->setText(QStringLiteral("邮局"));
        window.DBEdit4->setText(QStringLiteral("003"));
        window.frame.Buttonyes->click();
        QCOMPARE(ui.texts(), QStringList());
        // The new unit appears in the print list right after the save, following the two seeded
        // codes.
        QCOMPARE(printedColumn(window.frame.printQuery(), QStringLiteral("DH")),
            QStringList({ QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003") }));
    }
};

// QTEST_MAIN is used because the tests build widgets.
QTEST_MAIN(TestPublishers)
#include "tst_publishers.moc"
