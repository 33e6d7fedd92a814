#include "catalog/marc_iso2709.h"

#include "platform/gbk.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>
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

// Adds to `outside` each character of `text` that GBK cannot hold and that it does
// not hold yet.
void noteOutsideGbk(const QString &text, QString &outside)
{
    const QString found = charactersOutsideGbk(text);
    for (qsizetype i = 0; i < found.size();) {
        const qsizetype span = found.at(i).isHighSurrogate() ? 2 : 1;
        const QStringView ch = QStringView(found).mid(i, span);
        i += span;
        if (!outside.contains(ch))
            outside += ch;
    }
}

// GBK bytes of a value. A character outside GBK sends the value to the GB18030 fallback,
// and is noted in `outside` when asked for.
QByteArray encode(const QString &text, QString *outside = nullptr)
{
    if (std::optional<QByteArray> bytes = toGbkOnly(text))
        return *bytes;
    if (outside)
        noteOutsideGbk(text, *outside);
    return toGbk(text);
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

// Text of UTF-8 bytes; throws MarcError (NotUtf8) on bytes that are none.
QString decodeMarcUtf8(QByteArrayView bytes)
{
    if (!bytes.isValidUtf8())
        throw MarcError(MarcError::NotUtf8, utf8Shown(bytes));
    return QString::fromUtf8(bytes);
}

} // namespace

// Chunks keep the working memory small and warm, whatever the size of the file.
MarcRecordReader::MarcRecordReader(QIODevice &device)
    : ChunkedInput(device, 1 << 20)
{ }

bool MarcRecordReader::ensure(qsizetype n)
{
    while (m_buffer.size() - m_pos < n)
        if (!fill())
            return false;
    return true;
}

qsizetype MarcRecordReader::recordEnd(qsizetype at)
{
    // The digits first: most bytes of a damaged stretch fail here without a read ahead.
    if (!ensure(at + 17))
        return -1;
    const auto leader = [&] { return QByteArrayView(m_buffer).sliced(m_pos + at); };
    if (!isDigitField(leader().first(5)) || !isDigitField(leader().sliced(12, 5)))
        return -1;
    const qsizetype base = toInt(leader().sliced(12, 5));
    if (base < LeaderLength + 1 || (base - LeaderLength - 1) % DirectoryEntryLength != 0)
        return -1;
    if (!ensure(at + base) || leader().at(base - 1) != FieldTerminator)
        return -1;
    qsizetype end = base;
    for (qsizetype e = LeaderLength; e + DirectoryEntryLength < base; e += DirectoryEntryLength) {
        const QByteArrayView entry = leader().sliced(e, DirectoryEntryLength);
        if (!isDigitField(entry.sliced(3, 4)) || !isDigitField(entry.sliced(7, 5)))
            return -1;
        end = std::max(end, base + toInt(entry.sliced(7, 5)) + toInt(entry.sliced(3, 4)));
    }
    return at + end;
}

qsizetype MarcRecordReader::recordStop(qsizetype base, qsizetype end)
{
    ensure(end + 1);
    const qsizetype available = m_buffer.size() - m_pos;
    // A value never holds a record terminator, and an unterminated record's last byte is
    // its last field's terminator: a directory that claims too much ends at whichever of
    // them comes first, or at a line end followed by the next leader.
    for (qsizetype i = base; i < std::min(end, available); ++i) {
        const char c = m_buffer.at(m_pos + i);
        if (c == RecordTerminator)
            return i + 1;
        if (c == FieldTerminator && i + 1 < end && recordEnd(i + 1) >= 0)
            return i + 1;
        if (c == '\n' || c == '\r') {
            qsizetype next = i;
            while (next < available
                && (m_buffer.at(m_pos + next) == '\n' || m_buffer.at(m_pos + next) == '\r'))
                ++next;
            if (recordEnd(next) >= 0)
                return i;
        }
    }
    if (end < available && m_buffer.at(m_pos + end) == RecordTerminator)
        return end + 1;
    return std::min(end, available);
}

qsizetype MarcRecordReader::byLeaderLength(qsizetype base)
{
    const qsizetype length = toInt(QByteArrayView(m_buffer).sliced(m_pos, 5));
    if (length <= base || !ensure(length))
        return -1;
    // The leader's length holds when the record terminator stands where it says and
    // nowhere before: a value never holds one.
    const QByteArrayView data = QByteArrayView(m_buffer).sliced(m_pos + base, length - base);
    if (data.back() != RecordTerminator || data.chopped(1).contains(RecordTerminator))
        return -1;
    return length;
}

