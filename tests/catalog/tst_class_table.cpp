/*
 * Tests the classification table. The free functions over TSG_LMB read, check, count and delete
 * classes. ClassTree is a model whose branches are filled only when a node is selected.
 * ClassTableWindow edits the selected node's subclasses in its grid and mirrors each store or
 * delete into the tree. QtTest calls init before each test function and cleanup after it, so every
 * test starts from the start data opened as super user. Window tests queue message-box answers and
 * dialog handlers on a ScriptedInteraction before the action that asks, then read the database
 * with SQL to see what was stored.
 */
#include "catalog/class_table.h"
#include "catalog/class_table_window.h"
#include "operator_text.h"
#include "platform/sql_query.h"
#include "shell/library_table_model.h"
#include "shell/locate_dialog.h"
#include "test_tree.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlRecord>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using lectora::test::ScriptedInteraction;
using lectora::test::TestTree;

namespace {

// Writes one class row directly, skipping the window's checks, so tests can build shapes the
// window would refuse. The parent passes through textValue before it is bound.
void addClass(
    QSqlDatabase db, const QString &code, const QString &name, int level, const QString &parent)
{
    execSql(db, QStringLiteral("INSERT INTO TSG_LMB (LMBH, LMMC, LMNL, PLMH) VALUES (?, ?, ?, ?)"),
        { code, name, level, textValue(parent) });
}

// Lists only the direct children's display texts, in row order; a branch not read yet gives an
// empty list.
QStringList childTexts(const QStandardItem *node)
{
    QStringList texts;
    for (int i = 0; i < node->rowCount(); ++i)
        texts << node->child(i)->text();
    return texts;
}

} // namespace

class TestClassTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startDataHoldsTheBasicClasses();
    void treeReadsBranchesOnDemand();
    void topRowsFollowTheirLevels();
    void codeChecks_data();
    void codeChecks();
    void deleteCountsSubclasses_data();
    void deleteCountsSubclasses();
    void windowStoresAndDeletes();
    void locateMovesTheGrid();
    void closeWhileEditingAsks_data();
    void closeWhileEditingAsks();
    void escGivesUpANewRow();
    void f2AtTheRootChangesNothing();

private:
    // Rebuilt by init for every test function and destroyed by cleanup, so rows a test adds never
    // reach the next one.
    std::unique_ptr<TestTree> m_tree;
    // Goes through m_tree, so it is only usable between init and cleanup.
    QSqlDatabase db() const { return m_tree->db(); }
};

void TestClassTable::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
}

void TestClassTable::cleanup()
{
    m_tree.reset();
}

void TestClassTable::startDataHoldsTheBasicClasses()
{
    const QList<ClassRow> top = topClasses(db());
    QStringList codes;
    for (const ClassRow &row : top) {
        codes << row.code;
        QCOMPARE(row.level, 1);
    }
    // The single-letter top codes joined in order: 22 classes, with L, M, W and Y absent.
    QCOMPARE(codes.join(QString()), QStringLiteral("ABCDEFGHIJKNOPQRSTUVXZ"));
    // Counting from A at 0 through that string, index 17 is T.
    QCOMPARE(top.at(17).name, QStringLiteral("工业技术"));
    QCOMPARE(maxClassLevel(db()), 2);
    // Every subclass sits under a class whose code it begins with, one level down.
    QCOMPARE(
        scalar(db(),
            QStringLiteral("SELECT COUNT(*) FROM TSG_LMB c LEFT JOIN TSG_LMB p ON p.LMBH = c.PLMH "
                           "WHERE c.PLMH IS NOT NULL AND (p.LMBH IS NULL OR "
                           "SUBSTR(c.LMBH, 1, LENGTH(p.LMBH)) <> p.LMBH OR c.LMNL <> p.LMNL + 1)"))
            .toInt(),
        0);
    // T's subclasses in the start data; the first one read back is TB.
    const QList<ClassRow> t = childClasses(db(), QStringLiteral("T"));
    QCOMPARE(t.size(), 16);
    QCOMPARE(t.first().code, QStringLiteral("TB"));
    QVERIFY(std::any_of(t.begin(), t.end(), [](const ClassRow &r) {
        return r.code == QLatin1String("TP") && r.name == QStringLiteral("自动化技术、计算机技术");
    }));
}

