#pragma once

#include "shell/login_window.h"

#include <QIcon>
#include <QMainWindow>

#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace lectora {

struct AppState;
struct MenuNode;
class TDtsgData;
class NavigationMap;
class WindowRegistry;

// The application's main window: the MDI frame holding every feature window, the
// operator's menus built from his rights, the dispatcher of every menu key, the tool bar
// and the status line.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the login dialog again and tells how it ended.
    using LoginRunner = std::function<LoginOutcome()>;

    MainWindow(AppState &state, TDtsgData &data, const WindowRegistry &registry,
        QWidget *parent = nullptr);
    ~MainWindow() override;

    // Replaces the re-login (the default runs the login dialog of the program's tree).
    void setLoginRunner(LoginRunner runner) { m_loginRunner = std::move(runner); }

    QMdiArea *mdiArea() const { return m_mdi; }
    QMenu *popupMenu() const { return PopupMenutsg; }

    // The dispatcher: `sender` is a menu item (its key is in its data) or a picture of the
    // navigation map (the key is DeskFormKey).
    void myclick(QObject *sender);
    // Runs the key as a click of `item` (nullptr when no menu item was clicked).
    void dispatch(const QString &key, QAction *item = nullptr);

    // The open MDI child whose name, upper-cased, is `key`.
    QWidget *FindChildForm(const QString &key) const;
    // Brings that child to the front, restored when minimised; false when none is open.
    bool BringChildToFront(const QString &key);

    void BuildMenus();
    void logInAgain();
    // Opens the navigation map, or brings the open one to the front.
    void openDesk();
    // The "导向图" item of the main menu.
    QAction *deskItem() const;
    // Status panels 3 and 4: operator and working date; panel 1 and the title say when the
    // sample library is open.
    void refreshOperatorPanels();

    QLabel *statusPanel(int index) const { return m_panels[index]; }

    QMenu *PopupMenutsg = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QAction *ToolButtonDL = nullptr;
    QAction *ToolButton3 = nullptr;
    QAction *ToolButtonhlp = nullptr;
    QAction *ToolButtonquit = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildClientArea();
    void buildToolBar();
    void buildStatusBar();
    void addMenuItems(QMenu *mainMenu, QMenu *twinMenu, const QList<MenuNode> &nodes);
    void AddMenuChildren(QMenu *item, QMenu *twin, const MenuNode &node);
    void addHelpItems(QMenu *item, QMenu *twin);
    QAction *addCommand(QWidget *menu, const QString &caption, const QString &key);
    QMdiSubWindow *findSubWindow(const QString &key) const;
    void createFeatureWindow(const QString &key);
    // Closes the open windows the last opened first, each through its own close, which
    // keeps what it keeps (its grid's columns, its order); with `keepDesk` the map stays
    // open. False when one refuses to close: it stays open, and so do those before it.
    bool closeOpenWindows(bool keepDesk);
    bool isDesk(const QMdiSubWindow *sub) const;
    void keepDeskBehind(QMdiSubWindow *desk);
    void warnWhenNoPrinter();
    // Before the program is left or the operator changed (`leaving` names which): when a
    // window holds a record being edited, says so naming that window, brings it to the
    // front with the keys in its field and answers true; the operator saves or cancels
    // the record there first.
    bool refuseWhileRecordOpen(const QString &leaving);
    // Closes every window and runs the login again, as logInAgain does; `beforeLogin`
    // runs once every window has closed, right before the login. Nothing happens, and
    // `beforeLogin` does not run, when a window keeps a record open or will not close; when
    // `beforeLogin` answers false the windows are closed but the login stays as it is.
    void closeAllAndLogIn(const QString &leaving, const std::function<bool()> &beforeLogin);
    // Checks or clears every item of `key`, in the menu bar and its twin pop-up menu.
    void checkItems(const QString &key, bool checked);
    // The program's name, with the active window's caption in brackets when one is active.
    QString wantedTitle() const;
    void updateTitle();

    AppState &m_state;
    TDtsgData &m_data;
    const WindowRegistry &m_registry;
    LoginRunner m_loginRunner;
    QMdiArea *m_mdi = nullptr;
    QLabel *m_panels[5] = {};
    // The operator asked for the map (menu, tool button or a click on it): it may come to
    // the front; at any other activation it stays behind the feature windows.
    bool m_deskAsked = false;
    // The program's name: the title without a window's caption, and what the exit
    // question names.
    QString m_programTitle;
    // One icon for every feature window's frame: the title bar caches its scaled picture
    // under the icon's key, so an icon made anew for each frame (the style's own, when
    // the program has none) would leave a picture behind at every opening.
    QIcon m_frameIcon;
};

// The working date as the status bar shows it: "2001 年 3 月 5 日".
QString statusDateText(const QDate &date);

inline const QString kMsgLoadingWindow = QStringLiteral("正在载入程序,请稍侯...");
inline const QString kMsgStartFailed = QStringLiteral("启动程序失败!");
// Shown in the title and the status bar while the sample library is open.
inline const QString kSampleDataMark = QStringLiteral("示例数据");
inline const QString kMsgNoPrinter
    = QStringLiteral("警告！您的WINDOWS系统未安装打印机，本系统中打印功能\n"
                     "可能无法正常工作！建议您安装打印机后再使用本系统！");

} // namespace lectora
