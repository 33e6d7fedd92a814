#pragma once

#include "catalog/marc_record.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QSqlRecord;

namespace lectora {

class Iso2709View;

// One row of TSG_TSGC: field name in upper case -> value (null or missing: empty).
using CatalogRow = QVariantMap;

// A row read from a query, its field names upper-cased.
CatalogRow catalogRowFrom(const QSqlRecord &record);
// The value of a field as text: null and missing give "", dates "yyyy-MM-dd".
QString catalogText(const CatalogRow &row, const QString &field);

// The CNMARC template: ten entries, each a tag with its two indicators ("2001 ") and a
// subfield map of "$" + code + "^" + field + ";" groups, in parallel lists.
void BuildMarcTemplate(QStringList &tags, QStringList &subfields);

// The control number written in field 001 of a record that has no key of its own.
inline const QString kMarcFixedControlNumber = QStringLiteral("0100$$$$$$");

// The exchange record of a catalogue row; `now` (local time) stamps field 005. Throws
// MarcError (BadPrice) when the stored price is no amount the field holds.
MarcRecord catalogRecordToMarc(const CatalogRow &row, const QDateTime &now);

// The columns an exchange record fills (each mapped subfield that occurs). A price
// without a digit leaves the price empty; the rest of the record still counts. Throws
// MarcError when a value read cannot be taken as it stands: its detail names the field
// and subfield ("200$a") and shows the value.
CatalogRow marcToCatalogColumns(const MarcRecord &record);
// The same, read straight from the bytes of a record (the import's way).
CatalogRow marcToCatalogColumns(const Iso2709View &record);

// The price of an exchange record in fen: the digits and points of the trimmed text, in
// order, up to two digits after the point. Nothing without a digit; throws MarcError
// (BadPrice) when the digits make no amount the price field holds (too many of them,
// two points).
std::optional<qint64> marcPrice(const QString &text);

// The record view: labels at fixed positions of a scroll box.
struct MarcDisplayLabel
{
    QString text;
    int left = 0;
    int top = 0;
    bool isTag = false; // drawn blue
};

struct MarcDisplay
{
    QList<MarcDisplayLabel> labels;
    int recordLength = 0; // of the ISO 2709 record the shown lines make
    int baseAddress = 0;
};

// Lays a catalogue row out in CNMARC form: the leader line with both numbers computed,
// 001, 005 (cataloguing date and the clock of `now`), then one line per template entry that has
// content, then two empty labels as a bottom margin.
MarcDisplay buildMarcDisplay(const CatalogRow &row, const QStringList &tags,
    const QStringList &subfields, const QDateTime &now);

} // namespace lectora
