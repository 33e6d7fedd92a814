// The feature windows are worked from the keyboard: opened through the main window, each
// takes its command keys at once, without a click (the counters a scanned card as well);
// Enter walks an edit window's fields and confirms on its confirm button; F1 opens the
// help of every window with a help button.
#include "app/all_windows.h"
#include "circulation_fixture.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"

#include "shell/browse_edit_controller.h"
#include "shell/tool_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

const QString kCard = QStringLiteral("0000000123");

// The main window with the circulation windows, over a reader with one open loan.
struct Desk
{
    CirculationFixture f;
    ScriptedInteraction ui;
    WindowRegistry registry;
    std::unique_ptr<TFormtsgmain> main;

    Desk()
    {
        f.addType(QStringLiteral("学生"), 2, 5);
        f.addReader(kCard, QStringLiteral("张三"), QStringLiteral("学生"), f.workDate);
        f.addCopy(QStringLiteral("000000000000777"), QStringLiteral("K81"));
        f.addLoan(kCard, QStringLiteral("000000000000777"), QStringLiteral("K81"), f.workDate,
            f.workDate.addDays(20));
        // The help pages open through the desktop; the test takes the page it is given.
        f.state().HelpFile = f.tree.root() + QStringLiteral("help/index.html");
        appState() = f.state();
        registerAllWindows(registry);
        main = std::make_unique<TFormtsgmain>(f.state(), f.tree.data(), registry);
        main->resize(1100, 800);
        main->show();
    }

    // Opens (or brings back) a window through the dispatcher, as its menu item does.
    QWidget *open(const QString &key)
    {
        main->dispatch(key);
        // The offscreen platform activates the wait box shown while the window is made,
        // and nothing after it; a desktop's window manager gives the main window back.
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main.get()))
            return nullptr;
        QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
        return sub && sub->widget()->objectName().toUpper() == key ? sub->widget() : nullptr;
    }

    // A key as the keyboard sends it: to the active window, which gives it to whatever
    // has the focus there.
    void press(Qt::Key key) { QTest::keyClick(main->windowHandle(), key); }
    // Typed or scanned text, ended by Enter, into the focused control.
    void scan(const QString &text)
    {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClicks(focus, text);
        press(Qt::Key_Return);
    }
};

// Takes the pages the help would open in a browser.
class HelpPages : public QObject
{
    Q_OBJECT
public:
    HelpPages() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~HelpPages() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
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
    void keysWorkOnceOpened_data();
    void keysWorkOnceOpened();
    void keysFollowTheActiveCounter();
    void commandKeysFollowTheirButtons_data();
    void commandKeysFollowTheirButtons();
    void activationGivesTheScanFieldBack();
    void cardLossQueriesByKey();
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
        std::unique_ptr<QWidget> w(desk.registry.create(key, nullptr));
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

void TestCounterKeys::enterWalksTheFieldsAndConfirms_data()
{
    addWindowRows([](QWidget *w) {
        const QList<BrowseEditController *> all = controllers(w);
        return std::any_of(all.cbegin(), all.cend(),
            [](const BrowseEditController *c) { return c->mapper() && c->mapper()->model(); });
    });
}

// An edit opened by its key: each Enter moves the focus on to another control that takes
// typing, none of them stopping it, until the confirm button, where Enter saves (or the
// window refuses the save with a message).
void TestCounterKeys::enterWalksTheFieldsAndConfirms()
{
    QFETCH(QString, window);
    Desk desk;
    seedRows(desk.f.db);
    for (int i = 0; i < 20; ++i)
        desk.ui.answer(QMessageBox::Yes);
    QVERIFY(QTest::qWaitForWindowActive(desk.main.get()));
    QWidget *w = desk.open(window);
    QVERIFY(w);
    auto *confirm = w->findChild<QAbstractButton *>(QStringLiteral("Buttonyes"));
    desk.ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
    desk.press(Qt::Key_Insert);
    if (!anyEditing(w) || !confirm)
        QSKIP("the window adds no row by Insert");
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && w->isAncestorOf(focus));
    QList<QWidget *> visited { focus };
    for (int step = 0; step < 60 && focus != confirm; ++step) {
        // A field left empty may be refused on leaving; the operator types something.
        if (auto *line = qobject_cast<QLineEdit *>(focus);
            line && line->text().isEmpty() && line->inputMask().isEmpty())
            QTest::keyClicks(line,
                line->objectName().contains(QLatin1String("RQ")) ? QStringLiteral("2024-03-15")
                                                                 : QStringLiteral("1"));
        desk.press(Qt::Key_Return);
        QWidget *next = QApplication::focusWidget();
        QVERIFY2(next && next != focus,
            qPrintable(QStringLiteral("Enter stopped on %1 %2 %3")
                           .arg(focus->objectName(), focus->metaObject()->className(),
                               desk.ui.texts().join(QLatin1Char('|')))));
        QVERIFY2(w->isAncestorOf(next), "Enter left the window");
        focus = next;
        visited << focus;
    }
    QCOMPARE(QApplication::focusWidget(), confirm);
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

QTEST_MAIN(TestCounterKeys)
#include "tst_counter_keys.moc"
