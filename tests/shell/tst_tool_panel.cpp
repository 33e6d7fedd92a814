/*
 * Tests the tool panel that lays command buttons in a row and scrolls them behind two arrows when
 * they do not fit. computeToolLayout is checked alone from plain width lists, then a real
 * ToolPanel is driven by arrow clicks, scrollRight, resizes, mouse clicks and keys. In the data, a
 * hidden button keeps its given left of 777, a button out of sight gets -100, and the panel's
 * first is the 1-based index of the first button shown. The helpers below read what is in sight by
 * the same rule: not hidden and x at or above zero.
 */
#include "shell/enter_moves_focus.h"
#include "shell/tool_panel.h"
#include "test_tree.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace lectora;

namespace {

// Builds count buttons of one width; the numbers in hidden are 1-based, so items(7, 50, { 3 })
// hides the third. The last field, 777, is what the expected lefts show for a hidden button, since
// the layout does not move it.
QList<ToolLayoutItem> items(int count, int width, QList<int> hidden = {})
{
    QList<ToolLayoutItem> list;
    for (int i = 1; i <= count; ++i)
        list.append({ width, !hidden.contains(i), 777 });
    return list;
}

} // namespace

class TestToolPanel : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void scrollingNarrowPanel();
    void hiddenLastButtonEndsTheBar();
    void widePanelShowsAllFromFirst();
    void commandsRunTheirActionGuarded();
    void tabReachesButtonsInSight();
};

void TestToolPanel::layout_data()
{
    QTest::addColumn<QList<ToolLayoutItem>>("buttons");
    QTest::addColumn<int>("panelWidth");
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("arrows");
    QTest::addColumn<int>("tagAfter");
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<bool>("leftEnabled");
    QTest::addColumn<bool>("rightEnabled");

    // Six 50-pixel buttons need 6 x 49 = 294 pixels plus 6 of margin.
    QTest::newRow("all fit, tag reset to 1")
        << items(6, 50) << 300 << 4 << false << 1 << QList<int> { 3, 52, 101, 150, 199, 248 }
        << true << true;
    QTest::newRow("one pixel short: arrows, first five")
        << items(6, 50) << 299 << 1 << true << 1 << QList<int> { 19, 68, 117, 166, 215, -100 }
        << false << true;
    QTest::newRow("from the second, the last is shown")
        << items(6, 50) << 299 << 2 << true << 2 << QList<int> { -100, 19, 68, 117, 166, 215 }
        << true << false;
    // At 200 pixels the right arrow is at 180: buttons 3 to 5 sit at 19, 68 and 117, and a sixth
    // at 166 would run past the arrow, so it gets -100.
    QTest::newRow("narrow, middle") << items(6, 50) << 200 << 3 << true << 3
                                    << QList<int> { -100, -100, 19, 68, 117, -100 } << true << true;
    QTest::newRow("hidden buttons take no room")
        << items(7, 50, { 3 }) << 300 << 1 << false << 1
        << QList<int> { 3, 52, 777, 101, 150, 199, 248 } << true << true;
    QTest::newRow("hidden button skipped when narrow")
        << items(6, 50, { 2 }) << 200 << 1 << true << 1
        << QList<int> { 19, 777, 68, 117, -100, -100 } << false << true;
    // Button 1 is hidden, so starting from 2 leaves no shown button to scroll back to, and the
    // left arrow is off.
    QTest::newRow("only hidden before first: nothing to go back to")
        << items(6, 50, { 1 }) << 200 << 2 << true << 2
        << QList<int> { -100, 19, 68, 117, -100, -100 } << false << true;
    // 35-pixel buttons step by 34, and eight of them end well inside 300 pixels.
    QTest::newRow("small buttons")
        << items(8, 35) << 300 << 1 << false << 1
        << QList<int> { 3, 37, 71, 105, 139, 173, 207, 241 } << true << true;
}

void TestToolPanel::layout()
{
    QFETCH(QList<ToolLayoutItem>, buttons);
    QFETCH(int, panelWidth);
    QFETCH(int, first);
    QFETCH(bool, arrows);
    QFETCH(int, tagAfter);
    QFETCH(QList<int>, lefts);
    QFETCH(bool, leftEnabled);
    QFETCH(bool, rightEnabled);

    const ToolLayoutResult r = computeToolLayout(buttons, panelWidth, first);
    QCOMPARE(r.arrowsShown, arrows);
    QCOMPARE(r.first, tagAfter);
    QCOMPARE(r.lefts, lefts);
    QCOMPARE(r.leftEnabled, leftEnabled);
    QCOMPARE(r.rightEnabled, rightEnabled);
    // Arrow places are only checked when the arrows show; the right one keeps 3 pixels from the
    // edge.
    if (arrows) {
        QCOMPARE(r.leftArrowLeft, 3);
        QCOMPARE(r.rightArrowLeft, panelWidth - 17 - 3);
    }
}

