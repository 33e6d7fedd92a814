/*
 * Qt Test cases for MainWindow. Each case builds a Fixture, which opens a test tree as super user
 * and registers three counting form factories, then gets a shown frame from it with the prompts
 * recorded so far cleared. The cases trigger menu, popup-menu and toolbar actions, or call
 * dispatch directly. They then check the MDI sub-windows, the per-key build counts in `made`, the
 * status panels, the settings file and the prompts the ScriptedInteraction recorded. Re-login runs
 * through a runner installed with setLoginRunner, so no real login dialog appears.
 */
#include "fake_launcher.h"
#include "file_bytes.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/office_export.h"
#include "platform/sql_query.h"
#include "shell/about_box.h"
#include "shell/feature_window.h"
#include "shell/help_pages.h"
#include "shell/main_window.h"
#include "shell/navigation_map.h"
#include "shell/wait_box.h"
#include "shell/window_registry.h"
#include "test_tree.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QSqlQueryModel>
#include <QTextBrowser>
#include <QToolBar>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

// Shown at start and after each login on a machine without a printer.
const QString kNoPrinter = QStringLiteral("警告！您的WINDOWS系统未安装打印机，本系统中打印功能\n"
                                          "可能无法正常工作！建议您安装打印机后再使用本系统！");

// The three keys the Fixture registers, in the upper-case form used both by the registry and by
// the menu items' data.
const QString kTsbm = QStringLiteral("FORMTSGTSBM");
const QString kDzjs = QStringLiteral("FORMTSGDZJS");
const QString kBwh = QStringLiteral("FORMTSGBWH");

// Texts of the actions at this one level, in menu order, so a submenu shows up only as its own
// caption.
QStringList captions(const QList<QAction *> &actions)
{
    QStringList list;
    for (const QAction *a : actions)
        list << a->text();
    return list;
}

// Depth-first search through submenus in menu order. An action that carries a submenu is never
// matched itself; only leaf actions are compared by their data string. Returns the first match, or
// nullptr when no leaf has the key.
QAction *findItem(QWidget *menu, const QString &key)
{
    for (QAction *a : menu->actions()) {
        if (a->menu()) {
            if (QAction *found = findItem(a->menu(), key))
                return found;
        } else if (a->data().toString() == key) {
            return a;
        }
    }
    return nullptr;
}

// Flattens every leaf action's data string, depth-first in menu order. Each action without a
// submenu adds one entry, including an action whose data is empty.
QStringList itemKeys(QWidget *menu)
{
    QStringList keys;
    for (QAction *a : menu->actions()) {
        if (a->menu())
            keys << itemKeys(a->menu());
        else
            keys << a->data().toString();
    }
    return keys;
}

// The help contents as installed.
void installHelpContents(const AppState &state)
{
    // QFile::copy does not overwrite, so this fails if the help file already exists. A failed
    // QVERIFY here returns from this helper only.
    QVERIFY(QFile::copy(QStringLiteral(":/data/help/index.html"), state.HelpFile));
}

// Prompts other than the printer warning, which depends on the machine.
QStringList promptTexts(const ScriptedInteraction &ui)
{
    QStringList texts = ui.texts();
    // removeAll drops every copy of the warning, so the same check passes on machines with and
    // without a printer.
    texts.removeAll(kNoPrinter);
    return texts;
}

// Adds operator `code` with a copy of the template's rows, granting the nodes named.
void addOperator(QSqlDatabase db, const QString &code, const QStringList &grantedCaptions)
{
    // The operator's own row, with BJ '1'. The name written into MENUCODE is the operator-name
    // prefix followed by the code.
    execSql(db,
        QStringLiteral("INSERT INTO tsgyh (BJ, USERNAME, HASSUB, USEBJ, MENUCODE) "
                       "VALUES ('1', ?, 0, 0, ?)"),
        { code, QStringLiteral("操作员") + code });
    // Copies every BJ '0' rights row of the 'TREL' template with USEBJ forced to 0, so the new
    // operator starts with no node granted.
    execSql(db,
        QStringLiteral("INSERT INTO tsgyh (BJ, USERNAME, MENULEVEL, BM, MENUNAME, HASSUB, USEBJ, "
                       "MENUCODE) SELECT BJ, ?, MENULEVEL, BM, MENUNAME, HASSUB, 0, MENUCODE "
                       "FROM tsgyh WHERE BJ = '0' AND USERNAME = 'TREL'"),
        { code });
    // Grants every row of this operator whose MENUNAME matches a caption. A caption that matches
    // no row grants nothing and raises no error.
    for (const QString &caption : grantedCaptions)
        execSql(db,
            QStringLiteral("UPDATE tsgyh SET USEBJ = 1 WHERE BJ = '0' AND USERNAME = ? AND "
                           "MENUNAME = ?"),
            { code, caption });
}

