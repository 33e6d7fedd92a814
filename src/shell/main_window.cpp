#include "main_window.h"

#include "about_box.h"
#include "app_state.h"
#include "feature_keys.h"
#include "feature_window.h"
#include "help_pages.h"
#include "library_connections.h"
#include "login_window.h"
#include "menu_rights.h"
#include "navigation_map.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "settings.h"
#include "shell/guarded_action.h"
#include "wait_box.h"
#include "window_registry.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace lectora {

namespace {

const QString kDeskKey = QStringLiteral("FORMTSGDESK");
const QString kCsSection = QStringLiteral("TSG_CSCS");

QString keyOf(const QAction *action)
{
    return action ? action->data().toString().toUpper() : QString();
}

} // namespace

QString statusDateText(const QDate &date)
{
    return QStringLiteral("%1 年 %2 月 %3 日").arg(date.year()).arg(date.month()).arg(date.day());
}

MainWindow::MainWindow(
    AppState &state, TDtsgData &data, const WindowRegistry &registry, QWidget *parent)
    : QMainWindow(parent)
    , m_state(state)
    , m_data(data)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("Formtsgmain"));
    m_loginRunner = [this] {
        return RunLogin(m_state, m_data, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    };

    buildClientArea();
    PopupMenutsg = new QMenu(this);
    PopupMenutsg->setObjectName(QStringLiteral("PopupMenutsg"));
    m_mdi->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    onAction(m_mdi->viewport(), &QWidget::customContextMenuRequested, this,
        [this](const QPoint &pos) { PopupMenutsg->popup(m_mdi->viewport()->mapToGlobal(pos)); });

    buildToolBar();
    buildStatusBar();
    // Creation proper.
    LoadSettings(m_state);
    const IniFile ini(m_state.settingsFile());
    m_state.ShowToolBar = ini.readBool(kCsSection, QStringLiteral("TOOLBAR"), true);
    m_state.ShowDesk = ini.readBool(kCsSection, QStringLiteral("WIZARDGP"), true);
    BuildMenus();
    ToolBar1->setVisible(m_state.ShowToolBar);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    m_programTitle = QCoreApplication::applicationName();
    m_panels[1]->setText(ReadPubIniString(
        m_state.PubDir, kSettingsFileName, QStringLiteral("TSGCS"), QStringLiteral("TSGMC")));
    refreshOperatorPanels();
}

// The client area: the feature windows over a gradient, the map kept behind them.
void MainWindow::buildClientArea()
{
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("ClientArea"));
    // The map fills the client area behind the feature windows; opening a window must not
    // maximise it as well.
    m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    QLinearGradient background(0, 0, 1, 1);
    background.setCoordinateMode(QGradient::StretchToDeviceMode);
    background.setColorAt(0, QColor(0x3b, 0x6f, 0xa0));
    background.setColorAt(1, QColor(0x1c, 0x3a, 0x5c));
    m_mdi->setBackground(background);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        updateTitle();
        if (isDesk(sub) && !m_deskAsked) {
            keepDeskBehind(sub);
            return;
        }
        if (auto *feature = sub ? qobject_cast<FeatureWindow *>(sub->widget()) : nullptr)
            feature->activated();
    });
}

