#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace lectora {

// Field widths, cuts and exchange-file lengths count bytes of GBK text. A character
// GBK cannot hold is encoded in GB18030 (a superset), so nothing is lost or turned
// into "?".
QByteArray toGbk(const QString &text);
// The GBK bytes of `text`, or nothing when some character is outside GBK. ASCII text is
// its own bytes; the converter is kept open between calls, so a file's many values are
// cheap to encode or measure.
std::optional<QByteArray> toGbkOnly(const QString &text);
QString fromGbk(const QByteArray &bytes);
// The text of `bytes` when they are GBK (or GB18030) text that reads back to the same
// bytes; nothing when some byte starts no character or a character is cut off.
std::optional<QString> fromGbkExactly(const QByteArray &bytes);
// fromGbkExactly() with its converters kept open, for a file of many values: opening
// them for each value would cost more than the rest of its reading.
class ExactGbkDecoder
{
public:
    std::optional<QString> decode(QByteArrayView bytes);

private:
    QStringDecoder m_decoder { "GB18030", QStringConverter::Flag::Stateless };
    QStringEncoder m_encoder { "GB18030", QStringConverter::Flag::Stateless };
};
// The character of the two-byte GBK pair that starts at `i` of `bytes`, or 0 when the
// bytes there are no such pair. Looked up in a table made once from the converter: files
// of many short values are read, and judged, a pair at a time.
char16_t gbkPairAt(QByteArrayView bytes, qsizetype i);

// Why `bytes` are refused as text, in Chinese: "“…”中有不是GBK编码的字节", the bytes shown as
// far as GBK reads them (at most 40 characters), for the operator to find the value.
QString notGbkReason(const QByteArray &bytes);

// True when every byte of `bytes` is ASCII: text that reads alike in GBK, UTF-8 and the
// code pages of outside files.
bool isAscii(QByteArrayView bytes);

// Each character of `text` GBK cannot hold (toGbk() writes it in GB18030), once, in the
// order met: a reader that knows only GBK cannot read those.
QString charactersOutsideGbk(const QString &text);

// Number of GBK bytes of `text`.
int gbkLength(const QString &text);

// The longest leading part of `text` that fits in `maxBytes` GBK bytes, never cut
// inside a character (or inside a surrogate pair).
QString gbkLeft(const QString &text, int maxBytes);

// The leading part of `text` of GBK bytes [from, from + count) (0-based); a character
// that straddles a boundary is left out. Used for cuts "by position".
QString gbkMid(const QString &text, int from, int count);

// `n` blanks; none when `n` is not positive.
QString blanks(int n);
// `text` padded with blanks on the right to `width` GBK bytes (cut when longer).
QString gbkPadRight(const QString &text, int width);

} // namespace lectora
