/*
 * Runs this same test program again as a child under strace, its task passed in an environment
 * variable as newline-joined lines. runChild can have strace kill the child at the killAt-th call
 * of one system call and returns the status a shell would report; traceChild writes a trace of
 * chosen calls with descriptor paths to a file; unsyncedRenames reads such a trace and lists
 * renames into a folder whose source was not synced after its last write, and names left without a
 * later flush of the folder.
 */
#include "traced_child.h"

#include "outside_tools.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>

#include <csignal>

namespace lectora::test {

int runChild(const QString &variable, const QStringList &task, const QString &syscall, int killAt)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, task.join('\n'));
    // A leak check cannot run in a traced process; the sanitized build's own run of
    // this test looks for leaks in the parent.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(env);
    QStringList arguments { "-f", "-qq", "-o", "/dev/null" };
    // With killAt 0 or less nothing is injected and the child runs to its end; with killAt 3, the
    // third call of syscall is met with SIGKILL.
    if (killAt > 0)
        arguments << "-e" << QStringLiteral("trace=%1").arg(syscall) << "-e"
                  << QStringLiteral("inject=%1:signal=KILL:when=%2").arg(syscall).arg(killAt);
    child.start(outsideTool(QStringLiteral("strace")),
        arguments << QCoreApplication::applicationFilePath());
    // Two minutes at most; a hung child is killed and reported as -1.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    // strace ends as its child did: killed, it kills itself with the same signal.
    return child.exitStatus() == QProcess::CrashExit ? 128 + SIGKILL : child.exitCode();
}

int traceChild(
    const QString &variable, const QStringList &task, const QString &calls, const QString &trace)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, task.join('\n'));
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.start(outsideTool(QStringLiteral("strace")),
        { "-f", "-qq", "-y", "-o", trace, "-e", QStringLiteral("trace=%1").arg(calls),
            QCoreApplication::applicationFilePath() });
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    // Unlike runChild, a crash here is reported as -1 rather than as a signal status.
    return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
}

QStringList unsyncedRenames(const QString &trace, const QString &folder)
{
    QFile file(trace);
    if (!file.open(QIODevice::ReadOnly))
        return { QStringLiteral("no trace") };
    static const QRegularExpression call(QStringLiteral("^\\d+\\s+(\\w+)\\((.*)"));
    // The -y option makes strace print each descriptor argument as number<path>; this takes out
    // the path.
    static const QRegularExpression descriptor(QStringLiteral("^-?\\d+<([^>]*)>"));
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    const QString prefix = folder + QLatin1Char('/');
    QSet<QString> synced; // files whose last write is on the disk
    QStringList unflushed; // names given since the folder was last flushed
    QStringList faults;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QRegularExpressionMatch m = call.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        const QString args = m.captured(2);
        if (name.startsWith(QLatin1String("rename"))) {
            QStringList paths;
            for (auto it = quoted.globalMatch(args); it.hasNext();)
                paths << it.next().captured(1);
            // Only a rename with exactly two quoted paths whose target lies in the folder is
            // judged.
            if (paths.size() != 2 || !paths.at(1).startsWith(prefix))
                continue;
            if (!synced.contains(paths.at(0)))
                faults << QStringLiteral("%1 renamed to %2 before its bytes were synced")
                              .arg(paths.at(0), paths.at(1));
            // The synced state follows the name: the old name is dropped and the new one counts as
            // synced, its fault if any already recorded.
            synced.remove(paths.at(0));
            synced.insert(paths.at(1));
            unflushed << paths.at(1);
            continue;
        }
        const QString path = descriptor.match(args).captured(1);
        // A flush of the folder's own descriptor makes every rename so far durable; any other call
        // on a file under the folder than fsync or fdatasync counts as a new write.
        if (path == folder
            && (name == QLatin1String("fsync") || name == QLatin1String("fdatasync")))
            unflushed.clear();
        else if (!path.startsWith(prefix))
            continue;
        else if (name == QLatin1String("fsync") || name == QLatin1String("fdatasync"))
            synced.insert(path);
        else
            synced.remove(path); // written again
    }
    for (const QString &name : std::as_const(unflushed))
        faults << QStringLiteral("%1 named, the folder never flushed after it").arg(name);
    return faults;
}

} // namespace lectora::test