void MainWindow::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    auto tool = [this](const QString &name, QStyle::StandardPixmap icon, const QString &text,
                    const QString &hint) {
        QAction *action = ToolBar1->addAction(style()->standardIcon(icon), text);
        action->setObjectName(name);
        action->setToolTip(hint);
        return action;
    };
    ToolButtonDL = tool(QStringLiteral("ToolButtonDL"), QStyle::SP_BrowserReload,
        QStringLiteral("重新登录"), QStringLiteral("重新登录"));
    ToolBar1->addSeparator();
    ToolButton3 = tool(QStringLiteral("ToolButton3"), QStyle::SP_DesktopIcon,
        QStringLiteral("导航图"), QStringLiteral("导航图"));
    ToolBar1->addSeparator();
    ToolButtonhlp = tool(QStringLiteral("ToolButtonhlp"), QStyle::SP_DialogHelpButton,
        QStringLiteral("帮助"), QStringLiteral("系统帮助"));
    ToolBar1->addSeparator();
    ToolButtonquit = tool(QStringLiteral("ToolButtonquit"), QStyle::SP_DialogCloseButton,
        QStringLiteral("退出"), QStringLiteral("退出图书馆管理信息系统"));
    onAction(ToolButtonDL, &QAction::triggered, this, &MainWindow::logInAgain);
    onAction(ToolButton3, &QAction::triggered, this, &MainWindow::openDesk);
    onAction(ToolButtonhlp, &QAction::triggered, this, [this] { ShowHelpContents(m_state); });
    onAction(ToolButtonquit, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::buildStatusBar()
{
    static const int widths[5] = { 150, 150, 140, 130, 50 };
    static const Qt::Alignment aligns[5]
        = { Qt::AlignLeft, Qt::AlignLeft, Qt::AlignCenter, Qt::AlignCenter, Qt::AlignRight };
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        m_panels[i]->setFixedWidth(widths[i]);
        m_panels[i]->setAlignment(aligns[i] | Qt::AlignVCenter);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(m_panels[i]);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
}

MainWindow::~MainWindow()
{
    // The windows still open go with it, as they are: their fields check nothing more.
    markLeaving(this);
    // The client area outlives this part of the window: QWidget's destructor deletes it,
    // and it announces each feature window it closes, when only a QWidget is left here.
    disconnect(m_mdi, nullptr, this, nullptr);
    // Told over no window: this one is going.
    saveSettings(nullptr, m_state.settingsFile(),
        IniChanges()
            .setBool(kCsSection, QStringLiteral("TOOLBAR"), !ToolBar1->isHidden())
            .setBool(kCsSection, QStringLiteral("WIZARDGP"), FindChildForm(kDeskKey) != nullptr));
}

void MainWindow::refreshOperatorPanels()
{
    m_panels[2]->setText(m_state.OperatorCode + QLatin1Char(' ') + m_state.OperatorName);
    m_panels[3]->setText(statusDateText(m_state.WorkDate));
    // Work typed into the sample library is lost to the library proper: the frame says
    // which one is open wherever the operator looks, not only under 帮助.
    m_panels[0]->setText(m_state.SampleDataMode ? kSampleDataMark : QString());
    m_panels[0]->setStyleSheet(m_state.SampleDataMode
            ? QStringLiteral("QLabel { color: white; background: #b22222; font-weight: bold; }")
            : QString());
    updateTitle();
}

// ---- menus ----------------------------------------------------------------------------

QAction *MainWindow::addCommand(QWidget *menu, const QString &caption, const QString &key)
{
    auto *action = new QAction(caption, menu);
    action->setData(key.toUpper());
    onAction(action, &QAction::triggered, this, [this, action] { myclick(action); });
    menu->addAction(action);
    return action;
}

void MainWindow::BuildMenus()
{
    menuBar()->clear();
    PopupMenutsg->clear();

    // Without a readable rights table the operator is told why and gets the help and exit
    // items only.
    QList<MenuNode> tree;
    runAction(
        this, [&] { tree = buildMenuTree(loadRightsRows(m_data.tsg(), m_state.OperatorCode)); });
    addMenuItems(nullptr, nullptr, tree);

    MenuNode help;
    help.caption = QStringLiteral("帮助");
    help.hasSub = true;
    addMenuItems(nullptr, nullptr, { help });

    addCommand(menuBar(), QStringLiteral("退出"), QStringLiteral("EXIT"));
    addCommand(PopupMenutsg, QStringLiteral("退出"), QStringLiteral("EXIT"));
}

// Adds `nodes` to a menu and its twin; top-level nodes (no menus given) go to the menu
// bar and the context menu.
void MainWindow::addMenuItems(QMenu *mainMenu, QMenu *twinMenu, const QList<MenuNode> &nodes)
{
    QWidget *main = mainMenu ? static_cast<QWidget *>(mainMenu) : menuBar();
    QWidget *twin = twinMenu ? static_cast<QWidget *>(twinMenu) : PopupMenutsg;
    for (const MenuNode &node : nodes) {
        if (!node.hasSub) {
            addCommand(main, node.caption, node.key);
            addCommand(twin, node.caption, node.key);
            continue;
        }
        auto *item = new QMenu(node.caption, main);
        auto *twinItem = new QMenu(node.caption, twin);
        main->addAction(item->menuAction());
        twin->addAction(twinItem->menuAction());
        AddMenuChildren(item, twinItem, node);
    }
}

void MainWindow::AddMenuChildren(QMenu *item, QMenu *twin, const MenuNode &node)
{
    if (node.caption.contains(QStringLiteral("帮助"))) {
        addHelpItems(item, twin);
        return;
    }
    addMenuItems(item, twin, node.children);
}

void MainWindow::addHelpItems(QMenu *item, QMenu *twin)
{
    for (QMenu *menu : { item, twin }) {
        addCommand(menu, QStringLiteral("目录和索引"), QStringLiteral("HELP"));
        QAction *desk = addCommand(menu, QStringLiteral("导向图"), kDeskKey);
        desk->setCheckable(true);
        desk->setChecked(m_state.ShowDesk);
        QAction *toolBar
            = addCommand(menu, QStringLiteral("系统工具条"), QStringLiteral("FORMTOOLBAR"));
        toolBar->setCheckable(true);
        toolBar->setChecked(m_state.ShowToolBar);
        QAction *sample = addCommand(menu, QStringLiteral("示例数据"), QStringLiteral("SAMPLE"));
        sample->setCheckable(true);
        sample->setChecked(m_state.SampleDataMode);
        addCommand(menu, QStringLiteral("关于..."), QStringLiteral("ABOUT"));
    }
}

void MainWindow::checkItems(const QString &key, bool checked)
{
    const std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &items) {
        for (QAction *action : items) {
            if (action->menu())
                walk(action->menu()->actions());
            else if (keyOf(action) == key)
                action->setChecked(checked);
        }
    };
    walk(menuBar()->actions());
    walk(PopupMenutsg->actions());
}