void TestClassTable::treeReadsBranchesOnDemand()
{
    // load fills the root and its level-1 children only; deeper branches wait for select.
    ClassTree tree(db());
    tree.load();
    QStandardItem *root = tree.root();
    QCOMPARE(root->text(), QStringLiteral("图书馆分类法"));
    QVERIFY(ClassTree::isRoot(root));
    QCOMPARE(root->rowCount(), 22);
    QCOMPARE(
        root->child(0)->text(), QStringLiteral("A 马克思主义、列宁主义、毛泽东思想、邓小平理论"));

    QStandardItem *t = tree.childWithCode(root, QStringLiteral("T"));
    QVERIFY(t);
    QCOMPARE(ClassTree::levelOf(t), 1);
    // T's branch has not been read yet.
    QVERIFY(!t->hasChildren());
    // The first select reads T's 16 subclasses and returns true because it read the branch.
    QVERIFY(tree.select(t, false));
    QCOMPARE(t->rowCount(), 16);
    QCOMPARE(ClassTree::levelOf(t->child(0)), 2);
    QCOMPARE(ClassTree::codeOf(t->child(0)), QStringLiteral("TB"));

    // A class stored meanwhile shows when the branch is selected collapsed, not expanded.
    addClass(db(), QStringLiteral("TZ"), QStringLiteral("新类"), 2, QStringLiteral("T"));
    // With the second argument true the branch is not read again, so the new TZ row is missing and
    // select returns false.
    QVERIFY(!tree.select(t, true));
    QCOMPARE(t->rowCount(), 16);
    QVERIFY(tree.select(t, false));
    // The re-read picks up TZ, which comes last among T's children; the text is the code, a space
    // and the name.
    QCOMPARE(childTexts(t).last(), QStringLiteral("TZ 新类"));

    // The root with its children is never read again; a class without subclasses keeps
    // its (empty) branch.
    QVERIFY(!tree.select(root, false));
    QStandardItem *tz = tree.childWithCode(t, QStringLiteral("TZ"));
    // TZ has no subclasses, yet its empty branch counts as read and select returns false.
    QVERIFY(!tree.select(tz, false));

    ClassRow edited { QStringLiteral("TY"), QStringLiteral("改名"), 2, QStringLiteral("T") };
    // The child is found by its old code, TZ, and takes the edited code and name.
    tree.updateChild(t, QStringLiteral("TZ"), edited);
    QCOMPARE(childTexts(t).last(), QStringLiteral("TY 改名"));
    // Removal is by the new code, which brings T back to its 16 start children.
    tree.removeChild(t, QStringLiteral("TY"));
    QCOMPARE(t->rowCount(), 16);

    // New rows take the selected node's code and the level below it.
    const ClassRow underT = newClassRow(ClassTree::codeOf(t), ClassTree::levelOf(t));
    QCOMPARE(underT.code, QStringLiteral("T"));
    QCOMPARE(underT.parent, QStringLiteral("T"));
    QCOMPARE(underT.level, 2);
    const ClassRow underRoot = newClassRow(ClassTree::codeOf(root), ClassTree::levelOf(root));
    QVERIFY(underRoot.code.isEmpty() && underRoot.parent.isEmpty());
    QCOMPARE(underRoot.level, 1);
}

void TestClassTable::topRowsFollowTheirLevels()
{
    // Starts from an empty table so that only the three rows below decide the shape.
    execSql(db(), QStringLiteral("DELETE FROM TSG_LMB"));
    addClass(db(), QStringLiteral("A"), QStringLiteral("甲"), 1, QString());
    addClass(
        db(), QStringLiteral("B"), QStringLiteral("乙"), 2, QString()); // under the last level 1
    addClass(db(), QStringLiteral("C"), QStringLiteral("丙"), 4, QString()); // no level 3 yet: top
    ClassTree tree(db());
    tree.load();
    // The model holds the root plus C. C is level 4 with no level-3 row before it, so it sits
    // beside the root instead of under it.
    QCOMPARE(tree.model()->rowCount(), 2);
    QCOMPARE(childTexts(tree.root()), QStringList { "A 甲" });
    // B has no parent stored but is level 2, so it is placed under A, the last level-1 row.
    QCOMPARE(childTexts(tree.root()->child(0)), QStringList { "B 乙" });
    QCOMPARE(tree.model()->item(1)->text(), QStringLiteral("C 丙"));
}

