#include "circulation/ic_card_codes.h"

#include "platform/file_failure.h"
#include "platform/ini_file.h"
#include "platform/operator_error.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "shell/settings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>

namespace lectora {

namespace {
const QString kIcCardCodesSection = QStringLiteral("ICPASS");
const QString kFactoryKey = QStringLiteral("CCPASS");
const QString kIssueKey = QStringLiteral("FXDM");
const QString kCardKey = QStringLiteral("FHMY");

// Takes every right from the group and the others; the owner keeps his, so a file marked
// read-only stays so.
bool ownerOnly(const QString &file, QFileDevice::Permissions permissions)
{
    return QFile::setPermissions(file, permissions & (QFile::ReadOwner | QFile::WriteOwner));
}

// The file exists, readable by the owner only, before any code is written into it;
// OperatorError naming the file and the reason when it cannot be made so.
void prepareCodesFile(const QString &file)
{
    int error = 0;
    if (!QFile::exists(file))
        error = replaceFileContentsOrError(file, {}, QFile::ReadOwner | QFile::WriteOwner);
    else if (!ownerOnly(file, QFile::permissions(file)))
        error = EACCES; // another account's file: this one has no right to it
    if (error != 0)
        throw OperatorError(
            QStringLiteral("IC卡密钥文件“%1”写不进去，%2。")
                .arg(QDir::toNativeSeparators(file), fileFailureReason(error, true)));
}

void moveFromSettingsFile(const QString &pubDir)
{
    IniFile settings(inDir(pubDir, kSettingsFileName));
    if (!settings.sectionExists(kIcCardCodesSection))
        return;
    const QString file = icCodesFile(pubDir);
    // Moved when it can be; tried again at the next read, and logged, when not.
    try {
        prepareCodesFile(file);
        IniFile codes(file);
        IniChanges moved;
        for (const QString &key : { kFactoryKey, kIssueKey, kCardKey })
            if (settings.valueExists(kIcCardCodesSection, key)
                && !codes.valueExists(kIcCardCodesSection, key))
                moved.setString(
                    kIcCardCodesSection, key, settings.readString(kIcCardCodesSection, key));
        codes.write(moved);
        settings.eraseSection(kIcCardCodesSection);
    } catch (const OperatorError &error) {
        qWarning().noquote() << QStringLiteral("IC卡密钥没有移出设置文件：") + error.text();
    }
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

void writeIcCardCodes(const QString &pubDir, const IcCardCodes &codes)
{
    const QString file = icCodesFile(pubDir);
    prepareCodesFile(file);
    IniFile(file).write(IniChanges()
                            .setString(kIcCardCodesSection, kFactoryKey, codes.CCPASS.toUpper())
                            .setString(kIcCardCodesSection, kIssueKey, codes.FXDM)
                            .setString(kIcCardCodesSection, kCardKey, codes.FHMY));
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
