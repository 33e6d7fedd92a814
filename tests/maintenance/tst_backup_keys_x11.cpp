// The backup window by the keys alone, typed as a keyboard types them on a real X server:
// the list takes Space to choose a table, Tab reaches the commands, Enter presses 备份 and
// Space presses 信息.
#include "maintenance/backup_window.h"
#include "test_tree.h"
#include "x_session.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

XSession *session = nullptr;

// The key `name`, once `control` has the keyboard.
bool key(const QWidget *control, const QString &name)
{
    return session->keysTo(control, { QStringLiteral("key"), name });
}

// Presses Tab until `target` has the focus; false when a round of the window's controls
// passes without reaching it.
bool tabTo(QWidget *target, int controls)
{
    for (int i = 0; i < controls && !target->hasFocus(); ++i) {
        const QWidget *before = QApplication::focusWidget();
        if (!key(before ? before : target->window(), QStringLiteral("Tab")))
            return false;
        // The key has been handled once the focus has moved on.
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }))
            return false;
    }
    return target->hasFocus();
}

} // namespace

class TestBackupKeysX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LECTORA_REQUIRE_X_SESSION(*session); }

    void backUpAndShowTheSetByKeys()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QTemporaryDir target;
        ScriptedInteraction ui;
        BackupWindow window(tree.state(), tree.db());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.DBGrid1->setFocus();
        QTRY_VERIFY(window.DBGrid1->hasFocus());
        const int controls = int(window.findChildren<QWidget *>().size());

        // The first table is chosen, and 备份 writes the set.
        QVERIFY(key(window.DBGrid1, QStringLiteral("space")));
        QTRY_COMPARE(window.chosenCount(), 1);
        QVERIFY(tabTo(window.SpeedButtonbf, controls));
        ui.fileAnswer(target.filePath(QStringLiteral("TRBACK1.TSB")));
        QVERIFY(key(window.SpeedButtonbf, QStringLiteral("Return")));
        QTRY_COMPARE(QDir(target.path()).entryList(QDir::Files, QDir::Name),
            QStringList({ "TRBACK1.TSB", "disk1" }));
        QTRY_COMPARE(window.chosenCount(), 0);
        QCOMPARE(ui.texts(), QStringList());

        // 信息 shows the set just written.
        QVERIFY(tabTo(window.SpeedButtonxx, controls));
        ui.fileAnswer(target.filePath(QStringLiteral("TRBACK1.TSB")));
        QVERIFY(key(window.SpeedButtonxx, QStringLiteral("space")));
        QTRY_VERIFY(window.SpeedButtonxx->isChecked());
        QCOMPARE(window.Editczy->text(), QStringLiteral("SYS-系统管理员"));
        QCOMPARE(window.Editgs->text(), QStringLiteral("1"));
        QCOMPARE(ui.texts(), QStringList());
    }
};

int main(int argc, char **argv)
{
    XSession x11;
    session = &x11;
    x11.start(); // the test cases skip or fail with its reason when it could not start
    const auto application = makeProgramApplication(argc, argv);
    TestBackupKeysX11 test;
    return runTests(&test, argc, argv);
}

#include "tst_backup_keys_x11.moc"
