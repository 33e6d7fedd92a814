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
// was keeps its bytes. The file is read as every reader of outside text decides
// (decideTextEncoding): UTF-8 when it carries the mark or only UTF-8 reads it as text,
// where a line that is not UTF-8 is read as GBK (a line edited in a GBK editor); otherwise
// GBK (settings brought over from older installations), a line whose GBK reading is no
// text read as UTF-8 when it is that, and in a file of both (a UTF-8 file with a value
// typed in a GBK editor) each line as its own bytes tell; where both readings are text, as
// GBK, with a warning naming the file and line once a run.
// A line that is neither, or that holds a NUL byte (binary data), is never guessed at: a
// value on it reads as the default (logged with the file and line), and the line keeps its
// bytes when the file is written.
// Lines keep their order; comments survive writes.
// Names and values are trimmed, and a value in quotes is read without them.
// The changes of one save, written into the file in one replacement, in their order.
class IniChanges
{
public:
    IniChanges &setString(const QString &section, const QString &key, const QString &value);
    IniChanges &setInteger(const QString &section, const QString &key, int value);
    IniChanges &setBool(const QString &section, const QString &key, bool value);
    IniChanges &eraseSection(const QString &section);

private:
    friend class IniFile;
    struct Change
    {
        QString section;
        QString key;
        QString value;
        bool erase = false;
    };
    QList<Change> m_changes;
};

class IniFile
{
public:
    explicit IniFile(const QString &fileName);

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Decimal text; "0x" prefix read as hexadecimal; anything else gives `def`.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Any integer other than 0 is true; a non-integer gives `def`.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Why the file, which is there, cannot be read whole: Chinese text naming the file and
    // the reason (no right to read it, a failing disk, the number of a line that is not
    // text); empty when it reads whole or is not there.
    QString readProblem() const;

    // Writes `changes` in one replacement of the file: it holds all of them, or none and
    // every byte it had when this throws OperatorError, whose Chinese text names the file
    // and the reason (a full or read-only disk, a read-only file, no right to it, the number
    // of a line that is not text).
    void write(const IniChanges &changes);
    // One change, written as write() writes.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    // Every (key, value) of `values` into `section`, in their order, as one write().
    void writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values);
    void eraseSection(const QString &section);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;

private:
    QString m_fileName;
};

} // namespace lectora