bool MarcRecordReader::next(QByteArrayView &record)
{
    // What stands between records carries no data: line ends, blanks, a DOS end-of-file
    // mark, an empty record.
    const auto isFiller = [](char c) {
        return c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == '\x1A'
            || c == RecordTerminator;
    };
    for (;;) {
        while (m_pos < m_buffer.size() && isFiller(m_buffer.at(m_pos)))
            ++m_pos;
        if (m_pos < m_buffer.size())
            break;
        if (!fill())
            return false;
    }
    m_offset = m_bufferOffset + m_pos;

    const qsizetype end = recordEnd(0);
    if (end >= 0) {
        const qsizetype base = toInt(QByteArrayView(m_buffer).sliced(m_pos + 12, 5));
        qsizetype stop = byLeaderLength(base);
        if (stop < 0)
            stop = recordStop(base, end);
        record = QByteArrayView(m_buffer).sliced(m_pos, stop);
        m_pos += stop;
        m_damaged = false;
        return true;
    }

    // No leader here: everything up to the next one is one damaged piece. Its bytes are
    // let go as the search moves on, so a long stretch does not fill the memory.
    constexpr qsizetype kept = 1 << 16;
    qsizetype at = 1;
    bool whole = true;
    while (ensure(at + 1) && recordEnd(at) < 0) {
        if (++at > kept) {
            m_pos += at;
            at = 0;
            whole = false;
        }
    }
    at = std::min(at, m_buffer.size() - m_pos);
    record = whole ? QByteArrayView(m_buffer).sliced(m_pos, at) : QByteArrayView();
    m_pos += at;
    m_damaged = true;
    return true;
}

int marcTextLength(const QString &text)
{
    return int(encode(text).size());
}

namespace {

// The character of a four-byte GB18030 sequence (our own writer's form of a character
// GBK cannot hold), or an empty text when the bytes are no such sequence.
QString gb18030Char(QByteArrayView four)
{
    const auto in = [](uchar b, uchar low, uchar high) { return b >= low && b <= high; };
    if (four.size() < 4 || !in(uchar(four[0]), 0x81, 0xFE) || !in(uchar(four[1]), 0x30, 0x39)
        || !in(uchar(four[2]), 0x81, 0xFE) || !in(uchar(four[3]), 0x30, 0x39))
        return {};
    thread_local QStringDecoder gb18030("GB18030", QStringConverter::Flag::Stateless);
    gb18030.resetState();
    const QString ch = gb18030.decode(four.first(4));
    if (gb18030.hasError() || ch.isEmpty() || ch.contains(QChar::ReplacementCharacter))
        return {};
    return ch;
}

// Decodes `bytes` character by character: the decoder's own fallbacks would take a
// byte that starts no character as some private-use character, or swallow the valid
// byte after it. Such a byte is written as "\xFF" and `clean` turns false.
QString decodeStrictly(QByteArrayView bytes, bool &clean)
{
    clean = true;
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        if (b < 0x80) {
            text += QChar(b);
            continue;
        }
        if (const char16_t ch = gbkPairAt(bytes, i); ch != 0) {
            text += QChar(ch);
            ++i;
            continue;
        }
        if (const QString wide = gb18030Char(bytes.sliced(i)); !wide.isEmpty()) {
            text += wide;
            i += 3;
            continue;
        }
        text += QStringLiteral("\\x") + QString::number(b, 16).toUpper();
        clean = false;
    }
    return text;
}

} // namespace

QString decodeMarcText(QByteArrayView bytes, bool holdsChinese)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    // Every pair of GB2312, as most values are: text in any file of GBK.
    bool gb2312 = true;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        if (b < 0x80) {
            *out++ = QChar(b);
            continue;
        }
        const char16_t ch = gbkPairAt(bytes, i);
        if (ch == 0) {
            // The rare path: a four-byte sequence, or bytes that are no text.
            bool clean = true;
            QString strict = decodeStrictly(bytes, clean);
            if (!clean)
                throw MarcError(MarcError::NotGbk, strict);
            if (!readsAsGbkText(bytes, holdsChinese))
                throw MarcError(MarcError::NotGbk, gbkShown(bytes).left(40));
            return strict;
        }
        gb2312 = gb2312 && isGb2312Pair(b, uchar(bytes[i + 1]));
        *out++ = QChar(ch);
        ++i;
    }
    text.truncate(out - text.constData());
    // A character of the user-defined areas, or one beyond GB2312 in a file without
    // Chinese text, is no text of the record.
    if (!gb2312 && !readsAsGbkText(bytes, holdsChinese))
        throw MarcError(MarcError::NotGbk, gbkShown(bytes).left(40));
    return text;
}

