/*
 * Tests operator accounts and menu rights kept in tsgyh, where account rows have BJ '1' and rights
 * rows have BJ '0', keyed by menu code BM with the grant flag in USEBJ. It covers creating an
 * operator with the template operator's rights, the checks on a new code and name, granting and
 * revoking along the menu tree in OperatorsWindow, writes the database refuses, deletion rules,
 * what an ordinary operator may touch, and ChangePasswordDialog. The helpers read and write tsgyh
 * directly, so a test can set up rights without the window and then check what the window stored.
 * ScriptedInteraction records message boxes and answers dialogs through onDialog and answer.
 */
#include "admin/add_operator_dialog.h"
#include "admin/change_password_dialog.h"
#include "admin/operators.h"
#include "admin/operators_window.h"
#include "platform/sql_query.h"
#include "shell/login.h"
#include "shell/menu_rights.h"
#include "shell/passwords.h"
#include "test_tree.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {
void addAccount(QSqlDatabase db, const QString &code, const QString &name, bool superUser,
    const QString &password = {})
{
    // A password is set only when one is given; otherwise the account keeps whatever addOperator
    // stored, which the fixture below treats as empty.
    addOperator(db, code, name, superUser);
    if (!password.isEmpty())
        setOperatorPassword(db, code, password);
}

// The account rows (BJ "1") of an operator: 1 while he exists.
int accountsOf(QSqlDatabase db, const QString &code)
{
    return scalar(
        db, QStringLiteral("SELECT COUNT(*) FROM tsgyh WHERE BJ = '1' AND USERNAME = ?"), { code })
        .toInt();
}

// The rights rows of an operator as "LEVEL/BM/granted" lines, in tree order.
QStringList rightsOf(QSqlDatabase db, const QString &code)
{
    // Each line joins level, BM, USEBJ, menu name, HASSUB and MENUCODE. Ordering by MENULEVEL then
    // BM lets the rows of two operators be compared line for line.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT MENULEVEL, BM, USEBJ, MENUNAME, HASSUB, MENUCODE FROM tsgyh "
                       "WHERE BJ = '0' AND USERNAME = ? ORDER BY MENULEVEL, BM"),
        { code });
    QStringList rows;
    while (q.next())
        rows << QStringList { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString(), q.value(4).toString(), q.value(5).toString() }
                    .join(QLatin1Char('/'));
    return rows;
}

bool granted(QSqlDatabase db, const QString &code, const QString &bm)
{
    // The tests rely on an operator or node without a row reading as not granted.
    return scalar(db,
               QStringLiteral("SELECT USEBJ FROM tsgyh WHERE BJ = '0' AND USERNAME = ? AND BM = ?"),
               { code, bm })
               .toInt()
        != 0;
}

void setGrant(QSqlDatabase db, const QString &code, const QString &bm, bool on)
{
    // Writes the flag directly and skips the window's tree rules, so a test can build states the
    // window would not produce, such as a grandchild granted under a revoked parent.
    execSql(db,
        QStringLiteral("UPDATE tsgyh SET USEBJ = ? WHERE BJ = '0' AND USERNAME = ? AND BM = ?"),
        { on ? 1 : 0, code, bm });
}

// A library with the ordinary operator A1 张三 (empty password) besides the super user.
struct WithOrdinaryOperator
{
    // The fixture opens as super user first, so the ordinary operator is added by a logged-in
    // super user.
    WithOrdinaryOperator()
    {
        tree.openAsSuperUser();
        addAccount(tree.db(), QStringLiteral("A1"), QStringLiteral("张三"), false);
    }
    TestTree tree;
};

void selectOperatorRow(OperatorsWindow &window, const QString &code)
{
    // Matches column 0 exactly, so the code must be given in the grid's own case.
    QAbstractItemModel *model = window.DBGridyh->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == code)
            window.DBGridyh->selectRow(r);
}

// Shows the window on the rights of `code` and right-clicks the node `bm`; null when the
// window could not be shown.
QTreeWidgetItem *rightClickNode(OperatorsWindow &window, const QString &code, const QString &bm)
{
    selectOperatorRow(window, code);
    // The window is sized and shown because visualItemRect gives usable geometry only once the
    // tree is laid out and exposed.
    window.resize(760, 520);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    QTreeWidgetItem *node = window.findNode(bm);
    QTest::mouseClick(window.TreeViewyh->viewport(), Qt::RightButton, {},
        window.TreeViewyh->visualItemRect(node).center());
    return node;
}

