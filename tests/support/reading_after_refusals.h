#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtTest>

#include <optional>

namespace lectora::test {

// Gives `decoder` each value of `before`, every one of which it must refuse, then `bytes`,
// as a file's reader does with the one decoder it keeps for all its values; `bytes` must
// then read as `text` (nothing for a refusal), judged byte for byte, and read alike by
// `fresh`, a decoder that has refused nothing. Failures are recorded for the running test.
template <typename Decoder>
void compareReadingAfterRefusals(Decoder &decoder, Decoder &&fresh, const QList<QByteArray> &before,
    const QByteArray &bytes, const std::optional<QString> &text)
{
    for (const QByteArray &bad : before)
        QVERIFY2(!decoder.decode(bad), bad.toHex().constData());
    const std::optional<QString> read = decoder.decode(bytes);
    QCOMPARE(read.has_value(), text.has_value());
    if (read)
        QCOMPARE(read->toUtf8().toHex(), text->toUtf8().toHex());
    QCOMPARE(fresh.decode(bytes), text);
}

} // namespace lectora::test