// The left edges of the buttons in sight, in order.
static QList<int> shownLefts(const ToolPanel &panel)
{
    QList<int> lefts;
    for (const QToolButton *b : panel.buttons()) {
        if (!b->isHidden() && b->x() >= 0)
            lefts << b->x();
    }
    return lefts;
}

// Returns 1-based indexes, to match the panel's first.
static QList<int> shownIndexes(const ToolPanel &panel)
{
    QList<int> shown;
    for (int i = 0; i < panel.buttons().size(); ++i) {
        const QToolButton *b = panel.buttons().at(i);
        if (!b->isHidden() && b->x() >= 0)
            shown << i + 1;
    }
    return shown;
}

void TestToolPanel::scrollingNarrowPanel()
{
    ToolPanel panel;
    for (int i = 1; i <= 6; ++i)
        panel.addButton(QStringLiteral("按钮%1").arg(i));
    panel.LayoutToolPanel(false);
    // The plain layout makes the bar 46 high; the layout with true makes it 36 with 35x30 buttons.
    QCOMPARE(panel.height(), 46);
    panel.resize(200, panel.height());
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    QVERIFY(!panel.leftArrow()->isHidden());
    QVERIFY(!panel.rightArrow()->isHidden());
    // 200 - 17 - 3, the same right-arrow place as in the layout data.
    QCOMPARE(panel.rightArrow()->x(), 180);
    QCOMPARE(shownIndexes(panel), (QList<int> { 1, 2, 3 }));
    QVERIFY(!panel.leftArrow()->isEnabled());
    QVERIFY(panel.rightArrow()->isEnabled());

    // One button per click until the last one is in sight.
    for (int first = 2; first <= 4; ++first) {
        panel.rightArrow()->click();
        QCOMPARE(panel.first(), first);
        QCOMPARE(shownIndexes(panel), (QList<int> { first, first + 1, first + 2 }));
        QCOMPARE(shownLefts(panel), (QList<int> { 19, 68, 117 }));
        QVERIFY(panel.leftArrow()->isEnabled());
    }
    QVERIFY(!panel.rightArrow()->isEnabled());

    panel.leftArrow()->click();
    QCOMPARE(panel.first(), 3);
    QVERIFY(panel.rightArrow()->isEnabled());
    // Two clicks from 3 bring first back to 1, where the left arrow turns off.
    panel.leftArrow()->click();
    panel.leftArrow()->click();
    QCOMPARE(panel.first(), 1);
    QVERIFY(!panel.leftArrow()->isEnabled());
}

void TestToolPanel::hiddenLastButtonEndsTheBar()
{
    ToolPanel panel;
    for (int i = 1; i <= 6; ++i)
        panel.addButton(QString::number(i));
    panel.buttons().last()->hide();
    panel.LayoutToolPanel(false);
    panel.resize(200, panel.height());
    panel.show();

    // With button 6 hidden, two scrolls reach buttons 3 to 5 and nothing visible is left to the
    // right, so the arrow turns off one step earlier than with six shown.
    panel.scrollRight();
    panel.scrollRight();
    QCOMPARE(shownIndexes(panel), (QList<int> { 3, 4, 5 }));
    QVERIFY(!panel.rightArrow()->isEnabled());
}

void TestToolPanel::widePanelShowsAllFromFirst()
{
    ToolPanel panel;
    for (int i = 1; i <= 6; ++i)
        panel.addButton(QString::number(i));
    panel.LayoutToolPanel(true);
    QCOMPARE(panel.height(), 36);
    panel.resize(120, panel.height());
    panel.show();
    panel.scrollRight();
    QCOMPARE(panel.first(), 2);

    // Once every button fits, first goes back to 1 by itself and both arrows hide; the lefts step
    // by 34 for the 35-wide buttons.
    panel.resize(400, panel.height());
    QCOMPARE(panel.first(), 1);
    QVERIFY(panel.leftArrow()->isHidden());
    QVERIFY(panel.rightArrow()->isHidden());
    QCOMPARE(shownLefts(panel), (QList<int> { 3, 37, 71, 105, 139, 173 }));
    QCOMPARE(panel.buttons().first()->size(), QSize(35, 30));
}

