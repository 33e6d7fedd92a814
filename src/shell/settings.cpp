#include "settings.h"

#include "app_state.h"
#include "platform/ini_file.h"

namespace lectora {

void LoadSettings(AppState &state)
{
    const IniFile ini(state.settingsFile());
    const QString section = QStringLiteral("tsgcs");
    state.BarcodeLength
        = static_cast<quint8>(ini.readInteger(section, QStringLiteral("TXMLEN"), 15));
    state.CardNoLength
        = static_cast<quint8>(ini.readInteger(section, QStringLiteral("JSZLEN"), 10));
    state.OverdueDayMode = ini.readString(section, QStringLiteral("JSFS"), QStringLiteral("0"));
    state.ShelfNoMode = ini.readString(section, QStringLiteral("TSPJH"), QStringLiteral("1"));
    state.FeeChargeMode = ini.readString(section, QStringLiteral("JYFY"), QStringLiteral("1"));
    state.FeePayTime = static_cast<quint8>(ini.readInteger(section, QStringLiteral("JFTX"), 0));
}

QString ReadPubIniString(
    const QString &pubDir, const QString &fileName, const QString &section, const QString &key)
{
    return IniFile(pubDir + fileName).readString(section, key);
}

void WritePubIniString(const QString &pubDir, const QString &fileName, const QString &section,
    const QString &key, const QString &value)
{
    IniFile(pubDir + fileName).writeString(section, key, value);
}

} // namespace lectora
