// Wiring of the acquisition windows: an order typed in the ordering window, accepted in
// the acceptance window, waits for cataloguing; vouchers stay on their tab.

#include "acquisition/acceptance_window.h"
#include "acquisition/acquisition_list_print_dialogs.h"
#include "acquisition/book_ordering_window.h"
#include "acquisition/order_dialogs.h"
#include "acquisition/order_fields_panel.h"
#include "acquisition/purchase_accounting_window.h"
#include "catalog/cataloguing.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/feature_window.h"

#include "test_tree.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lectora;

namespace {

void type(OrderFieldsPanel *panel, const QString &field, const QString &text)
{
    QLineEdit *edit = panel->edit(field);
    // A missing editor fails the running test, with the field name as the message.
    QVERIFY2(edit, qPrintable(field));
    // Focus is set first so that the Return key reaches this editor, as it would for an operator,
    // and the commit tied to Return runs.
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// Each test function and each data row gets a fresh tree opened as the super user, with a fixed
// work date. Rows inserted by one test therefore never reach the next, and the scripted prompts
// start empty every time.
class TestAcquisitionWindows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestTree> m_tree;
    // Records every prompt the windows raise and answers them as scripted. It is cleared between
    // steps so that each comparison of texts or prompts sees only that step's prompts.
    std::unique_ptr<test::ScriptedInteraction> m_ui;
    QSqlDatabase db() const { return m_tree->db(); }

private slots:
    // QtTest runs this before every test function and every data row, so each row starts from a
    // new tree. The work date set here is the day the windows stamp, which is why YDRQ and DGRQ
    // below read 2026-12-14.
    void init()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        m_tree->state().WorkDate = QDate(2026, 12, 14);
        m_ui = std::make_unique<test::ScriptedInteraction>();
    }
    void cleanup()
    {
        m_ui.reset();
        m_tree.reset();
    }

