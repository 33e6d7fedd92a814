// The feature windows are worked from the keyboard: opened through the main window, each
// takes its command keys at once, without a click (the counters a scanned card as well);
// Enter walks an edit window's fields and confirms on its confirm button; F1 opens the
// help of every window with a help button.
#include "app/all_windows.h"
#include "catalog/title_record_window.h"
#include "circulation/counter_window.h"
#include "circulation_fixture.h"
#include "counter_desk.h"
#include "platform/office_export.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"

#include "shell/browse_edit_controller.h"
#include "shell/enter_moves_focus.h"
#include "shell/tool_panel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QStyleOption>
#include <QUrl>
#include <QtTest>

#include <stdexcept>

using namespace lectora;
using namespace lectora::test;

namespace {

const QString kCard = QStringLiteral("0000000123");

using Desk = CounterDesk;

// Takes the pages the help would open in a browser.
class HelpPages
{
public:
    HelpPages()
    {
        setDocumentOpener([this](const QString &file) {
            opened << QUrl::fromLocalFile(file);
            return true;
        });
    }
    ~HelpPages() { setDocumentOpener({}); }
    HelpPages(const HelpPages &) = delete;
    HelpPages &operator=(const HelpPages &) = delete;
    QList<QUrl> opened;
};

QList<BrowseEditController *> controllers(QWidget *window)
{
    return window->findChildren<BrowseEditController *>();
}

bool anyEditing(QWidget *window)
{
    const QList<BrowseEditController *> all = controllers(window);
    return std::any_of(
        all.cbegin(), all.cend(), [](const BrowseEditController *c) { return c->isEditing(); });
}

QString nameOf(const QWidget *w)
{
    if (!w)
        return QStringLiteral("nothing");
    QString text;
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName(), text);
}

QAbstractButton *helpButton(QWidget *window)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (button->text().remove(QLatin1Char('&')).remove(QLatin1Char(' '))
            == QStringLiteral("帮助"))
            return button;
    return nullptr;
}

} // namespace

class TestCounterKeys : public QObject
{
    Q_OBJECT

private slots:
    void windowKeysWorkOnceOpened_data();
    void windowKeysWorkOnceOpened();
    void helpKeyInEveryWindow_data();
    void helpKeyInEveryWindow();
    void helpKeyInTheInitialParameters();
    void enterWalksTheFieldsAndConfirms_data();
    void enterWalksTheFieldsAndConfirms();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void dialogKeys_data();
    void dialogKeys();
    void typedCountsRefused_data();
    void typedCountsRefused();
    void keysWorkOnceOpened_data();
    void keysWorkOnceOpened();
    void keysFollowTheActiveCounter();
    void commandKeysFollowTheirButtons_data();
    void commandKeysFollowTheirButtons();
    void activationGivesTheScanFieldBack();
    void cardLossQueriesByKey();
    void counterCommandsByTabAndEnter_data();
    void counterCommandsByTabAndEnter();
    void boundKeyFailureIsTold();
};

// One row in each table whose edit, delete or query command needs one.
static void seedRows(QSqlDatabase db)
{
    const QStringList statements {
        QStringLiteral("INSERT INTO TSG_TSZD (SJH, TITLE, FBS, DYZRZ, ISBN) VALUES ('S1', '书', "
                       "1, '某', '7-1')"),
        QStringLiteral("INSERT INTO TSG_D_CBS (CBS, CBD) VALUES ('出版社', '北京')"),
        QStringLiteral("INSERT INTO TSG_QKDL (CGSJH, DJSJH, TITLE) VALUES ('C1', 'DL1', '刊')"),
        QStringLiteral("INSERT INTO TSG_QKZD (CGSJH, TITLE) VALUES ('C2', '刊')"),
        QStringLiteral("INSERT INTO TSG_QKZTC (SJH, RKSJH, TITLE) VALUES ('Z1', 'R1', '刊')"),
        QStringLiteral("INSERT INTO TSG_DZBM (BMDH, BMMC) VALUES ('01', '办公室')"),
        QStringLiteral("INSERT INTO TSG_DZYY (TITLE) VALUES ('推荐')"),
        QStringLiteral("INSERT INTO TSG_DZFK (SJHFK, ZJNO, TXMBH) VALUES ('F1', '0000000123', "
                       "'000000000000777')"),
        QStringLiteral("INSERT INTO TSG_TSJF (SJH, SJLB, JZDATE) VALUES ('J1', '0', '2024-03-15')"),
    };
    for (const QString &sql : statements)
        execSql(db, sql);
}

