#pragma once

#include "platform/gbk.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace lectora::maintenance {

// The code page a dBASE or FoxPro table names in its language-driver mark (header byte
// 29): 936 for no mark or a GBK mark, the page's number for a mark of another code page,
// 0 for a mark no program writes.
int dbaseCodePageOfMark(int mark);

// Reads text of one code page exactly, or not at all: a byte sequence the page does not
// define, or one the platform's converter would only guess at (a private-use character,
// a control character in place of a letter), gives nothing rather than other characters.
// GBK text is read as the rest of the program reads it (GB18030, a superset).
class CodePageText
{
public:
    explicit CodePageText(int codePage);

    // False for a code page this program cannot read exactly.
    bool isReadable() const { return m_readable; }

    std::optional<QString> decode(QByteArrayView bytes);
    // `bytes` without the soft line breaks (0x8D 0x0A) old editors put into memos, found
    // only where a character starts: in a double-byte page 0x8D is also the second byte
    // of a character, whose next byte may be a line feed of the text. In a page where
    // 0x8D is a character of its own, it is that character.
    QByteArray withoutSoftBreaks(QByteArrayView bytes) const;
    // Why `bytes` are refused, in Chinese, the bytes shown as far as they read.
    QString failure(const QByteArray &bytes);

private:
    std::optional<QString> decodeSingleByte(QByteArrayView bytes);
    std::optional<QString> decodeDoubleByte(QByteArrayView bytes);

    int m_codePage = 0;
    bool m_readable = false;
    bool m_gbk = false;
    bool m_ownTable = false; // code page 437, whose platform table differs from the page
    bool m_doubleByte = false;
    bool m_softBreaks = true; // 0x8D is no character of the page
    QByteArray m_codec;
    ExactGbkDecoder m_gbkDecoder;
    QStringDecoder m_decoder;
    QStringEncoder m_encoder;
};

} // namespace lectora::maintenance
