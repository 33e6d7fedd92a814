#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace lectora::maintenance {

// One column of a Paradox table.
struct ParadoxField
{
    QString name;
    // The library's dictionary type the column holds (A S I $ N D T L M B G +), or
    // empty for a Paradox type the library has no counterpart of.
    QString type;
    int length = 0; // bytes in the record
};

// What the header of a Paradox table says, checked against the file before pxlib reads
// it: pxlib trusts the header and can walk a damaged table's blocks for ever.
struct ParadoxHeader
{
    QString problem; // why the file is no sound table; empty when it is
    quint32 passwordChecksum = 0; // 0 when the table is not protected
    int records = 0;
};
ParadoxHeader inspectParadoxTable(const QString &path);

// Reads a Paradox table (.DB) through pxlib. Text is decoded as GBK (code page 936); field
// names that are not GBK are read as far as they can be (they then match no library field).
// Memos, formatted memos and binary blobs come whole from the memo file (.MB) beside the
// table; `memoCut` tells when that file is missing or damaged and a blob could be read only
// in part (as much as the file or the record holds).
class ParadoxTable
{
public:
    ParadoxTable();
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable &) = delete;
    ParadoxTable &operator=(const ParadoxTable &) = delete;

    // False with errorText() when the file is no sound Paradox table (its header does not
    // fit the file, or its blocks do not hold the records the header counts), or when it
    // is protected and none of `passwords` is its password (passwordRefused()). pxlib
    // opens the file for writing too: give it a copy, never the old library's own file.
    bool open(const QString &path, const QStringList &passwords = {});
    void close();
    QString errorText() const { return m_error; }
    bool passwordRefused() const { return m_passwordRefused; }

    // True when the table is protected by a password.
    bool isEncrypted() const;

    const QList<ParadoxField> &fields() const { return m_fields; }
    int recordCount() const;
    // Every value of record `row` (0-based) in field order; false when it cannot be read.
    // A blank value is a null QVariant. A value whose bytes are none of its field's type
    // (text that is not GBK, a day or time that does not exist, a flag that is neither) is
    // null too and never read as another value: `failures`, when given, holds for each
    // field why, in Chinese and naming the bytes, or nothing.
    bool record(
        int row, QVariantList *values, bool *memoCut = nullptr, QStringList *failures = nullptr);
    // Why the last record's blob was cut, when it was.
    QString memoProblem() const { return m_memoProblem; }

private:
    // The value of one field of pxlib's `type` from its bytes `data` (turned in place as
    // pxlib reads them); null, with `why`, when they are none of the type's.
    QVariant fieldValue(int type, char *data, int length, bool *memoCut, QString *why);
    // An alphanumeric field's text (null with `why` set when it is not GBK); none when the
    // library cannot read the field.
    std::optional<QVariant> alphaValue(char *data, int length, QString *why);
    // Text in GBK, or null with `why` saying what was refused.
    QVariant gbkText(const QByteArray &bytes, const QString &what, QString *why) const;
    QByteArray blob(const char *field, int length, bool *cut);

    struct Private;
    Private *d = nullptr;
    QList<ParadoxField> m_fields;
    QString m_error;
    QString m_memoProblem;
    bool m_passwordRefused = false;
};

// The checksum pxlib keeps in a table's header for `password`, read from an empty table
// it writes with that password (0 when none can be written).
unsigned long paradoxPasswordChecksum(const QString &password);

} // namespace lectora::maintenance
