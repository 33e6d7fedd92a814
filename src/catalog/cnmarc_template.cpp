/*
 * Converts catalogue rows (maps from upper-cased field name to value) into CNMARC exchange records
 * and back, and lays a row out as positioned labels for display. Export builds each field through
 * SubfieldList, which drops empty values, and appendWhenFilled, which drops fields left with no
 * subfields. Import runs the importMappings table through mapColumns, a template that works over a
 * parsed MarcRecord or the raw bytes of an Iso2709View through three callables; the price and the
 * language are handled after the table. buildMarcDisplay reads the parallel lists of
 * BuildMarcTemplate and computes the leader's record length and base address from the lines it
 * shows.
 */
#include "catalog/cnmarc_template.h"

#include "catalog/marc_iso2709.h"
#include "platform/gbk.h"
#include "platform/money_dates.h"

#include <QSqlField>
#include <QSqlRecord>

namespace lectora {

namespace {

// One subfield code and the catalogue column it fills on import.
struct Mapping
{
    char code;
    QString field;
};

// A tag and the subfields read from it; mapColumns walks these in list order.
struct FieldMapping
{
    const char *tag;
    QList<Mapping> subfields;
};

// What an exchange record gives back to the catalogue. The price ($d of 010) and the
// language ($a of 101) follow their own rules.
const QList<FieldMapping> &importMappings()
{
    // Built once on first call and shared by both import overloads; a column appears under one tag
    // only, so no mapping overwrites another.
    static const QList<FieldMapping> mappings {
        { "010", { { 'a', QStringLiteral("ISBN") }, { 'b', QStringLiteral("ZD") } } },
        { "200",
            { { 'a', QStringLiteral("TITLE") }, { 'b', QStringLiteral("WXLX") },
                { 'd', QStringLiteral("BLTITLE") }, { 'e', QStringLiteral("FTITLE") },
                { 'f', QStringLiteral("DYZRZ") }, { 'g', QStringLiteral("QTZRZ") } } },
        { "205", { { 'a', QStringLiteral("BBBC") } } },
        { "210",
            { { 'a', QStringLiteral("CBD") }, { 'c', QStringLiteral("CBZ") },
                { 'd', QStringLiteral("CBRQ") } } },
        { "215",
            { { 'a', QStringLiteral("YJCS") }, { 'c', QStringLiteral("TB") },
                { 'd', QStringLiteral("KB") }, { 'e', QStringLiteral("FJ") } } },
        { "225", { { 'a', QStringLiteral("CBM") }, { 'f', QStringLiteral("CBBZ") } } },
        { "300", { { 'a', QStringLiteral("FLMC") } } },
        { "606", { { 'a', QStringLiteral("ZTC") } } },
        { "905",
            { { 'd', QStringLiteral("FLH") }, { 'c', QStringLiteral("PJH") },
                { 'v', QStringLiteral("JS") } } },
    };
    return mappings;
}

// Invalid or null give empty text. Doubles use up to 15 significant digits, so a stored 12.5 gives
// "12.5" and 30.0 gives "30". Dates and datetimes are reduced to a date and written by dateText.
QString variantText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return dateText(dateFromField(value));
    default:
        return value.toString();
    }
}

// Missing, null and empty-string values count as null; a numeric zero does not.
bool isNull(const CatalogRow &row, const QString &field)
{
    const QVariant v = row.value(field);
    return !v.isValid() || v.isNull()
        || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Subfields of one exported field: each only when its value is not empty.
class SubfieldList
{
public:
    // Keeps a reference to the row, so the list must not outlive it.
    explicit SubfieldList(const CatalogRow &row)
        : m_row(row)
    { }
    // Goes through catalogText, so a missing or null column adds nothing.
    void add(char code, const QString &field) { addText(code, catalogText(m_row, field)); }
    void addText(char code, const QString &value)
    {
        if (!value.isEmpty())
            m_list.append({ QLatin1Char(code), value });
    }
    // Appends even an empty value, which keeps its field from being dropped by appendWhenFilled.
    void addAlways(char code, const QString &value) { m_list.append({ QLatin1Char(code), value }); }
    const QList<MarcSubfield> &list() const { return m_list; }

private:
    const CatalogRow &m_row;
    QList<MarcSubfield> m_list;
};

// A field whose subfields were all empty is left out of the record entirely.
void appendWhenFilled(
    MarcRecord &record, const char *tag, const char *indicators, const SubfieldList &subfields)
{
    if (!subfields.list().isEmpty())
        record.fields.append(
            MarcField::variable(QLatin1String(tag), QLatin1String(indicators), subfields.list()));
}

// An empty SJHRK falls back to kMarcFixedControlNumber; export and display both use this, so they
// show the same 001.
QString controlNumber(const CatalogRow &row)
{
    const QString key = catalogText(row, QStringLiteral("SJHRK"));
    return key.isEmpty() ? kMarcFixedControlNumber : key;
}

} // namespace

