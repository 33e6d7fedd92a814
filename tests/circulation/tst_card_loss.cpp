#include "circulation/card_loss_window.h"
#include "circulation_fixture.h"
#include "shell/app_state.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {
// Notes what the flag box shows whenever a message is shown over the window.
class FlagWhileTold : public ScriptedInteraction
{
public:
    QMessageBox::StandardButton message(QWidget *parent, const QString &title, const QString &text,
        MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override
    {
        if (auto *window = qobject_cast<CardLossWindow *>(parent))
            ticked << window->inUseCheck->isChecked();
        return ScriptedInteraction::message(parent, title, text, icon, buttons, defaultButton);
    }
    QList<bool> ticked;
};
} // namespace

class TestCardLoss : public QObject
{
    Q_OBJECT

private slots:
    void lossThenRecoveryAtTheCounter();
    void failedWriteIsToldAndChangesNothing();
};

// The counter blocks a card and lifts the block again, typing the card number and
// confirming with Enter; the reader's flag follows and each step says how it went, the
// flag box showing the flag as stored (ticked while the card is in use) as it says so.
void TestCardLoss::lossThenRecoveryAtTheCounter()
{
    CirculationFixture f;
    FlagWhileTold ui;
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(
        QStringLiteral("0000000001"), QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    CardLossWindow window(f.state(), f.db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    auto run = [&](QToolButton *command, const QString &expected) {
        ui.clear();
        command->click();
        QVERIFY(window.cardEdit->hasFocus());
        QTest::keyClicks(window.cardEdit, QStringLiteral("1"));
        QTest::keyClick(window.cardEdit, Qt::Key_Return);
        QCOMPARE(window.cardEdit->text(), QStringLiteral("0000000001"));
        QCOMPARE(window.readerNameEdit->text(), QStringLiteral("李四"));
        QVERIFY(window.confirmButton->hasFocus());
        QTest::keyClick(window.confirmButton, Qt::Key_Return);
        QCOMPARE(ui.texts(), QStringList { expected });
        QVERIFY(window.cardEdit->text().isEmpty());
        QVERIFY(!window.confirmButton->isEnabled());
    };
    run(window.lossButton, QStringLiteral("  挂失成功!"));
    QCOMPARE(f.count(QStringLiteral("SELECT LOSEBJ FROM TSG_READER")), 1);
    QCOMPARE(ui.ticked, QList<bool> { false });

    // A card already blocked is refused by a second loss and nothing is written.
    ui.clear();
    window.lossButton->click();
    QTest::keyClicks(window.cardEdit, QStringLiteral("1"));
    QTest::keyClick(window.cardEdit, Qt::Key_Return);
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("该读者已挂失！") });
    QVERIFY(!window.confirmButton->isEnabled());
    QTest::keyClick(&window, Qt::Key_Escape);

    ui.ticked.clear();
    run(window.recoveryButton, QStringLiteral("  恢复成功."));
    QCOMPARE(f.count(QStringLiteral("SELECT LOSEBJ FROM TSG_READER")), 0);
    QCOMPARE(ui.ticked, QList<bool> { true });
}

// The engine refusing the flag is told with the window's words and its reason; the
// reader keeps his flag and the counter waits for the next card.
void TestCardLoss::failedWriteIsToldAndChangesNothing()
{
    CirculationFixture f;
    ScriptedInteraction ui;
    f.addType(QStringLiteral("学生"), 2, 5);
    f.addReader(
        QStringLiteral("0000000001"), QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    f.breakWrites(QStringLiteral("TSG_READER"), QStringLiteral("UPDATE"));
    CardLossWindow window(f.state(), f.db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    window.lossButton->click();
    QTest::keyClicks(window.cardEdit, QStringLiteral("1"));
    QTest::keyClick(window.cardEdit, Qt::Key_Return);
    QVERIFY(window.confirmButton->hasFocus());
    QTest::keyClick(window.confirmButton, Qt::Key_Return);
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("  挂失失败!\nbroken") });
    QCOMPARE(ui.prompts().constFirst().icon, MessageIcon::Error);
    QCOMPARE(f.count(QStringLiteral("SELECT LOSEBJ FROM TSG_READER")), 0);
    QVERIFY(!window.confirmButton->isEnabled());
    QVERIFY(window.lossButton->isEnabled());
    QVERIFY(window.recoveryButton->isEnabled());
}

QTEST_MAIN(TestCardLoss)
#include "tst_card_loss.moc"
