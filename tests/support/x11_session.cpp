/*
 * Starts a private Xvfb display with an openbox window manager on it, after checking that Xvfb,
 * openbox and xprop can be found. The constructor either leaves both processes running with
 * m_display set, or records a reason in m_missing and ends whatever it had started. One 20 s
 * deadline covers both the server's display number and openbox's readiness. The destructor stops
 * openbox before the server, and each property query runs xprop with DISPLAY pointed at the
 * session.
 */
#include "x11_session.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace lectora::test {

namespace {

void endProcess(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process->processId()), SIGCONT);
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    process.reset();
}

QString xprop(const QString &display, const QStringList &arguments)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral("xprop"), arguments);
    // Empty on timeout; the exit code is not checked, so whatever xprop printed is returned.
    if (!run.waitForFinished(10000))
        return {};
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

} // namespace

X11Session::X11Session(const QString &screen)
{
    for (const char *tool : { "Xvfb", "openbox", "xprop" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_missing = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
            return;
        }
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->setStandardErrorFile(QProcess::nullDevice());
    m_server->start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    QDeadlineTimer deadline(20000);
    while (!m_server->canReadLine() && !deadline.hasExpired()
        && m_server->state() != QProcess::NotRunning)
        m_server->waitForReadyRead(200);
    // With -displayfd 1 the server writes its display number as a line on stdout once it is ready,
    // e.g. "99", which becomes ":99"; an empty read means it timed out or exited.
    const QString number = QString::fromLatin1(m_server->readLine()).trimmed();
    if (number.isEmpty()) {
        m_missing = QStringLiteral("Xvfb did not start");
        endProcess(m_server);
        return;
    }
    m_display = QLatin1Char(':') + number;

    m_windowManager = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager->setProcessEnvironment(environment);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    m_windowManager->start(QStringLiteral("openbox"));
    // openbox manages the screen once it has named itself on the root window.
    while (!deadline.hasExpired() && m_windowManager->state() != QProcess::NotRunning) {
        // Polled every 100 ms under what is left of the server's deadline; the loop also ends if
        // openbox exits.
        if (xprop(
                m_display, { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") })
                .contains(QLatin1String("window id")))
            return;
        QThread::msleep(100);
    }
    m_missing = QStringLiteral("openbox did not start");
    endProcess(m_windowManager);
    endProcess(m_server);
}

X11Session::~X11Session()
{
    endProcess(m_windowManager);
    endProcess(m_server);
}

void X11Session::useForThisProgram() const
{
    if (!m_missing.isEmpty())
        return;
    qputenv("DISPLAY", m_display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

void X11Session::pauseWindowManager()
{
    ::kill(static_cast<pid_t>(m_windowManager->processId()), SIGSTOP);
}

void X11Session::resumeWindowManager()
{
    ::kill(static_cast<pid_t>(m_windowManager->processId()), SIGCONT);
}

QString X11Session::windowProperty(quintptr window, const QString &property) const
{
    return xprop(m_display, { QStringLiteral("-id"), QString::number(window), property });
}

} // namespace lectora::test