void TestCounterKeys::windowKeysWorkOnceOpened_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    const std::pair<const char *, QList<Qt::Key>> windows[] = {
        { "FORMTSGCBS", { Qt::Key_Insert, Qt::Key_F12, Qt::Key_Down } },
        { "FORMTSGTSBM", { Qt::Key_Insert, Qt::Key_F2, Qt::Key_F3 } },
        { "FORMTSGSMYB", { Qt::Key_Insert, Qt::Key_F2 } },
        { "FORMTSGTSZX", { Qt::Key_F3 } },
        { "FORMTSGTSLM", { Qt::Key_F3 } },
        { "FORMTSGDZDJ", { Qt::Key_Insert, Qt::Key_F12, Qt::Key_Delete, Qt::Key_F3 } },
        { "FORMTSGDZBM", { Qt::Key_Insert, Qt::Key_F12 } },
        { "FORMTSGDZYY", { Qt::Key_Insert, Qt::Key_F12, Qt::Key_F3 } },
        { "FORMTSGLTCS", { Qt::Key_Insert, Qt::Key_F12 } },
        { "FORMTSGDZFK", { Qt::Key_Insert, Qt::Key_F12, Qt::Key_F3 } },
        { "FORMTSGTSLTCX", { Qt::Key_F3 } },
        { "FORMTSGTSZD", { Qt::Key_Insert, Qt::Key_F12, Qt::Key_Delete, Qt::Key_F2 } },
        { "FORMTSGCGJZ", { Qt::Key_Insert, Qt::Key_F12, Qt::Key_Delete } },
        { "FORMTSGWDCS", { Qt::Key_F3 } },
        { "FORMTSGQKZD", { Qt::Key_Insert, Qt::Key_F12, Qt::Key_F2 } },
        { "FORMTSGQKDJ", { Qt::Key_Insert, Qt::Key_F12, Qt::Key_Delete, Qt::Key_F3 } },
        { "FORMTSGQKZX", { Qt::Key_F3 } },
        { "FORMTSGQKZTC", { Qt::Key_Insert, Qt::Key_F12, Qt::Key_Delete, Qt::Key_F3 } },
        { "FORMTSGQKCX", { Qt::Key_F3, Qt::Key_F4 } },
        { "FORMTSGZTCCX", { Qt::Key_F3, Qt::Key_F4 } },
        { "FORMTSGBQDY", { Qt::Key_F3, Qt::Key_F4 } },
        { "FORMTSGTSCX", { Qt::Key_F3, Qt::Key_F4 } },
    };
    for (const auto &[window, keys] : windows)
        for (Qt::Key key : keys)
            QTest::newRow(qPrintable(
                QStringLiteral("%1 %2").arg(QLatin1String(window), QKeySequence(key).toString())))
                << QString::fromLatin1(window) << int(key);
}

// Opened from the menu and nothing clicked, the window's key acts at once: an edit opens,
// a question or a dialog comes, or the current row moves.
void TestCounterKeys::windowKeysWorkOnceOpened()
{
    QFETCH(QString, window);
    QFETCH(int, key);
    Desk desk;
    seedRows(desk.f.db);
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *w = desk.open(window);
    QVERIFY(w);
    int dialogs = 0;
    for (int i = 0; i < 3; ++i)
        desk.ui.onDialog([&dialogs](QDialog &) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
    desk.ui.answer(QMessageBox::No); // a delete asks first
    QList<int> rows;
    for (BrowseEditController *c : controllers(w))
        rows << c->currentRow();

    desk.press(Qt::Key(key));
    QList<int> rowsAfter;
    for (BrowseEditController *c : controllers(w))
        rowsAfter << c->currentRow();
    const bool acted = dialogs > 0 || !desk.ui.prompts().isEmpty() || anyEditing(w)
        || (key == Qt::Key_Down && rowsAfter != rows);
    QVERIFY2(acted,
        qPrintable(QStringLiteral("focus on %1")
                       .arg(QApplication::focusWidget()
                               ? QApplication::focusWidget()->metaObject()->className()
                               : "nothing")));
}

namespace {
// One row ("window") for each registered window, in key order, that `wanted` picks.
void addWindowRows(const std::function<bool(QWidget *)> &wanted)
{
    QTest::addColumn<QString>("window");
    Desk desk;
    QStringList keys = desk.registry.keys();
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        std::unique_ptr<QWidget> w(desk.registry.create(key, desk.f.state(), nullptr));
        if (w && wanted(w.get()))
            QTest::newRow(qPrintable(key)) << key;
    }
}
} // namespace