QByteArray writeIso2709(const MarcRecord &record, QString *outsideGbk)
{
    QByteArray directory;
    QByteArray data;
    directory.reserve(record.fields.size() * DirectoryEntryLength + 1);
    for (const MarcField &field : record.fields) {
        QByteArray bytes;
        if (field.isControlField()) {
            bytes = encode(cleanValue(field.data), outsideGbk);
        } else {
            bytes = indicatorBytes(field.indicators);
            for (const MarcSubfield &s : field.subfields) {
                bytes += SubfieldDelimiter;
                bytes += encode(cleanValue(QString(s.code))).left(1);
                bytes += encode(cleanValue(s.value), outsideGbk);
            }
        }
        bytes += FieldTerminator;
        if (bytes.size() > MaxFieldLength)
            throw MarcError(MarcError::FieldTooLong,
                QStringLiteral("%1 字段有 %2 字节").arg(field.tag).arg(bytes.size()));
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

Iso2709View::Iso2709View(QByteArrayView bytes, TextEncoding encoding, bool holdsChinese)
    : m_bytes(bytes)
    , m_utf8(encoding == TextEncoding::Utf8)
    , m_holdsChinese(holdsChinese)
{
    if (bytes.size() < LeaderLength)
        throw MarcError(MarcError::TooShort,
            QStringLiteral("只有 %1 字节，短于 24 字节的记录头标").arg(bytes.size()));
    // Five digits of length cannot tell a longer record: its leader lies about it.
    if (bytes.size() > MaxRecordLength)
        throw MarcError(MarcError::RecordTooLong, QString::number(bytes.size()));
    if (!isDigitField(bytes.first(5)) || !isDigitField(bytes.sliced(12, 5)))
        throw MarcError(MarcError::BadLeader,
            QStringLiteral("记录头标“%1”的记录长度或基地址不是数字")
                .arg(QString::fromLatin1(bytes.first(LeaderLength))));
    const QByteArrayView rest = bytes.sliced(LeaderLength);
    const qsizetype end = rest.indexOf(FieldTerminator);
    if (end < 0)
        throw MarcError(MarcError::BadDirectory, QStringLiteral("目录没有结束符"));
    if (end % DirectoryEntryLength != 0)
        throw MarcError(MarcError::BadDirectory,
            QStringLiteral("目录有 %1 字节，不是每项 12 字节的整数倍").arg(end));
    m_directory = rest.first(end);
    m_data = rest.sliced(end + 1);
    for (int i = 0; i < fieldCount(); ++i)
        checkEntry(m_directory.sliced(i * DirectoryEntryLength, DirectoryEntryLength));
    // The base address says where the data starts; one that disagrees with the directory
    // is a damaged leader, whatever the fields look like.
    if (toInt(bytes.sliced(12, 5)) != LeaderLength + end + 1)
        throw MarcError(MarcError::BadLeader,
            QStringLiteral("记录头标的基地址 %1 与目录不符：数据从第 %2 字节起")
                .arg(QString::fromLatin1(bytes.sliced(12, 5)))
                .arg(LeaderLength + end + 1));
    bool dataField = false;
    for (int i = 0; i < fieldCount() && !dataField; ++i)
        dataField = !tagAt(i).startsWith("00");
    if (!dataField)
        throw MarcError(MarcError::NoDataField, QStringLiteral("没有数据字段"));
    checkIndicators();
}

void Iso2709View::checkIndicators() const
{
    // A field of data starts with its two indicators: without them its first subfield
    // would be taken for them.
    for (int i = 0; i < fieldCount(); ++i) {
        if (tagAt(i).startsWith("00"))
            continue;
        const QByteArrayView field = fieldAt(i);
        if (field.size() < 2 || field.first(2).contains(SubfieldDelimiter))
            throw MarcError(MarcError::NoIndicators, QString::fromLatin1(tagAt(i)));
    }
}

QString Iso2709View::valueText(QByteArrayView bytes) const
{
    QByteArray kept;
    if (bytes.contains(FieldTerminator) || bytes.contains(RecordTerminator)) {
        kept.reserve(bytes.size());
        for (const char c : bytes)
            if (c != FieldTerminator && c != RecordTerminator)
                kept += c;
        bytes = kept;
    }
    return m_utf8 ? decodeMarcUtf8(bytes) : gbkValueText(bytes);
}

QString Iso2709View::fieldText(int i) const
{
    return valueText(fieldAt(i));
}

void Iso2709View::checkEntry(QByteArrayView entry) const
{
    const QString tag = QString::fromLatin1(entry.first(3));
    const QByteArrayView lengthDigits = entry.sliced(3, 4);
    const QByteArrayView startDigits = entry.sliced(7, 5);
    if (!isDigitField(lengthDigits) || !isDigitField(startDigits))
        throw MarcError(MarcError::BadDirectory,
            QStringLiteral("目录项“%1”的长度或起始位置不是数字").arg(QString::fromLatin1(entry)));
    const qsizetype start = toInt(startDigits);
    const qsizetype length = toInt(lengthDigits);
    // A field is exactly one stretch of the data: it starts at the data's start or just
    // after a terminator, ends at its own terminator and holds none inside. A directory
    // that says otherwise would cut a value or join it to its neighbour's bytes.
    const bool inside = start + length <= m_data.size();
    if (inside && length > 0 && (start == 0 || m_data[start - 1] == FieldTerminator)
        && m_data[start + length - 1] == FieldTerminator) {
        const QByteArrayView body = m_data.sliced(start, length - 1);
        if (!body.contains(FieldTerminator) && !body.contains(RecordTerminator))
            return;
    }
    const QString said
        = QStringLiteral("目录中 %1 字段的长度 %2、起始位置 %3")
              .arg(tag, QString::fromLatin1(lengthDigits), QString::fromLatin1(startDigits));
    if (start >= m_data.size())
        throw MarcError(MarcError::BadDirectory, said + QStringLiteral(" 超出记录的数据"));
    if (start > 0 && m_data[start - 1] != FieldTerminator)
        throw MarcError(
            MarcError::BadDirectory, said + QStringLiteral(" 与数据不符：起始位置不在字段开头"));
    // How long the field that starts there really is, up to its terminator.
    qsizetype stop = start;
    while (
        stop < m_data.size() && m_data[stop] != FieldTerminator && m_data[stop] != RecordTerminator)
        ++stop;
    const qsizetype real = stop - start + (stop < m_data.size() && m_data[stop] == FieldTerminator);
    if (real > MaxFieldLength)
        throw MarcError(
            MarcError::FieldTooLong, QStringLiteral("%1 字段有 %2 字节").arg(tag).arg(real));
    throw MarcError(MarcError::BadDirectory,
        said + QStringLiteral(" 与数据不符：该字段实有 %1 字节").arg(real));
}

QString Iso2709View::gbkValueText(QByteArrayView bytes) const
{
    try {
        return decodeMarcText(bytes, m_holdsChinese);
    } catch (const MarcError &e) {
        // A record of a GBK file is refused only where its GBK reading is no text. When
        // another program wrote it in UTF-8, as its own bytes tell, the reason says so and
        // shows the value as it reads in UTF-8.
        if (e.kind() != MarcError::NotGbk || !bytes.isValidUtf8()
            || unitEncoding(m_data, TextUnit::Record) != TextEncoding::Utf8)
            throw;
        throw MarcError(MarcError::Utf8Text, QString::fromUtf8(bytes));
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

QString Iso2709View::subfieldText(QByteArrayView field, char code) const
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

MarcRecord readIso2709(QByteArrayView bytes, TextEncoding encoding, bool holdsChinese)
{
    const Iso2709View view(bytes, encoding, holdsChinese);
    MarcRecord record;
    record.leader = QString::fromLatin1(view.leader());
    record.fields.reserve(view.fieldCount());
    for (int i = 0; i < view.fieldCount(); ++i) {
        MarcField field;
        field.tag = QString::fromLatin1(view.tagAt(i));
        const QByteArrayView body = view.fieldAt(i);
        if (field.isControlField()) {
            field.data = view.valueText(body);
        } else {
            qsizetype pos = body.indexOf(SubfieldDelimiter);
            field.indicators = QString::fromLatin1(body.first(pos < 0 ? body.size() : pos));
            while (pos >= 0) {
                const qsizetype next = body.indexOf(SubfieldDelimiter, pos + 1);
                const QByteArrayView chunk
                    = body.sliced(pos + 1, (next < 0 ? body.size() : next) - pos - 1);
                if (!chunk.isEmpty())
                    field.subfields.append(
                        { QChar(uchar(chunk.front())), view.valueText(chunk.sliced(1)) });
                pos = next;
            }
        }
        record.fields.append(std::move(field));
    }
    return record;
}

} // namespace lectora
