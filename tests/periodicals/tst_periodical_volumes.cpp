#include "catalog/batch_write_off_dialog.h"
#include "periodicals/bound_volume_dialogs.h"
#include "periodicals/bound_volumes.h"
#include "periodicals/periodical_tables.h"
#include "periodicals/volume_write_off.h"
#include "periodicals/volume_write_off_window.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "test_tree.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabBar>
#include <QtTest>

using namespace lectora;
using namespace lectora::periodicals;
using namespace lectora::test;

namespace {

// Chooses the item `text` of one of the window's pop-up menus, as the operator does.
void chooseMenuItem(QWidget &window, const QString &text)
{
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == text)
            return action->trigger();
    QFAIL(qPrintable(QStringLiteral("no menu item ") + text));
}

void catalogueTitle(QSqlDatabase db, const QString &key, const QString &title, int HDCS = 0)
{
    insertRow(db, kCatalogue,
        { { "RKSJH", key }, { "TITLE", title }, { "SKH", "I207/" + key }, { "HDCS", HDCS } });
}

void volume(QSqlDatabase db, const QString &key, int HDXH, const QString &number)
{
    insertRow(db, kBoundVolumes,
        { { "RKSJH", key }, { "HDXH", HDXH }, { "BINDBH", number }, { "QH", "1-6" } });
}

// Types the first number of a batch and leaves the field with Enter, as at the keyboard:
// the number is checked there, and "注销" is offered only for a good one.
void typeFirstNumber(BatchWriteOffDialog &dialog, const QString &number)
{
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.EditBIN->setFocus();
    dialog.EditBIN->setText(number);
    QTest::keyClick(dialog.EditBIN, Qt::Key_Return);
}

int titleVolumes(QSqlDatabase db, const QString &key)
{
    return scalar(db, "SELECT HDCS FROM TSG_QKBM WHERE RKSJH = ?", { key }).toInt();
}

} // namespace

