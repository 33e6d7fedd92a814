// A box gives the keyboard back to the window that raised it, never to another: with
// several windows open in the main window, a command that asks a question and, on the
// answer, disables or hides the control it was given from (a window going back to its
// browse state) leaves the keyboard in that window once it has ended. The boxes are the
// program's own, under a real X server and window manager, pressed and answered as the
// operator does (xdotool keys and clicks), each once he sees it.
#include "acquisition/acceptance_window.h"
#include "acquisition/order_fields_panel.h"
#include "app/all_windows.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "program_test_main.h"
#include "shell/browse_edit_controller.h"
#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"
#include "shell/guarded_action.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "test_tree.h"
#include "x_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

// What the command does to the control it was given from once the question is answered.
enum class After { Disable, Hide, Nothing, Message };

// A window with a field and a command that asks before it acts, as 验收 asks whether to
// transfer an order.
class AskingWindow : public FeatureWindow
{
public:
    AskingWindow(const QString &form, QWidget *parent, After after)
        : FeatureWindow(form, form, parent)
    {
        QVBoxLayout *layout = body();
        field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("field"));
        command = new QPushButton(QStringLiteral("验收"), this);
        command->setObjectName(QStringLiteral("command"));
        layout->addWidget(field);
        layout->addWidget(command);
        onAction(command, &QPushButton::clicked, this, [this, after] {
            if (!askYesNo(this, QStringLiteral("将新书《计算机网络》转入新书登记库吗?  ")))
                return;
            switch (after) {
            case After::Disable:
                command->setEnabled(false);
                break;
            case After::Hide:
                command->hide();
                break;
            case After::Message:
                command->setEnabled(false);
                showMessage(this, QStringLiteral("转库成功!"), MessageIcon::Information);
                break;
            case After::Nothing:
                break;
            }
        });
    }
    QLineEdit *field = nullptr;
    QPushButton *command = nullptr;
};

// The actions from the menu bar down to the item that opens `key`; empty when none does.
QList<QAction *> menuPath(const QList<QAction *> &actions, const QString &key)
{
    for (QAction *a : actions) {
        if (a->menu()) {
            QList<QAction *> below = menuPath(a->menu()->actions(), key);
            if (!below.isEmpty()) {
                below.prepend(a);
                return below;
            }
        } else if (a->data().toString().compare(key, Qt::CaseInsensitive) == 0) {
            return { a };
        }
    }
    return {};
}

QString clickOn(const QWidget *w)
{
    const QPoint p = w->mapToGlobal(w->rect().center());
    return QStringLiteral("xdotool mousemove %1 %2 click 1").arg(p.x()).arg(p.y());
}

} // namespace

Q_DECLARE_METATYPE(After)

