#include "catalog/marc_iso2709.h"

#include "platform/gbk.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

namespace lectora {

namespace {

using namespace Iso2709;

bool isSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\r' || u == u'\n' || u == RecordTerminator || u == FieldTerminator
        || u == SubfieldDelimiter;
}

// A value as it may stand in a field: line breaks (a CR LF pair counts as one) and the
// record's own separators become blanks.
QString cleanValue(const QString &value)
{
    bool clean = true;
    for (const QChar c : value) {
        if (isSeparator(c)) {
            clean = false;
            break;
        }
    }
    if (clean)
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\r') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n'))
            continue; // the LF that follows gives the one blank
        out += isSeparator(c) ? QLatin1Char(' ') : c;
    }
    return out;
}

// GBK bytes of a value; one converter per thread, as opening one per value costs more
// than the encoding. A character outside GBK sends the value to the GB18030 fallback.
QByteArray encode(const QString &text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toLatin1();
    thread_local QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
    gbk.resetState();
    QByteArray bytes = gbk.encode(text);
    return gbk.hasError() ? toGbk(text) : bytes;
}

QByteArray digits(int value, int width)
{
    return QByteArray::number(value).rightJustified(width, '0');
}

// The indicators as two bytes, padded with blanks.
QByteArray indicatorBytes(const QString &indicators)
{
    QByteArray bytes = cleanValue(indicators).left(2).toLatin1();
    while (bytes.size() < 2)
        bytes += ' ';
    return bytes;
}

bool isDigitField(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (c < '0' || c > '9')
            return false;
    return !bytes.isEmpty();
}

int toInt(QByteArrayView bytes)
{
    int v = 0;
    for (const char c : bytes)
        v = v * 10 + (c - '0');
    return v;
}

// The field's bytes without terminators (a value never holds one).
QByteArrayView stripTerminators(QByteArrayView bytes)
{
    while (
        !bytes.isEmpty() && (bytes.back() == FieldTerminator || bytes.back() == RecordTerminator))
        bytes.chop(1);
    return bytes;
}

QString valueText(QByteArrayView bytes)
{
    if (!bytes.contains(FieldTerminator) && !bytes.contains(RecordTerminator))
        return decodeMarcText(bytes);
    QByteArray kept;
    kept.reserve(bytes.size());
    for (const char c : bytes)
        if (c != FieldTerminator && c != RecordTerminator)
            kept += c;
    return decodeMarcText(kept);
}

} // namespace

MarcRecordReader::MarcRecordReader(QIODevice &device)
    : m_device(device)
{ }

bool MarcRecordReader::fill()
{
    // Chunks keep the working memory small and warm, whatever the size of the file.
    constexpr qsizetype chunk = 1 << 20;
    if (m_eof)
        return false;
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    const qsizetype kept = m_buffer.size();
    m_buffer.resize(kept + chunk);
    const qint64 n = m_device.read(m_buffer.data() + kept, chunk);
    m_buffer.resize(kept + std::max<qint64>(n, 0));
    if (n <= 0) {
        m_failed = n < 0;
        m_eof = true;
        return false;
    }
    return true;
}

bool MarcRecordReader::next(QByteArrayView &record)
{
    const auto isLineEnd = [](char c) { return c == '\n' || c == '\r'; };
    for (;;) {
        while (m_pos < m_buffer.size() && isLineEnd(m_buffer.at(m_pos)))
            ++m_pos;
        if (m_pos < m_buffer.size())
            break;
        if (!fill())
            return false;
    }
    qsizetype scanned = m_pos;
    qsizetype end = -1;
    bool terminated = false;
    for (;;) {
        const char *data = m_buffer.constData();
        for (qsizetype i = scanned; i < m_buffer.size(); ++i) {
            const char c = data[i];
            if (c == RecordTerminator || c == '\n' || c == '\r') {
                end = i;
                terminated = c == RecordTerminator;
                break;
            }
        }
        if (end >= 0)
            break;
        scanned = m_buffer.size() - m_pos; // the buffer moves when it is filled
        if (!fill()) {
            end = m_buffer.size();
            break;
        }
        scanned += m_pos;
    }
    qsizetype stop = terminated ? end + 1 : end;
    if (!terminated) {
        // No terminator before the line end: records written straight one after the
        // other without their terminators are told apart by the leader's length (which
        // counts the missing terminator) and the next leader's digits.
        const QByteArrayView unit = QByteArrayView(m_buffer).sliced(m_pos, stop - m_pos);
        if (unit.size() > LeaderLength && isDigitField(unit.first(5))) {
            const qsizetype next = toInt(unit.first(5)) - 1;
            if (next > LeaderLength && next + 5 <= unit.size()
                && isDigitField(unit.sliced(next, 5)))
                stop = m_pos + next;
        }
    }
    record = QByteArrayView(m_buffer).sliced(m_pos, stop - m_pos);
    m_pos = stop;
    return true;
}