void TestCounterKeys::helpKeyInEveryWindow_data()
{
    addWindowRows([](QWidget *w) { return !qobject_cast<QDialog *>(w) && helpButton(w); });
}

// F1 before any click opens the window's help, as its help button does.
void TestCounterKeys::helpKeyInEveryWindow()
{
    QFETCH(QString, window);
    Desk desk;
    HelpPages pages;
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *w = desk.open(window);
    QVERIFY(w);
    desk.press(Qt::Key_F1);
    QCOMPARE(pages.opened.size(), 1);
    // The same page as the button's.
    helpButton(w)->click();
    QCOMPARE(pages.opened.size(), 2);
    QCOMPARE(pages.opened.at(0), pages.opened.at(1));
}

void TestCounterKeys::helpKeyInTheInitialParameters()
{
    Desk desk;
    HelpPages pages;
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    desk.ui.onDialog([](QDialog &dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // The operator is in one of its fields.
        auto *field = dialog.findChild<QLineEdit *>();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_F1);
        return int(QDialog::Rejected);
    });
    desk.main->dispatch(QStringLiteral("FORMTSGCSH"));
    QCOMPARE(pages.opened.size(), 1);
    QVERIFY(pages.opened.constFirst().toLocalFile().endsWith(QLatin1String(".html")));
}

// Every edit window: one whose fields a controller binds, and the title record windows
// (cataloguing, retrospective conversion), which bind their fields themselves.
void TestCounterKeys::enterWalksTheFieldsAndConfirms_data()
{
    addWindowRows([](QWidget *w) {
        const QList<BrowseEditController *> all = controllers(w);
        return qobject_cast<TitleRecordWindow *>(w)
            || std::any_of(all.cbegin(), all.cend(),
                [](const BrowseEditController *c) { return c->mapper() && c->mapper()->model(); });
    });
}

namespace {
// The controls of `window` the keyboard can stand on now: shown, enabled and taken by Tab.
// The parts of a control (the line of a list or a spin box) count as the control.
QList<QWidget *> tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)
            || w->focusProxy())
            continue;
        bool part = false;
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            part = part || qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p)
                || qobject_cast<QAbstractItemView *>(p);
        // Of a group of choices, Tab stands on the chosen one; the arrows choose.
        if (auto *choice = qobject_cast<QRadioButton *>(w);
            choice && choice->autoExclusive() && !choice->isChecked()) {
            const QList<QRadioButton *> group
                = choice->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
            part = part || std::any_of(group.cbegin(), group.cend(), [](const QRadioButton *r) {
                return r->isChecked() && r->isVisible() && r->isEnabled();
            });
        }
        if (!part)
            stops << w;
    }
    return stops;
}

} // namespace

namespace {
// The fields of `scope` an edit fills in: shown, enabled, typed into, taken by Tab.
QList<QWidget *> editFields(QWidget *scope)
{
    QList<QWidget *> fields = tabStops(scope);
    fields.removeIf([](QWidget *w) {
        auto *line = qobject_cast<QLineEdit *>(w);
        return !(line && !line->isReadOnly()) && !qobject_cast<QComboBox *>(w);
    });
    return fields;
}

// Enter after Enter from the focused control of `scope`, typing into an empty field as the
// operator would, until the focus stands on `confirm`; each Enter moves the focus on. The
// controls stood on, in order.
QList<QWidget *> walkToConfirm(QWidget *scope, QAbstractButton *confirm, ScriptedInteraction &ui)
{
    QWidget *focus = QApplication::focusWidget();
    QList<QWidget *> visited { focus };
    [&] { QVERIFY(focus && scope->isAncestorOf(focus)); }();
    for (int step = 0; step < 80 && focus && focus != confirm && !QTest::currentTestFailed();
         ++step) {
        // A field left empty may be refused on leaving; the operator types something.
        if (auto *line = qobject_cast<QLineEdit *>(focus);
            line && line->text().isEmpty() && line->inputMask().isEmpty())
            QTest::keyClicks(line,
                line->objectName().contains(QLatin1String("RQ")) ? QStringLiteral("2024-03-15")
                                                                 : QStringLiteral("1"));
        QTest::keyClick(scope->window()->windowHandle(), Qt::Key_Return);
        QWidget *next = QApplication::focusWidget();
        [&] {
            QVERIFY2(next && next != focus,
                qPrintable(QStringLiteral("Enter stopped on %1 %2")
                               .arg(nameOf(focus), ui.texts().join(QLatin1Char('|')))));
            QVERIFY2(scope->isAncestorOf(next), "Enter left the window");
        }();
        focus = next;
        visited << focus;
    }
    return visited;
}
} // namespace

