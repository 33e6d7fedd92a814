#pragma once

#include <QString>

namespace lectora {

// The library's IC card codes, section [ICPASS]: the factory security code of blank
// cards (CCPASS), the library's issue code (FXDM; at the counters a "*"-separated list of
// accepted issue codes) and the card key (FHMY). They are kept in their own file beside
// the settings file, readable by the owner only, never in the settings file itself.
struct IcCardCodes
{
    QString CCPASS;
    QString FXDM;
    QString FHMY;
};

inline const QString kIcCodesFileName = QStringLiteral("tsgicpass.ini");
QString icCodesFile(const QString &pubDir);

// The codes as stored; a missing key is empty. Codes that an older settings file still
// holds in its [ICPASS] section are moved into the codes file first.
IcCardCodes readIcCardCodes(const QString &pubDir);
// Throws OperatorError naming the file and the reason when the codes cannot be written.
void writeIcCardCodes(const QString &pubDir, const IcCardCodes &codes);

// The issue codes the counters accept: FXDM, "0" when it is not set.
QString acceptedAreaCodes(const QString &pubDir);

// What a card can be prepared with: 6 hexadecimal digits, 8 digits, 8 digits.
bool isFactoryCode(const QString &code);
bool isIssueCode(const QString &code);
bool isCardKey(const QString &key);

} // namespace lectora
