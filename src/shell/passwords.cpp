/*
 * Checks and stores operator passwords. New ones are padded to six characters and hashed with
 * libsodium's Argon2 string form. A stored value without the Argon2 prefix is taken as the older
 * scrambled form and compared after unscrambling. PadPassword feeds both paths, so trailing blanks
 * never change a match.
 */
#include "passwords.h"

#include <sodium.h>

namespace lectora {

namespace {
// One mask per position; they must stay as they are for stored passwords to be read.
constexpr unsigned char kMasks[6] = { 0x5A, 0x3C, 0x71, 0x2E, 0x49, 0x66 };

bool sodiumReady()
{
    // sodium_init runs only on the first call; the function-local static makes every later call
    // return that first result.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QString PadPassword(const QString &typed)
{
    // Pads with blanks and cuts to six: "ab" gives "ab" and four blanks, and "abcdefgh" gives
    // "abcdef".
    return typed.leftJustified(6, QLatin1Char(' '), true);
}

QString EncodePassword(const QString &password)
{
    if (!sodiumReady())
        return {};
    const QByteArray padded = PadPassword(password).toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, padded.constData(), static_cast<unsigned long long>(padded.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    // On success the hash is a NUL-terminated ASCII string, so Latin-1 reads it to its end; any
    // failure above gives an empty text.
    return QString::fromLatin1(hash);
}

bool isHashedPassword(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool PasswordMatches(const QString &stored, const QString &typed)
{
    const QString padded = PadPassword(typed);
    if (isHashedPassword(stored)) {
        if (!sodiumReady())
            return false;
        const QByteArray hash = stored.toLatin1();
        const QByteArray bytes = padded.toUtf8();
        return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                   static_cast<unsigned long long>(bytes.size()))
            == 0;
    }
    // A field of the old engine had no empty text: a missing value reads as blanks.
    const QString legacy = stored.leftJustified(12, QLatin1Char(' '), true);
    return ScramblePassword(legacy) == padded;
}

QString ScramblePassword(const QString &stored)
{
    QString result;
    for (int k = 0; k < 6; ++k) {
        // Result character k mixes stored characters k and k+6 with mask k, a missing character
        // counting as a blank; only the low byte is kept.
        const ushort a = k < stored.size() ? stored.at(k).unicode() : ' ';
        const ushort b = k + 6 < stored.size() ? stored.at(k + 6).unicode() : ' ';
        result += QChar(static_cast<ushort>((a ^ b ^ kMasks[k]) & 0xff));
    }
    return result;
}

} // namespace lectora