// An edit opened by its key (Insert, or F12 where rows are not added by hand; by its button
// where the window has no keys for it): each Enter
// moves the focus on to another control, through every field, passing the buttons that
// open a dialog or cancel, until the confirm button, where Enter saves (or the window
// refuses the save with a message). A window that edits in a dialog is walked there.
void TestCounterKeys::enterWalksTheFieldsAndConfirms()
{
    QFETCH(QString, window);
    Desk desk;
    seedRows(desk.f.db);
    for (const char *table : { "TSG_QKBM", "TSG_QKYB" })
        execSql(desk.f.db,
            QStringLiteral("INSERT INTO %1 (RKSJH, TITLE) VALUES ('B1', '刊')")
                .arg(QLatin1String(table)));
    for (int i = 0; i < 20; ++i)
        desk.ui.answer(QMessageBox::Yes);
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *w = desk.open(window);
    QVERIFY(w);
    auto *confirm = w->findChild<QAbstractButton *>(QStringLiteral("Buttonyes"));
    // A window editing in a dialog: the walk there, from its first field to its "确定".
    bool inDialog = false;
    desk.ui.onDialog([&](QDialog &dialog) {
        inDialog = true;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        if (!QTest::qWaitForWindowActive(&dialog))
            return int(QDialog::Rejected);
        QAbstractButton *ok = nullptr;
        for (QAbstractButton *b : dialog.findChildren<QAbstractButton *>())
            if (b->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("确定")))
                ok = b;
        const QList<QWidget *> fields = editFields(&dialog);
        const QList<QWidget *> visited = walkToConfirm(&dialog, ok, desk.ui);
        for (QWidget *field : fields)
            [&] {
                QVERIFY2(visited.contains(field),
                    qPrintable(QStringLiteral("Enter passed by ") + nameOf(field)));
            }();
        [&] { QVERIFY(ok && QApplication::focusWidget() == ok); }();
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        [&] { QVERIFY2(!dialog.isVisible(), "Enter on 确定 left the dialog open"); }();
        return dialog.result();
    });
    desk.press(Qt::Key_Insert);
    if (!inDialog && !anyEditing(w))
        desk.press(Qt::Key_F12);
    // A window without the edit keys is opened by its buttons.
    for (const char *command : { "SpeedButtonadd", "SpeedButtonedit" })
        if (auto *b = w->findChild<QAbstractButton *>(QLatin1String(command));
            b && b->isEnabled() && !inDialog && !anyEditing(w))
            b->click();
    if (inDialog)
        return;
    QVERIFY2(anyEditing(w) && confirm, "no edit opened");
    const QList<QWidget *> fields = editFields(w);
    const QList<QWidget *> visited = walkToConfirm(w, confirm, desk.ui);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QApplication::focusWidget(), confirm);
    {
        // The style draws the focus frame on it, as after Tab: the operator sees it.
        QStyleOptionButton look;
        look.initFrom(confirm);
        QVERIFY(look.state & QStyle::State_HasFocus);
        QVERIFY(look.state & QStyle::State_KeyboardFocusChange);
    }
    for (QWidget *field : fields)
        QVERIFY2(visited.contains(field),
            qPrintable(QStringLiteral("Enter passed by ") + nameOf(field)));
    desk.ui.clear();
    desk.press(Qt::Key_Return);
    // The windows whose confirm button takes Enter as a move on, as their fields do.
    static const QStringList movesOn { "FORMTSGCBS", "FORMTSGQKKS", "FORMTSGDZBM", "FORMTSGDZYY",
        "FORMTSGDZDJ", "FORMTSGXSDJ", "FORMTSGQKZD", "FORMTSGQKZTC" };
    if (movesOn.contains(window))
        QVERIFY(anyEditing(w) && QApplication::focusWidget() != confirm);
    else
        QVERIFY2(!anyEditing(w) || !desk.ui.prompts().isEmpty(),
            "Enter on the confirm button did nothing");
}

void TestCounterKeys::tabReachesEveryControl_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    Desk desk;
    QStringList keys = desk.registry.keys();
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        std::unique_ptr<QWidget> w(desk.registry.create(key, desk.f.state(), nullptr));
        if (!w || qobject_cast<QDialog *>(w.get()))
            continue;
        QTest::newRow(qPrintable(key + QStringLiteral(" Tab"))) << key << int(Qt::Key_Tab);
        QTest::newRow(qPrintable(key + QStringLiteral(" Shift+Tab")))
            << key << int(Qt::Key_Backtab);
    }
}

