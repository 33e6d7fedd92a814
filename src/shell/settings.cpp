/*
 * Reads and writes INI settings through IniFile. LoadSettings copies six values of the [tsgcs]
 * section into AppState, falling back to a fixed value for each key it cannot find. The start-up
 * check asks the operator whether to go on only when the settings file reports a read problem.
 * saveSettings writes a window's changes inside runAction, and the two Pub helpers read or write
 * one value of a file named by a directory and a file name.
 */
#include "settings.h"

#include "app_state.h"
#include "guarded_action.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"

#include <QApplication>

namespace lectora {

void LoadSettings(AppState &state)
{
    const IniFile ini(state.settingsFile());
    const QString section = QStringLiteral("tsgcs");
    // A missing key gives the fallback passed here: 15 for BarcodeLength, 10 for CardNoLength and
    // 0 for FeePayTime; the three mode strings fall back to "0", "1" and "1".
    state.BarcodeLength
        = static_cast<quint8>(ini.readInteger(section, QStringLiteral("TXMLEN"), 15));
    state.CardNoLength
        = static_cast<quint8>(ini.readInteger(section, QStringLiteral("JSZLEN"), 10));
    state.OverdueDayMode = ini.readString(section, QStringLiteral("JSFS"), QStringLiteral("0"));
    state.ShelfNoMode = ini.readString(section, QStringLiteral("TSPJH"), QStringLiteral("1"));
    state.FeeChargeMode = ini.readString(section, QStringLiteral("JYFY"), QStringLiteral("1"));
    state.FeePayTime = static_cast<quint8>(ini.readInteger(section, QStringLiteral("JFTX"), 0));
}

bool settingsReadOrDefaultsAccepted(const AppState &state)
{
    const QString problem = IniFile(state.settingsFile()).readProblem();
    // The barcode length, the library opened and its name come from this file: running
    // on defaults in their place is the operator's choice, never a silent one.
    return problem.isEmpty()
        || askYesNo(nullptr,
            problem
                + QStringLiteral("\n\n用默认值代替读不出的设置继续运行吗？"
                                 "（选“否”退出程序。设置文件修好之前，各窗口的设置保存不了。）"),
            MessageIcon::Warning, false, QApplication::applicationName());
}

bool saveSettings(QWidget *window, const QString &settingsFile, const IniChanges &changes)
{
    // The lambda captures by reference and runs inside runAction, whose result is what this
    // function returns.
    return runAction(window, [&] { IniFile(settingsFile).write(changes); });
}

QString ReadPubIniString(
    const QString &pubDir, const QString &fileName, const QString &section, const QString &key)
{
    // The path is the two strings joined with no separator added, so pubDir must already end with
    // one.
    return IniFile(pubDir + fileName).readString(section, key);
}

void WritePubIniString(const QString &pubDir, const QString &fileName, const QString &section,
    const QString &key, const QString &value)
{
    IniFile(pubDir + fileName).writeString(section, key, value);
}

} // namespace lectora
