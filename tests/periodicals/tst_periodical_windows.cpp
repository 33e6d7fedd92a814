/*
 * Drives the periodical windows through Qt Test as an operator would, against a database opened by
 * TestTree, checking both the widgets and the rows left behind. ScriptedInteraction stands in for
 * the operator at each message box and dialog: answer() sets the reply to the confirmation a click
 * raises, onDialog() supplies a handler whose returned int becomes the dialog's result, and
 * texts() and prompts() record what was shown. Each test seeds rows with execSql, opens one
 * window, clicks and types, then reads tables back through scalar or count. Closed windows are
 * flushed with the deferred deletes before TestTree is destroyed.
 */
#include "periodicals/article_indexing_window.h"
#include "periodicals/checkin_window.h"
#include "periodicals/issue_dialogs.h"
#include "periodicals/periodical_catalogue_window.h"
#include "periodicals/subscription_window.h"
#include "periodicals/title_picker_dialog.h"
#include "platform/sql_query.h"
#include "shell/browse_edit_controller.h"
#include "shell/code_table_picker.h"
#include "shell/tool_panel.h"
#include "test_tree.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using namespace lectora::periodicals;
using namespace lectora::test;

namespace {

// Returns the first column of the first row as an int, so it serves both COUNT(*) queries and
// plain integer columns such as DGYEAR; a null or non-numeric value comes back as 0.
int count(QSqlDatabase db, const QString &sql)
{
    return scalar(db, sql).toInt();
}

// Replaces an edit's text the way the operator would, so the edit's own filters and upper-casing
// act on each key.
void type(QLineEdit *edit, const QString &text)
{
    // Focus comes first so the key events reach this edit, and so that moving focus elsewhere
    // later triggers the field's on-leave handling.
    edit->setFocus();
    // keyClicks inserts at the cursor, so without clearing, the typed text would be appended to
    // what the edit already holds.
    edit->clear();
    // Key clicks for what a keyboard types here; Chinese comes through the input method.
    if (QString::fromLatin1(text.toLatin1()) == text)
        QTest::keyClicks(edit, text);
    else
        edit->setText(text);
}

} // namespace

// The windows run their rules: a subscription made, priced and transferred, its issues
// checked in through the two dialogs, the title pre-catalogued and transferred, and the
// catalogued title shown by the cataloguing window.
class TestPeriodicalWindows : public QObject
{
    Q_OBJECT

private slots:
    // One long scenario whose steps depend on one another: the subscription saved here is what the
    // check-in, pre-cataloguing and cataloguing windows later find, so the steps cannot be
    // reordered.
    void deskFromMenuToCatalogue()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        // Created before any window so that every message box and dialog the windows raise is
        // answered and recorded by it.
        ScriptedInteraction script;
        // A fixed work date makes the order date stored on transfer (YDRQ, compared below)
        // predictable.
        tree.state().WorkDate = QDate(2025, 11, 20);

