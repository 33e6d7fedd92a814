#pragma once

#include "program_test_main.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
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
    // It is not running because a tool it needs is not installed (recorded as a reason to
    // skip the run); any other reason is a failure.
    bool toolMissing() const { return m_toolMissing; }
    QString display() const { return m_display; }

    // Runs xdotool with `arguments` and waits for it; false when it failed. For keys, use
    // keysTo(): they go only where they are meant to.
    bool xdotool(const QStringList &arguments) const;
    // Runs xdotool with `arguments` (keys, or a click meant for the keyboard's window) once
    // `target` has the keyboard: the program's focus on it or inside it, and its window the
    // one the window manager made active (for a pop-up: the pop-up open and the program's
    // active one); at most `ms`. False when it never had it, or xdotool failed, with a
    // warning naming the keys, the active window and the focus.
    bool keysTo(const QWidget *target, const QStringList &arguments, int ms = 20000) const;
    // `target` has the keyboard, as keysTo() waits for it.
    bool hasKeyboard(const QWidget *target) const;
    // The active window and the program's focus, for a failure message.
    QString keyboardState() const;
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
    bool m_toolMissing = false;
    QString m_why;
    QString m_display;
    QString m_xdotool;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_script;
};

// The main of a test program driven under X: the session is started first, since the
// application connects to its server when it is made; the test object is given it.
#define LECTORA_X_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        lectora::test::XSession x;                                                                 \
        x.start();                                                                                 \
        const auto application = lectora::test::makeProgramApplication(argc, argv);                \
        TestObject test(x);                                                                        \
        return lectora::test::runTests(&test, argc, argv);                                         \
    }

// Ends the test function unless `session` runs: skipped (the run recorded as skipped) when
// a tool it needs is not installed, failed when it did not start.
#define LECTORA_REQUIRE_X_SESSION(session)                                                         \
    do {                                                                                           \
        if (!(session).running()) {                                                                \
            if ((session).toolMissing())                                                           \
                QSKIP(qPrintable((session).why()));                                                \
            QFAIL(qPrintable((session).why()));                                                    \
        }                                                                                          \
    } while (false)

// A shell command that waits until the window manager has made a window titled exactly
// `title` the active one, so the keys that follow go to it (as a user waits to see a
// message in front before answering it); at most `seconds`, then it fails.
QString waitForActiveWindowCommand(const QString &title, int seconds = 20);

// Counts the keys the program has taken from the X server (each key pressed, the Shift of
// a capital not counted), so a test goes on once the program has read what xdotool typed,
// not once the machine looks quiet: on a busy machine the keys may wait in the server's
// queue long after xdotool has ended.
class KeysTaken : public QObject
{
public:
    KeysTaken();
    ~KeysTaken() override;
    KeysTaken(const KeysTaken &) = delete;
    KeysTaken &operator=(const KeysTaken &) = delete;

    // Records that `keys` more keys were sent.
    void sent(int keys) { m_sent += keys; }
    // Every key sent has reached the program.
    bool allTaken() const { return m_taken >= m_sent; }
    int taken() const { return m_taken; }
    int sentCount() const { return m_sent; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_sent = 0;
    int m_taken = 0;
};

// The keys xdotool sends for `script`'s "type" and "key" commands: one for each character
// typed and each key named (a modifier of a chord such as shift+Tab not counted).
int keysIn(const QString &script);

// The operator's keyboard under X: each command of keys is sent once the control it is
// meant for has the keyboard (the program's focus on it or inside it, its window the one
// the window manager made active) and the keys sent before it have all been taken; a wait
// for that is bounded. A step that goes wrong is told with the keys sent, the keys the
// program took, the active window and the focus (report()).
class XKeyboard
{
public:
    explicit XKeyboard(XSession &x);

    // `target` has the keyboard now, every key sent before has been taken and no script is
    // still running.
    bool ready(const QWidget *target) const;
    // Starts `script` (xdotool commands) at once: for a caller that waited for ready().
    void send(const QString &script);
    // Waits (at most `ms`) until `target` has the keyboard, then starts `script`; false,
    // with a warning naming what was waited for and report(), when it never had it.
    bool sendTo(const QWidget *target, const QString &script, int ms = 30000);
    // Waits (at most `ms`) until every key sent has been taken.
    bool waitTaken(int ms = 60000);
    bool allTaken() const { return m_x.scriptDone() && m_keys.allTaken(); }

    // Keys sent, keys taken, the active window and the program's focus.
    QString report() const;

private:
    XSession &m_x;
    KeysTaken m_keys;
    QStringList m_scripts;
};

// The operator's steps, each run once the program shows what it waits for. Driven by a
// timer, since a modal dialog or box holds any wait of the test inside its own event loop.
class OperatorSteps : public QObject
{
public:
    OperatorSteps();
    // `run` once `ready` holds (`what` names the step in a failure).
    void then(const QString &what, std::function<bool()> ready, std::function<void()> run);
    // Runs the steps; false when one was not ready within `ms` of the last (stuckAt() names it).
    bool run(int ms = 60000);
    QString stuckAt() const { return m_stuckAt; }

private:
    struct Step
    {
        QString what;
        std::function<bool()> ready;
        std::function<void()> run;
    };
    QList<Step> m_steps;
    QString m_stuckAt;
};

// Fails a box that nobody answers: one that stays up `seconds` is closed (rejected) and its
// text kept, so a test that forgot a box, or a box the window manager never put in front,
// fails in seconds with its text, instead of blocking until QtTest ends the program.
class BoxWatch : public QObject
{
public:
    explicit BoxWatch(int seconds = 20);
    // The texts of the boxes it had to close.
    QStringList unanswered() const { return m_unanswered; }

private:
    void look();

    int m_seconds;
    QStringList m_unanswered;
    QPointer<QWidget> m_box;
    QElapsedTimer m_since;
    QTimer m_timer;
};

// Busy loops while it lives, on as many cores as the test was given (CTest's PROCESSORS
// for it, less the one the test itself runs on): the machine of a counter that also runs
// other work, where the window manager and the program answer late, without slowing every
// test beside it.
class CpuLoad
{
public:
    explicit CpuLoad(int loops = 2);
    ~CpuLoad();
    CpuLoad(const CpuLoad &) = delete;
    CpuLoad &operator=(const CpuLoad &) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

} // namespace lectora::test