// Tab (and Shift+Tab) from a window's first control comes round to it again, having stood
// on every control of the window that takes the focus; a grid takes one Tab and gives the
// next on, its cells being the arrows' business.
void TestCounterKeys::tabReachesEveryControl()
{
    QFETCH(QString, window);
    QFETCH(int, key);
    Desk desk;
    seedRows(desk.f.db);
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *w = desk.open(window);
    QVERIFY(w);
    const QList<QWidget *> stops = tabStops(w);
    // A counter before its command key has nothing to stand on; one control keeps the key.
    if (stops.size() < 2)
        return;
    QWidget *start = stops.constFirst();
    start->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), start);
    QSet<QWidget *> reached { start };
    QWidget *focus = start;
    int sameControl = 0;
    for (int step = 0; step < 600; ++step) {
        desk.press(Qt::Key(key));
        QWidget *next = QApplication::focusWidget();
        QVERIFY(next);
        // A date steps through its year, month and day before the key leaves it.
        sameControl = next == focus ? sameControl + 1 : 0;
        QVERIFY2(sameControl == 0 || (qobject_cast<QAbstractSpinBox *>(next) && sameControl < 4),
            qPrintable(QStringLiteral("the key stayed on ") + nameOf(focus)));
        focus = next;
        if (focus == start && sameControl == 0)
            break;
        reached.insert(focus);
    }
    QVERIFY2(focus == start, "the walk never came round");
    for (QWidget *stop : stops) {
        // A group of choices is reached on any of them; the arrows go on from there.
        QList<QWidget *> ways { stop };
        if (auto *choice = qobject_cast<QRadioButton *>(stop); choice && choice->autoExclusive())
            for (QRadioButton *r :
                choice->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
                ways << r;
        QVERIFY2(std::any_of(ways.cbegin(), ways.cend(),
                     [&reached](QWidget *way) { return reached.contains(way); }),
            qPrintable(QStringLiteral("never reached: ") + nameOf(stop)));
    }
}

void TestCounterKeys::dialogKeys_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("command"); // the key opening the dialog
    QTest::addColumn<QString>("button"); // Tab to it and press Enter; empty: Esc
    QTest::addColumn<int>("result");
    QTest::newRow("馆藏图书检索 F3, Enter on 确认")
        << "FORMTSGTSCX" << int(Qt::Key_F3) << "确认" << int(QDialog::Accepted);
    QTest::newRow("馆藏图书检索 F3, Enter on 放弃")
        << "FORMTSGTSCX" << int(Qt::Key_F3) << "放弃" << int(QDialog::Rejected);
    QTest::newRow("书标 F4, Enter on 确认")
        << "FORMTSGBQDY" << int(Qt::Key_F4) << "确认" << int(QDialog::Accepted);
    QTest::newRow("书标 F3, Esc") << "FORMTSGBQDY" << int(Qt::Key_F3) << ""
                                  << int(QDialog::Rejected);
    QTest::newRow("系统字典维护 Insert, Enter on 关闭")
        << "FORMTSGXTZD" << int(Qt::Key_Insert) << "关闭" << int(QDialog::Rejected);
    QTest::newRow("系统字典维护 F12, Esc")
        << "FORMTSGXTZD" << int(Qt::Key_F12) << "" << int(QDialog::Rejected);
    QTest::newRow("系统字典维护 Insert, Esc")
        << "FORMTSGXTZD" << int(Qt::Key_Insert) << "" << int(QDialog::Rejected);
}