class TestPeriodicalVolumes : public QObject
{
    Q_OBJECT

private slots:
    // The proposals continue after the highest number of the proper length as a digit
    // string: no integer range, and stray numbers of other shapes are ignored.
    void proposals_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("proposed");
        QTest::newRow("empty table")
            << QStringList() << 15 << QStringList { "000000000000001", "000000000000002" };
        QTest::newRow("carry") << QStringList { "000000000000009", "000000000000003" } << 15
                               << QStringList { "000000000000010", "000000000000011" };
        QTest::newRow("beyond 32 bits") << QStringList { "000004294967295" } << 15
                                        << QStringList { "000004294967296", "000004294967297" };
        QTest::newRow("15 nines") << QStringList { "999999999999998" } << 15
                                  << QStringList { "999999999999999", "1000000000000000" };
        QTest::newRow("short and non-numeric numbers ignored")
            << QStringList { "000000000000005", "99", "ABC000000000009", "0000000000000077" } << 15
            << QStringList { "000000000000006", "000000000000007" };
    }
    void proposals()
    {
        QFETCH(QStringList, stored);
        QFETCH(int, length);
        QFETCH(QStringList, proposed);
        TestTree tree;
        tree.openAsSuperUser();
        int n = 0;
        for (const QString &number : stored)
            volume(tree.db(), "K", ++n, number);
        QCOMPARE(proposedRegistrationNumbers(tree.db(), length, int(proposed.size())), proposed);
    }

    // The volume count follows the volumes in the same transaction: a batch continues the
    // numbering, a failed insert leaves count and volumes alone, a delete never counts
    // below the volumes there are.
    void volumeCount()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        catalogueTitle(db, "RK1", "读者");
        for (int i = 1; i <= 3; ++i)
            addBoundVolume(
                db, kCatalogue, "RK1", i, { .BINDBH = QString::number(i).rightJustified(15, '0') });
        QCOMPARE(titleVolumes(db, "RK1"), 3);
        QCOMPARE(highestVolumeNo(db, "RK1"), 3);
        QCOMPARE(highestVolumeNo(db, "NONE"), 0);

        execSql(db,
            "CREATE TRIGGER refuse BEFORE INSERT ON TSG_QKBIND BEGIN "
            "SELECT RAISE(ABORT, 'disk full'); END");
        QVERIFY_THROWS_EXCEPTION(
            DbError, addBoundVolume(db, kCatalogue, "RK1", 4, { .BINDBH = "000000000000004" }));
        execSql(db, "DROP TRIGGER refuse");
        QCOMPARE(titleVolumes(db, "RK1"), 3);

        // A count damaged to 0 is mended by the next change, never made negative.
        execSql(db, "UPDATE TSG_QKBM SET HDCS = 0");
        deleteBoundVolume(db, kCatalogue, "RK1", 3);
        QCOMPARE(titleVolumes(db, "RK1"), 2);
        deleteBoundVolume(db, kCatalogue, "RK1", 2);
        deleteBoundVolume(db, kCatalogue, "RK1", 1);
        QCOMPARE(titleVolumes(db, "RK1"), 0);
        QVERIFY_THROWS_EXCEPTION(
            DbError, addBoundVolume(db, "TSG_QKBM; DROP TABLE TSG_QKBM", "RK1", 1, {}));
    }

    // A volume the engine refuses is told with the dialog's words and the reason; the
    // title keeps its volumes and count.
    void batchDialogTellsAFailedVolume()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        ScriptedInteraction ui;
        catalogueTitle(db, "RK1", "读者");
        execSql(db,
            "CREATE TRIGGER refuse BEFORE INSERT ON TSG_QKBIND BEGIN "
            "SELECT RAISE(ABORT, 'disk full'); END");
        BoundVolumeBatchDialog dialog({ kCatalogue, "RK1" }, db, tree.state());
        dialog.Editcs->setText("1");
        dialog.buildList();
        dialog.EditJH->setText("12");
        QVERIFY(!dialog.EditBH->text().isEmpty());
        QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("  增加合订本失败!   \ndisk full") });
        QCOMPARE(ui.prompts().constFirst().icon, MessageIcon::Error);
        QCOMPARE(titleVolumes(db, "RK1"), 0);
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TSG_QKBIND").toInt(), 0);
    }

    void registrationNumberChecks()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        volume(db, "RK1", 1, "000000000000001");
        volume(db, "RK1", 2, "000000000000002");
        QVERIFY(registrationNumberUsed(db, "000000000000001"));
        // Editing a volume may keep its own number, not take another's.
        QVERIFY(!registrationNumberUsed(db, "000000000000001", "RK1", 1));
        QVERIFY(registrationNumberUsed(db, "000000000000002", "RK1", 1));
        QVERIFY(registrationNumberUsed(db, "000000000000001", "RK2", 1));
    }

    // The batch numbers: a series written with leading zeros keeps its width, a plain
    // number grows; a number of the range already used is refused.
    void batchNumbers_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("0098") << "0098" << QStringList { "0098", "0099", "0100" };
        QTest::newRow("98") << "98" << QStringList { "98", "99", "100" };
    }
    void batchNumbers()
    {
        QFETCH(QString, first);
        QFETCH(QStringList, numbers);
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        WriteoffBatchRequest request;
        request.rowCount = 3;
        request.usedNumber = [db](const QStringList &n) { return usedVolumeWriteoffNumber(db, n); };
        BatchWriteOffDialog dialog(request);
        typeFirstNumber(dialog, first);
        dialog.ButtonOK->click();
        QVERIFY(dialog.result().confirmed);
        QCOMPARE(dialog.result().numbers, numbers);
    }

    void singleWriteoffDateAsTyped()
    {
        TestTree tree;
        tree.openAsSuperUser();
        ScriptedInteraction ui;
        QSqlDatabase db = tree.db();
        catalogueTitle(db, "RK1", "读者", 1);
        volume(db, "RK1", 1, QStringLiteral("000000000000001"));
        VolumeWriteOffWindow window(db, tree.state());
        chooseMenuItem(window, QStringLiteral("注销当前期刊"));
        window.DBEditZXNO->setText(QStringLiteral("0001"));
        // An impossible date is refused, never replaced by the working date.
        window.DBEditZXDATE->setText(QStringLiteral("2026-02-30"));
        window.Buttonyes->click();
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("注销日期不是有效日期：2026-02-30") });
        QCOMPARE(window.DBEditZXDATE->text(), QStringLiteral("2026-02-30"));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TSG_QKBIND WHERE ZXNO IS NOT NULL").toInt(), 0);
        window.DBEditZXDATE->setText(QStringLiteral("2026-02-03"));
        window.Buttonyes->click();
        QCOMPARE(scalar(db, "SELECT ZXNO || ' ' || ZXDATE FROM TSG_QKBIND").toString(),
            QStringLiteral("0001 2026-02-03"));
    }

    void batchWriteoffAndRestore()
    {
        TestTree tree;
        tree.openAsSuperUser();
        ScriptedInteraction ui;
        QSqlDatabase db = tree.db();
        catalogueTitle(db, "RK1", "读者", 3);
        for (int i = 1; i <= 3; ++i)
            volume(db, "RK1", i, QString::number(i).rightJustified(15, '0'));
        insertRow(db, kBoundVolumes,
            { { "RKSJH", "RK9" }, { "HDXH", 1 }, { "BINDBH", "9" }, { "ZXNO", "0099" } });

        VolumeWriteOffWindow window(db, tree.state());
        QCOMPARE(window.list()->rowCount(), 3);
        // No selection: the whole list only after the operator says so.
        ui.answer(QMessageBox::No);
        chooseMenuItem(window, QStringLiteral("批量注销期刊"));
        QCOMPARE(ui.prompts().size(), 1);
        QVERIFY(ui.texts().first().contains("3"));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TSG_QKBIND WHERE ZXNO IS NOT NULL").toInt(), 1);

        // 0098 would give 0099, which a volume of another title carries: refused.
        ui.answer(QMessageBox::Yes);
        ui.answer(QMessageBox::Ok);
        ui.onDialog([](QDialog &d) {
            auto &dialog = static_cast<BatchWriteOffDialog &>(d);
            typeFirstNumber(dialog, "0098");
            dialog.ButtonOK->click();
            return dialog.result().confirmed ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        chooseMenuItem(window, QStringLiteral("批量注销期刊"));
        QVERIFY(ui.texts().last().contains("0099"));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TSG_QKBIND WHERE ZXNO IS NOT NULL").toInt(), 1);

        ui.answer(QMessageBox::Yes);
        ui.onDialog([](QDialog &d) {
            auto &dialog = static_cast<BatchWriteOffDialog &>(d);
            typeFirstNumber(dialog, "0100");
            dialog.EditRSN->setText("破损");
            dialog.ButtonOK->click();
            return int(QDialog::Accepted);
        });
        chooseMenuItem(window, QStringLiteral("批量注销期刊"));
        QCOMPARE(stringColumn(db, "SELECT ZXNO FROM TSG_QKBIND WHERE RKSJH = 'RK1' ORDER BY HDXH"),
            QStringList({ "0100", "0101", "0102" }));
        QCOMPARE(window.list()->rowCount(), 0); // they left the holdings tab
        QCOMPARE(titleVolumes(db, "RK1"), 3); // written off, still counted

        window.setTab(VolumeTab::WrittenOff);
        QCOMPARE(window.list()->rowCount(), 3);
        restoreVolumes(db, { { "RK1", 1 }, { "RK1", 2 } });
        QCOMPARE(scalar(db,
                     "SELECT COUNT(*) FROM TSG_QKBIND WHERE RKSJH = 'RK1' AND ZXNO IS NULL "
                     "AND ZXDATE IS NULL AND ZXREASON IS NULL")
                     .toInt(),
            2);
    }
};

QTEST_MAIN(TestPeriodicalVolumes)
#include "tst_periodical_volumes.moc"
