#pragma once

#include "platform/gbk.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>

#include <optional>

namespace lectora::maintenance {

bool isAscii(QStringView text);
using lectora::isAscii;

bool hasLineBreak(QByteArrayView bytes);

// The text of an exchange file: GBK as this program writes it, or UTF-8 as another program
// may write a file it reads. The converters are kept open: opening one per value would cost
// more than the rest of a row's work.
class ExchangeEncoding
{
public:
    // The file being read is UTF-8, not GBK.
    void setUtf8(bool utf8) { m_utf8 = utf8; }
    bool isUtf8() const { return m_utf8; }

    // `outsideGbk`, when given, turns true when some character is written in GB18030.
    QByteArray encoded(const QString &text, bool *outsideGbk = nullptr);
    // Appends stored UTF-8 text as GBK, blank-padded to `width`, when GBK holds every
    // character and it fits; false, with nothing appended, otherwise.
    bool appendGbk(QByteArray &line, QByteArrayView utf8, int width);
    // The text of a slot's bytes; nothing when they are not text of the file's encoding
    // (GBK, or GB18030, unless the file is UTF-8).
    std::optional<QString> decoded(QByteArrayView bytes);
    // Whether decoded() reads `bytes`, without keeping the text (ASCII is never decoded).
    bool isText(QByteArrayView bytes);

private:
    // The GBK encoder, reset, made anew after an error.
    QStringEncoder &gbkEncoder();

    std::optional<QStringEncoder> m_encoder; // through gbkEncoder()
    ExactGbkDecoder m_gbk;
    QStringDecoder m_utf8Decoder { QStringConverter::Utf8, QStringConverter::Flag::Stateless };
    bool m_utf8 = false;
};

} // namespace lectora::maintenance
