/*
 * Gives the record types their small lookups and builders. A field can be tested for a subfield
 * code or give that code's values as one text, and factories fill either a control field or a
 * variable field. The record has a fixed default leader and a tag lookup in which the last field
 * wins. The error keeps its kind and detail beside the operator message.
 */
#include "catalog/marc_record.h"

namespace lectora {

bool MarcField::hasSubfield(QChar code) const
{
    for (const MarcSubfield &s : subfields)
        if (s.code == code)
            return true;
    return false;
}

QString MarcField::subfieldText(QChar code) const
{
    QString text;
    bool first = true;
    for (const MarcSubfield &s : subfields) {
        if (s.code != code)
            continue;
        // The separator goes before every value but the first, so two "a" subfields holding x and
        // y give "x; y".
        if (!first)
            text += QLatin1String("; ");
        text += s.value;
        first = false;
    }
    return text;
}

MarcField MarcField::control(const QString &tag, const QString &data)
{
    MarcField f;
    f.tag = tag;
    f.data = data;
    return f;
}

MarcField MarcField::variable(
    const QString &tag, const QString &indicators, const QList<MarcSubfield> &subfields)
{
    MarcField f;
    f.tag = tag;
    f.indicators = indicators;
    f.subfields = subfields;
    return f;
}

QString MarcRecord::defaultLeader()
{
    return QStringLiteral("00000nam0 2200000   450 ");
}

const MarcField *MarcRecord::field(const QString &tag) const
{
    // Scanning runs from the end, so the last field of a repeated tag is returned. The pointer
    // stays valid only while fields is not changed.
    for (qsizetype i = fields.size() - 1; i >= 0; --i)
        if (fields.at(i).tag == tag)
            return &fields.at(i);
    return nullptr;
}

MarcError::MarcError(Kind kind, const QString &detail)
    : OperatorError(QStringLiteral("ISO 2709 记录有误：%1").arg(detail))
    , m_kind(kind)
    , m_detail(detail)
{ }

} // namespace lectora