class TestBoxFocus : public QObject
{
    Q_OBJECT
public:
    explicit TestBoxFocus(XSession &x)
        : m_x(x)
    { }

private slots:
    void init() { LECTORA_REQUIRE_X_SESSION(m_x); }
    void theKeyboardStaysWithTheWindowThatAsked_data()
    {
        QTest::addColumn<After>("after");
        QTest::addColumn<int>("asking"); // which of the three windows asks
        for (const auto &[name, after] : { std::pair { "disables its command", After::Disable },
                 std::pair { "hides its command", After::Hide },
                 std::pair { "then tells with a second box", After::Message },
                 std::pair { "leaves its command", After::Nothing } })
            for (int asking = 0; asking < 3; ++asking)
                QTest::addRow("window %d of 3 %s", asking + 1, name) << after << asking;
    }
    void theKeyboardStaysWithTheWindowThatAsked()
    {
        QFETCH(After, after);
        QFETCH(int, asking);
        TestTree tree;
        tree.openAsSuperUser();
        WindowRegistry registry;
        const QStringList forms { QStringLiteral("FORMTSGXSDJ"), QStringLiteral("FORMTSGTSXJ"),
            QStringLiteral("FORMTSGDZJS") };
        for (const QString &form : forms)
            registry.add(form, [form, after](AppState &, QWidget *parent) {
                return new AskingWindow(form, parent, after);
            });
        const std::unique_ptr<MainWindow> main = showMain(tree, registry);
        QVERIFY(main);
        BoxWatch boxes;
        QList<AskingWindow *> windows;
        for (const QString &form : forms) {
            main->dispatch(form);
            windows << dynamic_cast<AskingWindow *>(main->FindChildForm(form));
            QVERIFY(windows.constLast());
        }
        AskingWindow *w = windows.at(asking);
        main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
        QTRY_COMPARE(main->mdiArea()->activeSubWindow()->widget(), w);
        w->command->setFocus(Qt::TabFocusReason);

        // The operator presses the command, answers 是 with a click, and a message after
        // it with Enter, each once he sees it.
        XKeyboard keyboard(m_x);
        const auto box
            = [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); };
        OperatorSteps steps;
        steps.then(
            "the command pressed", [&] { return keyboard.ready(w->command); },
            [&] { keyboard.send(QStringLiteral("xdotool key space")); });
        steps.then(
            "是 clicked",
            [&] { return box() && box()->button(QMessageBox::Yes) && keyboard.ready(box()); },
            [&] { keyboard.send(clickOn(box()->button(QMessageBox::Yes))); });
        if (after == After::Message)
            steps.then(
                "the message answered",
                [&] { return box() && box()->button(QMessageBox::Ok) && keyboard.ready(box()); },
                [&] { keyboard.send(QStringLiteral("xdotool key Return")); });
        steps.then(
            "the main window back",
            [&] { return !box() && keyboard.allTaken() && m_x.activeWindow() == main->winId(); },
            [] {});
        QVERIFY2(steps.run(30000),
            qPrintable(QStringLiteral("stuck at %1; %2").arg(steps.stuckAt(), keyboard.report())));
        // Settled: the window manager's activation and whatever followed it.
        QTest::qWait(300);

        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && w->isAncestorOf(focus),
            qPrintable(QStringLiteral("the focus on %1 in %2")
                           .arg(focus ? focus->objectName() : QStringLiteral("nothing"),
                               focus ? focusScope(focus)->objectName() : QString())));
        QCOMPARE(main->mdiArea()->activeSubWindow()->widget(), w);
        // Keys typed next are the window's.
        QVERIFY(m_x.keysTo(w, { QStringLiteral("key"), QStringLiteral("Tab") }));
        QVERIFY(m_x.keysTo(w, { QStringLiteral("type"), QStringLiteral("12") }));
        QTest::qWait(200);
        QCOMPARE(main->mdiArea()->activeSubWindow()->widget(), w);
        for (AskingWindow *other : std::as_const(windows))
            if (other != w)
                QCOMPARE(other->field->text(), QString());
        QVERIFY2(boxes.unanswered().isEmpty(), qPrintable(boxes.unanswered().join(u'|')));
    }

    // 新书验收 among other windows (图书续借 among them), opened by the program or from the
    // menu with the mouse as the operator opens them, 新书验收 brought back to the front the
    // same way: 修改, the copies arrived and the summary number typed, 验收 clicked and 是 to
    // the transfer: the keyboard stays with 新书验收, and the keys typed next are its own.
    void acceptanceKeepsTheKeyboard_data()
    {
        QTest::addColumn<QStringList>("opened"); // the windows opened, in order
        QTest::addColumn<bool>("fromMenu");
        const QStringList five { "FORMTSGDZJS", "FORMTSGTSXJ", "FORMTSGXSDJ", "FORMTSGDZHS",
            "FORMTSGDZFK" };
        QTest::newRow("five, opened by the program") << five << false;
        QTest::newRow("six from the menu") << QStringList { "FORMTSGXSDJ", "FORMTSGDZJS",
            "FORMTSGDZHS", "FORMTSGTSXJ", "FORMTSGDZFK", "FORMTSGTSZD" }
                                           << true;
        QTest::newRow("six from the menu, 图书续借 last") << QStringList { "FORMTSGDZJS",
            "FORMTSGDZHS", "FORMTSGDZFK", "FORMTSGTSZD", "FORMTSGXSDJ", "FORMTSGTSXJ" }
                                                          << true;
    }
    void acceptanceKeepsTheKeyboard()
    {
        QFETCH(QStringList, opened);
        QFETCH(bool, fromMenu);
        TestTree tree;
        tree.openAsSuperUser();
        execSql(tree.db(),
            QStringLiteral("INSERT INTO TSG_TSZD (SJH, TITLE, DYZRZ, FBS, ZKYF) VALUES ('RK1', "
                           "'计算机网络', '谢希仁', 4, 0)"));
        WindowRegistry registry;
        registerAllWindows(registry);
        const std::unique_ptr<MainWindow> main = showMain(tree, registry);
        QVERIFY(main);
        BoxWatch boxes;
        XKeyboard keyboard(m_x);
        if (fromMenu) {
            // Each window opened by its item, a click on each menu down to it, and 新书验收
            // brought back to the front by its item again.
            OperatorSteps steps;
            for (const QString &key : opened + QStringList { QStringLiteral("FORMTSGXSDJ") })
                openFromMenu(*main, keyboard, steps, key);
            QVERIFY2(steps.run(60000),
                qPrintable(
                    QStringLiteral("stuck at %1; %2").arg(steps.stuckAt(), keyboard.report())));
            QCOMPARE(main->mdiArea()->subWindowList().size(), opened.size());
        } else {
            for (const QString &key : std::as_const(opened)) {
                main->dispatch(key);
                QTRY_VERIFY(main->FindChildForm(key));
            }
            main->BringChildToFront(QStringLiteral("FORMTSGXSDJ"));
        }
        auto *acceptance
            = dynamic_cast<AcceptanceWindow *>(main->FindChildForm(QStringLiteral("FORMTSGXSDJ")));
        QVERIFY(acceptance);
        QTRY_COMPARE(main->mdiArea()->activeSubWindow()->widget(), acceptance);
        // The orders not yet accepted.
        acceptance->frame.PageControl1->setCurrentWidget(acceptance->frame.editPage);
        QTRY_VERIFY(acceptance->frame.SpeedButtonedit->isVisible());

        const auto box
            = [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); };
        QLineEdit *arrived = acceptance->Panel1->edit(QStringLiteral("SDSL"));
        QLineEdit *summary = acceptance->Panel1->edit(QStringLiteral("ZDH"));
        QVERIFY(arrived && summary);
        OperatorSteps steps;
        steps.then(
            "修改 clicked", [&] { return keyboard.ready(acceptance); },
            [&] { keyboard.send(clickOn(acceptance->frame.SpeedButtonedit)); });
        steps.then(
            "the copies arrived typed",
            [&] { return acceptance->frame.controller->isEditing() && keyboard.ready(acceptance); },
            [&] {
                arrived->setFocus(Qt::MouseFocusReason);
                arrived->selectAll();
            });
        steps.then(
            "", [&] { return keyboard.ready(arrived); },
            [&] { keyboard.send(QStringLiteral("xdotool type 3")); });
        steps.then(
            "the summary number typed", [&] { return keyboard.allTaken(); },
            [&] {
                summary->setFocus(Qt::MouseFocusReason);
                summary->selectAll();
            });
        steps.then(
            "", [&] { return keyboard.ready(summary); },
            [&] { keyboard.send(QStringLiteral("xdotool type 0012")); });
        steps.then(
            "验收 clicked", [&] { return keyboard.ready(acceptance); },
            [&] { keyboard.send(clickOn(acceptance->frame.Buttonyes)); });
        steps.then(
            "是 clicked",
            [&] { return box() && box()->button(QMessageBox::Yes) && keyboard.ready(box()); },
            [&] { keyboard.send(clickOn(box()->button(QMessageBox::Yes))); });
        steps.then(
            "the main window back",
            [&] { return !box() && keyboard.allTaken() && m_x.activeWindow() == main->winId(); },
            [] {});
        QVERIFY2(steps.run(30000),
            qPrintable(QStringLiteral("stuck at %1; %2").arg(steps.stuckAt(), keyboard.report())));
        QTest::qWait(500);
        QCOMPARE(scalar(tree.db(), QStringLiteral("SELECT COUNT(*) FROM TSG_TSDJ")).toInt(), 1);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && acceptance->isAncestorOf(focus),
            qPrintable(
                QStringLiteral("the focus on %1 in %2; %3")
                    .arg(focus ? focus->objectName() : QStringLiteral("nothing"),
                        focus ? focusScope(focus)->objectName() : QString(), keyboard.report())));
        QCOMPARE(main->mdiArea()->activeSubWindow()->widget(), acceptance);
        // Keys typed next, without waiting to see where the keyboard is, are its own.
        keyboard.send(QStringLiteral("xdotool key Tab type 12"));
        QVERIFY2(keyboard.waitTaken(), qPrintable(keyboard.report()));
        QTest::qWait(300);
        QCOMPARE(main->mdiArea()->activeSubWindow()->widget(), acceptance);
        for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
            if (sub->widget() != acceptance)
                for (const QLineEdit *line : sub->widget()->findChildren<QLineEdit *>())
                    QVERIFY2(!line->text().contains(QStringLiteral("12")),
                        qPrintable(
                            sub->widget()->windowTitle() + QLatin1Char(' ') + line->objectName()));
        QVERIFY2(boxes.unanswered().isEmpty(), qPrintable(boxes.unanswered().join(u'|')));
    }