    // Follows one order from start to end. A zero copy count is refused, the corrected order
    // saves, and acceptance without a register number is refused. A transfer that fails inside
    // writes nothing, and a transfer that succeeds leaves the title in the cataloguing pick list.
    void orderAcceptCatalogue()
    {
        {
            // The block scope destroys the ordering window before the acceptance window opens over
            // the same table.
            BookOrderingWindow ordering(m_tree->state(), db());
            ordering.show();
            ordering.frame.SpeedButtonadd->click();
            type(ordering.Panel1, "TITLE", "计算机网络");
            // Zero is typed on purpose, to draw the refusal checked after the first 确定.
            type(ordering.Panel1, "FBS", "0");
            type(ordering.Panel1, "DYZRZ", "谢希仁");
            type(ordering.Panel1, "ISBN", "7-121-12345-6");
            ordering.frame.Buttonyes->click();
            // The refusal keeps the controller editing, so the fields can be corrected and saved
            // again without a new add.
            QCOMPARE(m_ui->texts(), QStringList { "预定册数必须是不小于1的整数!" });
            QVERIFY(ordering.frame.controller->isEditing());
            type(ordering.Panel1, "FBS", "4");
            type(ordering.Panel1, "YDJG", "39.8");
            ordering.frame.Buttonyes->click();
            QVERIFY(!ordering.frame.controller->isEditing());
            // ZKYF = 0 marks the order as not yet accepted. YDRQ must carry the work date from
            // init, and the save must have filled ZDRY.
            QCOMPARE(scalar(db(),
                         "SELECT COUNT(*) FROM TSG_TSZD WHERE ZKYF = 0 AND YDRQ = "
                         "'2026-12-14' AND ZDRY IS NOT NULL")
                         .toInt(),
                1);
        }
        m_ui->clear();
        AcceptanceWindow acceptance(m_tree->state(), db());
        acceptance.show();
        // Editing in the acceptance window opens the one waiting order. Its arrival date DGRQ
        // already holds the work date.
        acceptance.frame.SpeedButtonedit->click();
        QVERIFY(acceptance.frame.controller->isEditing());
        QCOMPARE(acceptance.Panel1->edit("DGRQ")->text(), "2026-12-14");
        type(acceptance.Panel1, "SDSL", "3");
        acceptance.frame.Buttonyes->click();
        QCOMPARE(m_ui->texts(), QStringList { "总括登记号不能为空！" });
        QVERIFY(acceptance.frame.controller->isEditing());

        // A failure inside the transfer keeps what was typed and writes nothing.
        m_ui->clear();
        type(acceptance.Panel1, "ZDH", "0012");
        // This trigger aborts every insert into the register table, so the transfer fails partway
        // through.
        execSql(db(),
            "CREATE TRIGGER refuse BEFORE INSERT ON TSG_TSDJ BEGIN SELECT "
            "RAISE(ABORT, 'disk full'); END");
        // The transfer first asks for confirmation, and Yes lets it go on to the failing insert.
        m_ui->answer(QMessageBox::Yes);
        acceptance.frame.Buttonyes->click();
        QVERIFY(acceptance.frame.controller->isEditing());
        QCOMPARE(acceptance.Panel1->edit("ZDH")->text(), "0012");
        QCOMPARE(acceptance.frame.StatusBar1->currentMessage(), "验收转库失败..");
        // Neither the register row nor the register number on the order was written: the failed
        // transfer leaves nothing half done.
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSDJ").toInt(), 0);
        QCOMPARE(scalar(db(), "SELECT IFNULL(ZDH, '') FROM TSG_TSZD").toString(), "");

        // With the trigger gone, the same open edit is saved again. The kept ZDH 0012 lets it pass
        // the register-number check this time.
        execSql(db(), "DROP TRIGGER refuse");
        m_ui->clear();
        m_ui->answer(QMessageBox::Yes);
        acceptance.frame.Buttonyes->click();
        QVERIFY(!acceptance.frame.controller->isEditing());
        // The first prompt is the confirmation naming the title. Its trailing spaces are part of
        // the compared text.
        QCOMPARE(m_ui->texts().first(), "将新书《计算机网络》转入新书登记库吗?  ");
        // The acceptance list held only this order, so accepting it leaves the list empty.
        QVERIFY(!acceptance.frame.controller->hasRows());
        // newBookStatement with no filter builds the cataloguing pick query. Wrapping it as a
        // subquery reads TITLE alone, and the accepted book must be its single row.
        const SearchStatement pick = newBookStatement({});
        QCOMPARE(
            stringColumn(db(), QStringLiteral("SELECT TITLE FROM (%1)").arg(pick.sql), pick.values),
            QStringList { "计算机网络" });
    }

