/*
 * Keeps the installation's table password in a file under the given directory and checks it
 * against a salted hash kept as a library mark in each database. The mark is the hex salt, a '$',
 * then the hex hash of the salt followed by the password's UTF-8. The password and each salt are
 * 16 random bytes from libsodium, so callers that draw them run ensureSodium first.
 */
#include "table_password.h"

#include "library_marks.h"
#include "safe_file.h"

#include <QFile>

#include <sodium.h>

namespace lectora {

namespace {
const QString kHashKey = QStringLiteral("table_password_hash");

QByteArray hashWithSalt(const QByteArray &salt, const QString &password)
{
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    const QByteArray input = salt + password.toUtf8();
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), out.size(),
        reinterpret_cast<const unsigned char *>(input.constData()), input.size(), nullptr, 0);
    return out;
}

void ensureSodium()
{
    // sodium_init runs once per process, through the static's initializer; its result is not acted
    // on.
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready);
}
} // namespace

QString tablePasswordFile(const QString &pubDir)
{
    // No separator is added, so pubDir is expected to end in one.
    return pubDir + QStringLiteral("tablepass");
}

QString readTablePassword(const QString &pubDir)
{
    QFile file(tablePasswordFile(pubDir));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimming drops the newline that writeTablePassword appends; a missing or unreadable file
    // gives an empty string.
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool writeTablePassword(const QString &pubDir, const QString &password)
{
    const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    return replaceFileContents(tablePasswordFile(pubDir), password.toUtf8() + '\n', ownerOnly)
        && QFile::setPermissions(tablePasswordFile(pubDir), ownerOnly);
}

QString newTablePassword()
{
    ensureSodium();
    QByteArray bytes(16, Qt::Uninitialized);
    randombytes_buf(bytes.data(), bytes.size());
    // 16 random bytes become 32 hex characters.
    return QString::fromLatin1(bytes.toHex());
}

void storeTablePasswordHash(QSqlDatabase db, const QString &password)
{
    ensureSodium();
    QByteArray salt(16, Qt::Uninitialized);
    randombytes_buf(salt.data(), salt.size());
    writeLibraryMark(db, kHashKey,
        QString::fromLatin1(salt.toHex() + '$' + hashWithSalt(salt, password).toHex()));
}

bool tablePasswordMatches(QSqlDatabase db, const QString &password)
{
    ensureSodium();
    const QString stored = libraryMark(db, kHashKey);
    // A database with no stored hash accepts any password, including an empty one.
    if (stored.isEmpty())
        return true;
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 2)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(0).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(1).toLatin1());
    const QByteArray actual = hashWithSalt(salt, password);
    // sodium_memcmp compares without stopping at the first differing byte; a size mismatch fails
    // before any comparison.
    return expected.size() == actual.size()
        && sodium_memcmp(expected.constData(), actual.constData(), actual.size()) == 0;
}

} // namespace lectora