// Upper-casing lets lookups such as "ISBN" match however the driver spells the names; two names
// that differ only in case leave the later value.
CatalogRow catalogRowFrom(const QSqlRecord &record)
{
    CatalogRow row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i).toUpper(), record.value(i));
    return row;
}

QString catalogText(const CatalogRow &row, const QString &field)
{
    return variantText(row.value(field));
}

// Each tag string is the three-character tag followed by two indicator characters, so "1010 " is
// tag 101 with indicators "0 ". Each group "$a^ISBN;" carries the code at position 1 and the
// column from position 3, which is how buildMarcDisplay splits it.
void BuildMarcTemplate(QStringList &tags, QStringList &subfields)
{
    tags = QStringList { QStringLiteral("010  "), QStringLiteral("1010 "), QStringLiteral("2001 "),
        QStringLiteral("205  "), QStringLiteral("210  "), QStringLiteral("215  "),
        QStringLiteral("2252 "), QStringLiteral("300  "), QStringLiteral("6061 "),
        QStringLiteral("905  ") };
    subfields = QStringList {
        QStringLiteral("$a^ISBN;$b^ZD;$d^HDFS;"),
        QStringLiteral("$a^ZPYZ;"),
        QStringLiteral("$a^TITLE;$b^WXLX;$d^BLTITLE;$e^FTITLE;$f^DYZRZ;$g^QTZRZ;"),
        QStringLiteral("$a^BBBC;"),
        QStringLiteral("$a^CBD;$c^CBZ;$d^CBRQ;"),
        QStringLiteral("$a^YJCS;$c^TB;$d^KB;$e^FJ;"),
        QStringLiteral("$a^CBM;$f^CBBZ;"),
        QStringLiteral("$a^FLMC;"),
        QStringLiteral("$a^ZTC;"),
        QStringLiteral("$c^PJH;$d^FLH;$f^FBS;$v^JS;"),
    };
}

// Fields are appended in tag order: 001, 005, then 010 through 905.
MarcRecord catalogRecordToMarc(const CatalogRow &row, const QDateTime &now)
{
    MarcRecord record;
    // The record's own key identifies it to whoever reads the file; a fixed text would
    // give every record the same control number.
    record.fields.append(MarcField::control(QStringLiteral("001"), controlNumber(row)));
    // Fourteen digits of local time followed by ".0".
    record.fields.append(MarcField::control(QStringLiteral("005"),
        now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".0")));

    SubfieldList f010(row);
    f010.add('a', QStringLiteral("ISBN"));
    f010.add('b', QStringLiteral("ZD"));
    if (!isNull(row, QStringLiteral("HDFS"))) {
        // A price written before the field's limit held would wrap in the conversion.
        const QVariant stored = row.value(QStringLiteral("HDFS"));
        bool number = true;
        const std::optional<qint64> fen
            = stored.typeId() == QMetaType::QString && !stored.toString().isEmpty()
            ? parseMoneyFen(stored.toString())
            : storedMoneyFen(stored.toDouble(&number));
        if (!fen || !number)
            throw MarcError(
                MarcError::BadPrice, QStringLiteral("010$d “%1”").arg(variantText(stored)));
        f010.addText('d', QStringLiteral("￥") + moneyText(*fen));
    }
    // With no ISBN an empty $z is added, so field 010 is written for every record.
    if (catalogText(row, QStringLiteral("ISBN")).isEmpty())
        f010.addAlways('z', QString());
    appendWhenFilled(record, "010", "  ", f010);

    SubfieldList f101(row);
    f101.add('a', QStringLiteral("ZPYZ"));
    appendWhenFilled(record, "101", "0 ", f101);

    SubfieldList f200(row);
    // $a is added even when empty, so field 200 is written for every record.
    f200.addAlways('a', catalogText(row, QStringLiteral("TITLE")));
    f200.add('b', QStringLiteral("WXLX"));
    f200.add('d', QStringLiteral("BLTITLE"));
    f200.add('e', QStringLiteral("FTITLE"));
    f200.add('f', QStringLiteral("DYZRZ"));
    f200.add('g', QStringLiteral("QTZRZ"));
    appendWhenFilled(record, "200", "1 ", f200);

    SubfieldList f205(row);
    f205.add('a', QStringLiteral("BBBC"));
    appendWhenFilled(record, "205", "  ", f205);

    SubfieldList f210(row);
    f210.add('a', QStringLiteral("CBD"));
    f210.add('c', QStringLiteral("CBZ"));
    f210.add('d', QStringLiteral("CBRQ"));
    appendWhenFilled(record, "210", "  ", f210);

    SubfieldList f215(row);
    f215.add('a', QStringLiteral("YJCS"));
    f215.add('c', QStringLiteral("TB"));
    f215.add('d', QStringLiteral("KB"));
    // Trimmed first, so a value of only spaces adds no $e.
    f215.addText('e', catalogText(row, QStringLiteral("FJ")).trimmed());
    appendWhenFilled(record, "215", "  ", f215);

    SubfieldList f225(row);
    f225.add('a', QStringLiteral("CBM"));
    f225.add('f', QStringLiteral("CBBZ"));
    appendWhenFilled(record, "225", "2 ", f225);

    SubfieldList f300(row);
    f300.add('a', QStringLiteral("FLMC"));
    appendWhenFilled(record, "300", "  ", f300);

    SubfieldList f606(row);
    f606.add('a', QStringLiteral("ZTC"));
    appendWhenFilled(record, "606", "1 ", f606);

    SubfieldList f905(row);
    f905.add('c', QStringLiteral("PJH"));
    f905.add('d', QStringLiteral("FLH"));
    f905.add('v', QStringLiteral("JS"));
    appendWhenFilled(record, "905", "  ", f905);
    return record;
}

