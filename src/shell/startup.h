#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace lectora {

class WindowRegistry;

// The program's application object. Operators' actions reach the database through
// onAction() and runAction() (shell/guarded_action.h), also from key, mouse and event
// filter handlers, which tell engine failures themselves; an exception that still reaches
// the event loop is a fault of the program (it has already unwound through Qt's event
// dispatch), and this last resort logs it and tells the operator instead of ending the
// program with the work of the day.
class LectoraApplication : public QApplication
{
public:
    LectoraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Shows a failure that reached the event loop: written to the log, then told to the
// operator through the interaction seam, or handed to the hook when one is set. Used by
// the application object's guard.
void reportUncaughtFailure(const QString &what);

// Replaces telling the operator in reportUncaughtFailure() (the log line stays); an empty
// hook puts the message back. The test programs set one that fails the test running: a
// failure that gets this far escaped the guarded path.
void setUncaughtFailureHook(std::function<void(const QString &what)> hook);

// The run of `lectora` from start-up to quit: data module, splash, login, main window
// and message loop. `programDir` is the program's folder (ending with "/"), from which
// the tree is found; `registerWindows` maps every subsystem's keys. Every database is
// closed before it returns, so the process ends cleanly. Returns the exit status.
int RunLectora(
    const QString &programDir, const std::function<void(WindowRegistry &)> &registerWindows);

} // namespace lectora
