#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace lectora::test {

// The desktop's launcher as a test wants it: for its lifetime PATH holds only a folder with
// an `xdg-open` that runs `script` (a /bin/sh body; "$1" is the document), or, with an
// empty script, no launcher at all. PATH comes back as it was.
class FakeLauncher
{
public:
    explicit FakeLauncher(const QByteArray &script);
    ~FakeLauncher();

    // A file the script may write to ("$LECTORA_LAUNCHED"), and what it holds.
    QString recordFile() const { return m_dir.filePath(QStringLiteral("launched.txt")); }
    QString recorded() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace lectora::test