void selectNode(OperatorsWindow &window, const QString &bm)
{
    // Load the path down to the node first.
    for (int length = 1; length < bm.size(); ++length)
        if (QTreeWidgetItem *parent = window.findNode(bm.left(length)))
            window.expandNode(parent);
    QTreeWidgetItem *node = window.findNode(bm);
    QVERIFY2(node, qPrintable(bm));
    window.TreeViewyh->setCurrentItem(node);
}
} // namespace

class TestOperators : public QObject
{
    Q_OBJECT

private slots:
    // The template operator is given grants on 4, 42 and 421, so the copy to A1 can be checked
    // with some flags set.
    void newOperatorHasTheTemplatesRightsAndAnEmptyPassword()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        setGrant(db, kTemplateOperatorCode, QStringLiteral("4"), true);
        setGrant(db, kTemplateOperatorCode, QStringLiteral("42"), true);
        setGrant(db, kTemplateOperatorCode, QStringLiteral("421"), true);

        ScriptedInteraction ui;
        OperatorsWindow window(tree.state(), db);
        // The handler fills the add dialog and clicks OK, then returns the dialog's own result so
        // the window sees it accepted.
        ui.onDialog([](QDialog &d) {
            auto &dialog = static_cast<AddOperatorDialog &>(d);
            dialog.MaskEditdh->setText(QStringLiteral("A1"));
            dialog.Editmc->setText(QStringLiteral("张三"));
            // Index 0 of the category combo gives an ordinary operator, as the later login check
            // shows with IsSuperUser false.
            dialog.ComboBoxyhlb->setCurrentIndex(0);
            dialog.BitBtnok->click();
            return dialog.result();
        });
        window.btnew->click();
        QCOMPARE(ui.prompts().size(), 0);
        QCOMPARE(window.selectedCode(), QStringLiteral("A1"));
        QCOMPARE(window.StatusPanel3->text(), QStringLiteral("当前用户:A1 张三"));

        // A1's rights rows equal the template's row for row, grant flags included, and of those
        // three grants only FORMTSGDZBM comes back as a menu key.
        QCOMPARE(rightsOf(db, QStringLiteral("A1")), rightsOf(db, kTemplateOperatorCode));
        QCOMPARE(grantedMenuKeys(db, QStringLiteral("A1")),
            QSet<QString> { QStringLiteral("FORMTSGDZBM") });