// A code that begins with its parent's code Fits, and one that does not is Borrowed. An empty
// parent accepts any code. A whitespace-only code is Blank, and surrounding spaces are trimmed
// before the prefix test (" TP3 " under TP fits).
void TestClassTable::codeChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("check");

    QTest::newRow("fits") << "TP"
                          << "T" << int(ClassCodeCheck::Fits);
    QTest::newRow("borrowed") << "X1"
                              << "T" << int(ClassCodeCheck::Borrowed);
    QTest::newRow("under the root") << "W"
                                    << "" << int(ClassCodeCheck::Fits);
    QTest::newRow("blank") << "   "
                           << "T" << int(ClassCodeCheck::Blank);
    QTest::newRow("trimmed") << " TP3 "
                             << "TP" << int(ClassCodeCheck::Fits);
}

void TestClassTable::codeChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, parent);
    // The enum is compared as an int because the data column was declared int.
    QTEST(int(checkClassCode(code, parent)), "check");
}

void TestClassTable::deleteCountsSubclasses_data()
{
    // Each extra row's code is its parent plus a running index. In "two levels" that gives W1
    // under W, then W12 under W1.
    QTest::addColumn<QStringList>("parents"); // of the extra rows
    QTest::addColumn<int>("count");

    QTest::newRow("none") << QStringList {} << 0;
    QTest::newRow("one") << QStringList { "W" } << 1;
    QTest::newRow("two levels") << QStringList { "W", "W1" } << 2;
    // This row adds WA1 under WA and W_2 under W_, and neither parent is stored. Both still count
    // under W. W_ counts only W_2: WA1 would also match if _ acted as a LIKE wildcard.
    QTest::newRow("wildcards are plain characters") << QStringList { "WA", "W_" } << 2;
}

void TestClassTable::deleteCountsSubclasses()
{
    QFETCH(QStringList, parents);
    addClass(db(), QStringLiteral("W"), QStringLiteral("试验"), 1, QString());
    // A row with LIKE wildcards in both its code and its parent; it must not be counted under W or
    // W_.
    addClass(db(), QStringLiteral("V_"), QStringLiteral("别类"), 2, QStringLiteral("V%"));
    int i = 0;
    for (const QString &parent : parents)
        addClass(db(), parent + QString::number(++i), QStringLiteral("子类"), 2, parent);
    QTEST(countSubclasses(db(), QStringLiteral("W")), "count");
    QCOMPARE(countSubclasses(db(), QStringLiteral("W_")),
        parents.contains(QStringLiteral("W_")) ? 1 : 0);

    // The returned 1 is the number of rows removed: only W itself.
    QCOMPARE(deleteClass(db(), QStringLiteral("W"), QString()), 1);
    // Its subclasses stay.
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_LMB WHERE LMBH = 'W'")).toInt(), 0);
    // With W gone, the count under W still equals the number of extra rows.
    QCOMPARE(countSubclasses(db(), QStringLiteral("W")), parents.size());
    // The count is put into the question, which carries two spaces at each end.
    QCOMPARE(
        deleteSubclassesQuestion(2), QStringLiteral("  这个类目下还有2个子类目，继续删除吗？  "));
}