private:
    // Adds to `steps` the operator's clicks that open the window of `key` from the menu
    // bar, each once the menu it is in is up, and the wait until the window is in front.
    static void openFromMenu(
        MainWindow &main, XKeyboard &keyboard, OperatorSteps &steps, const QString &key)
    {
        const QList<QAction *> path = menuPath(main.menuBar()->actions(), key);
        QVERIFY2(!path.isEmpty(), qPrintable(key));
        QWidget *in = main.menuBar();
        for (QAction *a : path) {
            QWidget *owner = in;
            steps.then(
                key + QLatin1Char(' ') + a->text(),
                [&keyboard, owner] { return owner->isVisible() && keyboard.allTaken(); },
                [&keyboard, owner, a] {
                    auto *bar = qobject_cast<QMenuBar *>(owner);
                    const QRect r = bar ? bar->actionGeometry(a)
                                        : static_cast<QMenu *>(owner)->actionGeometry(a);
                    const QPoint p = owner->mapToGlobal(r.center());
                    keyboard.send(QStringLiteral("xdotool mousemove %1 %2 sleep 0.2 click 1")
                                      .arg(p.x())
                                      .arg(p.y()));
                });
            if (a->menu())
                in = a->menu();
        }
        steps.then(
            key + QStringLiteral(" open"),
            [&main, &keyboard, key] {
                QWidget *w = main.FindChildForm(key);
                return w && main.mdiArea()->activeSubWindow()
                    && main.mdiArea()->activeSubWindow()->widget() == w && keyboard.allTaken()
                    && !QApplication::activePopupWidget();
            },
            [] {});
    }

    // The main window over `tree` with the windows of `registry`, up and active; null when
    // the window manager never made it so.
    std::unique_ptr<MainWindow> showMain(TestTree &tree, const WindowRegistry &registry)
    {
        // The printer warning, where it comes, once the frame is up.
        ScriptedInteraction quiet;
        auto main = std::make_unique<MainWindow>(tree.state(), tree.data(), registry);
        main->resize(1200, 740);
        main->show();
        if (!QTest::qWaitFor(
                [&] { return main->isActiveWindow() && m_x.activeWindow() == main->winId(); },
                20000))
            return nullptr;
        QCoreApplication::processEvents();
        return main;
    }

    XSession &m_x;
};

LECTORA_X_TEST_MAIN(TestBoxFocus)

#include "tst_box_focus_x11.moc"