// A dialog opened by its key starts in its first field, so typing goes there; Tab reaches
// its buttons and Enter on a focused button presses it; Esc cancels the dialog, leaving the
// library as it was.
void TestCounterKeys::dialogKeys()
{
    QFETCH(QString, window);
    QFETCH(int, command);
    QFETCH(QString, button);
    QFETCH(int, result);
    Desk desk;
    seedRows(desk.f.db);
    execSql(desk.f.db,
        QStringLiteral("INSERT INTO TSG_DMB (LB, DM, MC) SELECT 'CFD', '01', '基本书库' WHERE "
                       "NOT EXISTS (SELECT 1 FROM TSG_DMB WHERE LB = 'CFD')"));
    const QString entriesBefore = stringColumn(
        desk.f.db, QStringLiteral("SELECT LB || '/' || DM || '/' || MC FROM TSG_DMB ORDER BY Mey"))
                                      .join(QLatin1Char('|'));
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *w = desk.open(window);
    QVERIFY(w);
    bool shown = false;
    int outcome = -1;
    desk.ui.onDialog([&](QDialog &dialog) {
        shown = true;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        if (!QTest::qWaitForWindowActive(&dialog))
            return int(QDialog::Rejected);
        QWidget *first = QApplication::focusWidget();
        const bool typing = (qobject_cast<QLineEdit *>(first) || qobject_cast<QComboBox *>(first))
            && first->window() == &dialog;
        [&] {
            QVERIFY2(typing, qPrintable(QStringLiteral("the dialog opened on ") + nameOf(first)));
        }();
        if (!typing)
            return int(QDialog::Rejected);
        if (qobject_cast<QLineEdit *>(first))
            QTest::keyClicks(first, QStringLiteral("ab"));
        if (button.isEmpty()) {
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
        } else {
            for (int i = 0; i < 20; ++i) {
                auto *b = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
                if (b && b->text().remove(QLatin1Char('&')).startsWith(button))
                    break;
                QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
            }
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        }
        // Closed by the key, with its outcome.
        [&] { QVERIFY2(!dialog.isVisible(), "the key left the dialog open"); }();
        outcome = dialog.isVisible() ? -1 : dialog.result();
        return dialog.result();
    });
    desk.ui.answer(QMessageBox::Ok);
    desk.press(Qt::Key(command));
    QVERIFY(shown);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(outcome, result);
    if (window == QLatin1String("FORMTSGXTZD")) {
        // Cancelled: the entries are as they were, and no edit is left open.
        QCOMPARE(
            stringColumn(desk.f.db,
                QStringLiteral("SELECT LB || '/' || DM || '/' || MC FROM TSG_DMB ORDER BY Mey"))
                .join(QLatin1Char('|')),
            entriesBefore);
        QVERIFY(!anyEditing(w));
    }
}

void TestCounterKeys::typedCountsRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("允许借书 a2b") << "LT_SUM"
                                  << "a2b";
    QTest::newRow("借书证期限 a2") << "LT_LIMT"
                                   << "a2";
    QTest::newRow("A类可借册数 6x") << "LT_A"
                                    << "6x";
    QTest::newRow("KT类可借天数 3-") << "LT_KT_DAY"
                                     << "3-";
}

// 流通参数设置: letters typed into a count stay in the field, and the save refuses them with
// the message naming the field; the stored type is unchanged.
void TestCounterKeys::typedCountsRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    Desk desk;
    execSql(desk.f.db,
        QStringLiteral("UPDATE TSG_LTCS SET LT_SUM = 5, LT_LIMT = 4, LT_A = 3, "
                       "LT_KT_DAY = 30"));
    const QString before = stringColumn(desk.f.db,
        QStringLiteral("SELECT LT_SUM || '/' || LT_LIMT || '/' || LT_A || '/' || LT_KT_DAY FROM "
                       "TSG_LTCS ORDER BY LXBH"))
                               .join(QLatin1Char('|'));
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *w = desk.open(QStringLiteral("FORMTSGLTCS"));
    QVERIFY(w);
    BrowseEditController *c = controllers(w).value(0);
    QVERIFY(c && c->hasRows());
    desk.press(Qt::Key_F12);
    QVERIFY(c->isEditing());
    auto *line = qobject_cast<QLineEdit *>(c->mapper()->mappedWidgetAt(c->columnOf(field)));
    QVERIFY(line);
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, typed);
    QCOMPARE(line->text(), typed);
    desk.ui.clear();
    w->findChild<QAbstractButton *>(QStringLiteral("Buttonyes"))->click();
    QVERIFY(c->isEditing());
    QVERIFY2(
        desk.ui.texts().join(QLatin1Char('|')).contains(QStringLiteral("不是有效数字：") + typed),
        qPrintable(desk.ui.texts().join(QLatin1Char('|'))));
    QCOMPARE(line->text(), typed);
    QCOMPARE(stringColumn(desk.f.db,
                 QStringLiteral("SELECT LT_SUM || '/' || LT_LIMT || '/' || LT_A || '/' || "
                                "LT_KT_DAY FROM TSG_LTCS ORDER BY LXBH"))
                 .join(QLatin1Char('|')),
        before);
}

void TestCounterKeys::keysWorkOnceOpened_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("field"); // the field the command starts in
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("nameBox"); // shows the reader found

    QTest::newRow("读者借书, F5 and a card") << "FORMTSGDZJS" << int(Qt::Key_F5) << "Editjszh"
                                             << "123"
                                             << "DBEdit1";
    QTest::newRow("读者还书, F11 and a card") << "FORMTSGDZHS" << int(Qt::Key_F11) << "maskedit1"
                                              << "123"
                                              << "DBEditname";
    QTest::newRow("读者还书, F12 and a barcode") << "FORMTSGDZHS" << int(Qt::Key_F12) << "Editcch"
                                                 << "777"
                                                 << "DBEditname";
    QTest::newRow("图书续借, F5 and a card") << "FORMTSGTSXJ" << int(Qt::Key_F5) << "MaskEditjsz"
                                             << "123"
                                             << "DBEdit2";
}