// A command button runs its action on a click; a failure in it is told once, under the
// program's title, and the window's other commands still work.
void TestToolPanel::commandsRunTheirActionGuarded()
{
    // Records the prompts the panel raises instead of showing them, so the failure message can be
    // read back.
    test::ScriptedInteraction interaction;
    QWidget window;
    auto *panel = new ToolPanel(&window);
    int runs = 0;
    QToolButton *count = panel->addCommand(
        QStringLiteral("统计"), QStringLiteral("SpeedButtonTj"), &window, [&runs] { ++runs; });
    QToolButton *failing
        = panel->addCommand(QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"), &window,
            [] { throw DbError(EngineError::Locked, QStringLiteral("数据库正被另一程序使用")); });
    // addCommand returns the button it adds, in order, named by its second argument and labelled
    // by its first.
    QCOMPARE(panel->buttons(), (QList<QToolButton *> { count, failing }));
    QCOMPARE(count->objectName(), QStringLiteral("SpeedButtonTj"));
    QCOMPARE(count->text(), QStringLiteral("统计"));

    QTest::mouseClick(count, Qt::LeftButton);
    QCOMPARE(runs, 1);
    QVERIFY(interaction.prompts().isEmpty());
    // The thrown DbError becomes exactly one error prompt under the program's title, carrying the
    // error's text; the next click on the other command still runs it.
    QTest::mouseClick(failing, Qt::LeftButton);
    QCOMPARE(interaction.prompts().size(), 1);
    QCOMPARE(interaction.prompts().at(0).title, QStringLiteral("Vantry科技"));
    QCOMPARE(interaction.prompts().at(0).text, QStringLiteral("数据库正被另一程序使用"));
    QCOMPARE(interaction.prompts().at(0).icon, MessageIcon::Error);
    QTest::mouseClick(count, Qt::LeftButton);
    QCOMPARE(runs, 2);
}

// A panel whose buttons Tab reaches: each button taking the focus is scrolled into sight,
// Space and Enter press it, and a click leaves the focus where it was.
void TestToolPanel::tabReachesButtonsInSight()
{
    QWidget window;
    auto *panel = new ToolPanel(&window);
    QList<int> pressed;
    for (int i = 1; i <= 6; ++i)
        panel->addCommand(QStringLiteral("按钮%1").arg(i), QStringLiteral("SpeedButton%1").arg(i),
            &window, [&pressed, i] { pressed << i; });
    // Without this call Tab would pass over the buttons; with it each button taking the focus is
    // scrolled into sight.
    panel->letTabReachButtons();
    auto *field = new QLineEdit(&window);
    field->move(0, 60);
    panel->LayoutToolPanel(false);
    panel->resize(200, panel->height());
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    // A mouse click presses the button yet leaves the focus on the field.
    QTest::mouseClick(panel->buttons().at(0), Qt::LeftButton);
    QCOMPARE(pressed, QList<int> { 1 });
    QVERIFY(field->hasFocus());

    // Round from the field to the last button and back by Shift+Tab.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QToolButton *button = panel->buttons().at(i);
        QVERIFY(button->hasFocus());
        QVERIFY2(button->x() >= 0 && button->geometry().right() < panel->rightArrow()->x(),
            qPrintable(button->text()));
    }
    // Space and Return both press the focused button 6, adding 6 twice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(pressed, (QList<int> { 1, 6, 6 }));
    // Shift+Tab walks back from button 5 to 1, each landing right of the left arrow; then keypad
    // Enter presses button 1.
    for (int i = 4; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QToolButton *button = panel->buttons().at(i);
        QVERIFY(button->hasFocus());
        QVERIFY2(button->x() >= panel->leftArrow()->geometry().right(), qPrintable(button->text()));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(pressed, (QList<int> { 1, 6, 6, 1 }));

    // A scan typed on the focused button presses nothing, neither by its characters nor by
    // its Enter; the operator's own Enter after it does.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0000123"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(pressed, (QList<int> { 1, 6, 6, 1 }));
    QVERIFY(panel->buttons().at(0)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(pressed, (QList<int> { 1, 6, 6, 1, 1 }));

    // Enter walks the form's fields only: from the last field it comes round to the first,
    // never onto a command, where the next Enter would run it.
    auto *last = new QLineEdit(&window);
    last->move(0, 80);
    last->show();
    last->setFocus();
    // focusNextControl from the last field wraps to the first field and skips the panel's buttons.
    QVERIFY(focusNextControl(last));
    QCOMPARE(QApplication::focusWidget(), field);
}

QTEST_MAIN(TestToolPanel)
#include "tst_tool_panel.moc"
