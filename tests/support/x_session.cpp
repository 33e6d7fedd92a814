/*
 * Runs a private X server and openbox for the tests, and sends real keys through xdotool only once
 * the intended widget has the keyboard. start() brings up Xvfb, reads the display it picked,
 * exports DISPLAY and the xcb platform, then waits for openbox's start-up command to touch a
 * marker file. XKeyboard pairs XSession with KeysTaken: send counts a script's keys with keysIn,
 * and allTaken waits for the script to end and the program to receive that many keys.
 * OperatorSteps and BoxWatch poll from timers, so they keep working inside a modal dialog's event
 * loop.
 */
#include "x_session.h"

#include "outside_tools.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace lectora::test {

namespace {

QString shellQuoted(const QString &text)
{
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's becomes
    // 'it'\''s' and sh reads it back as one word.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A process of the session that ends with the test program, also when the program is
// killed before it could stop it (a timeout of the test runner).
std::unique_ptr<QProcess> sessionProcess()
{
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    return process;
}

} // namespace

XSession::XSession() = default;

XSession::~XSession()
{
    stop();
}

bool XSession::start()
{
    // A missing tool is a reason to skip rather than a failure; toolMissing() tells the two apart.
    m_why = missingTools({ "Xvfb", "openbox", "xdotool" });
    if (!m_why.isEmpty()) {
        m_toolMissing = true;
        return false;
    }
    const QString server = outsideTool(QStringLiteral("Xvfb"));
    const QString windowManager = outsideTool(QStringLiteral("openbox"));
    m_xdotool = outsideTool(QStringLiteral("xdotool"));

    // The server picks a free display itself and writes its number to the given file
    // descriptor once it accepts connections: standard output here. Its keys do not repeat
    // (-r): a scanner lets a key go within milliseconds, but xdotool on a busy machine may be
    // held off between a key's press and its release for longer than the repeat delay, and
    // the server would then type the key again, a scan the scanner never sent.
    m_server = sessionProcess();
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->start(server,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp"), QStringLiteral("-r") });
    QByteArray number;
    const QDeadlineTimer serverDeadline(20000);
    // Output may arrive in pieces, so it is accumulated until a newline ends the number; the loop
    // gives up after 20 s or when Xvfb exits.
    while (!number.contains('\n') && !serverDeadline.hasExpired()
        && m_server->state() != QProcess::NotRunning) {
        m_server->waitForReadyRead(200);
        number += m_server->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        m_why = QStringLiteral("Xvfb did not start: ")
            + QString::fromLocal8Bit(m_server->readAllStandardError()).trimmed();
        stop();
        return false;
    }
    // E.g. output "1\n" gives ":1". DISPLAY is set in this process, so a QApplication made after
    // start() connects to this server.
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    qputenv("DISPLAY", m_display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");

    // The window manager runs its start-up command once it manages the screen.
    QTemporaryDir marks;
    // The marker lives in a QTemporaryDir that is removed when start() returns; it only has to
    // exist during the wait below.
    const QString ready = marks.filePath(QStringLiteral("ready"));
    m_windowManager = sessionProcess();
    // openbox runs the --startup command only once it manages the screen, so the file appearing
    // means it is ready; --sm-disable keeps it from connecting to a session manager.
    m_windowManager->start(windowManager,
        { QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
            QStringLiteral("touch ") + shellQuoted(ready) });
    const QDeadlineTimer managerDeadline(20000);
    while (!QFile::exists(ready) && !managerDeadline.hasExpired()
        && m_windowManager->state() != QProcess::NotRunning)
        QThread::msleep(50);
    if (!QFile::exists(ready)) {
        m_why = QStringLiteral("openbox did not start: ")
            + QString::fromLocal8Bit(m_windowManager->readAllStandardError()).trimmed();
        stop();
        return false;
    }
    m_running = true;
    return true;
}

void XSession::stop()
{
    m_running = false;
    // The script goes first, then the window manager, then the server the other two connect to;
    // reset() leaves a null pointer, so a later stop() skips that process.
    for (std::unique_ptr<QProcess> *process : { &m_script, &m_windowManager, &m_server }) {
        if (!*process)
            continue;
        if ((*process)->state() != QProcess::NotRunning) {
            // A paused window manager ends only once it runs again.
            ::kill(static_cast<pid_t>((*process)->processId()), SIGCONT);
            (*process)->terminate();
            if (!(*process)->waitForFinished(3000)) {
                (*process)->kill();
                (*process)->waitForFinished(3000);
            }
        }
        process->reset();
    }
}

bool XSession::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    tool.start(m_xdotool, arguments);
    // True only for a normal exit with code 0 within 20 s; a crash or timeout counts as a failure.
    return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit
        && tool.exitCode() == 0;
}

bool XSession::hasKeyboard(const QWidget *target) const
{
    if (!target || !target->isVisible())
        return false;
    const QWidget *focus = QApplication::focusWidget();
    const QWidget *popup = QApplication::activePopupWidget();
    // A target inside a popup has the keyboard exactly when that popup is the application's active
    // popup; no focus or window-manager check follows.
    if (target->window()->windowType() == Qt::Popup)
        return popup == target->window();
    if (popup || !focus || (focus != target && !target->isAncestorOf(focus)))
        return false;
    // The window manager is asked last: it costs a process each time.
    return activeWindow() == target->window()->winId();
}

QString XSession::keyboardState() const
{
    const quint64 active = activeWindow();
    QString activeName = active ? QStringLiteral("window %1, not the program's").arg(active)
                                : QStringLiteral("none");
    // Names the active window by title and class when it is one of the program's; internalWinId()
    // is checked first, so winId() never creates a native window for a widget without one.
    for (const QWidget *top : QApplication::topLevelWidgets())
        if (active && top->internalWinId() && quint64(top->winId()) == active)
            activeName
                = QStringLiteral("“%1” (%2)")
                      .arg(top->windowTitle(), QString::fromLatin1(top->metaObject()->className()));
    const QWidget *focus = QApplication::focusWidget();
    return QStringLiteral("the active window %1; the focus on %2")
        .arg(activeName,
            focus ? focus->objectName() + QLatin1Char(' ')
                    + QString::fromLatin1(focus->metaObject()->className())
                  : QStringLiteral("nothing"));
}

bool XSession::keysTo(const QWidget *target, const QStringList &arguments, int ms) const
{
    const QPointer<const QWidget> guarded(target);
    // qWaitFor processes events while it polls, so the program can move its focus and the window
    // manager can activate the window meanwhile.
    if (!QTest::qWaitFor([&] { return guarded && hasKeyboard(guarded); }, ms)) {
        qWarning("“xdotool %s” not sent: %s never had the keyboard; %s",
            qPrintable(arguments.join(QLatin1Char(' '))),
            guarded ? qPrintable(guarded->objectName()) : "a window gone",
            qPrintable(keyboardState()));
        return false;
    }
    if (xdotool(arguments))
        return true;
    qWarning("“xdotool %s” failed", qPrintable(arguments.join(QLatin1Char(' '))));
    return false;
}

quint64 XSession::activeWindow() const
{
    QProcess tool;
    tool.start(m_xdotool, { QStringLiteral("getactivewindow") });
    // 0 on timeout or a nonzero exit; the output is parsed as a decimal X window id, and text that
    // is no number also gives 0.
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
        return 0;
    return tool.readAllStandardOutput().trimmed().toULongLong();
}

void XSession::pauseWindowManager()
{
    // openbox stays frozen until resumeWindowManager; stop() continues it before terminating it.
    if (m_windowManager)
        ::kill(static_cast<pid_t>(m_windowManager->processId()), SIGSTOP);
}

void XSession::resumeWindowManager()
{
    if (m_windowManager)
        ::kill(static_cast<pid_t>(m_windowManager->processId()), SIGCONT);
}

QString XSession::windowProperty(quintptr window, const QString &property) const
{
    QProcess tool;
    tool.start(QStringLiteral("xprop"),
        { QStringLiteral("-display"), m_display, QStringLiteral("-id"), QString::number(window),
            property });
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

void XSession::startScript(const QString &script)
{
    // One script runs at a time: one still running is killed before the new one replaces it, so
    // scriptDone() and scriptOutput() refer to the latest.
    if (m_script && m_script->state() != QProcess::NotRunning) {
        m_script->kill();
        m_script->waitForFinished(3000);
    }
    m_script = sessionProcess();
    m_script->setProcessChannelMode(QProcess::MergedChannels);
    m_script->start(QStringLiteral("sh"), { QStringLiteral("-c"), script });
    m_script->waitForStarted(5000);
}

QString XSession::scriptOutput() const
{
    // readAll consumes what it returns: each call gives only the output since the previous one.
    return m_script ? QString::fromLocal8Bit(m_script->readAll()) : QString();
}

bool XSession::scriptDone() const
{
    return !m_script || m_script->state() == QProcess::NotRunning;
}

// The title is passed as $0 of the inner sh, so it is compared literally rather than spliced into
// the quoted loop; timeout ends the wait with a nonzero status after `seconds`.
QString waitForActiveWindowCommand(const QString &title, int seconds)
{
    // Looked at every 20 ms: xdotool's own --sync looks only every half second, which a
    // test that waits for hundreds of messages pays in minutes.
    return QStringLiteral("timeout %1 sh -c 'until [ \"$(xdotool getactivewindow getwindowname "
                          "2>/dev/null)\" = \"$0\" ]; do sleep 0.02; done' %2")
        .arg(seconds)
        .arg(shellQuoted(title));
}

KeysTaken::KeysTaken()
{
    qApp->installEventFilter(this);
}

KeysTaken::~KeysTaken()
{
    qApp->removeEventFilter(this);
}

bool KeysTaken::eventFilter(QObject *watched, QEvent *event)
{
    // Seen once, where the server's key reaches the program: at its window, before the
    // window hands it to a control (and a control to its parents). Every key is first
    // offered to the window as a ShortcutOverride; one that runs a shortcut (Insert in a
    // register) never comes as a KeyPress.
    if (event->type() == QEvent::ShortcutOverride && watched->isWindowType()
        && event->spontaneous()) {
        // Modifiers alone are not counted, so shift+A counts one key, just as keysIn counts it.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
            break;
        default:
            ++m_taken;
        }
    }
    return false;
}

int keysIn(const QString &script)
{
    int keys = 0;
    // Commands are split at ;, & and |, so "sleep 1; xdotool key Return" gives two commands, of
    // which only the second counts.
    for (const QString &command : script.split(QRegularExpression(QStringLiteral("[;&|]+")))) {
        QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2 || words.first() != QLatin1String("xdotool"))
            continue;
        const QString verb = words.at(1);
        words = words.mid(2);
        // Options ("--delay 2") are no keys.
        while (!words.isEmpty() && words.first().startsWith(QLatin1String("--"))) {
            words.removeFirst();
            if (!words.isEmpty())
                words.removeFirst();
        }
        if (verb == QLatin1String("type")) {
            QString text = words.join(QLatin1Char(' '));
            // One pair of surrounding quotes is stripped: "xdotool type 'ab c'" rejoins to 'ab c'
            // and counts 4. Words are rejoined with single spaces, so a run of spaces counts as
            // one.
            if (text.size() >= 2 && text.startsWith(QLatin1Char('\''))
                && text.endsWith(QLatin1Char('\'')))
                text = text.mid(1, text.size() - 2);
            keys += int(text.size());
        } else if (verb == QLatin1String("key")) {
            // "key Return sleep 0.3 key Return": xdotool's own chained commands.
            bool keyWords = true;
            // E.g. "key ctrl+a Tab sleep 0.3 key Return" counts three: ctrl+a, Tab and Return; the
            // word after sleep is skipped.
            for (const QString &word : std::as_const(words)) {
                if (word == QLatin1String("sleep"))
                    keyWords = false;
                else if (word == QLatin1String("key"))
                    keyWords = true;
                else if (keyWords)
                    ++keys;
            }
        }
    }
    return keys;
}

XKeyboard::XKeyboard(XSession &x)
    : m_x(x)
{ }

bool XKeyboard::ready(const QWidget *target) const
{
    return allTaken() && m_x.hasKeyboard(target);
}

void XKeyboard::send(const QString &script)
{
    // The count is raised before the script starts, so allTaken() stays false until the program
    // has received those keys.
    m_scripts << script;
    m_keys.sent(keysIn(script));
    m_x.startScript(script);
}

bool XKeyboard::sendTo(const QWidget *target, const QString &script, int ms)
{
    const QPointer<const QWidget> guarded(target);
    if (!QTest::qWaitFor([&] { return guarded && ready(guarded); }, ms)) {
        qWarning("%s never had the keyboard for “%s”: %s",
            guarded ? qPrintable(guarded->objectName()) : "a window gone", qPrintable(script),
            qPrintable(report()));
        return false;
    }
    // Here the previous script has ended and its keys were taken, since ready() requires both.
    send(script);
    return true;
}

bool XKeyboard::waitTaken(int ms)
{
    if (QTest::qWaitFor([this] { return allTaken(); }, ms))
        return true;
    qWarning("the keys were not taken: %s", qPrintable(report()));
    return false;
}

QString XKeyboard::report() const
{
    return QStringLiteral("%1 keys sent (%2), %3 taken; %4")
        .arg(m_keys.sentCount())
        .arg(m_scripts.join(QStringLiteral(" | ")))
        .arg(m_keys.taken())
        .arg(m_x.keyboardState());
}

OperatorSteps::OperatorSteps() = default;

void OperatorSteps::then(
    const QString &what, std::function<bool()> ready, std::function<void()> run)
{
    m_steps.append({ what, std::move(ready), std::move(run) });
}

bool OperatorSteps::run(int ms)
{
    qsizetype next = 0;
    QElapsedTimer since;
    since.start();
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, this, [&] {
        if (next >= m_steps.size()) {
            driver.stop();
            return;
        }
        // The limit runs from the last step run, since `since` restarts after each one, not from
        // the start of run().
        if (since.elapsed() > ms) {
            m_stuckAt = m_steps.at(next).what;
            driver.stop();
            return;
        }
        // Not re-entered from a box the step raises.
        if (!m_steps.at(next).ready())
            return;
        // The step is copied and next advanced before run() is called: if it opens a modal box,
        // the timer fires inside that box's event loop and moves on to the next step instead of
        // running this one again.
        const Step step = m_steps.at(next++);
        since.restart();
        step.run();
    });
    driver.start();
    // INT_MAX because the timer enforces the per-step limit itself; the wait ends when the driver
    // stops, either done or stuck.
    const bool ended = QTest::qWaitFor([&] { return !driver.isActive(); }, INT_MAX);
    return ended && m_stuckAt.isEmpty();
}

