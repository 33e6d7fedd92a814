#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace lectora::test {

// An X server of its own (Xvfb on the first free display) with a real window manager
// (openbox), for the tests whose fault shows only where windows are activated by a
// window manager, and keys typed as a keyboard types them (xdotool). Offscreen, a window
// never loses the activation, so the focus is never lost either.
//
// Started before the QApplication of the test program: the program's windows then live
// on this server. Both processes end with the session.
class XSession
{
public:
    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Starts the server and the window manager and points DISPLAY and the Qt platform at
    // them; false (with why()) when a tool is missing or did not start.
    bool start();
    bool running() const { return m_running; }
    // Why the session is not running: the missing tool, or the failure.
    QString why() const { return m_why; }
    QString display() const { return m_display; }

    // Runs xdotool with `arguments` and waits for it; false when it failed.
    bool xdotool(const QStringList &arguments) const;
    // The window the window manager has made the active one (0 for none).
    quint64 activeWindow() const;
    // Stops and resumes the window manager, as a busy machine would for a moment.
    void pauseWindowManager();
    void resumeWindowManager();
    // xprop's answer for `property` of the window `window` (its X id); empty when xprop
    // is missing or failed.
    QString windowProperty(quintptr window, const QString &property) const;

    // Starts a shell script of xdotool commands (a user's keys with his waits) without
    // waiting, so the program under test keeps running its event loop meanwhile.
    void startScript(const QString &script);
    // The script started last has ended.
    bool scriptDone() const;
    // What the script wrote, for the report of a step that went wrong.
    QString scriptOutput() const;

private:
    void stop();

    bool m_running = false;
    QString m_why;
    QString m_display;
    QString m_xdotool;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_script;
};

// A shell command that waits until the window manager has made a window titled exactly
// `title` the active one, so the keys that follow go to it (as a user waits to see a
// message in front before answering it); at most `seconds`, then it fails.
QString waitForActiveWindowCommand(const QString &title, int seconds = 20);

// Busy loops on every core while it lives: the machine of a counter that also runs other
// work, where the window manager and the program answer late.
class CpuLoad
{
public:
    CpuLoad();
    ~CpuLoad();
    CpuLoad(const CpuLoad &) = delete;
    CpuLoad &operator=(const CpuLoad &) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

} // namespace lectora::test