int marcTextLength(const QString &text)
{
    return int(encode(text).size());
}

QString decodeMarcText(QByteArrayView bytes)
{
    // Two-byte GBK characters through a table made once from the GBK converter, as
    // exchange files hold many short values; anything else (a four-byte GB18030
    // sequence, a byte that starts no character) goes to the converter itself.
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(126 * 191, 0);
        QStringDecoder gbk("GBK", QStringConverter::Flag::Stateless);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char pair[2] = { char(lead), char(trail) };
                gbk.resetState();
                const QString ch = gbk.decode(QByteArrayView(pair, 2));
                if (!gbk.hasError() && ch.size() == 1 && ch.at(0) != QChar::ReplacementCharacter)
                    t[(lead - 0x81) * 191 + (trail - 0x40)] = ch.at(0).unicode();
            }
        }
        return t;
    }();

    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = uchar(bytes[i]);
        if (b < 0x80) {
            *out++ = QChar(b);
            continue;
        }
        const uchar trail = i + 1 < n ? uchar(bytes[i + 1]) : 0;
        const char16_t ch
            = (b >= 0x81 && b <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F)
            ? table[(b - 0x81) * 191 + (trail - 0x40)]
            : 0;
        if (ch == 0)
            return fromGbk(bytes.toByteArray());
        *out++ = QChar(ch);
        ++i;
    }
    text.truncate(out - text.constData());
    return text;
}

QByteArray writeIso2709(const MarcRecord &record)
{
    QByteArray directory;
    QByteArray data;
    directory.reserve(record.fields.size() * DirectoryEntryLength + 1);
    for (const MarcField &field : record.fields) {
        QByteArray bytes;
        if (field.isControlField()) {
            bytes = encode(cleanValue(field.data));
        } else {
            bytes = indicatorBytes(field.indicators);
            for (const MarcSubfield &s : field.subfields) {
                bytes += SubfieldDelimiter;
                bytes += encode(cleanValue(QString(s.code))).left(1);
                bytes += encode(cleanValue(s.value));
            }
        }
        bytes += FieldTerminator;
        if (bytes.size() > MaxFieldLength)
            throw MarcError(
                MarcError::FieldTooLong, QStringLiteral("%1: %2").arg(field.tag).arg(bytes.size()));
        if (data.size() + bytes.size() > MaxRecordLength)
            throw MarcError(MarcError::RecordTooLong, field.tag);
        directory += toGbk(field.tag).leftJustified(3, ' ', true);
        directory += digits(int(bytes.size()), 4);
        directory += digits(int(data.size()), 5);
        data += bytes;
    }
    directory += FieldTerminator;
    data += RecordTerminator;

    const qsizetype base = LeaderLength + directory.size();
    const qsizetype length = base + data.size();
    if (length > MaxRecordLength)
        throw MarcError(MarcError::RecordTooLong, QString::number(length));

    QByteArray leader = record.leader.toLatin1().leftJustified(LeaderLength, ' ', true);
    leader.replace(0, 5, digits(int(length), 5));
    leader.replace(12, 5, digits(int(base), 5));

    QByteArray out;
    out.reserve(length);
    out += leader;
    out += directory;
    out += data;
    return out;
}

