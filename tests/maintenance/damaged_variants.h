#pragma once

// Deterministic damaged copies of a sound file, the kinds a file brought from outside
// arrives with: cut short, a count or length in its header set wrong, header bytes
// flipped. A reader must refuse each or read exactly what the sound file holds.

#include <QByteArray>
#include <QList>
#include <QString>

namespace lectora::test {

struct DamagedVariant
{
    QString name;
    QByteArray bytes;
};

// A little-endian number of the header: where it is and how many bytes it takes.
struct HeaderWord
{
    const char *name;
    int offset;
    int size; // 1, 2 or 4
};

inline quint32 readWord(const QByteArray &bytes, const HeaderWord &word)
{
    quint32 value = 0;
    for (int i = 0; i < word.size; ++i)
        value |= quint32(quint8(bytes.at(word.offset + i))) << (8 * i);
    return value;
}

inline QByteArray withWord(QByteArray bytes, const HeaderWord &word, quint32 value)
{
    for (int i = 0; i < word.size; ++i)
        bytes[word.offset + i] = char(value >> (8 * i));
    return bytes;
}

// Cuts at each of `cuts` (and at half the file); each of `words` one more, one less, zero,
// doubled and all ones; each byte of [0, `flipBytes`) inverted.
inline QList<DamagedVariant> damagedVariants(const QByteArray &sound, const QList<qint64> &cuts,
    const QList<HeaderWord> &words, int flipBytes)
{
    QList<DamagedVariant> variants;
    QList<qint64> at = cuts;
    at << sound.size() / 2;
    for (const qint64 cut : std::as_const(at))
        if (cut >= 0 && cut < sound.size())
            variants.append({ QStringLiteral("cut to %1").arg(cut), sound.left(cut) });
    for (const HeaderWord &word : words) {
        const quint32 value = readWord(sound, word);
        const quint32 all = word.size == 4 ? 0xFFFFFFFFu : (1u << (8 * word.size)) - 1;
        for (const quint32 wrong : { value + 1, value - 1, 0u, value * 2, all }) {
            if ((wrong & all) == value)
                continue;
            variants.append({ QStringLiteral("%1 %2 instead of %3")
                                  .arg(QLatin1String(word.name))
                                  .arg(wrong & all)
                                  .arg(value),
                withWord(sound, word, wrong & all) });
        }
    }
    for (int i = 0; i < flipBytes && i < sound.size(); ++i) {
        QByteArray bytes = sound;
        bytes[i] = char(~bytes.at(i));
        variants.append({ QStringLiteral("byte %1 inverted").arg(i), bytes });
    }
    return variants;
}

} // namespace lectora::test