// Counts its own constructions, so a test can tell a newly built form from one that was only
// brought to the front. The form name doubles as the caption.
class CountedWindow : public FeatureWindow
{
public:
    // `made` points into the Fixture's QHash. It is only dereferenced here, so a later rehash of
    // the hash cannot leave it dangling.
    CountedWindow(const QString &form, QWidget *parent, int *made)
        : FeatureWindow(form, form, parent)
    {
        ++*made;
    }
};

// A window holding a query on "TSG", as every list window does; it may refuse to close.
class QueryWindow : public FeatureWindow
{
public:
    // The model is parented to the window, so the query on the connection lives exactly as long as
    // the window. `refuseClose` is read again at every close, which lets a test flip it between
    // attempts.
    QueryWindow(QWidget *parent, QSqlDatabase db, const bool *refuseClose)
        : FeatureWindow(QStringLiteral("Formtsgdzdj"), QStringLiteral("读者登记"), parent)
        , m_refuseClose(refuseClose)
    {
        auto *model = new QSqlQueryModel(this);
        model->setQuery(execScrollableSql(db, QStringLiteral("SELECT * FROM tsgyh")));
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Ignoring the event keeps the window open, and the shell sees this as a refusal to close.
        if (*m_refuseClose)
            event->ignore();
        else
            FeatureWindow::closeEvent(event);
    }

private:
    const bool *m_refuseClose;
};

// Members are destroyed in reverse order, so `ui` outlives the tree. A window declared after the
// Fixture in a test is destroyed first, so prompts raised while it is destroyed still reach a live
// `ui`.
struct Fixture
{
    Fixture()
    {
        tree.openAsSuperUser();
        // The fixed date is what the status-panel checks expect, for example "2001 年 3 月 5 日".
        tree.state().WorkDate = QDate(2001, 3, 5);
        // Each factory captures its form name by value and counts under the upper-case key, which
        // is how made.value(kTsbm) finds the count.
        for (const QString &form : { QStringLiteral("Formtsgtsbm"), QStringLiteral("Formtsgdzjs"),
                 QStringLiteral("Formtsgbwh") })
            registry.add(form.toUpper(), [this, form](AppState &, QWidget *parent) {
                return new CountedWindow(form, parent, &made[form.toUpper()]);
            });
    }
    std::unique_ptr<MainWindow> makeWindow()
    {
        auto w = std::make_unique<MainWindow>(tree.state(), tree.data(), registry);
        w->resize(1000, 700);
        w->show();
        // The printer warning, where it comes, once the frame is on the screen.
        QCoreApplication::processEvents();
        // Clearing here means every test starts with no recorded prompts, whatever the machine
        // showed at start-up.
        ui.clear();
        return w;
    }

    ScriptedInteraction ui;
    TestTree tree;
    WindowRegistry registry;
    QHash<QString, int> made;
};

} // namespace