Iso2709View::Iso2709View(QByteArrayView bytes)
    : m_bytes(bytes)
{
    if (bytes.size() < LeaderLength)
        throw MarcError(MarcError::TooShort, QString::number(bytes.size()));
    const QByteArrayView rest = bytes.sliced(LeaderLength);
    const qsizetype end = rest.indexOf(FieldTerminator);
    if (end < 0 || end % DirectoryEntryLength != 0)
        throw MarcError(MarcError::BadDirectory, QString::number(end));
    m_directory = rest.first(end);
    m_data = rest.sliced(end + 1);
    for (int i = 0; i < fieldCount(); ++i) {
        const QByteArrayView entry
            = m_directory.sliced(i * DirectoryEntryLength, DirectoryEntryLength);
        const QByteArrayView lengthDigits = entry.sliced(3, 4);
        const QByteArrayView startDigits = entry.sliced(7, 5);
        if (!isDigitField(lengthDigits) || !isDigitField(startDigits)
            || toInt(startDigits) + toInt(lengthDigits) > m_data.size())
            throw MarcError(MarcError::BadDirectory, QString::fromLatin1(entry));
    }
}

QByteArrayView Iso2709View::tagAt(int i) const
{
    return m_directory.sliced(i * DirectoryEntryLength, 3);
}

QByteArrayView Iso2709View::fieldAt(int i) const
{
    const QByteArrayView entry = m_directory.sliced(i * DirectoryEntryLength, DirectoryEntryLength);
    return stripTerminators(m_data.sliced(toInt(entry.sliced(7, 5)), toInt(entry.sliced(3, 4))));
}

int Iso2709View::lastField(QByteArrayView tag) const
{
    for (int i = fieldCount() - 1; i >= 0; --i)
        if (tagAt(i) == tag)
            return i;
    return -1;
}

bool Iso2709View::hasSubfield(QByteArrayView field, char code)
{
    for (qsizetype pos = field.indexOf(SubfieldDelimiter); pos >= 0;
         pos = field.indexOf(SubfieldDelimiter, pos + 1))
        if (pos + 1 < field.size() && field[pos + 1] == code)
            return true;
    return false;
}

QString Iso2709View::subfieldText(QByteArrayView field, char code)
{
    QString text;
    bool first = true;
    for (qsizetype pos = field.indexOf(SubfieldDelimiter); pos >= 0;) {
        const qsizetype next = field.indexOf(SubfieldDelimiter, pos + 1);
        if (pos + 1 < field.size() && field[pos + 1] == code) {
            const qsizetype from = pos + 2;
            const QString value
                = valueText(field.sliced(from, (next < 0 ? field.size() : next) - from));
            if (first)
                text = value;
            else
                text += QLatin1String("; ") + value;
            first = false;
        }
        pos = next;
    }
    return text;
}

MarcRecord readIso2709(QByteArrayView bytes)
{
    const Iso2709View view(bytes);
    MarcRecord record;
    record.leader = QString::fromLatin1(view.leader());
    record.fields.reserve(view.fieldCount());
    for (int i = 0; i < view.fieldCount(); ++i) {
        MarcField field;
        field.tag = QString::fromLatin1(view.tagAt(i));
        const QByteArrayView body = view.fieldAt(i);
        if (field.isControlField()) {
            field.data = valueText(body);
        } else {
            qsizetype pos = body.indexOf(SubfieldDelimiter);
            field.indicators = QString::fromLatin1(body.first(pos < 0 ? body.size() : pos));
            while (pos >= 0) {
                const qsizetype next = body.indexOf(SubfieldDelimiter, pos + 1);
                const QByteArrayView chunk
                    = body.sliced(pos + 1, (next < 0 ? body.size() : next) - pos - 1);
                if (!chunk.isEmpty())
                    field.subfields.append(
                        { QChar(uchar(chunk.front())), valueText(chunk.sliced(1)) });
                pos = next;
            }
        }
        record.fields.append(std::move(field));
    }
    return record;
}

} // namespace lectora
