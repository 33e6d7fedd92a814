#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace lectora {

class WindowRegistry;

// The program's application object. Operators' actions reach the database through
// onAction() and runAction() (shell/guarded_action.h), which tell engine failures
// themselves; an exception that still reaches the event loop is a fault of the program,
// and this last resort logs it and tells the operator instead of ending the program with
// the work of the day.
class LectoraApplication : public QApplication
{
public:
    LectoraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Shows a failure that reached the event loop: written to the log, then told to the
// operator through the interaction seam. Used by the application object's guard.
void reportUncaughtFailure(const QString &what);

// The run of `lectora` from start-up to quit: data module, splash, login, main window
// and message loop. `programDir` is the program's folder (ending with "/"), from which
// the tree is found; `registerWindows` maps every subsystem's keys. Every database is
// closed before it returns, so the process ends cleanly. Returns the exit status.
int RunLectora(
    const QString &programDir, const std::function<void(WindowRegistry &)> &registerWindows);

} // namespace lectora