QAction *MainWindow::deskItem() const
{
    for (QAction *top : menuBar()->actions()) {
        if (!top->menu())
            continue;
        for (QAction *action : top->menu()->actions()) {
            if (keyOf(action) == kDeskKey)
                return action;
        }
    }
    return nullptr;
}

// ---- dispatcher -----------------------------------------------------------------------

void MainWindow::myclick(QObject *sender)
{
    if (auto *action = qobject_cast<QAction *>(sender))
        dispatch(keyOf(action), action);
    else
        dispatch(m_state.DeskFormKey, nullptr);
}

void MainWindow::dispatch(const QString &rawKey, QAction *item)
{
    const QString key = rawKey.toUpper();
    if (key.isEmpty())
        return;

    if (key == QLatin1String("HELP")) {
        ShowHelpContents(m_state);
        return;
    }
    if (key == QLatin1String("FORMTOOLBAR")) {
        // A checkable item has already toggled its mark when it was clicked; its twin in
        // the other menu follows.
        if (item) {
            ToolBar1->setVisible(item->isChecked());
            checkItems(key, item->isChecked());
        }
        return;
    }
    if (key == kDeskKey) {
        if (!item || item->isChecked()) {
            const QScopedValueRollback asked(m_deskAsked, true);
            if (!BringChildToFront(kDeskKey))
                openDesk();
        } else if (QMdiSubWindow *desk = findSubWindow(kDeskKey)) {
            desk->close();
        }
        return;
    }
    if (key == QLatin1String("SAMPLE")) {
        // Written only once every window has closed for the new login: a refused switch
        // leaves the setting as it was. A switch that cannot be written is told, and the
        // library open stays as it is.
        closeAllAndLogIn(QStringLiteral("切换示例数据"), [this] {
            return saveSettings(this, m_state.settingsFile(),
                IniChanges().setBool(
                    kCsSection, QStringLiteral("SAMPBZ"), !m_state.SampleDataMode));
        });
        // The clicked item has toggled its mark already; it shows the library in use, also
        // after a refusal.
        checkItems(key, m_state.SampleDataMode);
        return;
    }
    if (key == QLatin1String("ABOUT")) {
        AboutDialog about(this);
        Interaction::current().exec(about);
        return;
    }
    if (key == QLatin1String("EXIT")) {
        close();
        return;
    }

    // Every other key opens a feature window: the operator must hold its right, whichever
    // way the key arrived.
    // Rights that cannot be read end the command with the reason, never in silence.
    if (!grantedMenuKeys(m_data.tsg(), m_state.OperatorCode).contains(key))
        return;

    if (key == QLatin1String("FORMTSGCSH")) {
        // The initial parameters are a modal dialog, freed when it closes.
        if (!m_registry.contains(key))
            return;
        std::unique_ptr<QWidget> dialog(withLeadOnFailure(
            kMsgStartFailed, [&] { return m_registry.create(key, m_state, this); }));
        if (auto *modal = qobject_cast<QDialog *>(dialog.get()))
            Interaction::current().exec(*modal);
        return;
    }

    if (BringChildToFront(key))
        return;
    createFeatureWindow(key);
}

