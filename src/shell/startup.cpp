#include "shell/startup.h"

#include "platform/interaction.h"
#include "platform/qt_chinese.h"
#include "shell/app_state.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/library_connections.h"
#include "shell/login.h"
#include "shell/login_window.h"
#include "shell/main_window.h"
#include "shell/program_icon.h"
#include "shell/settings.h"
#include "shell/splash_window.h"
#include "shell/wait_box.h"
#include "shell/window_registry.h"

#include <QLocale>
#include <QScopeGuard>

#include <exception>
#include <memory>
#include <utility>

namespace lectora {

LectoraApplication::LectoraApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

bool LectoraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        reportUncaughtFailure(failureText(error));
    } catch (...) {
        reportUncaughtFailure(QStringLiteral("未知错误"));
    }
    return false;
}

namespace {

std::function<void(const QString &)> &uncaughtFailureHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// A damaged index of a table the login reads: the data reorganisation that rebuilds it sits
// behind the login, so the operator is asked here whether to rebuild that table now.
// Nothing is written unless he agrees. True when it was rebuilt and the library opened
// again (`createError` then holds that opening's outcome); false when the start must end.
bool mendAtStart(AppState &state, TDtsgData &data, const WindowRegistry &registry,
    const QString &programDir, QString &createError)
{
    const QString title = QApplication::applicationName();
    if (!askYesNo(nullptr,
            createError
                + QStringLiteral("\n\n现在重建这个表吗？重建前先把数据库文件复制一份安全副本。"),
            MessageIcon::Question, false, title)) {
        qCritical("lectora: %s", qUtf8Printable(createError));
        return false;
    }
    // Nobody may work on the library while its table is rebuilt: the lock of the run is
    // taken first, as the login takes it.
    if (data.lock().acquire(state.DataDir) == SingleUserLock::Outcome::HeldByOther) {
        qCritical("lectora: %s", qUtf8Printable(kMsgLockedByOther));
        showMessage(nullptr, kMsgLockedByOther, MessageIcon::Error);
        return false;
    }
    const WindowRegistry::MendOutcome mended
        = registry.tableMender()(state.DataDir, data.damage().table);
    if (!mended.ok) {
        qCritical("lectora: %s", qUtf8Printable(mended.text));
        showMessage(nullptr, mended.text, MessageIcon::Error, title);
        return false;
    }
    showMessage(nullptr, mended.text, MessageIcon::Information, title);
    createError = data.DtsgDataCreate(state, programDir);
    return true;
}

} // namespace

void setUncaughtFailureHook(std::function<void(const QString &what)> hook)
{
    uncaughtFailureHook() = std::move(hook);
}

void reportUncaughtFailure(const QString &what)
{
    qCritical("lectora: failure in an event handler: %s", qUtf8Printable(what));
    if (const auto &hook = uncaughtFailureHook()) {
        hook(what);
        return;
    }
    // A failure while the last one is being shown is only logged, never stacked up.
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    const auto done = qScopeGuard([] { showing = false; });
    showMessage(nullptr, QStringLiteral("操作未能完成：") + what, MessageIcon::Error);
}

int RunLectora(
    const QString &programDir, const std::function<void(WindowRegistry &)> &registerWindows)
{
    installChineseQtTexts();
    QApplication::setApplicationName(QStringLiteral("Orvane图书馆管理信息系统"));
    giveProgramIconToFirstWindow();
    installKeyboardRules();
    showWaitBoxForLongWork();

    AppState &state = appState();
    TDtsgData &data = TDtsgData::instance();
    // The module is a static that outlives the engine's connection registry; its
    // connections must be gone before main() returns, on every way out.
    const auto closeConnections = qScopeGuard([&data] { data.shutdown(); });

    // Every subsystem maps its menu keys to its windows; a key nobody registered opens
    // nothing.
    WindowRegistry registry;
    registerWindows(registry);

    QString createError = data.DtsgDataCreate(state, programDir);
    if (data.damage().kind == LibraryDamage::Kind::Indexes && data.damage().inLibrary
        && registry.tableMender() && !mendAtStart(state, data, registry, programDir, createError))
        return 1;
    if (data.damage().kind != LibraryDamage::Kind::None) {
        // Found before anything was written; the login would only find it again.
        qCritical("lectora: %s", qUtf8Printable(createError));
        showMessage(nullptr, createError, MessageIcon::Error, QApplication::applicationName());
        return 1;
    }
    if (!createError.isEmpty() && !state.RootDir.isEmpty()) {
        qCritical("lectora: %s", qUtf8Printable(createError));
        showMessage(nullptr, createError, MessageIcon::Error, QApplication::applicationName());
        // The login would only fail on the same files again, with a vaguer message.
        if (data.accessDenied())
            return exitStatusAfter(LoginOutcome::CannotGoOn);
    }
    // The library opened and the length of every code typed come from the settings: a file
    // that cannot be read is told before the login reads it, and stopping there fails.
    if (!settingsReadOrDefaultsAccepted(state))
        return 1;

    std::unique_ptr<MainWindow> mainWindow;
    // A failure while the login runs or the main window is built (a full or failing disk
    // at the first write of the run) is told as the running program tells it, before the
    // program ends: it never just vanishes.
    try {
        // The picture is shown while the login is prepared and goes once it is answered,
        // before the main window is built.
        const LoginOutcome login = [&] {
            SplashWindow splash;
            splash.showAndPaint();
            return RunLogin(state, data, programDir);
        }();
        if (login != LoginOutcome::LoggedIn)
            return exitStatusAfter(login);
        mainWindow = std::make_unique<MainWindow>(state, data, registry);
        mainWindow->showMaximized();
        if (state.ShowDesk)
            mainWindow->openDesk();
    } catch (const std::exception &error) {
        reportUncaughtFailure(failureText(error));
        return 1;
    }
    return QApplication::exec();
}

} // namespace lectora