BoxWatch::BoxWatch(int seconds)
    : m_seconds(seconds)
{
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &BoxWatch::look);
    m_timer.start();
}

void BoxWatch::look()
{
    QWidget *box = QApplication::activeModalWidget();
    // A new or vanished modal widget restarts the clock; a box is closed only after the same one
    // is seen for m_seconds (20 s by default), give or take the 200 ms of polling.
    if (box != m_box) {
        m_box = box;
        m_since.start();
        return;
    }
    if (!box || m_since.elapsed() < m_seconds * 1000)
        return;
    const auto *message = qobject_cast<QMessageBox *>(box);
    // Keeps a message box's text, or the window title of any other modal widget.
    m_unanswered << (message ? message->text() : box->windowTitle());
    if (auto *dialog = qobject_cast<QDialog *>(box))
        dialog->reject();
    else
        box->close();
    m_box = nullptr;
}

CpuLoad::CpuLoad(int loops)
{
    for (int i = 0; i < loops; ++i) {
        std::unique_ptr<QProcess> loop = sessionProcess();
        loop->start(
            QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("while :; do :; done") });
        m_loops.push_back(std::move(loop));
    }
}

CpuLoad::~CpuLoad()
{
    for (const std::unique_ptr<QProcess> &loop : m_loops) {
        loop->kill();
        loop->waitForFinished(3000);
    }
}

} // namespace lectora::test