// Opened, the window takes its command key and the scanned card; after Esc has turned
// every field off again, the command key still works.
void TestCounterKeys::keysWorkOnceOpened()
{
    QFETCH(QString, window);
    QFETCH(int, command);
    QFETCH(QString, field);
    QFETCH(QString, scanned);
    QFETCH(QString, nameBox);

    Desk desk;
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *counter = desk.open(window);
    QVERIFY(counter);
    auto *start = counter->findChild<QLineEdit *>(field);
    auto *name = counter->findChild<QLineEdit *>(nameBox);
    QVERIFY(start && name);

    desk.press(Qt::Key(command));
    QVERIFY(start->hasFocus());
    desk.scan(scanned);
    QCOMPARE(name->text(), QStringLiteral("张三"));

    desk.press(Qt::Key_Escape);
    QVERIFY(!start->isEnabled() || !start->hasFocus());
    QVERIFY(name->text().isEmpty());
    desk.press(Qt::Key(command));
    QVERIFY(start->isEnabled() && start->hasFocus());
}

// Going back to a counter that is open already gives it the keys again.
void TestCounterKeys::keysFollowTheActiveCounter()
{
    Desk desk;
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *lending = desk.open(QStringLiteral("FORMTSGDZJS"));
    QWidget *returning = desk.open(QStringLiteral("FORMTSGDZHS"));
    QVERIFY(lending && returning);

    QCOMPARE(desk.open(QStringLiteral("FORMTSGDZJS")), lending);
    desk.press(Qt::Key_F5);
    QVERIFY(lending->findChild<QLineEdit *>(QStringLiteral("Editjszh"))->hasFocus());

    QCOMPARE(desk.open(QStringLiteral("FORMTSGDZHS")), returning);
    desk.press(Qt::Key_F12);
    QVERIFY(returning->findChild<QLineEdit *>(QStringLiteral("Editcch"))->hasFocus());
}

QList<QAction *> commandKeys(QWidget *window)
{
    QList<QAction *> keys;
    for (QAction *action : window->findChildren<QAction *>())
        if (commandKeyButton(action) && !action->shortcut().isEmpty())
            keys << action;
    return keys;
}

void TestCounterKeys::commandKeysFollowTheirButtons_data()
{
    addWindowRows([](QWidget *w) { return !commandKeys(w).isEmpty(); });
}

// A key beside a button works exactly while the button does: with the button turned off,
// the key presses nothing.
void TestCounterKeys::commandKeysFollowTheirButtons()
{
    QFETCH(QString, window);
    Desk desk;
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *w = desk.open(window);
    QVERIFY(w);
    desk.ui.clear();
    for (QAction *key : commandKeys(w)) {
        QAbstractButton *button = commandKeyButton(key);
        const bool wasEnabled = button->isEnabled();
        QCOMPARE(key->isEnabled(), wasEnabled && !button->isHidden());
        button->setEnabled(false);
        QVERIFY(!key->isEnabled());
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        QTest::keySequence(desk.main->windowHandle(), key->shortcut());
        QVERIFY2(pressed.isEmpty(), qPrintable(key->shortcut().toString()));
        button->setEnabled(wasEnabled);
        QCOMPARE(key->isEnabled(), wasEnabled && !button->isHidden());
    }
    QVERIFY(desk.ui.prompts().isEmpty());
}

// The main window gets the activation back late, after the counter has put the focus in
// its barcode field for the next scan; whatever focus the activation leaves (here on the
// main window itself), the barcode field has it again.
void TestCounterKeys::activationGivesTheScanFieldBack()
{
    Desk desk;
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *lending = desk.open(QStringLiteral("FORMTSGDZJS"));
    QVERIFY(lending);
    auto *barcode = lending->findChild<QLineEdit *>(QStringLiteral("Editcch"));
    desk.press(Qt::Key_F5);
    desk.scan(kCard);
    QCOMPARE(QApplication::focusWidget(), barcode);

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    barcode->setFocus();
    desk.main->setFocus();
    desk.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QTRY_COMPARE(QApplication::focusWidget(), barcode);
}

