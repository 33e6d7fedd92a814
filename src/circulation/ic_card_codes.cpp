#include "circulation/ic_card_codes.h"

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "shell/settings.h"

#include <QFile>
#include <QRegularExpression>

namespace lectora {

namespace {
const QString kIcCardCodesSection = QStringLiteral("ICPASS");
const QString kFactoryKey = QStringLiteral("CCPASS");
const QString kIssueKey = QStringLiteral("FXDM");
const QString kCardKey = QStringLiteral("FHMY");

bool ownerOnly(const QString &file)
{
    return QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

// The file exists, readable by the owner only, before any code is written into it.
bool prepareCodesFile(const QString &file)
{
    if (!QFile::exists(file)) {
        QFile created(file);
        if (!created.open(QIODevice::WriteOnly))
            return false;
        created.close();
    }
    return ownerOnly(file);
}

void moveFromSettingsFile(const QString &pubDir)
{
    IniFile settings(inDir(pubDir, kSettingsFileName));
    if (!settings.sectionExists(kIcCardCodesSection))
        return;
    const QString file = icCodesFile(pubDir);
    if (!prepareCodesFile(file))
        return;
    IniFile codes(file);
    for (const QString &key : { kFactoryKey, kIssueKey, kCardKey })
        if (settings.valueExists(kIcCardCodesSection, key)
            && !codes.valueExists(kIcCardCodesSection, key))
            if (!codes.writeString(
                    kIcCardCodesSection, key, settings.readString(kIcCardCodesSection, key)))
                return;
    ownerOnly(file);
    settings.eraseSection(kIcCardCodesSection);
}
} // namespace

QString icCodesFile(const QString &pubDir)
{
    return inDir(pubDir, kIcCodesFileName);
}

IcCardCodes readIcCardCodes(const QString &pubDir)
{
    moveFromSettingsFile(pubDir);
    const IniFile codes(icCodesFile(pubDir));
    return { codes.readString(kIcCardCodesSection, kFactoryKey),
        codes.readString(kIcCardCodesSection, kIssueKey),
        codes.readString(kIcCardCodesSection, kCardKey) };
}

bool writeIcCardCodes(const QString &pubDir, const IcCardCodes &codes)
{
    const QString file = icCodesFile(pubDir);
    if (!prepareCodesFile(file))
        return false;
    IniFile ini(file);
    const bool written = ini.writeString(kIcCardCodesSection, kFactoryKey, codes.CCPASS.toUpper())
        && ini.writeString(kIcCardCodesSection, kIssueKey, codes.FXDM)
        && ini.writeString(kIcCardCodesSection, kCardKey, codes.FHMY);
    return ownerOnly(file) && written;
}

QString acceptedAreaCodes(const QString &pubDir)
{
    const QString codes = readIcCardCodes(pubDir).FXDM;
    return codes.isEmpty() ? QStringLiteral("0") : codes;
}

bool isFactoryCode(const QString &code)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    return pattern.match(code).hasMatch();
}

bool isIssueCode(const QString &code)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{8}$"));
    return pattern.match(code).hasMatch();
}

bool isCardKey(const QString &key)
{
    return isIssueCode(key);
}

} // namespace lectora
