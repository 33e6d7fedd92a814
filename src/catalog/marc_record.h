#pragma once

#include "platform/operator_error.h"

#include <QList>
#include <QString>

namespace lectora {

// One subfield of a variable field: its one-character code and its value.
struct MarcSubfield
{
    QChar code;
    QString value;
};

// One field of a bibliographic record. Control fields (tags "001" to "009") hold plain
// data; every other field holds two indicator characters and its subfields.
struct MarcField
{
    QString tag;
    QString indicators;
    QString data;
    QList<MarcSubfield> subfields;

    bool isControlField() const { return tag.startsWith(QLatin1String("00")); }
    bool hasSubfield(QChar code) const;
    // Every value of the code, in order, joined with "; " (a repeated subfield is read as
    // one value); empty when the code does not occur.
    QString subfieldText(QChar code) const;

    static MarcField control(const QString &tag, const QString &data);
    static MarcField variable(
        const QString &tag, const QString &indicators, const QList<MarcSubfield> &subfields = {});
};

// A bibliographic record: a 24-character leader and its fields in data order. The two
// numbers of the leader (record length and base address) are computed when the record
// is written.
class MarcRecord
{
public:
    // "nam0 22" with the entry map "450 ": a new bibliographic monograph.
    static QString defaultLeader();

    QString leader = defaultLeader();
    QList<MarcField> fields;

    // The last field with the tag (several fields of one tag: the last one counts), or
    // nullptr.
    const MarcField *field(const QString &tag) const;
};

// An ISO 2709 record that cannot be written or read.
class MarcError : public OperatorError
{
public:
    enum Kind {
        FieldTooLong, // more than 9,999 bytes in one field
        RecordTooLong, // more than 99,999 bytes in the record
        TooShort, // shorter than the leader
        BadDirectory, // no directory terminator, a bad entry, or a field outside the data
        BadLeader, // no digits where the leader needs them, or a base address beside the data
        NoDataField, // no field beyond the control fields
        NotGbk, // bytes that start no GBK (or GB18030) character
        NotUtf8, // bytes that are no UTF-8 in a record of a UTF-8 file
        NoIndicators, // a field of data without its two indicators
        Utf8Text, // text written in UTF-8 where the format holds GBK
        BadPrice, // a price that is no amount the price field holds
    };
    MarcError(Kind kind, const QString &detail);
    Kind kind() const { return m_kind; }
    QString detail() const { return m_detail; }

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace lectora