void TestCounterKeys::cardLossQueriesByKey()
{
    Desk desk;
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QVERIFY(desk.open(QStringLiteral("FORMTSGDZGS")));
    QString asked;
    desk.ui.onDialog([&asked](QDialog &dialog) {
        asked = dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    desk.press(Qt::Key_F3);
    QVERIFY(!asked.isEmpty());
}

void TestCounterKeys::counterCommandsByTabAndEnter_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("withReader"); // a reader's card taken first
    const struct
    {
        const char *window;
        QStringList commands;
        bool withReader;
    } counters[] = {
        { "FORMTSGDZJS", { "借书", "帮助", "退出" }, false },
        { "FORMTSGDZJS", { "信息", "费用" }, true },
        { "FORMTSGDZHS", { "查证", "查书", "帮助", "退出" }, false },
        { "FORMTSGTSXJ", { "查证", "查书", "帮助", "退出" }, false },
        { "FORMTSGDZFK", { "增加", "修改", "删除", "查询", "打印", "帮助", "退出" }, false },
    };
    for (const auto &c : counters)
        for (const QString &command : c.commands)
            QTest::addRow("%s %s", c.window, qPrintable(command))
                << QString::fromLatin1(c.window) << command << c.withReader;
}

// Tab reaches every command of a counter's tool bar, and Enter on it runs the command; a
// scan typed while it has the focus presses nothing: refused while the counter waits for a
// command, taken into the field where one waits for it.
void TestCounterKeys::counterCommandsByTabAndEnter()
{
    QFETCH(QString, window);
    QFETCH(QString, command);
    QFETCH(bool, withReader);
    Desk desk;
    HelpPages pages;
    seedRows(desk.f.db);
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *w = desk.open(window);
    QVERIFY(w);
    auto *barcode = w->findChild<QLineEdit *>(QStringLiteral("Editcch"));
    if (withReader) {
        desk.press(Qt::Key_F5);
        desk.scan(kCard);
        QCOMPARE(QApplication::focusWidget(), barcode);
    }
    QAbstractButton *button = nullptr;
    for (QAbstractButton *b : w->findChild<ToolPanel *>()->findChildren<QAbstractButton *>())
        if (b->text() == command)
            button = b;
    QVERIFY(button);
    const auto tabToButton = [&desk, button] {
        for (int step = 0; step < 60 && QApplication::focusWidget() != button; ++step)
            desk.press(Qt::Key_Tab);
        return QApplication::focusWidget() == button;
    };
    QVERIFY2(tabToButton(), qPrintable(nameOf(QApplication::focusWidget())));
    QSignalSpy pressed(button, &QAbstractButton::clicked);

    desk.ui.clear();
    desk.scan(QStringLiteral("000000000000999"));
    QVERIFY(pressed.isEmpty());
    if (withReader) {
        // Read as the copy asked for (none of the library's), not as the command.
        QCOMPARE(desk.ui.texts(), QStringList { QStringLiteral("该书不存在！") });
        QVERIFY(tabToButton());
    } else {
        QVERIFY(desk.ui.prompts().isEmpty());
        QCOMPARE(QApplication::focusWidget(), button);
    }
    for (int i = 0; i < 3; ++i)
        desk.ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
    desk.ui.answer(QMessageBox::No); // a delete asks first
    desk.press(Qt::Key_Return);
    QCOMPARE(pressed.size(), 1);
}

// A counter's command key runs its command through the guarded path, as its button does:
// a failure is told once each time and the counter goes on taking its keys.
void TestCounterKeys::boundKeyFailureIsTold()
{
    class Counter : public CounterWindow
    {
    public:
        explicit Counter(const AppState &state)
            : CounterWindow(QStringLiteral("FormProbe"), QStringLiteral("柜台"), state, {})
        {
            bindKey(Qt::Key_F5, nullptr, [this] {
                ++presses;
                throw std::runtime_error("no such table: TSG_READER");
            });
        }
        int presses = 0;
    };
    ScriptedInteraction ui;
    const AppState state;
    Counter counter(state);
    counter.show();
    QVERIFY(QTest::qWaitForWindowActive(&counter));
    QTest::keyClick(&counter, Qt::Key_F5);
    QTest::keyClick(&counter, Qt::Key_F5);
    QCOMPARE(counter.presses, 2);
    QCOMPARE(ui.texts(), QStringList(2, QStringLiteral("操作未能完成：程序内部错误。")));
    QCOMPARE(ui.prompts().at(0).icon, MessageIcon::Error);
}

QTEST_MAIN(TestCounterKeys)
#include "tst_counter_keys.moc"