void TestClassTable::windowStoresAndDeletes()
{
    ScriptedInteraction interaction;
    // The trigger aborts any insert of TBAD with the message "refused", so the window's
    // store-error path can be reached.
    execSql(db(),
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TSG_LMB WHEN NEW.LMBH = 'TBAD' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Gives TB a level-3 subclass so that deleting TB later asks about one subclass.
    addClass(db(), QStringLiteral("TB1"), QStringLiteral("子类"), 3, QStringLiteral("TB"));
    ClassTableWindow window(m_tree->state(), db());
    QStandardItem *t = window.tree()->childWithCode(window.tree()->root(), QStringLiteral("T"));
    // At the root the grid shows the 22 top classes and 编辑 stays disabled.
    window.selectNode(window.tree()->root());
    QCOMPARE(window.TableTSG_LMB->rowCount(), 22);
    QVERIFY(!window.SpeedButtonedit->isEnabled());
    // Selecting a node in the window also reads its branch into the tree.
    window.selectNode(t);
    QCOMPARE(window.TableTSG_LMB->rowCount(), 16);
    QCOMPARE(t->rowCount(), 16);
    QVERIFY(window.SpeedButtonedit->isEnabled());

    window.SpeedButtonedit->click();
    QVERIFY(window.isEditable());
    // Insert appends a row at the end of the grid. The code and name are then set through the
    // model, not typed, and the new row's index is returned.
    auto typeRow = [&](const QString &code, const QString &name) -> int {
        QTest::keyClick(window.DBGridlmb, Qt::Key_Insert);
        const int row = window.TableTSG_LMB->rowCount() - 1;
        window.TableTSG_LMB->setData(window.TableTSG_LMB->index(row,
                                         window.TableTSG_LMB->fieldIndex(QStringLiteral("LMBH"))),
            code);
        window.TableTSG_LMB->setData(window.TableTSG_LMB->index(row,
                                         window.TableTSG_LMB->fieldIndex(QStringLiteral("LMMC"))),
            name);
        return row;
    };

    // A new row starts with the selected class's code, one level down.
    QTest::keyClick(window.DBGridlmb, Qt::Key_Insert);
    // The 16 existing subclasses take rows 0 to 15, so the new row is 16.
    QCOMPARE(window.TableTSG_LMB->record(16).value(QStringLiteral("LMBH")).toString(),
        QStringLiteral("T"));
    QCOMPARE(window.TableTSG_LMB->record(16).value(QStringLiteral("LMNL")).toInt(), 2);
    // Closing is disabled while a row is open.
    QVERIFY(!window.SpeedButtonClose->isEnabled());
    QTest::keyClick(window.DBGridlmb, Qt::Key_Escape);

    // A borrowed number is stored only after the question; No keeps the row open.
    int row = typeRow(QStringLiteral("Y1"), QStringLiteral("借号"));
    // Answers are queued before the call that asks, and are used in order.
    interaction.answer(QMessageBox::No);
    QVERIFY(!window.storeRow(row));
    QCOMPARE(interaction.texts(), QStringList { borrowedCodeQuestion() });
    // After No the row is still unsaved in the model.
    QVERIFY(window.TableTSG_LMB->isDirty());
    interaction.answer(QMessageBox::Yes);
    QVERIFY(window.storeRow(row));
    // The stored parent and level come from the selected node T: "T/2".
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT PLMH || '/' || LMNL FROM TSG_LMB WHERE LMBH = 'Y1'"))
            .toString(),
        QStringLiteral("T/2"));
    // A stored row also appears in the tree under the selected node.
    QVERIFY(window.tree()->childWithCode(t, QStringLiteral("Y1")));
    QVERIFY(window.SpeedButtonClose->isEnabled());

    // A storing error is shown and the row stays open.
    interaction.clear();
    row = typeRow(QStringLiteral("TBAD"), QStringLiteral("坏"));
    // The trigger refuses TBAD, and storeRow returns false after showing the error.
    QVERIFY(!window.storeRow(row));
    QCOMPARE(interaction.prompts().size(), 1);
    QCOMPARE(interaction.prompts().first().icon, MessageIcon::Error);
    QVERIFY(interaction.prompts().first().text.contains(QLatin1String("refused")));
    QTest::keyClick(window.DBGridlmb, Qt::Key_Escape);

    // A write the engine cannot make on its file is told in the one Chinese reason, the
    // window's words first and the file named under them.
    interaction.clear();
    execSql(db(), QStringLiteral("PRAGMA query_only = 1"));
    row = typeRow(QStringLiteral("TB2"), QStringLiteral("只读"));
    QVERIFY(!window.storeRow(row));
    execSql(db(), QStringLiteral("PRAGMA query_only = 0"));
    QCOMPARE(interaction.prompts().size(), 1);
    const QString told = interaction.prompts().first().text;
    // The window's own line comes first, followed by a newline.
    QVERIFY2(told.startsWith(QStringLiteral("写数据失败。\n")), qPrintable(told));
    QVERIFY2(
        told.contains(QStringLiteral("“%1”是只读的").arg(db().databaseName())), qPrintable(told));
    // Apart from the database file name, englishIn must find no English left in the message.
    QCOMPARE(test::englishIn(told, { db().databaseName() }), QString());
    QTest::keyClick(window.DBGridlmb, Qt::Key_Escape);

    // Deleting a class with a subclass says how many; No keeps it.
    interaction.clear();
    window.selectNode(t);
    // TB's row is found by its code, since the test does not assume the grid's order.
    const int tb = [&] {
        for (int r = 0; r < window.TableTSG_LMB->rowCount(); ++r)
            if (window.TableTSG_LMB->record(r).value(QStringLiteral("LMBH")).toString()
                == QLatin1String("TB"))
                return r;
        return -1;
    }();
    QVERIFY(tb >= 0);
    window.DBGridlmb->setCurrentIndex(window.TableTSG_LMB->index(tb, 1));
    // The first answer confirms deleting the class. The second refuses the subclass question, so
    // TB stays.
    interaction.answer(QMessageBox::Yes);
    interaction.answer(QMessageBox::No);
    window.SpeedButtondelet->click();
    QCOMPARE(interaction.texts(),
        (QStringList {
            deleteClassQuestion(QStringLiteral("一般工业技术")), deleteSubclassesQuestion(1) }));
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_LMB WHERE LMBH = 'TB'")).toInt(), 1);
    // Yes to both questions deletes TB, removes it from the tree and leaves TB1 in the table.
    interaction.answer(QMessageBox::Yes);
    interaction.answer(QMessageBox::Yes);
    window.DBGridlmb->setCurrentIndex(window.TableTSG_LMB->index(tb, 1));
    window.SpeedButtondelet->click();
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_LMB WHERE LMBH = 'TB'")).toInt(), 0);
    QVERIFY(!window.tree()->childWithCode(t, QStringLiteral("TB")));
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_LMB WHERE LMBH = 'TB1'")).toInt(), 1);
}

