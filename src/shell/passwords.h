#pragma once

#include <QString>

namespace lectora {

// Operator passwords are at most 6 characters; trailing blanks are not significant.
// They are stored as an Argon2id hash string of the password padded to 6 characters.
// Rows from older installations hold the 12-character scrambled form (6 scrambled
// characters and a 6-digit salt); those are still accepted and replaced by a hash
// after the first correct login.
QString EncodePassword(const QString &password);
bool isHashedPassword(const QString &stored);
bool PasswordMatches(const QString &stored, const QString &typed);

// The scrambled form: ScramblePassword(stored) gives back the padded password.
QString ScramblePassword(const QString &stored);

// The typed password as it is compared: padded with blanks and cut to 6 characters.
QString PadPassword(const QString &typed);

} // namespace lectora