void MainWindow::createFeatureWindow(const QString &key)
{
    if (!m_registry.contains(key))
        return;
    // The cause (a table that cannot be read, with its file) goes under the notice, so the
    // operator knows what to repair; the wait box is gone before it shows.
    std::unique_ptr<WaitBox> wait;
    QWidget *const window = withLeadOnFailure(kMsgStartFailed, [&] {
        wait = ShowWaitBox({}, kMsgLoadingWindow, m_state.PubDir);
        if (key == QLatin1String("FORMTSGBWH"))
            closeOpenWindows(true);
        return m_registry.create(key, m_state, this);
    });
    wait.reset();
    if (!window)
        return;
    if (auto *modal = qobject_cast<QDialog *>(window)) {
        Interaction::current().exec(*modal);
        delete modal;
        return;
    }
    // The window keeps the size it gave itself, else the size it asks for.
    const QSize wanted
        = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    QMdiSubWindow *sub = m_mdi->addSubWindow(window);
    if (m_frameIcon.isNull())
        m_frameIcon = windowIcon().isNull()
            ? style()->standardIcon(QStyle::SP_TitleBarMenuButton, nullptr, this)
            : windowIcon();
    sub->setWindowIcon(m_frameIcon);
    window->show();
    sub->show();
    sub->resize(wanted + sub->size() - window->size());
    // The whole window stays within the work area, where the operator can reach its
    // buttons: moved back from the edges, and made smaller only when it is larger.
    const QRect area = m_mdi->viewport()->rect();
    QRect frame = sub->geometry();
    frame.setSize(frame.size().boundedTo(area.size()));
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    frame.moveTopLeft(
        QPoint(std::max(frame.left(), area.left()), std::max(frame.top(), area.top())));
    sub->setGeometry(frame);
    m_mdi->setActiveSubWindow(sub);
}

bool MainWindow::closeOpenWindows(bool keepDesk)
{
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        if (keepDesk && isDesk(*it))
            continue;
        if (!(*it)->close())
            return false;
    }
    return true;
}

QMdiSubWindow *MainWindow::findSubWindow(const QString &key) const
{
    const QString upper = key.toUpper();
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        // A closed window waits for its deletion hidden; it is no longer open.
        if (sub->isHidden() || !sub->widget())
            continue;
        if (sub->widget()->objectName().toUpper() == upper)
            return sub;
    }
    return nullptr;
}

QWidget *MainWindow::FindChildForm(const QString &key) const
{
    QMdiSubWindow *sub = findSubWindow(key);
    return sub ? sub->widget() : nullptr;
}

bool MainWindow::BringChildToFront(const QString &key)
{
    QMdiSubWindow *sub = findSubWindow(key);
    if (!sub)
        return false;
    if (sub->isMinimized())
        sub->showNormal();
    m_mdi->setActiveSubWindow(sub);
    sub->raise();
    return true;
}

bool MainWindow::isDesk(const QMdiSubWindow *sub) const
{
    return sub && sub->widget() && sub->widget()->objectName().toUpper() == kDeskKey;
}