// Opens the class T in edit mode, shown, with the grid's rows of its subclasses.
static void openClassT(ClassTableWindow &window)
{
    // The window must be shown and exposed so that key clicks reach the grid and its cell editors.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.selectNode(window.tree()->childWithCode(window.tree()->root(), QStringLiteral("T")));
    window.SpeedButtonedit->click();
    QVERIFY(window.isEditable());
}

// Types `text` over the grid's current cell as the operator does: a key opens the cell's
// editor, and the text replaces what it holds. Returns the editor.
static QWidget *typeInCell(QTableView *grid, const QString &text)
{
    // The first character's key opens the cell editor with that character already in it. Ctrl+A
    // then selects everything, so the full text replaces it. The text must start with a Latin-1
    // character. When editing is off no editor opens, and only that key reaches the grid.
    QTest::keyClick(grid, text.at(0).toLatin1());
    QWidget *editor = grid->indexWidget(grid->currentIndex());
    if (editor) {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    }
    return editor;
}

void TestClassTable::closeWhileEditingAsks_data()
{
    // newRow picks a new row or typing over TB's name. answer is the reply to the close question,
    // closes is what close() returns, and stored is the count of matching rows afterwards.
    QTest::addColumn<bool>("newRow");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("stored");
    QTest::newRow("new row, saved") << true << int(QMessageBox::Yes) << true << 1;
    QTest::newRow("new row, given up") << true << int(QMessageBox::No) << true << 0;
    QTest::newRow("new row, kept open") << true << int(QMessageBox::Cancel) << false << 0;
    QTest::newRow("typing in a row, saved") << false << int(QMessageBox::Yes) << true << 1;
    QTest::newRow("typing in a row, given up") << false << int(QMessageBox::No) << true << 0;
    QTest::newRow("typing in a row, kept open") << false << int(QMessageBox::Cancel) << false << 0;
}