// Keeps only digits and points, in order, stopping at the second digit after a point. Traced:
// "￥12.345元" keeps "12.34"; "1.2.3" keeps "1.2.3", which parseMoneyFen refuses, so it throws; "免费"
// has no digit and gives nothing.
std::optional<qint64> marcPrice(const QString &text)
{
    QString kept;
    bool point = false;
    int decimals = 0;
    bool digit = false;
    for (const QChar c : text.trimmed()) {
        if (c == QLatin1Char('.')) {
            kept += c;
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            kept += c;
            digit = true;
            // Stopping here truncates rather than rounds: "9.999" becomes "9.99".
            if (point && ++decimals == 2)
                break;
        }
    }
    if (!digit)
        return std::nullopt;
    const std::optional<qint64> fen = parseMoneyFen(kept);
    if (!fen)
        throw MarcError(MarcError::BadPrice, QStringLiteral("010$d “%1”").arg(text));
    return fen;
}

namespace {

// The leading part of `text` that fits in `bytes`; the plain cases without a converter.
QString leftBytes(const QString &text, int bytes)
{
    // The first test skips measuring when even four bytes per character fit; otherwise the length
    // is measured and only a text that is too long is cut by gbkLeft.
    if (text.size() * 4 <= bytes || marcTextLength(text) <= bytes)
        return text;
    return gbkLeft(text, bytes);
}

// The import mapping over any record form: `find(tag)` gives the last field of the tag
// or nothing; `has` and `text` read its subfields.
template <typename Find, typename Has, typename Decode>
CatalogRow mapColumns(Find find, Has has, Decode decode)
{
    // A value that is no text is refused with the field and subfield it stands in.
    const auto text = [&decode](const auto &field, const char *tag, char code) {
        try {
            return decode(field, code);
        } catch (const MarcError &e) {
            throw MarcError(e.kind(),
                QStringLiteral("%1$%2 “%3”")
                    .arg(QLatin1String(tag))
                    .arg(QLatin1Char(code))
                    .arg(e.detail()));
        }
    };
    CatalogRow row;
    for (const FieldMapping &mapping : importMappings()) {
        const auto field = find(mapping.tag);
        if (!field)
            continue;
        // Only subfields that occur are inserted; an absent one leaves its column out of the row
        // rather than empty.
        for (const Mapping &m : mapping.subfields)
            if (has(*field, m.code))
                row.insert(m.field, text(*field, mapping.tag, m.code));
    }
    // marcPrice's own BadPrice already names 010$d, so it is not wrapped again; a price with no
    // digit inserts no HDFS.
    if (const auto f010 = find("010"); f010 && has(*f010, 'd')) {
        // A price without a digit leaves the price empty.
        if (const std::optional<qint64> fen = marcPrice(text(*f010, "010", 'd')))
            row.insert(QStringLiteral("HDFS"), fenToField(*fen));
    }
    // The language is cut to at most 3 bytes in the encoding's measure.
    if (const auto f101 = find("101"); f101 && has(*f101, 'a'))
        row.insert(QStringLiteral("ZPYZ"), leftBytes(text(*f101, "101", 'a'), 3));
    return row;
}

} // namespace

