#pragma once

#include "outside_tools.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace lectora::test {

// `text` as python3's own codec `codec` writes it ("gbk", "utf-8", "utf-8-sig", "cp1251"):
// the files of other programs are made by an encoder that is not the program's. Empty
// when python3 fails (or is not installed: the run is then recorded as skipped).
inline QByteArray pythonEncoded(const QString &text, const QString &codec)
{
    const QString python3 = outsideTool(QStringLiteral("python3"));
    if (python3.isEmpty())
        return {};
    QProcess python;
    python.start(python3,
        { QStringLiteral("-c"),
            QStringLiteral("import sys; sys.stdout.buffer.write("
                           "sys.stdin.buffer.read().decode('utf-8').encode(sys.argv[1]))"),
            codec });
    python.write(text.toUtf8());
    python.closeWriteChannel();
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0)
        return {};
    return python.readAllStandardOutput();
}

} // namespace lectora::test