// The close box with a row open, also with the typing still in the cell: the window asks
// as every edit window does, and the typing is saved, given up or kept as answered.
void TestClassTable::closeWhileEditingAsks()
{
    QFETCH(bool, newRow);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(int, stored);
    // Closing with a cell editor still open must not raise a Qt warning mentioning commitData;
    // failOnWarning turns one into a failure.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("commitData")));
    ScriptedInteraction interaction;
    ClassTableWindow window(m_tree->state(), db());
    openClassT(window);
    QTableView *grid = window.DBGridlmb;
    if (newRow) {
        QTest::keyClick(grid, Qt::Key_Insert);
        QVERIFY(typeInCell(grid, QStringLiteral("TZ9")));
    } else {
        int tb = -1;
        // Finds TB's row; the loop stops at the first match.
        for (int r = 0; r < window.TableTSG_LMB->rowCount() && tb < 0; ++r)
            if (window.TableTSG_LMB->record(r).value(QStringLiteral("LMBH")).toString() == "TB")
                tb = r;
        grid->setCurrentIndex(window.TableTSG_LMB->index(
            tb, window.TableTSG_LMB->fieldIndex(QStringLiteral("LMMC"))));
        QVERIFY(typeInCell(grid, QStringLiteral("Renamed")));
        QVERIFY(!window.TableTSG_LMB->isDirty()); // the typing is still in the cell
    }
    interaction.answer(QMessageBox::StandardButton(answer));
    // Cancel makes close() return false and the window stays open.
    QCOMPARE(window.close(), closes);
    QCOMPARE(interaction.texts(), QStringList { QStringLiteral("记录正在编辑，是否保存修改？") });
    QCOMPARE(interaction.prompts().first().icon, MessageIcon::Question);
    // One query covers both cases: the new code TZ9, or the name typed over TB.
    QCOMPARE(
        scalar(db(),
            QStringLiteral("SELECT COUNT(*) FROM TSG_LMB WHERE LMBH = 'TZ9' OR LMMC = 'Renamed'"))
            .toInt(),
        stored);
    // The model keeps unsaved changes only when the window stayed open.
    QCOMPARE(window.TableTSG_LMB->isDirty(), !closes);
}

// Esc gives a new row up, from its cell's editor as from the grid.
void TestClassTable::escGivesUpANewRow()
{
    ScriptedInteraction interaction;
    ClassTableWindow window(m_tree->state(), db());
    openClassT(window);
    QTableView *grid = window.DBGridlmb;
    const int rows = window.TableTSG_LMB->rowCount();
    QTest::keyClick(grid, Qt::Key_Insert);
    QWidget *editor = typeInCell(grid, QStringLiteral("TZ9"));
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    // QTRY_VERIFY runs the event loop until the row is given up, because Esc from the editor may
    // not take effect within the key click itself.
    QTRY_VERIFY(!window.TableTSG_LMB->isDirty());
    QCOMPARE(window.TableTSG_LMB->rowCount(), rows);
    QVERIFY(window.SpeedButtonClose->isEnabled());

    // The second path: Insert and then Esc on the grid, with no cell editor open.
    QTest::keyClick(grid, Qt::Key_Insert);
    QVERIFY(window.TableTSG_LMB->isDirty());
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(!window.TableTSG_LMB->isDirty());
    QCOMPARE(window.TableTSG_LMB->rowCount(), rows);
    // Giving up a new row asks nothing.
    QVERIFY(interaction.prompts().isEmpty());
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_LMB WHERE LMBH = 'TZ9'")).toInt(), 0);
}