CatalogRow marcToCatalogColumns(const MarcRecord &record)
{
    return mapColumns([&](const char *tag) { return record.field(QLatin1String(tag)); },
        [](const MarcField &f, char code) { return f.hasSubfield(QLatin1Char(code)); },
        [](const MarcField &f, char code) { return f.subfieldText(QLatin1Char(code)); });
}

CatalogRow marcToCatalogColumns(const Iso2709View &record)
{
    return mapColumns(
        [&](const char *tag) -> std::optional<QByteArrayView> {
            // A repeated tag yields its last occurrence; -1 means the tag is absent.
            const int i = record.lastField(QByteArrayView(tag, 3));
            return i < 0 ? std::nullopt : std::optional<QByteArrayView>(record.fieldAt(i));
        },
        [](QByteArrayView f, char code) { return Iso2709View::hasSubfield(f, code); },
        [&record](QByteArrayView f, char code) { return record.subfieldText(f, code); });
}

// Labels run down the box: the leader at top 24, 001 at 48, 005 at 72, then template lines from 96
// in steps of lineHeight.
MarcDisplay buildMarcDisplay(const CatalogRow &row, const QStringList &tags,
    const QStringList &subfields, const QDateTime &now)
{
    constexpr int tagLeft = 35;
    constexpr int contentLeft = 60;
    constexpr int lineHeight = 24;

    MarcDisplay display;
    QList<QString> fieldTexts; // the data of each shown field, without its terminator
    auto addLine = [&](int top, const QString &tag, const QString &content) {
        display.labels.append({ tag, tagLeft, top, true });
        display.labels.append({ content, contentLeft, top, false });
        fieldTexts.append(content);
    };

    addLine(48, QStringLiteral("001"), controlNumber(row));
    // The cataloguing date when BMRQ holds one, otherwise today; the time always comes from now.
    QDate catalogued = dateFromField(catalogText(row, QStringLiteral("BMRQ")));
    if (!catalogued.isValid())
        catalogued = now.date();
    addLine(72, QStringLiteral("005"),
        catalogued.toString(QStringLiteral("yyyyMMdd"))
            + now.time().toString(QStringLiteral("HHmmss")) + QStringLiteral(".0"));

    int top = 96;
    for (qsizetype i = 0; i < tags.size() && i < subfields.size(); ++i) {
        QString content;
        for (const QString &group : subfields.at(i).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString code = group.mid(1, 1);
            const QString column = group.mid(3).toUpper();
            // Columns missing from the row are skipped, as are empty values below, so an entry
            // with no values shows no line.
            if (!row.contains(column))
                continue;
            const QString value = catalogText(row, column);
            if (!value.isEmpty())
                content += QLatin1Char('$') + code + value;
        }
        if (content.isEmpty())
            continue;
        // The two indicator characters lead the content, so "2001 " with a title gives tag "200"
        // and content "1 $a…".
        addLine(top, tags.at(i).left(3), tags.at(i).mid(3, 2) + content);
        top += lineHeight;
    }

    // Each field's data counts its GBK bytes plus a field terminator, and the record adds one
    // terminator: fields of 10 and 18 bytes give 1 + 11 + 19 = 31.
    int data = 1; // record terminator
    for (const QString &f : fieldTexts)
        data += gbkLength(f) + 1;
    // One directory entry per shown field plus the directory's terminator; the base address is
    // where data begins after the leader and directory.
    const int directory = int(fieldTexts.size()) * Iso2709::DirectoryEntryLength + 1;
    display.baseAddress = Iso2709::LeaderLength + directory;
    display.recordLength = display.baseAddress + data;
    // Zero-pads to five digits, so 345 becomes "00345".
    const auto five = [](int n) { return QString::number(n).rightJustified(5, QLatin1Char('0')); };
    // Prepended after the lengths are known, so the leader is the first label although it is
    // computed last.
    display.labels.prepend({ QStringLiteral("记录头标:") + five(display.recordLength)
            + QStringLiteral("nam0 22") + five(display.baseAddress) + QStringLiteral("   450 "),
        tagLeft, 24, false });
    // Two empty labels below the last line act as a bottom margin in the scroll box.
    display.labels.append({ QString(), tagLeft, top, false });
    display.labels.append({ QString(), tagLeft, top + lineHeight, false });
    return display;
}

} // namespace lectora