void MainWindow::keepDeskBehind(QMdiSubWindow *desk)
{
    // The map fills the whole client area: activated by a passing focus change (a field
    // disabled after a save, a dialog closing, a window closing), it would cover every
    // open window. It goes back behind them, and the window used last stays in front.
    QMdiSubWindow *previous = nullptr;
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder)) {
        if (sub != desk && sub->isVisible() && !sub->isMinimized() && sub->widget())
            previous = sub;
    }
    if (!previous)
        return;
    desk->lower();
    QTimer::singleShot(0, previous, [this, previous] {
        if (m_mdi->activeSubWindow() != previous && previous->isVisible())
            m_mdi->setActiveSubWindow(previous);
    });
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the map is the operator asking for it.
    if (event->type() == QEvent::MouseButtonPress
        && isDesk(qobject_cast<QMdiSubWindow *>(watched))) {
        m_deskAsked = true;
        QTimer::singleShot(0, this, [this] { m_deskAsked = false; });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::openDesk()
{
    const QScopedValueRollback asked(m_deskAsked, true);
    if (BringChildToFront(kDeskKey))
        return;
    // Rights that cannot be read are told; the desk then offers no command.
    QSet<QString> granted;
    runAction(this, [&] { granted = grantedMenuKeys(m_data.tsg(), m_state.OperatorCode); });
    auto *desk = new NavigationMap(this, m_state, granted);
    QMdiSubWindow *sub = m_mdi->addSubWindow(desk);
    sub->installEventFilter(this);
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
}

// ---- re-login, close, show ------------------------------------------------------------

void MainWindow::logInAgain()
{
    closeAllAndLogIn(QStringLiteral("重新登录"), {});
}

void MainWindow::closeAllAndLogIn(const QString &leaving, const std::function<bool()> &beforeLogin)
{
    if (refuseWhileRecordOpen(leaving))
        return;
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    // A window that keeps an edit open (the operator cancelled its question) keeps the
    // login as it is: its row would otherwise meet another connection.
    if (!closeOpenWindows(false))
        return;
    // The closed windows go now, not when the event loop next runs: their models still
    // hold queries on "TSG", which the login closes and opens again.
    for (QMdiSubWindow *sub : subs)
        delete sub;

    if (beforeLogin && !beforeLogin())
        return;
    if (const LoginOutcome login = m_loginRunner(); login != LoginOutcome::LoggedIn) {
        hide();
        QCoreApplication::exit(exitStatusAfter(login));
        return;
    }
    // The frame stays mapped while the menus are rebuilt. Nothing is drawn before this
    // function returns, so a hide would never be seen; but under X11 the window manager
    // takes an unmap and a map as the window leaving and a new one arriving, and one that
    // handles them late (a busy machine) brings the frame back at its normal size, with
    // the status bar below the screen's edge.
    LoadSettings(m_state);
    BuildMenus();
    refreshOperatorPanels();
    if (!isVisible()) {
        show();
        return;
    }
    // What a new show would do: the frame comes forward and the printer warning is asked.
    raise();
    activateWindow();
    QTimer::singleShot(0, this, &MainWindow::warnWhenNoPrinter);
}

bool MainWindow::refuseWhileRecordOpen(const QString &leaving)
{
    QMdiSubWindow *holder = nullptr;
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder)) {
        const auto *window = qobject_cast<const FeatureWindow *>(sub->widget());
        if (window && window->holdsOpenRecord())
            holder = sub; // the one used last is named
    }
    if (!holder)
        return false;
    showMessage(this,
        QStringLiteral("“%1”中有一条记录正在编辑，请先确认或取消这条记录，再%2！")
            .arg(holder->windowTitle(), leaving),
        MessageIcon::Warning);
    if (holder->isMinimized())
        holder->showNormal();
    m_mdi->setActiveSubWindow(holder);
    // The keys go back to the field the operator left.
    qobject_cast<FeatureWindow *>(holder->widget())->focusLastControl();
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Leaving would drop the record without a word: the windows are not asked to close.
    if (refuseWhileRecordOpen(QStringLiteral("退出"))) {
        event->ignore();
        return;
    }
    const QString question = QStringLiteral("是否退出") + m_programTitle + QStringLiteral("？  ");
    // Each open window closes as the operator would close it, keeping its grid's columns
    // and its settings; one that will not close keeps the program open. The map stays:
    // whether it was open is kept as the program ends.
    if (askYesNo(this, question, MessageIcon::Question, false) && closeOpenWindows(true)) {
        markLeaving(this);
        event->accept();
    } else
        event->ignore();
}

QString MainWindow::wantedTitle() const
{
    const QMdiSubWindow *active = m_mdi ? m_mdi->currentSubWindow() : nullptr;
    const QString caption = active ? active->windowTitle() : QString();
    const QString program = m_state.SampleDataMode
        ? m_programTitle + QStringLiteral("（") + kSampleDataMark + QStringLiteral("）")
        : m_programTitle;
    return caption.isEmpty() ? program
                             : program + QStringLiteral(" - [") + caption + QLatin1Char(']');
}

void MainWindow::updateTitle()
{
    if (!m_programTitle.isEmpty() && windowTitle() != wantedTitle())
        setWindowTitle(wantedTitle());
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // A maximised window (the map) writes its own caption into the frame's title and
    // keeps it there whichever window is active; the title follows the active one.
    if (event->type() == QEvent::WindowTitleChange)
        updateTitle();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // F1 that no window took (none is open, or the map has the focus) opens the help's
    // contents, as its menu item does; a feature window's F1 opens its own page first.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        dispatch(QStringLiteral("HELP"));
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The show event comes before the frame is on the screen: asked at once, the warning
    // would stand alone on an empty desktop. It waits until the frame is there to sit on.
    if (!event->spontaneous())
        QTimer::singleShot(0, this, &MainWindow::warnWhenNoPrinter);
}

void MainWindow::warnWhenNoPrinter()
{
    if (isVisible() && QPrinterInfo::availablePrinters().isEmpty())
        showMessage(this, kMsgNoPrinter, MessageIcon::Error);
}

} // namespace lectora
