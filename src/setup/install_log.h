#pragma once

#include <QList>
#include <QString>

namespace lectora {

// What one installation wrote, so the uninstall program removes exactly that.
// Kept as "Uninstall/install.log" below the root: one entry a line, its kind, a tab and
// the absolute path.
class InstallLog
{
public:
    enum class Kind {
        File, // a program file, help page, desktop entry or icon: removed
        Folder, // a folder the installation made: removed once it is empty
        Scratch, // the work folder: removed with whatever the program left in it
        Data, // the library's data (a folder or a file in it): kept unless the operator
              // says otherwise
    };
    struct Entry
    {
        Kind kind;
        QString path;
        bool operator==(const Entry &) const = default;
    };

    static QString fileIn(const QString &root);

    // Reads the log of an installation; empty when there is none.
    static InstallLog load(const QString &root);
    bool save(const QString &root) const;

    // Records `path` once; a later record of the same path keeps the first kind.
    void record(Kind kind, const QString &path);
    const QList<Entry> &entries() const { return m_entries; }
    bool contains(const QString &path) const;

private:
    QList<Entry> m_entries;
};

} // namespace lectora
