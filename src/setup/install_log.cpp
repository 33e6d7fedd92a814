/*
 * Reads and writes the install log as UTF-8 lines of a kind name, a tab and a path, keeping the
 * entries in order with each path once. load feeds every parsed line through record, so a path
 * repeated in the file keeps its first kind; save replaces the whole file, readable by all and
 * writable by its owner.
 */
#include "install_log.h"

#include "platform/paths.h"
#include "platform/safe_file.h"

#include <QDir>
#include <QFile>

namespace lectora {

namespace {

// Indexed by Kind's value, so this order must match the enum's.
const char *const kKindNames[] = { "file", "folder", "scratch", "data" };

} // namespace

QString InstallLog::fileIn(const QString &root)
{
    const QString rootPath = QDir::cleanPath(QDir(root).absolutePath()) + QLatin1Char('/');
    return subDirCaseBlind(rootPath, QStringLiteral("Uninstall")) + QStringLiteral("install.log");
}

InstallLog InstallLog::load(const QString &root)
{
    InstallLog log;
    QFile file(fileIn(root));
    if (!file.open(QIODevice::ReadOnly))
        return log;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line with no tab or starting with one has no kind and is skipped, as is the empty
        // piece after the last line break.
        if (tab <= 0)
            continue;
        const QString kind = line.left(tab);
        // A kind name matching none of the four drops its line.
        for (int k = 0; k < 4; ++k)
            if (kind == QLatin1String(kKindNames[k]))
                log.record(Kind(k), line.mid(tab + 1));
    }
    return log;
}

bool InstallLog::save(const QString &root) const
{
    QByteArray text;
    for (const Entry &entry : m_entries)
        text += QByteArray(kKindNames[int(entry.kind)]) + '\t' + entry.path.toUtf8() + '\n';
    return replaceFileContents(fileIn(root), text,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void InstallLog::record(Kind kind, const QString &path)
{
    // A linear search, so each record costs one pass over the entries.
    if (!contains(path))
        m_entries.append({ kind, path });
}

bool InstallLog::contains(const QString &path) const
{
    for (const Entry &entry : m_entries)
        if (entry.path == path)
            return true;
    return false;
}

} // namespace lectora
