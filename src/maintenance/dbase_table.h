#pragma once

#include "maintenance/dbase_code_page.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace lectora::maintenance {

// One column of a dBASE or FoxPro table.
struct DbfField
{
    QString name; // as the file holds it (upper case in files written by those programs)
    char type = 'C'; // C N F D L M I B Y T G P V W 0 ...
    int length = 0; // bytes in the record
    int decimals = 0;
    int offset = 0; // from the start of the record, after the deletion flag
    bool nullable = false; // Visual FoxPro: the field has a bit in _NullFlags
    int nullBit = -1; // its bit in _NullFlags, or -1

    // N and F: numbers written as decimal text.
    bool isNumber() const { return type == 'N' || type == 'F'; }
};

// Reads dBASE III, dBASE IV, FoxPro and Visual FoxPro tables (.dbf) with their memo
// files (.dbt, .fpt). Text is decoded from the code page the file names in its header (GBK
// when it names none); a file of a code page that cannot be read exactly is refused when
// opened. The file is read as it stands, never
// written; a damaged file is refused when opened or yields null values, never reads
// outside its bytes.
//
// Values by field type: C, V and M give text with trailing blanks cut; N and F give a
// qlonglong when the field has no decimals and the text holds a whole number, else a
// double; D a QDate; L a bool; I an int; B and Y a double; T a QDateTime; G, P, W and
// binary memos give the bytes. A blank value and a VFP null are a null QVariant. A value
// whose bytes are none of the field's type (letters in a number, a date that is no date,
// text that is not of its code page) is null too, and says why when asked: it is never read as
// something else. A descriptor no program writes (a date field that is not 8 bytes long)
// refuses the file.
class DbfTable
{
public:
    DbfTable();
    ~DbfTable();
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    // Opens the table and, when it has memo fields, its memo file (same name, ".dbt" or
    // ".fpt", found case-blind). False with errorText() when the file is no table.
    bool open(const QString &path);
    void close();
    QString errorText() const { return m_error; }

    // Version byte of the header (0x03 dBASE III, 0x83 with memo, 0x8B dBASE IV with
    // memo, 0x30-0x32 Visual FoxPro, 0xF5 FoxPro with memo ...).
    int version() const { return m_version; }
    bool isVisualFoxPro() const;

    // The data columns; the VFP system column _NullFlags is left out.
    const QList<DbfField> &fields() const { return m_fields; }
    // Index of a field by name, case-blind; -1 when absent.
    int fieldIndex(const QString &name) const;

    int recordCount() const { return m_recordCount; }
    // True when record `row` (0-based) is marked deleted.
    bool isDeleted(int row) const;
    // The value of field `column` of record `row`. When its bytes are no value of the
    // field's type the value is null and `failure`, when given, says why in Chinese,
    // naming the bytes; else `failure` is left as it is.
    QVariant value(int row, int column, QString *failure = nullptr) const;
    // The digits of numeric (N or F) field `column` of record `row` as the file writes them,
    // without the blanks that pad them: null when blank, and null with `failure` when they
    // are no number. Null for a field of another type.
    QVariant numberText(int row, int column, QString *failure = nullptr) const;
    // Every value of record `row`, in field order.
    QVariantList record(int row) const;

private:
    int usedLength(const uchar *rec, const DbfField &field) const;
    bool readHeader(const QString &path);
    bool readCodePage(const QString &path);
    bool readFieldDescriptors(const QString &path);
    QString columnName(const QByteArray &bytes);
    void openMemoFile(const QString &path);
    const uchar *recordData(int row) const;
    QVariant memo(const QByteArray &pointer, bool binaryPointer, bool text, QString *failure) const;
    bool isNull(const uchar *rec, const DbfField &field) const;

    QFile m_file;
    QByteArray m_bytes; // when the file cannot be mapped
    const uchar *m_data = nullptr;
    qint64 m_size = 0;
    QFile m_memoFile;
    QByteArray m_memoBytes;
    const uchar *m_memo = nullptr;
    qint64 m_memoSize = 0;
    bool m_fptMemo = false;
    int m_memoBlockSize = 512;
    int m_version = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    int m_recordCount = 0;
    QList<DbfField> m_fields;
    DbfField m_nullFlags;
    bool m_hasNullFlags = false;
    QString m_error;
    // Keeps its converters open between values; reading a value changes no state that
    // matters to the caller.
    mutable std::unique_ptr<CodePageText> m_text;

    // Gives the file up, keeping `why` for errorText(); false, for open() to return.
    bool refuse(const QString &why);
};

} // namespace lectora::maintenance