        auto *orders = new SubscriptionWindow(db, tree.state());
        orders->show();
        orders->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(orders));
        // The transfer button starts disabled while there is no subscription to transfer.
        QVERIFY(!orders->SpeedButtonzk->isEnabled());
        QCOMPARE(orders->toolPanel()->buttons().first()->text(), QStringLiteral("查重"));
        // Opens a blank record in editing mode; the fields typed below go into that record.
        orders->addSubscription();
        QVERIFY(orders->controller()->isEditing());
        type(orders->DBEditTITLE, QStringLiteral("读者"));
        orders->DBComboBoxQKLX->setCurrentText(QStringLiteral("双月刊"));
        type(orders->DBEditDGDJ, QStringLiteral("3"));
        type(orders->DBEditCN, QStringLiteral("62-1118"));
        type(orders->DBEditZRZ, QStringLiteral("读者杂志社")); // leaving the serial number
        // Focus leaving the serial number put "CN" before it.
        QCOMPARE(orders->DBEditCN->text(), QStringLiteral("CN62-1118"));
        // 18.00 agrees with the single price of 3 taken over the six issues of a bimonthly year.
        QCOMPARE(orders->DBEditDGZJ->text(), QStringLiteral("18.00"));
        // A new frequency prices the year again, unless the operator typed the price.
        orders->DBComboBoxQKLX->setCurrentText(QStringLiteral("月刊"));
        // setCurrentText does not emit activated, which Qt emits only for user choices, so the
        // test emits it to reach the repricing tied to that signal.
        emit orders->DBComboBoxQKLX->activated(orders->DBComboBoxQKLX->currentIndex());
        // Monthly gives 3 × 12 = 36.00.
        QCOMPARE(orders->DBEditDGZJ->text(), QStringLiteral("36.00"));
        type(orders->DBEditDGZJ, QStringLiteral("30"));
        emit orders->DBComboBoxQKLX->activated(orders->DBComboBoxQKLX->currentIndex());
        QCOMPARE(orders->DBEditDGZJ->text(), QStringLiteral("30"));
        // Zero copies is refused on save, and the window stays in editing mode.
        type(orders->DBEditDJCS, QStringLiteral("0"));
        orders->frame.Buttonyes->click();
        QCOMPARE(script.texts().last(), QStringLiteral("  订购份数应为不小于1的整数！  "));
        type(orders->DBEditDJCS, QStringLiteral("2"));
        // With 2 copies the save goes through; the query then finds exactly one row holding the
        // typed price of 30 and the 2 copies.
        orders->frame.Buttonyes->click();
        QVERIFY(!orders->controller()->isEditing());
        QCOMPARE(
            count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKZD WHERE DGZJ = 30 AND DJCS = 2")),
            1);

        // Yes answers the confirmation raised by the transfer click.
        script.answer(QMessageBox::Yes);
        orders->SpeedButtonzk->click();
        QCOMPARE(script.prompts().last().text, QStringLiteral("  该记录成功转入期刊登记库!   "));
        // Ordered in one year for the next, the title waits for the check-in to give its
        // year.
        QCOMPARE(scalar(db, QStringLiteral("SELECT YDRQ FROM TSG_QKZD")).toString(),
            QStringLiteral("2025-11-20"));
        // The transferred arrival row has no order year yet.
        QCOMPARE(
            count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKDL WHERE DGYEAR IS NULL")), 1);
        QCOMPARE(script.prompts().last().icon, MessageIcon::Information);
        // A second transfer of the same subscription only reports that it was already transferred;
        // the arrival table still holds a single row.
        script.answer(QMessageBox::Yes);
        orders->SpeedButtonzk->click();
        QCOMPARE(script.prompts().last().text, QStringLiteral("  该记录已转入期刊登记库!     "));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKDL")), 1);
        orders->close();

        // Check-in: the issue list adds an issue through the issue dialog; a dialog left
        // without "确定" saves nothing.
        auto *checkin = new CheckinWindow(db, tree.state());
        checkin->show();
        checkin->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(checkin));
        // The check-in button is enabled now that an arrival row exists.
        QVERIFY(checkin->SpeedButtondj->isEnabled());
        // The handler answers the received-issues list. QVERIFY and QCOMPARE return from the
        // enclosing function on failure, which must return void, so inside these int-returning
        // handlers they are wrapped in lambdas that are called at once; a failure is still
        // recorded.
        script.onDialog([&](QDialog &d) {
            auto &list = static_cast<ReceivedIssuesDialog &>(d);
            [&] { QVERIFY2(!list.SpeedButtonedit->isEnabled(), "no issue to change yet"); }();
            // Installed before the add click so that it answers the issue dialog that click opens.
            script.onDialog([](QDialog &issue) {
                auto &dialog = static_cast<IssueCheckinDialog &>(issue);
                // The issue dialog starts with the subscription's single price, formatted with two
                // decimals.
                [&] { QCOMPARE(dialog.DBEditDGDJ->text(), QStringLiteral("3.00")); }();
                dialog.DBEditQH->setText(QStringLiteral("1"));
                dialog.Buttonyes->click();
                // An issue number alone is not enough: "确定" with no copies keeps the dialog open,
                // and the refusal is the message checked after the list closes.
                [&] { QCOMPARE(dialog.result(), int(QDialog::Rejected)); }(); // no copies yet
                dialog.DBEditFBS->setText(QStringLiteral("2"));
                // Enter on "确定(&Y)" presses it.
                QTest::keyClick(dialog.Buttonyes, Qt::Key_Return);
                // After Enter the dialog is accepted, and this result is handed back as the result
                // of its exec.
                return dialog.result();
            });
            list.SpeedButtonadd->click();
            // The second issue dialog is left rejected, so issue 2 must not be saved; the count of
            // 1 below shows this.
            script.onDialog([](QDialog &issue) {
                static_cast<IssueCheckinDialog &>(issue).DBEditQH->setText(QStringLiteral("2"));
                return int(QDialog::Rejected);
            });
            list.SpeedButtonadd->click();
            // With one issue in the list, deleting becomes possible.
            [&] { QVERIFY(list.SpeedButtondelet->isEnabled()); }();
            return int(QDialog::Accepted);
        });
        checkin->SpeedButtondj->click();
        // contains rather than last, because other messages can follow the refusal before the list
        // closes.
        QVERIFY(script.texts().contains(QStringLiteral("  复本数为空！    ")));
        QCOMPARE(
            count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKFQ WHERE QH = '1' AND FBS = 2")),
            1);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKFQ")), 1);
        // The lower grid lists the issues of the current arrival, here the single issue saved.
        QCOMPARE(checkin->DBGrid2->model()->rowCount(), 1);
        checkin->close();

        // Pre-cataloguing picks the arrival record and transfers the finished title.
        auto *pre = new PeriodicalCatalogueWindow(CatalogueKind::PreCatalogue, db, tree.state());
        pre->show();
        pre->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(pre));
        // The object name distinguishes the pre-cataloguing form from the cataloguing form built
        // by the same class.
        QCOMPARE(pre->objectName(), QStringLiteral("Formtsgqkyb"));
        script.onDialog([](QDialog &d) {
            auto &picker = static_cast<PeriodicalTitlePickerDialog &>(d);
            // Shown so that the header has real geometry for the visibility check below.
            picker.show();
            picker.Edittitle->setText(QStringLiteral("读"));
            // The search keeps titles containing "读", which leaves the single arrival.
            picker.Buttonxz->click();
            [&] {
                QCOMPARE(picker.TitlePickQuery->rowCount(), 1);
                // The wide second column's title is where the operator can see it.
                const QHeaderView *header = picker.DBGrid1->horizontalHeader();
                // Looked up by name from the query's record, so a change in column order is caught
                // by the visual-index check rather than hidden.
                const int column = picker.TitlePickQuery->record().indexOf("ZRZ");
                QCOMPARE(header->visualIndex(column), 1);
                const QString title
                    = picker.TitlePickQuery->headerData(column, Qt::Horizontal).toString();
                QCOMPARE(title, QStringLiteral("责任者"));
                const int textWidth = header->fontMetrics().horizontalAdvance(title);
                // Finds the caption's left edge: at the section start when left-aligned, otherwise
                // centred. Example: a section at 80 that is 200 wide, with text 60 wide, puts the
                // text at 80 + (200 − 60)/2 = 150, so its right edge is 210, which must lie inside
                // the viewport.
                const int textLeft = (header->defaultAlignment() & Qt::AlignLeft)
                    ? header->sectionViewportPosition(column)
                    : header->sectionViewportPosition(column)
                        + (header->sectionSize(column) - textWidth) / 2;
                QVERIFY(textLeft + textWidth < header->viewport()->width());
            }();
            picker.Buttonyes->click();
            return picker.result();
        });
        // Picking opens the picker above and, once it is accepted, starts a new record filled from
        // the chosen arrival.
        pre->SpeedButtonxz->click();
        QVERIFY(pre->controller()->isEditing());
        QCOMPARE(pre->DBEditTITLE->text(), QStringLiteral("读者"));
        // Saving without a class number is refused with the message checked next.
        pre->frame.Buttonyes->click();
        QCOMPARE(script.texts().last(),
            QStringLiteral("  期刊预编时期刊的期刊分类号不能为空， 请输入！  "));
        type(pre->DBEditFLH, QStringLiteral("z228"));
        type(pre->DBEditPJH, QStringLiteral("7"));
        pre->frame.Buttonyes->click();
        QVERIFY(!pre->controller()->isEditing());
        // The shelf mark joins the class number, upper-cased from "z228", and the shelf number
        // with a slash: Z228 + "/" + 7.
        QCOMPARE(scalar(db, QStringLiteral("SELECT SKH FROM TSG_QKYB")).toString(),
            QStringLiteral("Z228/7"));
        // A transfer the library refuses is one box: the window's words, then why.
        execSql(db,
            QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON TSG_QKYB "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        // Counting prompts shows that the failure adds exactly one box, holding the window's
        // message and the engine's reason on two lines.
        const qsizetype toldBefore = script.prompts().size();
        pre->SpeedButtonzk->click();
        QCOMPARE(script.prompts().size(), toldBefore + 1);
        QCOMPARE(script.prompts().last().text, QStringLiteral("  期刊转库失败!  \ndisk full"));
        QCOMPARE(script.prompts().last().icon, MessageIcon::Error);
        // Without the trigger the same transfer succeeds.
        execSql(db, QStringLiteral("DROP TRIGGER refuse"));
        pre->SpeedButtonzk->click();
        QCOMPARE(script.prompts().last().text, QStringLiteral("  期刊转库成功!  "));
        QCOMPARE(script.prompts().last().icon, MessageIcon::Information);
        // The arrival record was described for its year already: picking it again asks.
        script.onDialog([](QDialog &d) {
            auto &picker = static_cast<PeriodicalTitlePickerDialog &>(d);
            picker.Buttonxz->click();
            picker.Buttonyes->click();
            return picker.result();
        });
        // No answers the "already described" question, so picking stops and no new record is
        // opened.
        script.answer(QMessageBox::No);
        pre->SpeedButtonxz->click();
        QCOMPARE(script.texts().last(),
            QStringLiteral("  该期刊本年度已经预编或编目，还要再选择吗？  "));
        QVERIFY(!pre->controller()->isEditing());
        pre->close();

        auto *catalogue = new PeriodicalCatalogueWindow(CatalogueKind::Catalogue, db, tree.state());
        catalogue->show();
        catalogue->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(catalogue));
        // The cataloguing window offers no add button.
        QVERIFY(catalogue->frame.SpeedButtonadd->isHidden());
        // The one title transferred from pre-cataloguing, shelf mark included, is the window's
        // only row.
        QCOMPARE(catalogue->controller()->rowCount(), 1);
        QCOMPARE(catalogue->controller()->value(QStringLiteral("SKH")).toString(),
            QStringLiteral("Z228/7"));
        catalogue->close();
        // The closed windows let go of the database before the tree goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The order's fields are captioned and visited by Tab in the order they are laid out,
    // the "..." buttons passed by; the publisher's fields follow.
    void subscriptionFieldsInTheirOrder()
    {
        TestTree tree;
        tree.openAsSuperUser();
        ScriptedInteraction script;
        auto *orders = new SubscriptionWindow(tree.db(), tree.state());
        orders->show();
        orders->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(orders));
        orders->addSubscription();
        QVERIFY(orders->controller()->isEditing());
        const QStringList order { "DBEditTITLE", "DBEditISSN", "DBEditCN", "DBComboBoxQKLX",
            "DBEditCGFS", "DBEditQZDQ", "DBEditDGZJ", "DBEditDJCS", "DBEditDGDJ", "DBEditYDRQ",
            "DBEditYFDH", "DBEditZRZ", "DBEditZPYZ", "DBEditCKN", "DBEditTKN", "DBEditBJB",
            "DBEditBJBDH", "DBEditBJBLXR", "DBEditBJBKHYH", "DBEditBJBZH", "DBEditBJBTXDZ" };
        // The number of copies keeps the focus until it holds one.
        orders->DBEditDJCS->setText(QStringLiteral("2"));
        // The tab walk starts from the title and records each focused field until it has as many
        // names as the expected order.
        orders->DBEditTITLE->setFocus();
        QStringList visited { QApplication::focusWidget()->objectName() };
        while (visited.size() < order.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
        // Maps each caption text to its buddy widget, so captions can be checked against the
        // fields they label.
        QMap<QString, const QWidget *> captioned;
        for (const QLabel *label : orders->findChildren<QLabel *>())
            if (label->buddy())
                captioned.insert(label->text(), label->buddy());
        QCOMPARE(captioned.value(QStringLiteral("题  名")), orders->DBEditTITLE);
        QCOMPARE(captioned.value(QStringLiteral("出版频率")), orders->DBComboBoxQKLX);
        QCOMPARE(captioned.value(QStringLiteral("通信地址")), orders->DBEditBJBTXDZ);
        // A field with a picker shares its cell, and its caption, with its "..." button.
        QCOMPARE(orders->SpeedButtonCGFS->objectName(), QStringLiteral("SpeedButtonCGFS"));
        // The "..." button and its line edit share a parent, which is the cell widget that the
        // caption's buddy points to.
        QCOMPARE(orders->SpeedButtonCGFS->parentWidget(), orders->DBEditCGFS->parentWidget());
        QCOMPARE(captioned.value(QStringLiteral("采购方式")), orders->DBEditCGFS->parentWidget());
        // Enter after 通信地址 walks 确定, 取消 and 复制前条记录, then round to the first field.
        orders->DBEditBJBTXDZ->setFocus();
        QStringList walked;
        // Four presses of Enter from the last field step through the frame's buttons and the copy
        // box, then return to the first field.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, QStringList({ "Buttonyes", "Buttonno", "CheckBoxcopy", "DBEditTITLE" }));
        // Enter on "确定" only moved the focus there and did not save: editing is still on.
        QVERIFY(orders->controller()->isEditing());
        // Cancelling leaves no record behind.
        orders->frame.Buttonno->click();
        orders->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each window over periodical titles lays out its own fields, captioned in its own
    // words, row by row; and each keeps the title's codes alike: the serial number and the
    // class number in capitals, "CN" put before a serial number left without it, the ISSN
    // refusing what no ISSN holds.
    void titlePagesKeepTheirFieldsAndCodes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<bool>("classNumber");
        // An empty value marks tables whose layout has no language field, and it skips the picker
        // check.
        QTest::addColumn<QString>("afterLanguage"); // the field the language's "..." goes on to
        // Each row gives the table, the expected "caption field" pairs in grid order, whether the
        // page has a class number field, and where focus goes after the language picker.
        QTest::newRow("期刊征订") << "TSG_QKZD"
                                  << QStringList { "题  名 TITLE", "ISSN ISSN", "统一刊号 CN",
                                         "出版频率 QKLX", "采购方式 CGFS", "起止订期 QZDQ",
                                         "年订价 DGZJ", "订购份数 DJCS", "单价 DGDJ",
                                         "预订时间 YDRQ", "邮发代码 YFDH", "责任者 ZRZ",
                                         "出版物语种 ZPYZ", "创刊年 CKN", "停刊年 TKN" }
                                  << false << "DBEditCKN";
        QTest::newRow("新刊登到") << "TSG_QKDL"
                                  << QStringList { "题  名 TITLE", "ISSN ISSN", "邮发代号 YFDH",
                                         "统一刊号 CN", "出版频率 QKLX", "单  价 DGDJ",
                                         "总  价 DGZJ", "责任者 ZRZ", "编辑部 BJB",
                                         "出版物语种 ZPYZ", "创刊年 CKN", "停刊年 TKN",
                                         "订购年 DGYEAR", "分类号 FLH" }
                                  << true << "DBEditCN";
        const QStringList catalogue { "题名 TITLE", "责任者 ZRZ", "副题名 FTITLE", "统一刊号 CN",
            "ISSN ISSN", "邮发代号 YFDH", "出版频率 QKLX", "版本 BBBC", "尺寸 KB", "文献总数 WXZS",
            "创刊年 CKN", "停刊年 TKN", "分类号 FLH", "排架号 PJH", "索刊号 SKH", "合订册数 HDCS",
            "编目日期 BMRQ", "附注 FZ" };
        // Pre-cataloguing and cataloguing share one layout and differ only in table.
        QTest::newRow("期刊预编") << "TSG_QKYB" << catalogue << true << "";
        QTest::newRow("期刊编目") << "TSG_QKBM" << catalogue << true << "";
    }

    void titlePagesKeepTheirFieldsAndCodes()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, layout);
        QFETCH(bool, classNumber);
        QFETCH(QString, afterLanguage);
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        ScriptedInteraction script;
        // Seeds one row so that the edit button has a record to open. The key column differs by
        // table: CGSJH for TSG_QKZD, DJSJH for TSG_QKDL, and RKSJH for the two catalogue tables.
        execSql(db,
            QStringLiteral("INSERT INTO %1 (%2, TITLE) VALUES ('K1', '读者')")
                .arg(table,
                    table == "TSG_QKZD"       ? "CGSJH"
                        : table == "TSG_QKDL" ? "DJSJH"
                                              : "RKSJH"));
        // The window and its frame are kept through base pointers so that the rest of the test is
        // the same for all three window classes.
        FeatureWindow *window = nullptr;
        EditWindowFrame *frame = nullptr;
        if (table == "TSG_QKZD") {
            auto *w = new SubscriptionWindow(db, tree.state());
            window = w;
            frame = &w->frame;
        } else if (table == "TSG_QKDL") {
            auto *w = new CheckinWindow(db, tree.state());
            window = w;
            frame = &w->frame;
        } else {
            auto *w = new PeriodicalCatalogueWindow(
                table == "TSG_QKYB" ? CatalogueKind::PreCatalogue : CatalogueKind::Catalogue, db,
                tree.state());
            window = w;
            frame = &w->frame;
        }
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));

        auto *panel = frame->editPage->findChild<QWidget *>(QStringLiteral("Panel1"));
        QVERIFY(panel);
        auto *grid = qobject_cast<QGridLayout *>(panel->layout());
        QVERIFY(grid);
        QStringList shown;
        // Captions sit in even columns with their editors one column to the right, so only even
        // columns are visited. Cells that are empty or hold no label are skipped.
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < grid->columnCount(); column += 2) {
                QLayoutItem *item = grid->itemAtPosition(row, column);
                auto *caption = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
                if (!caption)
                    continue;
                QWidget *editor = caption->buddy();
                QVERIFY2(editor, qPrintable(caption->text()));
                // An editor must sit directly to the right of its own caption.
                QCOMPARE(grid->itemAtPosition(row, column + 1)->widget(), editor);
                // A line that shares its cell with a "..." button.
                if (!qobject_cast<QComboBox *>(editor) && !qobject_cast<QLineEdit *>(editor))
                    if (auto *line = editor->findChild<QLineEdit *>())
                        editor = line;
                QString field = editor->objectName();
                // Strips the widget-kind prefix, so "DBEditTITLE" becomes "TITLE" and the entry
                // reads "题  名 TITLE".
                field.remove(QRegularExpression(QStringLiteral("^DB(Edit|ComboBox|Memo)")));
                shown << caption->text() + QLatin1Char(' ') + field;
            }
        QCOMPARE(shown, layout);
        // Shown, never typed in, while browsing.
        QVERIFY(!panel->isEnabled());

        frame->SpeedButtonedit->click();
        QVERIFY(frame->controller->isEditing());
        QVERIFY(panel->isEnabled());
        auto *cn = panel->findChild<QLineEdit *>(QStringLiteral("DBEditCN"));
        auto *issn = panel->findChild<QLineEdit *>(QStringLiteral("DBEditISSN"));
        auto *title = panel->findChild<QLineEdit *>(QStringLiteral("DBEditTITLE"));
        type(cn, QStringLiteral("62-1118ab"));
        // Letters are upper-cased as they are typed, before focus leaves the field.
        QCOMPARE(cn->text(), QStringLiteral("62-1118AB"));
        title->setFocus(); // leaving the serial number
        QCOMPARE(cn->text(), QStringLiteral("CN62-1118AB"));
        type(cn, QStringLiteral("cn11"));
        title->setFocus();
        // A number typed with "cn" becomes "CN11": once upper-cased it already carries the prefix,
        // so no second one is added.
        QCOMPARE(cn->text(), QStringLiteral("CN11"));
        type(issn, QStringLiteral("1234-567xa8"));
        // From "1234-567xa8" the keys the field refuses are dropped, leaving "1234-5678".
        QCOMPARE(issn->text(), QStringLiteral("1234-5678"));
        if (classNumber) {
            auto *flh = panel->findChild<QLineEdit *>(QStringLiteral("DBEditFLH"));
            type(flh, QStringLiteral("i207"));
            QCOMPARE(flh->text(), QStringLiteral("I207"));
        }
        if (!afterLanguage.isEmpty()) {
            auto *language = panel->findChild<QLineEdit *>(QStringLiteral("DBEditZPYZ"));
            std::optional<QString> chosen;
            // Clicks OK in the code-table picker with the mouse and records its choice; the dialog
            // counts as accepted only when a choice exists.
            script.onDialog([&chosen](QDialog &d) {
                auto &picker = static_cast<CodeTablePicker &>(d);
                picker.show();
                QTest::mouseClick(picker.Button_ok, Qt::LeftButton);
                chosen = picker.choice();
                return int(chosen ? QDialog::Accepted : QDialog::Rejected);
            });
            panel->findChild<QToolButton *>(QStringLiteral("SpeedButtonZPYZ"))->click();
            QVERIFY(chosen);
            QCOMPARE(language->text(), *chosen);
            // After a language is chosen, focus moves on to the field named in the data row.
            QCOMPARE(QApplication::focusWidget()->objectName(), afterLanguage);
        }
        // Cancelling ends editing without saving the codes typed above.
        frame->Buttonno->click();
        QVERIFY(!frame->controller->isEditing());
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A delete the engine refuses is told with the engine's message; the title stays and
    // the status says the write failed.
    void refusedCatalogueDeleteIsTold()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        ScriptedInteraction script;
        // One catalogued title, so that the delete has a row and the confirmation can name its
        // title.
        execSql(db,
            QStringLiteral(
                "INSERT INTO TSG_QKBM (RKSJH, TITLE, SKH) VALUES ('RK1', '读者', 'I207/1')"));
        execSql(db,
            QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON TSG_QKBM BEGIN SELECT "
                           "RAISE(ABORT, 'disk full'); END"));
        auto *catalogue = new PeriodicalCatalogueWindow(CatalogueKind::Catalogue, db, tree.state());
        catalogue->show();
        // Yes confirms the delete, which the trigger then aborts.
        script.answer(QMessageBox::Yes);
        catalogue->frame.SpeedButtondelet->click();
        const QList<ScriptedInteraction::Prompt> prompts = script.prompts();
        // Exactly two boxes appear: the confirmation naming the title and the error carrying the
        // engine's text.
        QCOMPARE(prompts.size(), 2);
        QCOMPARE(prompts.first().text, QStringLiteral("确认删除期刊《读者》的记录吗?"));
        QCOMPARE(prompts.last().icon, MessageIcon::Error);
        QVERIFY(prompts.last().text.contains(QStringLiteral("disk full")));
        QCOMPARE(catalogue->frame.StatusBar1->currentMessage(), QStringLiteral("写数据失败"));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKBM")), 1);
        QCOMPARE(catalogue->controller()->rowCount(), 1);
        catalogue->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Deleting an arrival takes its issues with it and the grid stands where the row stood
    // (after the last row, on the one before it); a delete the engine refuses is told and
    // leaves the arrival and its issues as they were.
    void checkinDeleteKeepsThePlace()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        ScriptedInteraction script;
        // Three arrivals, DJ1 to DJ3, each with one issue row keyed by its DJSJH.
        for (int i = 1; i <= 3; ++i) {
            execSql(db,
                QStringLiteral("INSERT INTO TSG_QKDL (DJSJH, CGSJH, TITLE) VALUES (?, ?, ?)"),
                { QStringLiteral("DJ%1").arg(i), QStringLiteral("CG%1").arg(i),
                    QStringLiteral("刊%1").arg(i) });
            execSql(db,
                QStringLiteral("INSERT INTO TSG_QKFQ (FQSJH, DJSJH, QH) VALUES (?, ?, '1')"),
                { QStringLiteral("FQ%1").arg(i), QStringLiteral("DJ%1").arg(i) });
        }
        auto *checkin = new CheckinWindow(db, tree.state());
        checkin->show();
        QVERIFY(QTest::qWaitForWindowExposed(checkin));
        BrowseEditController *c = checkin->controller();
        // Reads the key of the controller's current row.
        auto current = [c] { return c->value(QStringLiteral("DJSJH")).toString(); };

        // Starts on the middle row.
        c->locate(QStringLiteral("DJSJH"), QStringLiteral("DJ2"));
        script.answer(QMessageBox::Yes);
        checkin->frame.SpeedButtondelet->click();
        QCOMPARE(script.prompts().last().text,
            QStringLiteral("确认删除期刊《刊2》的记录吗(每本明细登记将被删除)?"));
        QCOMPARE(c->rowCount(), 2);
        // Deleting the middle row leaves the cursor on the row that moved into its place, DJ3.
        QCOMPARE(current(), QStringLiteral("DJ3"));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKFQ WHERE DJSJH = 'DJ2'")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKFQ")), 2);

        // DJ3 is now the last row; deleting it moves the cursor back to DJ1.
        script.answer(QMessageBox::Yes);
        checkin->frame.SpeedButtondelet->click();
        QCOMPARE(c->rowCount(), 1);
        QCOMPARE(current(), QStringLiteral("DJ1"));
        // The issue grid follows the current arrival and shows the one issue of DJ1.
        QCOMPARE(checkin->DBGrid2->model()->rowCount(), 1); // the issues of DJ1

        execSql(db,
            QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON TSG_QKDL BEGIN SELECT "
                           "RAISE(ABORT, 'disk full'); END"));
        // Clearing the record lets the prompt count below cover only this delete.
        script.clear();
        script.answer(QMessageBox::Yes);
        checkin->frame.SpeedButtondelet->click();
        QCOMPARE(script.prompts().size(), 2);
        QCOMPARE(script.prompts().last().icon, MessageIcon::Error);
        QVERIFY(script.prompts().last().text.contains(QStringLiteral("disk full")));
        QCOMPARE(c->rowCount(), 1);
        QCOMPARE(current(), QStringLiteral("DJ1"));
        // The refused delete also leaves DJ1's issue in place.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKFQ WHERE DJSJH = 'DJ1'")), 1);
        checkin->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // 出版年 is stored as a whole number or refused with the typing kept.
    void articleYear_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        // Stored as "type value", for example "integer 2025"; a null prints as "null " because
        // IFNULL gives an empty value.
        QTest::addColumn<QString>("stored"); // typeof and value
        // A refused year leaves the seeded 2025 untouched.
        QTest::newRow("letters") << "2026x"
                                 << "出版年必须是整数!"
                                 << "integer 2025";
        QTest::newRow("a fraction") << "2026.5"
                                    << "出版年必须是整数!"
                                    << "integer 2025";
        QTest::newRow("a year") << "2026" << QString() << "integer 2026";
        // An empty field saves a null rather than a zero.
        QTest::newRow("empty") << "" << QString() << "null ";
    }
    void articleYear()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        ScriptedInteraction script;
        // Seeds one indexed article with year 2025, which the refusal rows expect to find
        // unchanged.
        execSql(db,
            QStringLiteral("INSERT INTO TSG_QKZTC (SJH, RKSJH, SKH, TITLE, DGYEAR, QKNO, WZPM) "
                           "VALUES ('A1', 'RK1', 'I207/12', '读者', 2025, '5', '人生的意义')"));
        auto *window = new ArticleIndexingWindow(db, tree.state());
        window->show();
        window->frame.SpeedButtonedit->click();
        QVERIFY(window->controller()->isEditing());
        type(window->DBEditDGYEAR, typed);
        window->frame.Buttonyes->click();
        // Either the single refusal message is shown or no message at all.
        QCOMPARE(script.texts(), refusal.isEmpty() ? QStringList {} : QStringList { refusal });
        // A refusal keeps the record in editing mode; an accepted save ends it.
        QCOMPARE(window->controller()->isEditing(), !refusal.isEmpty());
        // The typed text remains in the field in every case, refused or saved.
        QCOMPARE(window->DBEditDGYEAR->text(), typed);
        QCOMPARE(scalar(db,
                     QStringLiteral("SELECT typeof(DGYEAR) || ' ' || IFNULL(DGYEAR, '') "
                                    "FROM TSG_QKZTC"))
                     .toString(),
            stored);
        // Only a refused save is still editing and needs cancelling before the close.
        if (window->controller()->isEditing())
            window->frame.Buttonno->click();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // 订购年 of a check-in takes a year: two digits of one are refused with the typed-value
    // message, the year stored stays.
    void checkinYearIsAWholeYear()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        ScriptedInteraction script;
        // The stored order year is 2026; the refused edit below must leave it unchanged.
        execSql(db,
            QStringLiteral("INSERT INTO TSG_QKDL (DJSJH, CGSJH, TITLE, DGYEAR) "
                           "VALUES ('DJ1', 'CG1', '读者', 2026)"));
        auto *checkin = new CheckinWindow(db, tree.state());
        checkin->show();
        QVERIFY(QTest::qWaitForWindowExposed(checkin));
        checkin->frame.SpeedButtonedit->click();
        QVERIFY(checkin->controller()->isEditing());
        // "13" is made of digits but is not a whole year, so the save is refused with the message
        // that quotes the typed value.
        type(checkin->DBEditDGYEAR, QStringLiteral("13"));
        checkin->frame.Buttonyes->click();
        QCOMPARE(script.texts(), QStringList { QStringLiteral("订购年不是有效数字：13") });
        QVERIFY(checkin->controller()->isEditing());
        QCOMPARE(checkin->DBEditDGYEAR->text(), QStringLiteral("13"));
        // count reads the year itself here through toInt, not a row count.
        QCOMPARE(count(db, QStringLiteral("SELECT DGYEAR FROM TSG_QKDL")), 2026);
        checkin->frame.Buttonno->click();
        checkin->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Builds the application object that the windows need and runs every private slot, each
// data-driven test once per data row.
QTEST_MAIN(TestPeriodicalWindows)
#include "tst_periodical_windows.moc"