void TestClassTable::locateMovesTheGrid()
{
    ScriptedInteraction interaction;
    ClassTableWindow window(m_tree->state(), db());
    window.selectNode(window.tree()->root());
    const int name = window.TableTSG_LMB->fieldIndex(QStringLiteral("LMMC"));
    const int code = window.TableTSG_LMB->fieldIndex(QStringLiteral("LMBH"));
    // The selected column decides which field the locate dialog searches.
    window.DBGridlmb->setCurrentIndex(window.TableTSG_LMB->index(0, name));
    QVERIFY(window.SpeedButtonLocate->isEnabled());

    auto locate = [&](const QString &value, bool prefix) {
        // The handler receives the dialog the window opens and returns its result code. The checks
        // sit in an inner lambda because QVERIFY and QCOMPARE return from the function they are
        // in, and the handler itself must return an int.
        interaction.onDialog([&](QDialog &dialog) {
            auto &locate = static_cast<LocateDialog &>(dialog);
            // Classes have no barcodes; the column is the grid's selected one.
            [&] {
                QVERIFY(!locate.EditTxm->isEnabled());
                QCOMPARE(locate.GroupBox2->title(),
                    QStringLiteral("选择项: ")
                        + window.TableTSG_LMB
                              ->headerData(
                                  window.DBGridlmb->currentIndex().column(), Qt::Horizontal)
                              .toString());
            }();
            locate.EditColumns->setText(value);
            locate.prefixButton->setChecked(prefix);
            return int(QDialog::Accepted);
        });
        window.SpeedButtonLocate->click();
    };
    // Searching by prefix in the name column, "工业" reaches 工业技术, the class with code T.
    locate(QStringLiteral("工业"), true);
    QCOMPARE(window.TableTSG_LMB->index(window.DBGridlmb->currentIndex().row(), code).data(),
        QVariant(QStringLiteral("T")));
    // No match: the grid stays where it was.
    locate(QStringLiteral("工业"), false);
    QCOMPARE(window.TableTSG_LMB->index(window.DBGridlmb->currentIndex().row(), code).data(),
        QVariant(QStringLiteral("T")));

    // Moves the current cell to the code column so that the next search looks at codes.
    window.DBGridlmb->setCurrentIndex(window.TableTSG_LMB->index(0, code));
    // Lower-case z finds the code Z.
    locate(QStringLiteral("z"), false);
    QCOMPARE(window.TableTSG_LMB->index(window.DBGridlmb->currentIndex().row(), code).data(),
        QVariant(QStringLiteral("Z")));
    // Neither a match nor a miss shows a message.
    QVERIFY(interaction.prompts().isEmpty());
}

// At the root 编辑 is off, and so is its key: F2, a code typed over a top class, Enter
// and Up leave the table as it was (the subclasses keep their parent).
void TestClassTable::f2AtTheRootChangesNothing()
{
    ScriptedInteraction interaction;
    // A snapshot of every class row, including an empty parent, so any change to the table shows
    // as a difference.
    const auto rows = [this] {
        return stringColumn(db(),
            QStringLiteral("SELECT LMBH || '|' || LMMC || '|' || LMNL || '|' || "
                           "IFNULL(PLMH, '') FROM TSG_LMB ORDER BY Mey"));
    };
    const QStringList before = rows();
    ClassTableWindow window(m_tree->state(), db());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.selectNode(window.tree()->root());
    QTableView *grid = window.DBGridlmb;
    grid->setFocus();
    // Puts the current cell on the last top class's code.
    grid->setCurrentIndex(window.TableTSG_LMB->index(window.TableTSG_LMB->rowCount() - 1,
        window.TableTSG_LMB->fieldIndex(QStringLiteral("LMBH"))));
    QVERIFY(!window.SpeedButtonedit->isEnabled());
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(!window.isEditable());
    // If an editor opens anyway, the typed code is committed with Return.
    if (QWidget *editor = typeInCell(grid, QStringLiteral("ZK")))
        QTest::keyClick(editor, Qt::Key_Return);
    // Leaving the row and coming back would store it if it were being edited.
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(rows(), before);

    // Under a class the same key starts the edit, as 编辑 does.
    window.selectNode(window.tree()->childWithCode(window.tree()->root(), QStringLiteral("T")));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(window.isEditable());
    QVERIFY(interaction.prompts().isEmpty());
}

QTEST_MAIN(TestClassTable)
#include "tst_class_table.moc"