        AppState state = tree.state();
        // Login takes "code name" text, and an empty password succeeds for a new operator.
        const LoginCheck login
            = CheckLogin(db, state, QStringLiteral("A1 张三"), QString(), QDate(2026, 3, 2));
        QVERIFY2(login.ok, qPrintable(login.message));
        QVERIFY(!state.IsSuperUser);
    }

    void newOperatorChecks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // A duplicate code is reported even when the name is also empty, so the code is checked
        // before the name.
        QTest::newRow("code taken, even without a name") << "SYS"
                                                         << ""
                                                         << "用户代号重复!";
        // Lowercase input still hits the template code, so that comparison ignores case.
        QTest::newRow("template code, any case") << "trel"
                                                 << "x"
                                                 << "不允许使用\"trel\"!";
        // A name of only spaces counts as missing.
        QTest::newRow("no name") << "B2"
                                 << " "
                                 << "未输入用户名称!";
        QTest::newRow("no code") << ""
                                 << "李四"
                                 << "未输入用户代号!";
        // An empty message means the pair is accepted.
        QTest::newRow("fine") << "B2"
                              << "李四"
                              << "";
    }
    void newOperatorChecks()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TestTree tree;
        tree.openAsSuperUser();
        QCOMPARE(checkNewOperator(tree.db(), code, name), message);
    }

    void grantAndRevokeFollowTheTree()
    {
        WithOrdinaryOperator f;
        TestTree &tree = f.tree;
        QSqlDatabase db = tree.db();
        ScriptedInteraction ui;
        OperatorsWindow window(tree.state(), db);
        selectOperatorRow(window, QStringLiteral("A1"));
        QCOMPARE(window.selectedCode(), QStringLiteral("A1"));
        QVERIFY(window.btyhsq->isEnabled());

        // A node under a parent not granted cannot be granted.
        selectNode(window, QStringLiteral("42"));
        QVERIFY(!window.CanToggleRight(QStringLiteral("1")));
        window.btyhsq->click();
        QVERIFY(!granted(db, QStringLiteral("A1"), QStringLiteral("42")));

        // Granting a parent leaves its children as they are.
        for (const QString &bm :
            { QStringLiteral("4"), QStringLiteral("42"), QStringLiteral("421") }) {
            selectNode(window, bm);
            window.btyhsq->click();
            QVERIFY2(granted(db, QStringLiteral("A1"), bm), qPrintable(bm));
            QVERIFY(window.btyhsq->isChecked());
        }
        QVERIFY(!granted(db, QStringLiteral("A1"), QStringLiteral("422")));
        QVERIFY(!granted(db, QStringLiteral("A1"), QStringLiteral("41")));

        // Revoking a node revokes everything below it, loaded in the tree or not.
        setGrant(db, QStringLiteral("A1"), QStringLiteral("431"), true);
        setGrant(db, QStringLiteral("A1"), QStringLiteral("43"), true);
        setGrant(db, QStringLiteral("A1"), QStringLiteral("1"), true);
        selectNode(window, QStringLiteral("4"));
        // Revoking 4 clears every descendant row in the table, 431 included, while node 1 outside
        // that subtree stays granted.
        window.btyhunsq->click();
        for (const QString &bm : { QStringLiteral("4"), QStringLiteral("42"), QStringLiteral("421"),
                 QStringLiteral("43"), QStringLiteral("431") })
            QVERIFY2(!granted(db, QStringLiteral("A1"), bm), qPrintable(bm));
        // An operator coded "1" has no rows, so the next check is about A1's own node 1 alone.
        QVERIFY(granted(db, QStringLiteral("1"), QStringLiteral("1")) == false);
        QVERIFY(granted(db, QStringLiteral("A1"), QStringLiteral("1")));
        QVERIFY(window.btyhunsq->isChecked());
        // The node's cached grant flag under UserRole + 1 follows the revoke, so the tree shows
        // the same state as the table.
        QCOMPARE(window.findNode(QStringLiteral("421"))->data(0, Qt::UserRole + 1).toBool(), false);

        // The template's rows are untouched by all this.
        QVERIFY(!granted(db, kTemplateOperatorCode, QStringLiteral("4")));
        // The template keeps no grant on 4, and A1 ends with no menu keys at all.
        QCOMPARE(grantedMenuKeys(db, QStringLiteral("A1")), QSet<QString>());
    }

    void rightClickAndSpaceToggle()
    {
        WithOrdinaryOperator f;
        TestTree &tree = f.tree;
        QSqlDatabase db = tree.db();
        ScriptedInteraction ui;
        OperatorsWindow window(tree.state(), db);
        // A right click toggles the node under the mouse and leaves the selection there.
        QTreeWidgetItem *node = rightClickNode(window, QStringLiteral("A1"), QStringLiteral("2"));
        QVERIFY(node);
        QVERIFY(granted(db, QStringLiteral("A1"), QStringLiteral("2")));
        QCOMPARE(window.TreeViewyh->currentItem(), node);
        QVERIFY(window.btyhsq->isChecked());

        // Space toggles it back, opens its submenu and moves on to the next visible node.
        QTest::keyClick(window.TreeViewyh, Qt::Key_Space);
        QVERIFY(!granted(db, QStringLiteral("A1"), QStringLiteral("2")));
        QVERIFY(node->isExpanded());
        QCOMPARE(window.TreeViewyh->currentItem(), window.findNode(QStringLiteral("21")));
        // Under a parent not granted, Space only moves on.
        QTest::keyClick(window.TreeViewyh, Qt::Key_Space);
        QCOMPARE(window.TreeViewyh->currentItem(), window.findNode(QStringLiteral("22")));
        QVERIFY(!granted(db, QStringLiteral("A1"), QStringLiteral("21")));
    }

    // The right-click and Space write the right through the guarded path: a write the
    // engine refuses is told once with its reason, the node stays as it was, and the
    // window goes on (the next toggle is told the same way).
    void refusedToggleIsTold()
    {
        WithOrdinaryOperator f;
        TestTree &tree = f.tree;
        QSqlDatabase db = tree.db();
        // The SQLite trigger aborts every UPDATE on tsgyh with its own text, so any grant write
        // fails.
        execSql(db,
            QStringLiteral("CREATE TRIGGER refuse_rights BEFORE UPDATE ON tsgyh BEGIN "
                           "SELECT RAISE(ABORT, 'rights refused'); END"));
        ScriptedInteraction ui;
        OperatorsWindow window(tree.state(), db);
        QTreeWidgetItem *node = rightClickNode(window, QStringLiteral("A1"), QStringLiteral("2"));
        QVERIFY(node);
        // One attempt gives exactly one message, which carries the engine's text and an error
        // icon.
        QCOMPARE(ui.texts().size(), 1);
        QVERIFY2(ui.texts().at(0).contains(QStringLiteral("rights refused")),
            qPrintable(ui.texts().at(0)));
        QCOMPARE(ui.prompts().at(0).icon, MessageIcon::Error);
        QVERIFY(!granted(db, QStringLiteral("A1"), QStringLiteral("2")));
        // The node's cached flag and the grant button keep their old state after the failed write.
        QCOMPARE(node->data(0, Qt::UserRole + 1).toBool(), false);
        QVERIFY(!window.btyhsq->isChecked());

        // A second attempt is reported the same way, so the window keeps working after a refusal.
        QTest::keyClick(window.TreeViewyh, Qt::Key_Space);
        QCOMPARE(ui.texts().size(), 2);
        QVERIFY(ui.texts().at(1).contains(QStringLiteral("rights refused")));
        QVERIFY(!granted(db, QStringLiteral("A1"), QStringLiteral("2")));
    }

    void revokeOfAMissingRowChangesNothing()
    {
        WithOrdinaryOperator f;
        TestTree &tree = f.tree;
        QSqlDatabase db = tree.db();
        setGrant(db, QStringLiteral("A1"), QStringLiteral("4"), true);
        setGrant(db, QStringLiteral("A1"), QStringLiteral("42"), true);
        // A call that changes no row returns false, as here and for the missing node 9, and A1's
        // grant on 42 survives it.
        QVERIFY(!revokeRight(db, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("4")));
        QVERIFY(!grantRight(db, QStringLiteral("A1"), QStringLiteral("0"), QStringLiteral("9")));
        QVERIFY(granted(db, QStringLiteral("A1"), QStringLiteral("42")));
        // The revoke that succeeds returns true and clears the child 42 along with 4.
        QVERIFY(revokeRight(db, QStringLiteral("A1"), QStringLiteral("0"), QStringLiteral("4")));
        QVERIFY(!granted(db, QStringLiteral("A1"), QStringLiteral("42")));
    }

    void superUsersAndDeletion()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        addAccount(db, QStringLiteral("S2"), QStringLiteral("王五"), true);
        addAccount(db, QStringLiteral("A1"), QStringLiteral("张三"), false);
        ScriptedInteraction ui;
        OperatorsWindow window(tree.state(), db);
        // The grid lists SYS, S2 and A1, and the logged-in SYS is selected first.
        QCOMPARE(window.DBGridyh->model()->rowCount(), 3);
        QCOMPARE(window.selectedCode(), QStringLiteral("SYS"));

        // Another super user's rights cannot be changed.
        selectOperatorRow(window, QStringLiteral("S2"));
        QCOMPARE(window.selectedCode(), QStringLiteral("S2"));
        // Another super user's rights are read-only, so both grant buttons are disabled for S2.
        QVERIFY(!window.btyhsq->isEnabled());
        QVERIFY(!window.btyhunsq->isEnabled());
        selectNode(window, QStringLiteral("4"));
        QVERIFY(!window.CanToggleRight(QStringLiteral("1")));

        // The logged-in operator cannot delete himself.
        selectOperatorRow(window, QStringLiteral("SYS"));
        window.btdele->click();
        // Deleting the logged-in operator is refused with an error before any confirmation is
        // asked.
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("不能删除当前登录用户!") });
        QCOMPARE(ui.prompts().constFirst().icon, MessageIcon::Error);
        ui.clear();

        // Another super user can go while one remains; No keeps him.
        selectOperatorRow(window, QStringLiteral("S2"));
        // The queued No answers the confirmation, so S2's account row stays.
        ui.answer(QMessageBox::No);
        window.btdele->click();
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("确认删除当前用户\"S2 王五\"吗?") });
        QCOMPARE(accountsOf(db, QStringLiteral("S2")), 1);
        ui.clear();
        ui.answer(QMessageBox::Yes);
        window.btdele->click();
        // Yes removes the account row and every rights row of S2, and a remaining row stays
        // selected.
        QCOMPARE(accountsOf(db, QStringLiteral("S2")), 0);
        QCOMPARE(rightsOf(db, QStringLiteral("S2")), QStringList());
        QCOMPARE(window.DBGridyh->model()->rowCount(), 2);
        QVERIFY(!window.selectedCode().isEmpty());

        // The last super user stays, whoever asks.
        AppState other = tree.state();
        other.OperatorCode = QStringLiteral("A1");
        QCOMPARE(operatorDeleteRefusal(db, other, QStringLiteral("SYS"), true),
            QStringLiteral("只有一个超级用户不允许删除!"));
    }

    void ordinaryOperatorSeesOnlyHimself()
    {
        WithOrdinaryOperator f;
        TestTree &tree = f.tree;
        QSqlDatabase db = tree.db();
        addAccount(db, QStringLiteral("A2"), QStringLiteral("李四"), false);
        AppState state = tree.state();
        // The lowercase code still finds row A1, so the match ignores case.
        state.OperatorCode = QStringLiteral("a1");
        state.OperatorName = QStringLiteral("张三");
        state.IsSuperUser = false;
        ScriptedInteraction ui;
        OperatorsWindow window(state, db);
        QCOMPARE(window.DBGridyh->model()->rowCount(), 1);
        QCOMPARE(window.selectedCode(), QStringLiteral("A1"));
        // An ordinary operator sees only his own row, and every button that changes accounts or
        // rights is disabled.
        for (QToolButton *b : { window.btnew, window.btdele, window.btyhsq, window.btyhunsq })
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // The password button stays enabled, so he can change his own password.
        QVERIFY(window.btkl->isEnabled());
    }

    void passwordChange()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        addAccount(db, QStringLiteral("A1"), QStringLiteral("张三"), false, QStringLiteral("ab"));
        addAccount(db, QStringLiteral("A2"), QStringLiteral("李四"), false, QStringLiteral("cd"));
        AppState ordinary = tree.state();
        ordinary.OperatorCode = QStringLiteral("A1");
        ordinary.IsSuperUser = false;
        ScriptedInteraction ui;

        {
            // A wrong old password keeps the new fields shut, and "确认 " ends the dialog.
            ChangePasswordDialog dialog(ordinary, db, QStringLiteral("A1"), QStringLiteral("张三"));
            // An ordinary operator starts with the new-password boxes disabled until the old
            // password checks out.
            QVERIFY(!dialog.Edit2->isEnabled());
            dialog.Edit1->setText(QStringLiteral("zz"));
            // The text was set, not typed, so the old-password check is run by a direct call.
            dialog.checkOldField();
            QVERIFY(!dialog.Edit2->isEnabled());
            QVERIFY(!dialog.Edit3->isEnabled());
            // With the boxes still shut, OK shows the error under its own title and rejects, and
            // the stored password stays "ab".
            dialog.Btok->click();
            QCOMPARE(ui.texts(), QStringList { QStringLiteral("操作密码错!您无权修改口令!") });
            QCOMPARE(ui.prompts().constFirst().title, QStringLiteral("错误提示"));
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(checkOperatorPassword(db, QStringLiteral("A1"), QStringLiteral("ab")));
            ui.clear();
        }
        {
            // The right old password opens them; the new one is stored for that operator.
            ChangePasswordDialog dialog(ordinary, db, QStringLiteral("A1"), QStringLiteral("张三"));
            dialog.Edit1->setText(QStringLiteral("ab"));
            dialog.checkOldField();
            QVERIFY(dialog.Edit2->isEnabled());
            dialog.Edit2->setText(QStringLiteral("xy"));
            dialog.Edit3->setText(QStringLiteral("xy"));
            dialog.Btok->click();
            QCOMPARE(ui.texts(), QStringList());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // Only A1's password changes; A2 keeps "cd".
            QVERIFY(checkOperatorPassword(db, QStringLiteral("A1"), QStringLiteral("xy")));
            QVERIFY(checkOperatorPassword(db, QStringLiteral("A2"), QStringLiteral("cd")));
        }
        {
            // A super user confirming at once gets the check message; then sets a short one.
            ChangePasswordDialog dialog(
                tree.state(), db, QStringLiteral("A2"), QStringLiteral("李四"));
            // A super user skips the old password, so Edit1 is disabled and Edit2 is open at once.
            QVERIFY(!dialog.Edit1->isEnabled());
            QVERIFY(dialog.Edit2->isEnabled());
            // Empty new boxes fail the check and reject. The dialog was never closed, so OK can be
            // clicked again with a matching pair.
            dialog.Btok->click();
            QCOMPARE(ui.texts(), QStringList { QStringLiteral("新口令校验错!修改无效!") });
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            ui.clear();
            dialog.Edit2->setText(QStringLiteral("12"));
            dialog.Edit3->setText(QStringLiteral("12"));
            dialog.Btok->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        AppState state = tree.state();
        QVERIFY(CheckLogin(
            db, state, QStringLiteral("A2 李四"), QStringLiteral("12"), QDate(2026, 1, 5))
                    .ok);
        // A password padded with trailing spaces still logs in, so those spaces are ignored when
        // passwords are compared.
        QVERIFY(CheckLogin(
            db, state, QStringLiteral("A2 李四"), QStringLiteral("12    "), QDate(2026, 1, 5))
                    .ok);
        // The old password no longer works.
        QVERIFY(!CheckLogin(
            db, state, QStringLiteral("A2 李四"), QStringLiteral("cd"), QDate(2026, 1, 5))
                     .ok);
    }

    // Typed by keyboard alone: each box is entered with its starting text selected, so the
    // typing replaces it, and Enter on "确认 " sets the password.
    void passwordChangeByKeyboard_data()
    {
        QTest::addColumn<bool>("superUser");
        QTest::newRow("super user") << true;
        QTest::newRow("operator with his old password") << false;
    }
    void passwordChangeByKeyboard()
    {
        QFETCH(bool, superUser);
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        addAccount(db, QStringLiteral("A1"), QStringLiteral("张三"), false, QStringLiteral("ab"));
        AppState state = tree.state();
        if (!superUser) {
            state.OperatorCode = QStringLiteral("A1");
            state.IsSuperUser = false;
        }
        ScriptedInteraction ui;
        ChangePasswordDialog dialog(state, db, QStringLiteral("A1"), QStringLiteral("张三"));
        // Showing the dialog and making it the active window gives real keyboard focus, so
        // focusWidget follows each Return.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Only an ordinary operator starts in the old-password box; a super user starts in Edit2,
        // because Edit1 is disabled for him.
        if (!superUser) {
            QCOMPARE(QApplication::focusWidget(), dialog.Edit1);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(QApplication::focusWidget(), dialog.Edit2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dialog.Edit3);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dialog.Btok);
        // Return on the focused OK button accepts the dialog with no message.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(ui.texts(), QStringList());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(checkOperatorPassword(db, QStringLiteral("A1"), QStringLiteral("xy")));
    }

    void ordinaryOperatorOpensHisOwnPassword()
    {
        WithOrdinaryOperator f;
        TestTree &tree = f.tree;
        QSqlDatabase db = tree.db();
        AppState state = tree.state();
        state.OperatorCode = QStringLiteral("A1");
        state.IsSuperUser = false;
        ScriptedInteraction ui;
        OperatorsWindow window(state, db);
        QString label;
        // The handler reads the dialog's name label and rejects, so the test sees which operator
        // it opened for without changing any password.
        ui.onDialog([&label](QDialog &d) {
            label = static_cast<ChangePasswordDialog &>(d).Labelyhmc->text();
            return int(QDialog::Rejected);
        });
        window.btkl->click();
        // The label shows the operator's code and name together.
        QCOMPARE(label, QStringLiteral("A1 张三"));
        QCOMPARE(ui.texts(), QStringList());
    }
};

QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
