/*
 * Both ends of a FakeLauncher's lifetime: the constructor saves PATH, writes any script as an
 * owner-executable xdg-open in the temporary folder, and exports that folder and the record file;
 * the destructor puts PATH back and unsets LECTORA_LAUNCHED.
 */
#include "fake_launcher.h"

#include <QFile>

namespace lectora::test {

FakeLauncher::FakeLauncher(const QByteArray &script)
    : m_path(qgetenv("PATH"))
{
    if (!script.isEmpty()) {
        QFile launcher(m_dir.filePath(QStringLiteral("xdg-open")));
        launcher.open(QIODevice::WriteOnly);
        launcher.write("#!/bin/sh\n" + script + '\n');
        launcher.close();
        launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // PATH is replaced, not extended, so an empty script leaves no xdg-open anywhere to be found.
    qputenv("PATH", m_dir.path().toLocal8Bit());
    qputenv("LECTORA_LAUNCHED", recordFile().toLocal8Bit());
}

FakeLauncher::~FakeLauncher()
{
    qputenv("PATH", m_path);
    qunsetenv("LECTORA_LAUNCHED");
}

QString FakeLauncher::recorded() const
{
    QFile file(recordFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

} // namespace lectora::test