    // 打印 serves the register tab only, and the registration list it opens ends at the
    // register row shown there; copies arrived that are no whole number are refused as
    // such, the typing kept.
    // The order's fields run down two columns in the listed order, which is also the Tab
    // order; captions name their fields; ISBN takes capitals and 13 characters at most.
    void orderFieldsRunDownTwoColumns()
    {
        // Captions sit in even grid columns, with their editors in the next odd column. TITLE
        // heads column 1 and YDJG ends it at row 9; FBS heads column 3 and ZDRY ends it.
        BookOrderingWindow ordering(m_tree->state(), db());
        ordering.show();
        QGridLayout *grid = ordering.Panel1->grid();
        // An empty cell yields null, so a wrong layout fails the comparison rather than reaching a
        // missing widget.
        auto editorAt = [grid](int row, int column) {
            QLayoutItem *item = grid->itemAtPosition(row, column);
            return item ? item->widget() : nullptr;
        };
        QCOMPARE(editorAt(0, 1), ordering.Panel1->edit("TITLE"));
        QCOMPARE(editorAt(9, 1), ordering.Panel1->edit("YDJG"));
        QCOMPARE(editorAt(0, 3), ordering.Panel1->edit("FBS"));
        QCOMPARE(editorAt(9, 3), ordering.Panel1->edit("ZDRY"));
        // Row 10 of the first editor column holds the issuing-unit list, at the foot of that
        // column.
        QCOMPARE(editorAt(10, 1), ordering.Panel1->unitList());
        auto *caption = qobject_cast<QLabel *>(editorAt(3, 0));
        QVERIFY(caption);
        QCOMPARE(caption->text(), "ISBN号");
        QCOMPARE(caption->buddy(), ordering.Panel1->edit("ISBN"));
        // The publisher editor shares row 4 of column 1 with its picker button, inside one
        // container widget. The place field CBD has no picker.
        QToolButton *picker = ordering.Panel1->pickerButton("CBS");
        QVERIFY(picker);
        QCOMPARE(picker->objectName(), "SpeedButtonCBS");
        QCOMPARE(picker->parentWidget(), editorAt(4, 1));
        QVERIFY(!ordering.Panel1->pickerButton("CBD"));

        ordering.frame.SpeedButtonadd->click();
        // The window must be active before focus changes and key clicks reach its editors.
        QVERIFY(QTest::qWaitForWindowActive(&ordering));
        ordering.Panel1->edit("TITLE")->setFocus();
        // Tab from TITLE lands on FTITLE, the next field down the first column, because the Tab
        // order follows the layout.
        QTest::keyClick(ordering.Panel1->edit("TITLE"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ordering.Panel1->edit("FTITLE"));
        QLineEdit *isbn = ordering.Panel1->edit("ISBN");
        isbn->setFocus();
        isbn->clear();
        // The 18 typed keys give '7-121-1234X-A'. Letters are raised to capitals, and keys past
        // the thirteenth character are dropped by the length limit.
        QTest::keyClicks(isbn, "7-121-1234x-abcdef");
        QCOMPARE(isbn->text(), "7-121-1234X-A");
    }

    // Ordering and acceptance lay out one order in their own words: every caption with its
    // field, down the first column (the issuing unit at its foot) and then the second, and
    // the lengths each window allows.
    void orderFieldsOfEachWindow_data()
    {
        // Each expected entry is a caption and field name, in reading order: down the first
        // column, then down the second. A length of 32767 is QLineEdit's default, meaning no limit
        // was set.
        QTest::addColumn<bool>("ordering");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("isbnLength");
        QTest::addColumn<int>("copiesLength");
        // Ordering limits ISBN to 13 characters and the copies ordered, FBS, to 12.
        QTest::newRow("图书征订") << true
                                  << QStringList { "正题名 TITLE", "副题名 FTITLE", "责任者 DYZRZ",
                                         "ISBN号 ISBN", "出版者 CBS", "出版地 CBD", "预版时间 CBRQ",
                                         "尺寸 KB", "页数 YSJS", "预订价格 YDJG", "发行单位 FXDW",
                                         "预订册数 FBS", "版本版次 BBBC", "文献类型 WXLX",
                                         "作品语种 ZPYZ", "预订日期 YDRQ", "丛编名 CBM",
                                         "丛编编者 CBBZ", "分类号 FLH", "订购号 DGH",
                                         "征订人 ZDRY" }
                                  << 13 << 12;
        // Acceptance uses 价格, 实到册数 SDSL, 出版时间, 到馆时间 DGRQ and 总括登记号 ZDH where ordering has its own
        // captions and fields, and it sets no length limits.
        QTest::newRow("新书验收") << false
                                  << QStringList { "正题名 TITLE", "副题名 FTITLE", "责任者 DYZRZ",
                                         "ISBN号 ISBN", "出版者 CBS", "出版地 CBD", "出版时间 CBRQ",
                                         "尺寸 KB", "页数 YSJS", "价格 YDJG", "发行单位 FXDW",
                                         "实到册数 SDSL", "版本版次 BBBC", "文献类型 WXLX",
                                         "到馆时间 DGRQ", "总括登记号 ZDH", "丛编名 CBM",
                                         "丛编编者 CBBZ", "分类号 FLH", "订购号 DGH",
                                         "征订人 ZDRY" }
                                  << 32767 << 32767;
    }

    void orderFieldsOfEachWindow()
    {
        QFETCH(bool, ordering);
        QFETCH(QStringList, fields);
        QFETCH(int, isbnLength);
        QFETCH(int, copiesLength);
        // The window is held through its FeatureWindow base, so whichever kind was built is
        // deleted when the row ends.
        std::unique_ptr<FeatureWindow> window;
        OrderFieldsPanel *panel = nullptr;
        if (ordering) {
            auto *w = new BookOrderingWindow(m_tree->state(), db());
            panel = w->Panel1;
            window.reset(w);
        } else {
            auto *w = new AcceptanceWindow(m_tree->state(), db());
            panel = w->Panel1;
            window.reset(w);
        }
        QCOMPARE(panel->objectName(), "Panel1");
        QGridLayout *grid = panel->grid();
        QStringList shown;
        // Stepping by two visits each caption column once, and each caption's editor is read from
        // the column to its right.
        for (int column = 0; column < grid->columnCount(); column += 2)
            for (int row = 0; row < grid->rowCount(); ++row) {
                QLayoutItem *item = grid->itemAtPosition(row, column);
                auto *caption = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
                if (!caption)
                    continue;
                QWidget *editor = grid->itemAtPosition(row, column + 1)->widget();
                // A line that shares its cell with a "..." button.
                if (!qobject_cast<QComboBox *>(editor))
                    if (auto *line = editor->findChild<QLineEdit *>())
                        editor = line;
                // The field comes from the editor's object name with its prefix removed; for
                // example, 'DBEditTITLE' becomes 'TITLE'.
                QString field = editor->objectName();
                field.remove(QRegularExpression("^DB(Edit|ComboBox)"));
                shown << caption->text() + ' ' + field;
            }
        QCOMPARE(shown, fields);
        QCOMPARE(panel->edit("ISBN")->maxLength(), isbnLength);
        QCOMPARE(panel->edit(ordering ? "FBS" : "SDSL")->maxLength(), copiesLength);
    }

    // A null copies value ends the row after the print check. The two filled rows type an invalid
    // count and expect the named refusal.
    void acceptance_data()
    {
        QTest::addColumn<bool>("registerTab");
        QTest::addColumn<QString>("copies"); // typed into 实到册数 before 验收; null: no edit
        QTest::addColumn<QString>("refusal");
        QTest::newRow("打印 on 已验收新书") << true << QString() << QString();
        QTest::newRow("打印 on 未验收订单") << false << QString() << QString();
        QTest::newRow("实到册数 7abc") << false << "7abc"
                                       << "实到册数必须是整数!";
        QTest::newRow("实到册数 0") << false << "0"
                                    << "实到册数不能小于1";
    }
    void acceptance()
    {
        QFETCH(bool, registerTab);
        QFETCH(QString, copies);
        QFETCH(QString, refusal);
        // Two register rows, numbered 0031 and 0032, and one waiting order. The window must open
        // on the register tab, TabSheet2.
        execSql(db(),
            "INSERT INTO TSG_TSDJ (SJHRK, TITLE, ZDH, SDSL, BMYN) "
            "VALUES ('RK1', '数据结构', '0031', 2, 0), ('RK2', '编译原理', '0032', 1, 0)");
        execSql(db(),
            "INSERT INTO TSG_TSZD (SJH, TITLE, ZDH, FBS, ZKYF) "
            "VALUES ('S1', '计算机网络', '0099', 3, 0)");
        AcceptanceWindow window(m_tree->state(), db());
        window.show();
        QCOMPARE(window.frame.PageControl1->currentWidget(), window.TabSheet2);
        // The selected first register row is where the registration list must end: the dialog's
        // upper bound Editzdh2 must read 0031.
        window.DBGrid2->selectRow(0);
        // Leaving the register tab must disable 打印.
        if (!registerTab)
            window.frame.PageControl1->setCurrentWidget(window.frame.editPage);
        QCOMPARE(window.SpeedButtonPrint->isEnabled(), registerTab);
        if (registerTab) {
            QString last;
            // The print dialog is rejected at once, so nothing prints; only its upper bound is
            // read.
            m_ui->onDialog([&](QDialog &dialog) {
                last = static_cast<AcceptanceListPrintDialog &>(dialog).Editzdh2->text();
                return int(QDialog::Rejected);
            });
            window.SpeedButtonPrint->click();
            QCOMPARE(last, "0031");
        }
        if (copies.isNull())
            return;
        // Editing starts from the orders page, and 打印 stays off while the edit is open.
        window.frame.SpeedButtonedit->click();
        QVERIFY(!window.SpeedButtonPrint->isEnabled());
        // A register number is given so the save gets as far as the copies check. Each bad count
        // is refused with its own message, the typed text is kept, and the two register rows stay
        // the only ones.
        type(window.Panel1, "ZDH", "0100");
        type(window.Panel1, "SDSL", copies);
        window.frame.Buttonyes->click();
        QCOMPARE(m_ui->texts(), QStringList { refusal });
        QVERIFY(window.frame.controller->isEditing());
        QCOMPARE(window.Panel1->edit("SDSL")->text(), copies);
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSDJ").toInt(), 2);
    }

    // The duplicate check starts a new order only by "确定"; "取消", Esc and the close box
    // leave the list as it was.
    void duplicateCheck_data()
    {
        // Each row names one way of closing the duplicate-check dialog and whether that way must
        // start a new order.
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("startsOrder");
        QTest::newRow("确定") << "确定" << true;
        QTest::newRow("取消") << "取消" << false;
        QTest::newRow("Esc") << "Esc" << false;
        QTest::newRow("close box") << "close box" << false;
    }
    void duplicateCheck()
    {
        QFETCH(QString, close);
        QFETCH(bool, startsOrder);
        // One order titled 计算机网络 exists, and the search for 计算机 below must find it as its only
        // match.
        execSql(db(),
            "INSERT INTO TSG_TSZD (SJH, TITLE, DYZRZ, FBS, ZKYF) "
            "VALUES ('S1', '计算机网络', '谢希仁', 3, 0)");
        BookOrderingWindow window(m_tree->state(), db());
        window.show();
        int found = 0;
        // The handler drives the dialog as an operator would and returns whatever result the
        // chosen way of closing left; the window acts on that result.
        m_ui->onDialog([&](QDialog &d) {
            auto &dialog = static_cast<OrderDuplicateCheckDialog &>(d);
            dialog.show();
            dialog.Edittitle->setText("计算机");
            dialog.ButtonCheck->click();
            found = dialog.result()->rowCount();
            if (close == "确定")
                dialog.ButtonOk->click();
            else if (close == "取消")
                dialog.ButtonCancel->click();
            else if (close == "Esc")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
            // The cast reaches QDialog::result, the accepted or rejected code, because the
            // dialog's own result() returns the table of matches.
            return static_cast<QDialog &>(dialog).result();
        });
        // SpeedButtoncc opens the duplicate check.
        window.SpeedButtoncc->click();
        QCOMPARE(found, 1);
        // Only 確定 starts an order, prefilled with the found title. None of the four ways saves
        // anything, so the table still holds one row.
        QCOMPARE(window.frame.controller->isEditing(), startsOrder);
        if (startsOrder)
            QCOMPARE(window.Panel1->edit("TITLE")->text(), "计算机网络");
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSZD").toInt(), 1);
    }

    // An engine failure in a command is told once, with the engine's own message (not as
    // a failure that escaped the window), and the window carries on.
    void failedDeleteIsToldAndTheWindowCarriesOn()
    {
        execSql(db(),
            "INSERT INTO TSG_TSZD (SJH, TITLE, DYZRZ, FBS, ZKYF) "
            "VALUES ('S1', '计算机网络', '谢希仁', 3, 0)");
        // This trigger makes every delete from the order table abort with the engine message 'disk
        // full'.
        execSql(db(),
            "CREATE TRIGGER refuse BEFORE DELETE ON TSG_TSZD BEGIN SELECT "
            "RAISE(ABORT, 'disk full'); END");
        BookOrderingWindow window(m_tree->state(), db());
        window.show();
        // Yes answers the delete confirmation; the engine failure then arrives as a second prompt.
        m_ui->answer(QMessageBox::Yes);
        QTest::mouseClick(window.frame.SpeedButtondelet, Qt::LeftButton);
        const QList<test::ScriptedInteraction::Prompt> prompts = m_ui->prompts();
        QCOMPARE(prompts.size(), 2);
        QCOMPARE(prompts.first().text, "    确定删除当前记录吗?   ");
        QCOMPARE(prompts.last().icon, MessageIcon::Error);
        QVERIFY(prompts.last().text.contains("disk full"));
        // The message must carry the engine's text without the 操作未能完成 opening, which marks a
        // failure that escaped the window.
        QVERIFY(!prompts.last().text.startsWith("操作未能完成"));
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSZD").toInt(), 1);

        // Once the trigger is dropped, the same window deletes the row, showing it kept working
        // after the failure.
        execSql(db(), "DROP TRIGGER refuse");
        m_ui->clear();
        m_ui->answer(QMessageBox::Yes);
        QTest::mouseClick(window.frame.SpeedButtondelet, Qt::LeftButton);
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSZD").toInt(), 0);
        QVERIFY(!window.frame.controller->hasRows());
    }

    // A report that cannot be run is told the same way: its own message, once per press,
    // and the print dialog stays open for another choice. Here the field dictionary offers
    // a column the order table does not have.
    void failedReportIsToldAndTheDialogCarriesOn()
    {
        // YDJG and YDRQ place the order inside the year range chosen below. The fsysdata row,
        // keyed one past the highest key, offers a field BZ for TSG_TSZD that the table does not
        // have.
        execSql(db(),
            "INSERT INTO TSG_TSZD (SJH, TITLE, DYZRZ, FBS, YDJG, YDRQ, ZKYF) "
            "VALUES ('S1', '计算机网络', '谢希仁', 3, 12.5, '2026-12-01', 0)");
        execSql(db(),
            "INSERT INTO fsysdata (KEY, Fsystem, Ftable, Ffield, Ftype, Flength, Fdec, Fcname) "
            "VALUES ((SELECT MAX(KEY) + 1 FROM fsysdata), 'TSG', 'TSG_TSZD', 'BZ', 'A', 40, 0, "
            "'备注')");
        BookOrderingWindow window(m_tree->state(), db());
        window.show();
        bool stayedOpen = false;
        m_ui->onDialog([&](QDialog &d) {
            auto &dialog = static_cast<OrderListPrintDialog &>(d);
            dialog.show();
            dialog.DateTimePicker1->setDate(QDate(2026, 1, 1));
            dialog.DateTimePicker2->setDate(QDate(2026, 12, 31));
            // Offered columns and check-list items share their index, so item i is ticked when
            // column i is BZ.
            const QList<OfferedColumn> offered = dialog.offered();
            for (int i = 0; i < offered.size(); ++i)
                if (offered.at(i).field == "BZ")
                    dialog.CheckListBoxzd->item(i)->setCheckState(Qt::Checked);
            // Print and then Preview each run the report and each fail on BZ, giving the two
            // prompts checked below. The dialog must still be visible after both.
            QTest::mouseClick(dialog.ButtonPrint, Qt::LeftButton);
            QTest::mouseClick(dialog.ButtonPreview, Qt::LeftButton);
            stayedOpen = dialog.isVisible();
            QTest::mouseClick(dialog.ButtonClose, Qt::LeftButton);
            return dialog.result();
        });
        QTest::mouseClick(window.frame.SpeedButtonPrint, Qt::LeftButton);
        QVERIFY(stayedOpen);
        const QList<test::ScriptedInteraction::Prompt> prompts = m_ui->prompts();
        QCOMPARE(prompts.size(), 2);
        for (const test::ScriptedInteraction::Prompt &prompt : prompts) {
            // Both prompts carry the same title, the same error icon and the same message naming
            // the missing field.
            QCOMPARE(prompt.title, "Vantry科技");
            QCOMPARE(prompt.text, QStringLiteral("报表的数据字段 BZ 不在查出的数据中。"));
            QCOMPARE(prompt.icon, MessageIcon::Error);
        }
        QVERIFY(window.isVisible());
    }

    // An order already accepted asks before it is edited; No leaves the row unedited.
    void acceptedOrderAsksBeforeEditing()
    {
        // ZKYF = 1 marks this order as already accepted into the register.
        execSql(db(),
            "INSERT INTO TSG_TSZD (SJH, TITLE, DYZRZ, FBS, ZKYF) "
            "VALUES ('S1', '计算机网络', '谢希仁', 3, 1)");
        BookOrderingWindow window(m_tree->state(), db());
        window.show();
        // Every state change is recorded, so No can be shown to cause none at all, not even a
        // passing one.
        QList<BrowseEditController::State> states;
        connect(window.frame.controller, &BrowseEditController::stateChanged, this,
            [&](BrowseEditController::State s) { states << s; });
        m_ui->answer(QMessageBox::No);
        QTest::mouseClick(window.frame.SpeedButtonedit, Qt::LeftButton);
        QCOMPARE(m_ui->texts(), QStringList { "该订单已验收转入新书登记库，确定要修改吗?" });
        QVERIFY(!window.frame.controller->isEditing());
        QVERIFY(states.isEmpty());

        m_ui->answer(QMessageBox::Yes);
        QTest::mouseClick(window.frame.SpeedButtonedit, Qt::LeftButton);
        QVERIFY(window.frame.controller->isEditing());
        // Yes brings exactly one change, into Edit, with the row's title loaded.
        QCOMPARE(states, QList { BrowseEditController::State::Edit });
        QCOMPARE(window.Panel1->edit("TITLE")->text(), "计算机网络");
    }

    void vouchersStayOnTheirTab()
    {
        PurchaseAccountingWindow window(m_tree->state(), db());
        window.show();
        // 浏览 is off on the tab the window opens with.
        QVERIFY(!window.SpeedButtonll->isEnabled());
        // The new voucher is added on the periodicals tab.
        window.showKind(VoucherKind::Periodicals);
        window.frame.SpeedButtonadd->click();
        // Changing tabs is refused while a voucher is edited.
        QVERIFY(!window.showKind(VoucherKind::Books));
        // Invoice number, copies and amount are typed before the save.
        type(window.Panel1, "FPNO", "P-7");
        type(window.Panel1, "FBS", "12");
        type(window.Panel1, "CGJE", "360");
        window.frame.Buttonyes->click();
        QVERIFY(!window.frame.controller->isEditing());
        QVERIFY(window.frame.controller->hasRows());
        QCOMPARE(window.frame.StatusBar1->currentMessage(), "写数据成功。");
        // After the save, switching to books is allowed and shows no rows, because the one voucher
        // belongs to periodicals. Its SJLB is stored as '1'.
        QVERIFY(window.showKind(VoucherKind::Books));
        QVERIFY(!window.frame.controller->hasRows());
        QCOMPARE(scalar(db(), "SELECT SJLB FROM TSG_TSJF WHERE FPNO = 'P-7'").toString(), "1");
        // Column 5 of the periodical voucher browse list must be the field gsdz.
        QCOMPARE(voucherBrowseColumns(VoucherKind::Periodicals).at(5).field, "gsdz");
    }
};

// QTEST_MAIN creates the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestAcquisitionWindows)
#include "tst_acquisition_windows.moc"
