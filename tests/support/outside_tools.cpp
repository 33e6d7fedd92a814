/*
 * Finds outside tools, keeps every reason a run could not do its work, and names our own built
 * programs. Each look-up that finds a tool or module missing records its reason itself, so
 * recordedSkips gathers every reason once, in the order first met.
 */
#include "outside_tools.h"

#include "test_paths.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace lectora::test {

namespace {

// A function-local static, so the list exists on its first use whatever the order in which statics
// are set up.
QStringList &skips()
{
    static QStringList recorded;
    return recorded;
}

QString notInstalled(const QString &what)
{
    return what + QStringLiteral(" is not installed");
}

} // namespace

void recordSkip(const QString &reason)
{
    // A reason met again, as when two tests both need pdftotext, is kept only once.
    if (!skips().contains(reason))
        skips() << reason;
}

QStringList recordedSkips()
{
    return skips();
}

QString outsideTool(const QString &name)
{
    // python3 is the system's: scripts/bootstrap installs the modules the tests use
    // (python3-dbf ...) as Debian packages, which a python3 of one's own earlier on PATH
    // does not see.
    static const QString systemPython = QStringLiteral("/usr/bin/python3");
    // Any other tool is looked up on PATH; python3 counts as not installed unless the fixed system
    // path is executable.
    const QString path = name != QLatin1String("python3") ? QStandardPaths::findExecutable(name)
        : QFileInfo(systemPython).isExecutable()          ? systemPython
                                                          : QString();
    if (path.isEmpty())
        recordSkip(notInstalled(name));
    return path;
}

QString missingTools(std::initializer_list<const char *> names)
{
    QStringList missing;
    for (const char *name : names) {
        // outsideTool records each missing tool itself; this loop only gathers the lines.
        if (outsideTool(QString::fromUtf8(name)).isEmpty())
            missing << notInstalled(QString::fromUtf8(name));
    }
    return missing.join(QStringLiteral("; "));
}

QString missingPythonModule(const QString &module)
{
    const QString python = outsideTool(QStringLiteral("python3"));
    if (python.isEmpty())
        return notInstalled(QStringLiteral("python3"));
    QProcess probe;
    probe.start(python, { QStringLiteral("-c"), QStringLiteral("import ") + module });
    // A failed import, a crash, or a probe still running after 60 s all count as the module
    // missing.
    if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0)
        return {};
    const QString reason = notInstalled(QStringLiteral("python3's module \"%1\"").arg(module));
    recordSkip(reason);
    return reason;
}

QString builtProgram(const QString &name)
{
    return buildDir() + QStringLiteral("/bin/") + name;
}

QString notBuiltText(const QString &program)
{
    return QStringLiteral("%1 is not built: the build is incomplete, nothing was tested")
        .arg(program);
}

} // namespace lectora::test
