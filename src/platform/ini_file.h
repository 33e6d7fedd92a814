#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace lectora {

// A Windows-style profile file: case-blind sections and keys, every write reaches the
// disk at once, a missing file, section or key reads as the caller's default.
// A file read as GBK is written back as GBK, any other as UTF-8 (with the UTF-8 mark when
// no character of it would tell, as é and ü alone do not); a line the write leaves as it
// was keeps its bytes. Read as the file says it is written: UTF-8 when it carries the mark or a
// character UTF-8 writes in three bytes or more, where a line that is not UTF-8 is read as
// GBK (a line edited in a GBK editor); otherwise GBK (settings brought over from older
// installations), a line that is not GBK read as UTF-8, and a line GBK and UTF-8 read
// alike but that nothing else in the file decides read as GBK, with a warning naming the
// file and line once a run.
// A line that is neither is never guessed at: a value on it reads as the default, the file
// is not written while it holds such a line, and both are logged with the file and line.
// Lines keep their order; comments survive writes.
// Names and values are trimmed, and a value in quotes is read without them.
class IniFile
{
public:
    explicit IniFile(const QString &fileName);

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Decimal text; "0x" prefix read as hexadecimal; anything else gives `def`.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Any integer other than 0 is true; a non-integer gives `def`.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Each write rewrites the file at once (atomically); false when it could not be
    // written, so a caller that must know can tell.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    // Writes every (key, value) of `values` into `section` in one replacement of the file,
    // in their order: the file holds all of them or, when false, none.
    bool writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    bool eraseSection(const QString &section);

private:
    QString m_fileName;
};

} // namespace lectora