// Each private slot is one test case. A slot ending in _data supplies the rows for the test of the
// same name, which then runs once per row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The frame's title and its questions are expected to carry this name, so it must be set
        // before any window is built.
        QCoreApplication::setApplicationName(QStringLiteral("Orvane图书馆管理信息系统"));
    }

    void superUserSeesTheFullMenu()
    {
        Fixture f;
        auto w = f.makeWindow();
        const QStringList top = captions(w->menuBar()->actions());
        // Ten top-level entries for the super user, with help ninth and exit last. The popup menu
        // must mirror the menu bar's captions and keys exactly.
        QCOMPARE(top.size(), 10);
        QCOMPARE(top.last(), QStringLiteral("退出"));
        QCOMPARE(top.at(8), QStringLiteral("帮助"));
        QCOMPARE(captions(w->popupMenu()->actions()), top);

        QStringList keys = itemKeys(w->menuBar());
        QCOMPARE(itemKeys(w->popupMenu()), keys);
        // removeAll returns how many copies it removed, so each fixed key must appear exactly
        // once. The 65 keys left come from the rights rows.
        for (const QString fixed :
            { "HELP", "FORMTSGDESK", "FORMTOOLBAR", "SAMPLE", "ABOUT", "EXIT" })
            QCOMPARE(keys.removeAll(fixed), 1);
        QCOMPARE(keys.size(), 65);

        QCOMPARE(w->windowTitle(), QStringLiteral("Orvane图书馆管理信息系统"));
        // Panel 2 shows the operator code and name, panel 3 the work date. Panels 0 and 4 stay
        // empty outside sample mode.
        QCOMPARE(w->statusPanel(2)->text(), QStringLiteral("SYS 系统管理员"));
        QCOMPARE(w->statusPanel(3)->text(), QStringLiteral("2001 年 3 月 5 日"));
        QCOMPARE(w->statusPanel(0)->text(), QString());
        QCOMPARE(w->statusPanel(4)->text(), QString());
    }

    void operatorWithoutRightsSeesHelpAndExit()
    {
        Fixture f;
        // An operator with no rows granted keeps only the fixed help menu and exit. The five help
        // items below are the same ones the super user sees.
        addOperator(f.tree.db(), QStringLiteral("OP1"), {});
        f.tree.state().OperatorCode = QStringLiteral("OP1");
        auto w = f.makeWindow();
        const QStringList expected { QStringLiteral("帮助"), QStringLiteral("退出") };
        QCOMPARE(captions(w->menuBar()->actions()), expected);
        QCOMPARE(captions(w->popupMenu()->actions()), expected);
        QCOMPARE(captions(w->menuBar()->actions().first()->menu()->actions()),
            QStringList({ "目录和索引", "导向图", "系统工具条", "示例数据", "关于..." }));
    }

    void secondClickOnlyBringsToFront_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("open") << false;
        QTest::newRow("minimised") << true;
    }

    void secondClickOnlyBringsToFront()
    {
        QFETCH(bool, minimise);
        Fixture f;
        auto w = f.makeWindow();
        QAction *item = findItem(w->menuBar(), kTsbm);
        QVERIFY(item);
        // The first trigger goes through the menu bar and the second through the popup menu, so
        // both menus are shown to reach the same dispatch.
        item->trigger();
        findItem(w->menuBar(), kDzjs)->trigger();
        QCOMPARE(w->mdiArea()->subWindowList().size(), 2);
        QMdiSubWindow *sub = w->mdiArea()->subWindowList().first();
        QCOMPARE(sub->widget()->objectName(), QStringLiteral("Formtsgtsbm"));
        if (minimise)
            sub->showMinimized();
        // Activating the other form leaves `sub` inactive, and in the "minimised" row also
        // minimised, before the second click.
        w->mdiArea()->setActiveSubWindow(w->mdiArea()->subWindowList().last());
        QVERIFY(sub->isMinimized() == minimise);
        QVERIFY(w->mdiArea()->activeSubWindow() != sub);

        findItem(w->popupMenu(), kTsbm)->trigger();
        // A count of 1 shows the existing form was reused, not built again. It is also activated
        // and restored from minimised.
        QCOMPARE(f.made.value(kTsbm), 1);
        QCOMPARE(w->mdiArea()->subWindowList().size(), 2);
        QCOMPARE(w->mdiArea()->activeSubWindow(), sub);
        QVERIFY(!sub->isMinimized());
        QVERIFY(promptTexts(f.ui).isEmpty());
    }

    void closingTheFormClosesItsFrame()
    {
        // "退出" closes the form itself; its frame must go with it, so the next click
        // opens exactly one window again.
        Fixture f;
        auto w = f.makeWindow();
        w->dispatch(kTsbm);
        QWidget *form = w->FindChildForm(kTsbm);
        QVERIFY(form);
        QVERIFY(form->close());
        // Flushes deferred deletions so that a frame removed with deleteLater is really gone
        // before the list is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w->mdiArea()->subWindowList().isEmpty());
        w->dispatch(kTsbm);
        // A count of 2 shows a new form was built, not the closed one reused.
        QCOMPARE(f.made.value(kTsbm), 2);
        QCOMPARE(w->mdiArea()->subWindowList().size(), 1);
        QVERIFY(w->mdiArea()->subWindowList().first()->isVisible());
    }

    // Every frame shows the one icon (the test program has none of its own): an icon made
    // for each opening would leave its title-bar picture in the pixmap cache each time.
    void framesShareOneIcon()
    {
        Fixture f;
        auto w = f.makeWindow();
        QList<qint64> keys;
        for (int opening = 0; opening < 3; ++opening) {
            w->dispatch(kTsbm);
            QCOMPARE(w->mdiArea()->subWindowList().size(), 1);
            QMdiSubWindow *sub = w->mdiArea()->subWindowList().first();
            QVERIFY(!sub->windowIcon().isNull());
            keys << sub->windowIcon().cacheKey();
            // Rendering the frame paints its title-bar icon, the step that would leave a pixmap in
            // the cache for each distinct icon.
            sub->grab();
            QVERIFY(w->FindChildForm(kTsbm)->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // All three openings must report the first opening's cache key, meaning the frames share
        // one QIcon.
        QCOMPARE(keys, QList<qint64>(3, keys.first()));
    }

    void mapStaysBehindUnlessAsked()
    {
        Fixture f;
        auto w = f.makeWindow();
        w->openDesk();
        w->dispatch(kTsbm);
        w->dispatch(kDzjs);
        auto *desk = qobject_cast<QMdiSubWindow *>(
            w->FindChildForm(QStringLiteral("FORMTSGDESK"))->parentWidget());
        QVERIFY(desk);
        QMdiSubWindow *last = w->mdiArea()->activeSubWindow();
        QCOMPARE(last->widget()->objectName(), QStringLiteral("Formtsgdzjs"));

        // A focus change that lands on the map (a disabled field, a closed dialog).
        w->mdiArea()->setActiveSubWindow(desk);
        QCoreApplication::processEvents();
        // The shell hands activation back to the last form and keeps the map at the bottom of the
        // stacking order.
        QCOMPARE(w->mdiArea()->activeSubWindow(), last);
        QCOMPARE(w->mdiArea()->subWindowList(QMdiArea::StackingOrder).first(), desk);

        // Asked for through the menu, it comes to the front.
        w->deskItem()->trigger(); // unchecks: closes it
        // Checking the item again reopens the map, and this time it becomes the active sub-window.
        w->deskItem()->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(w->mdiArea()->activeSubWindow()->widget()->objectName().toUpper(),
            QStringLiteral("FORMTSGDESK"));
    }

    void keysWithoutWindowDoNothing_data()
    {
        QTest::addColumn<QString>("key");
        // Three keys that have menu items but no registered factory. The first comes from the row
        // inserted below; the other two come from the tree's own rights.
        QTest::newRow("misspelt key of a rights row") << QStringLiteral("FORMTSGTSBMX");
        QTest::newRow("key whose window is not built") << QStringLiteral("FORMTSGDZHS");
        QTest::newRow("initial parameters not built") << QStringLiteral("FORMTSGCSH");
    }

    void keysWithoutWindowDoNothing()
    {
        QFETCH(QString, key);
        Fixture f;
        // The mixed-case MENUCODE is found below as "FORMTSGTSBMX", so menu item data carries the
        // upper-cased code.
        execSql(f.tree.db(),
            QStringLiteral("INSERT INTO tsgyh (BJ, USERNAME, MENULEVEL, BM, MENUNAME, HASSUB, "
                           "USEBJ, MENUCODE) VALUES ('0', 'SYS', '0', 'Z', '错码', 0, 1, ?)"),
            { QStringLiteral("FormTsgTsbmX") });
        auto w = f.makeWindow();
        QAction *item = findItem(w->menuBar(), key);
        QVERIFY(item);
        item->trigger();
        QVERIFY(w->mdiArea()->subWindowList().isEmpty());
        QVERIFY(f.ui.prompts().isEmpty());
        // Any wait box shown while the key was being looked up must be hidden again.
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<WaitBox *>(top) || !top->isVisible());
    }

    void failingCreationSaysSo()
    {
        Fixture f;
        // Re-adding kTsbm after the Fixture's own registration. The expected prompt shows the
        // later factory is the one called.
        f.registry.add(kTsbm, [](AppState &, QWidget *) -> QWidget * {
            throw DbError(EngineError::NotFound, QStringLiteral("no such table: TSG_TSGC"));
        });
        auto w = f.makeWindow();
        findItem(w->menuBar(), kTsbm)->trigger();
        QCOMPARE(f.ui.prompts().size(), 1);
        QCOMPARE(
            f.ui.prompts().first().text, QStringLiteral("启动程序失败!\nno such table: TSG_TSGC"));
        QCOMPARE(f.ui.prompts().first().title, QStringLiteral("Vantry科技"));
        QCOMPARE(f.ui.prompts().first().icon, MessageIcon::Error);
        QVERIFY(w->mdiArea()->subWindowList().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Once deferred deletes are flushed, no WaitBox is left at all, even though creation
        // failed.
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<WaitBox *>(top));
    }

    // A key arriving by any other way than the operator's menu (the map, a stale item) is
    // refused unless he holds it.
    void rightNotGrantedRefusesKey()
    {
        Fixture f;
        addOperator(f.tree.db(), QStringLiteral("OP1"),
            { QStringLiteral("图书流通"), QStringLiteral("借还管理"), QStringLiteral("读者借书") });
        f.tree.state().OperatorCode = QStringLiteral("OP1");
        auto w = f.makeWindow();
        // Any QObject will do as the sender; the key comes from DeskFormKey. OP1 holds only the
        // chain leading to kDzjs.
        QObject picture;
        f.tree.state().DeskFormKey = kTsbm;
        w->myclick(&picture);
        w->dispatch(kBwh);
        // Keys outside the operator's rights are refused without building a window and without a
        // prompt.
        QVERIFY(w->mdiArea()->subWindowList().isEmpty());
        QCOMPARE(f.made.value(kTsbm), 0);
        QVERIFY(f.ui.prompts().isEmpty());

        f.tree.state().DeskFormKey = kDzjs;
        w->myclick(&picture);
        QCOMPARE(f.made.value(kDzjs), 1);
    }

    // Rights that cannot be read end a command with the reason: it neither opens the
    // window nor passes over the click in silence.
    void unreadableRightsAreTold()
    {
        Fixture f;
        auto w = f.makeWindow();
        // Renaming the table after the menus are built leaves the items in place but makes the
        // rights check at trigger time fail.
        execSql(f.tree.db(), QStringLiteral("ALTER TABLE tsgyh RENAME TO tsgyh_gone"));
        findItem(w->menuBar(), kTsbm)->trigger();
        QCOMPARE(f.ui.prompts().size(), 1);
        // The error prompt must name the missing table; VERIFY2 prints the actual text when it
        // does not.
        QVERIFY2(f.ui.texts().constFirst().contains(QStringLiteral("tsgyh")),
            qPrintable(f.ui.texts().constFirst()));
        QCOMPARE(f.ui.prompts().constFirst().icon, MessageIcon::Error);
        QCOMPARE(f.made.value(kTsbm), 0);
        QVERIFY(w->mdiArea()->subWindowList().isEmpty());
    }

    void reloginRebuildsMenusForTheNewOperator()
    {
        Fixture f;
        // OP1's rows are added up front, but the frame starts as super user. OperatorCode switches
        // only inside the login runner.
        addOperator(f.tree.db(), QStringLiteral("OP1"),
            { QStringLiteral("图书流通"), QStringLiteral("借还管理"), QStringLiteral("读者借书") });
        auto w = f.makeWindow();
        findItem(w->menuBar(), kTsbm)->trigger();
        w->openDesk();
        QCOMPARE(w->mdiArea()->subWindowList().size(), 2);
        w->setLoginRunner([&] {
            f.tree.state().OperatorCode = QStringLiteral("OP1");
            f.tree.state().OperatorName = QStringLiteral("操作员OP1");
            f.tree.state().IsSuperUser = false;
            f.tree.state().WorkDate = QDate(2002, 12, 31);
            return LoginOutcome::LoggedIn;
        });
        // Re-login closes every window, the map included, and rebuilds menus and status panels
        // from the new state.
        w->ToolButtonDL->trigger();
        QVERIFY(w->isVisible());
        QVERIFY(w->FindChildForm(kTsbm) == nullptr);
        QVERIFY(w->FindChildForm(QStringLiteral("FORMTSGDESK")) == nullptr);
        QCOMPARE(captions(w->menuBar()->actions()), QStringList({ "图书流通", "帮助", "退出" }));
        // The one group OP1 may use holds a single leaf, kDzjs, even though it sits under nested
        // submenus.
        QCOMPARE(itemKeys(w->menuBar()->actions().first()->menu()), QStringList { kDzjs });
        QCOMPARE(w->statusPanel(2)->text(), QStringLiteral("OP1 操作员OP1"));
        QCOMPARE(w->statusPanel(3)->text(), QStringLiteral("2002 年 12 月 31 日"));
        QVERIFY(promptTexts(f.ui).isEmpty());
    }

    // Re-login replaces the "TSG" connection: the windows it closes, and their queries, are
    // gone before that; a window that stays open (its edit kept) stops the re-login.
    void reloginLetsGoOfTheConnectionFirst()
    {
        Fixture f;
        bool refuseClose = true;
        f.registry.add(QStringLiteral("FORMTSGDZDJ"), [&](AppState &, QWidget *parent) {
            return new QueryWindow(parent, f.tree.data().tsg(), &refuseClose);
        });
        auto w = f.makeWindow();
        w->dispatch(QStringLiteral("FORMTSGDZDJ"));
        w->dispatch(kTsbm);
        int logins = 0;
        w->setLoginRunner([&] {
            ++logins;
            f.tree.data().openDatabases(f.tree.state());
            return LoginOutcome::LoggedIn;
        });
        w->ToolButtonDL->trigger();
        // The refused close stops the re-login before the runner is called, so the login count
        // stays 0 and the query window stays open.
        QCOMPARE(logins, 0);
        QVERIFY(w->FindChildForm(QStringLiteral("FORMTSGDZDJ")));

        refuseClose = false;
        // QSqlDatabase::removeDatabase warns while a query still uses the connection. Turning that
        // warning into a failure checks that every query is gone before the connection is
        // replaced.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("removeDatabase")));
        w->ToolButtonDL->trigger();
        QCOMPARE(logins, 1);
        QVERIFY(w->mdiArea()->subWindowList().isEmpty());
        // The runner reopened the databases, so the replacement connection must be open
        // afterwards.
        QVERIFY(f.tree.data().tsg().isOpen());
    }

    void sampleInvertsTheSwitchBeforeRelogin_data()
    {
        QTest::addColumn<bool>("sampleMode");
        QTest::newRow("to sample data") << false;
        QTest::newRow("back to the library") << true;
    }

    void sampleInvertsTheSwitchBeforeRelogin()
    {
        QFETCH(bool, sampleMode);
        Fixture f;
        f.tree.state().SampleDataMode = sampleMode;
        auto w = f.makeWindow();
        QAction *sample = findItem(w->menuBar(), QStringLiteral("SAMPLE"));
        QCOMPARE(sample->isChecked(), sampleMode);
        bool seen = sampleMode;
        bool ran = false;
        w->setLoginRunner([&] {
            ran = true;
            // The default is the old mode, so if triggering SAMPLE wrote nothing, `seen` keeps the
            // old value and the comparison at 495 fails.
            seen = IniFile(f.tree.state().settingsFile())
                       .readBool(QStringLiteral("TSG_CSCS"), QStringLiteral("SAMPBZ"), sampleMode);
            f.tree.state().SampleDataMode = seen;
            return LoginOutcome::LoggedIn;
        });
        const auto frameSays = [&](bool sample) {
            QCOMPARE(w->windowTitle(),
                sample ? QStringLiteral("Orvane图书馆管理信息系统（示例数据）")
                       : QStringLiteral("Orvane图书馆管理信息系统"));
            // In sample mode the title gets a suffix and panel 0 shows the sample label; otherwise
            // panel 0 is empty.
            QCOMPARE(w->statusPanel(0)->text(), sample ? QStringLiteral("示例数据") : QString());
        };
        frameSays(sampleMode);
        sample->trigger();
        QVERIFY(ran);
        QCOMPARE(seen, !sampleMode);
        frameSays(!sampleMode);
        // Looked up again rather than reusing `sample`, because re-login rebuilds the menus.
        QCOMPARE(findItem(w->menuBar(), QStringLiteral("SAMPLE"))->isChecked(), !sampleMode);
        w->dispatch(kTsbm);
        // With a form active, the title appends " - [caption]", and CountedWindow uses the form
        // name as its caption.
        QCOMPARE(w->windowTitle(),
            (!sampleMode ? QStringLiteral("Orvane图书馆管理信息系统（示例数据）")
                         : QStringLiteral("Orvane图书馆管理信息系统"))
                + QStringLiteral(" - [Formtsgtsbm]"));
    }

    void dataReorganisationClosesAllButTheMap()
    {
        Fixture f;
        auto w = f.makeWindow();
        w->openDesk();
        w->dispatch(kTsbm);
        w->dispatch(kDzjs);
        QCOMPARE(w->mdiArea()->subWindowList().size(), 3);
        // With three frames open (map plus two forms), kBwh closes every window except the map
        // before opening its own, leaving two.
        w->dispatch(kBwh);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w->FindChildForm(QStringLiteral("FORMTSGDESK")));
        QVERIFY(w->FindChildForm(kBwh));
        QVERIFY(!w->FindChildForm(kTsbm));
        QVERIFY(!w->FindChildForm(kDzjs));
        QCOMPARE(w->mdiArea()->subWindowList().size(), 2);
    }

    void switchesWrittenAtDestruction_data()
    {
        QTest::addColumn<bool>("hideToolBar");
        QTest::addColumn<bool>("openMap");
        QTest::newRow("tool bar hidden, map open") << true << true;
        QTest::newRow("tool bar shown, no map") << false << false;
    }

    void switchesWrittenAtDestruction()
    {
        QFETCH(bool, hideToolBar);
        QFETCH(bool, openMap);
        Fixture f;
        auto w = f.makeWindow();
        if (hideToolBar)
            findItem(w->popupMenu(), QStringLiteral("FORMTOOLBAR"))->trigger();
        QCOMPARE(w->ToolBar1->isVisible(), !hideToolBar);
        if (openMap)
            w->ToolButton3->trigger();
        w.reset();
        const IniFile ini(f.tree.state().settingsFile());
        // Each readBool default is the opposite of the expected value, so a key missing from the
        // file fails the check.
        QCOMPARE(ini.readBool(QStringLiteral("TSG_CSCS"), QStringLiteral("TOOLBAR"), hideToolBar),
            !hideToolBar);
        QCOMPARE(ini.readBool(QStringLiteral("TSG_CSCS"), QStringLiteral("WIZARDGP"), !openMap),
            openMap);

        // The next main window reads them back.
        auto again = f.makeWindow();
        QCOMPARE(again->ToolBar1->isVisible(), !hideToolBar);
        QCOMPARE(f.tree.state().ShowDesk, openMap);
        QCOMPARE(findItem(again->menuBar(), QStringLiteral("FORMTSGDESK"))->isChecked(), openMap);
    }

    // The main window's two saves, the sample switch and the shell switches at its end, on
    // a settings file marked read-only: each failure is told naming the file and why, the
    // file stays as it was, and a switch that could not be written changes no library.
    void failedSwitchesAreTold()
    {
        Fixture f;
        const QString file = f.tree.state().settingsFile();
        // A known starting content, compared byte for byte at the end to show the failed saves
        // changed nothing.
        const QByteArray before("[TSG_CSCS]\r\nSAMPBZ=0\r\n");
        writeFile(file, before);
        auto w = f.makeWindow();
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
        // Restores write permission when the test ends, so the file can be removed afterwards.
        const auto writable = qScopeGuard(
            [&] { QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner); });
        bool ran = false;
        w->setLoginRunner([&] {
            ran = true;
            return LoginOutcome::LoggedIn;
        });
        const QString told
            = QStringLiteral("设置没有保存：设置文件“%1”写不进去，文件是只读的。原有的设置不变。")
                  .arg(file);
        findItem(w->menuBar(), QStringLiteral("SAMPLE"))->trigger();
        // The sample save fails, so the login runner never runs and SampleDataMode stays false.
        QCOMPARE(f.ui.texts(), QStringList { told });
        QCOMPARE(f.ui.prompts().first().icon, MessageIcon::Error);
        QVERIFY(!ran);
        QVERIFY(!f.tree.state().SampleDataMode);
        f.ui.clear();
        w.reset();
        // Destroying the frame tries the shell switches and reports the same message again.
        QCOMPARE(f.ui.texts(), QStringList { told });
        QCOMPARE(readFile(file), before);
    }

    void closeAsksFirst()
    {
        Fixture f;
        auto w = f.makeWindow();
        // The title names the window in front, not the maximised map behind it; the
        // question names the program alone.
        w->deskItem()->trigger();
        w->deskItem()->trigger();
        QVERIFY(w->FindChildForm(QStringLiteral("FORMTSGDESK")));
        QCOMPARE(w->windowTitle(), QStringLiteral("Orvane图书馆管理信息系统 - [导航图]"));
        findItem(w->menuBar(), kTsbm)->trigger();
        // The title follows activation through the event loop, hence the polling comparison.
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Orvane图书馆管理信息系统 - [Formtsgtsbm]"));
        // The scripted reply to the quit question; No leaves the frame shown.
        f.ui.answer(QMessageBox::No);
        w->ToolButtonquit->trigger();
        QVERIFY(w->isVisible());
        QCOMPARE(
            f.ui.prompts().first().text, QStringLiteral("是否退出Orvane图书馆管理信息系统？  "));
        QCOMPARE(f.ui.prompts().first().icon, MessageIcon::Question);
        f.ui.answer(QMessageBox::Yes);
        // The EXIT menu item asks the same question as the quit tool button.
        findItem(w->menuBar(), QStringLiteral("EXIT"))->trigger();
        QVERIFY(!w->isVisible());
    }

    // Leaving closes each open window through its own close; one that will not close
    // keeps the program open, with the map.
    void windowThatWillNotCloseKeepsTheProgramOpen()
    {
        Fixture f;
        bool refuseClose = true;
        f.registry.add(QStringLiteral("FORMTSGDZDJ"), [&](AppState &, QWidget *parent) {
            return new QueryWindow(parent, f.tree.data().tsg(), &refuseClose);
        });
        auto w = f.makeWindow();
        w->openDesk();
        w->dispatch(QStringLiteral("FORMTSGDZDJ"));
        w->dispatch(kTsbm);
        f.ui.answer(QMessageBox::Yes);
        // The quit is answered Yes, but the query window refuses to close. kTsbm is closed anyway,
        // the map is left alone, and the frame stays shown.
        w->ToolButtonquit->trigger();
        QVERIFY(w->isVisible());
        QVERIFY(w->FindChildForm(QStringLiteral("FORMTSGDZDJ")));
        QVERIFY(!w->FindChildForm(kTsbm));
        QVERIFY(w->FindChildForm(QStringLiteral("FORMTSGDESK")));

        refuseClose = false;
        f.ui.answer(QMessageBox::Yes);
        w->ToolButtonquit->trigger();
        QVERIFY(!w->isVisible());
        QVERIFY(!w->FindChildForm(QStringLiteral("FORMTSGDZDJ")));
        // Even after a successful quit, the map remains a child of the hidden frame.
        QVERIFY(w->FindChildForm(QStringLiteral("FORMTSGDESK")));
    }

    void mapToggleAndMapClicks()
    {
        Fixture f;
        auto w = f.makeWindow();
        QAction *desk = w->deskItem();
        QVERIFY(desk->isChecked()); // the default switch
        desk->trigger(); // unchecks: no map to close
        QVERIFY(!w->FindChildForm(QStringLiteral("FORMTSGDESK")));
        desk->trigger();
        // The map's widget is a NavigationMap, reached through its registered key.
        auto *map = qobject_cast<NavigationMap *>(w->FindChildForm(QStringLiteral("FORMTSGDESK")));
        QVERIFY(map);

        // A picture sends its key through the dispatcher.
        DeskPicture *picture = map->picture(QStringLiteral("ImageTSGTSBM"));
        QVERIFY(picture && picture->isEnabled());
        // Opening a picture sends its key through the dispatcher and records it in DeskFormKey.
        map->openItem(picture);
        QCOMPARE(f.made.value(kTsbm), 1);
        QCOMPARE(f.tree.state().DeskFormKey, QStringLiteral("FORMTSGTSBM"));

        // Closing the map clears the menu's check mark.
        map->parentWidget()->close();
        QVERIFY(!desk->isChecked());
        // The check mark clears as soon as the frame closes; the map is gone from the children
        // only after deferred deletes run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w->FindChildForm(QStringLiteral("FORMTSGDESK")));
    }

    void helpAndAbout()
    {
        Fixture f;
        installHelpContents(f.tree.state());
        QStringList opened;
        // The stub records each file it is asked to open and reports success, so no real viewer
        // starts. Resetting it afterwards keeps it out of later tests.
        setDocumentOpener([&](const QString &file) {
            opened << file;
            return true;
        });
        auto w = f.makeWindow();
        findItem(w->menuBar(), QStringLiteral("HELP"))->trigger();
        w->ToolButtonhlp->trigger();
        setDocumentOpener({});
        // One request each from the HELP item and the help tool button.
        QCOMPARE(opened.size(), 2);
        QVERIFY(opened.first().endsWith(QStringLiteral("/help/index.html")));

        QString caption;
        bool supportHidden = false;
        // The dialog hook captures the About box's caption and whether its support group is
        // hidden, then accepts the dialog.
        f.ui.onDialog([&](QDialog &dialog) {
            caption = dialog.windowTitle();
            if (auto *about = qobject_cast<AboutDialog *>(&dialog))
                supportHidden = about->GroupBoxSupport->isHidden();
            return int(QDialog::Accepted);
        });
        findItem(w->menuBar(), QStringLiteral("ABOUT"))->trigger();
        QCOMPARE(caption, QStringLiteral("关于Orvane图书馆管理信息系统"));
        QVERIFY(supportHidden);
    }

    // F1 in the main window opens the help's contents, as 目录和索引 does: with nothing open,
    // and on the navigation map.
    void helpKeyOpensTheContents()
    {
        Fixture f;
        installHelpContents(f.tree.state());
        QStringList opened;
        setDocumentOpener([&](const QString &file) {
            opened << file;
            return true;
        });
        auto w = f.makeWindow();
        // Waiting for activation makes the F1 key events reach this window.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w->windowHandle(), Qt::Key_F1);
        w->dispatch(QStringLiteral("FORMTSGDESK"));
        QVERIFY(w->FindChildForm(QStringLiteral("FORMTSGDESK")));
        QTest::keyClick(w->windowHandle(), Qt::Key_F1);
        findItem(w->menuBar(), QStringLiteral("HELP"))->trigger();
        setDocumentOpener({});
        QCOMPARE(opened.size(), 3);
        // All three requests (F1 with nothing open, F1 over the map, and the HELP item) open the
        // same file.
        QCOMPARE(opened.at(0), opened.at(2));
        QCOMPARE(opened.at(1), opened.at(2));
    }

    // A fresh machine whose launcher finds no browser: 帮助 shows the contents in the
    // program's own window, and the operator is asked nothing.
    void helpWithoutBrowserShowsTheContentsInTheProgram()
    {
        Fixture f;
        installHelpContents(f.tree.state());
        auto w = f.makeWindow();
        FakeLauncher launcher("exit 3");
        w->ToolButtonhlp->trigger();
        HelpViewer *viewer = nullptr;
        // The viewer appears later, so it is polled for; the guard deletes it when the test ends.
        QTRY_VERIFY(viewer = w->findChild<HelpViewer *>());
        const auto close = qScopeGuard([viewer] { delete viewer; });
        QVERIFY(viewer->isVisible());
        // The viewer shows the installed help file, and its text comes from those contents.
        QCOMPARE(viewer->page(), f.tree.state().HelpFile);
        QVERIFY(viewer->TextBrowser->toPlainText().contains(QStringLiteral("图书馆管理信息系统")));
        QVERIFY(promptTexts(f.ui).isEmpty());
    }

    void noPrinterWarningAtEveryShow()
    {
        // Only meaningful where no printer is installed; elsewhere the warning never appears.
        if (!QPrinterInfo::availablePrinters().isEmpty())
            LECTORA_SKIP(QStringLiteral("this machine has a printer"));
        Fixture f;
        // Built directly instead of through makeWindow, whose clear would discard the warning
        // under test.
        MainWindow w(f.tree.state(), f.tree.data(), f.registry);
        // Asked over the frame once it is on the screen, never before it.
        w.show();
        // Nothing is shown until events run after show. The warning then arrives once, with the
        // frame as its parent.
        QVERIFY(f.ui.texts().isEmpty());
        QTRY_COMPARE(f.ui.texts(), QStringList { kNoPrinter });
        QCOMPARE(f.ui.prompts().first().icon, MessageIcon::Error);
        QCOMPARE(f.ui.prompts().first().parent, &w);
        w.setLoginRunner([] { return LoginOutcome::LoggedIn; });
        w.ToolButtonDL->trigger();
        // Re-login raises the warning a second time.
        QTRY_COMPARE(f.ui.texts(), QStringList({ kNoPrinter, kNoPrinter }));
    }
};

// Creates the application object and runs every private slot. The moc include below is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
