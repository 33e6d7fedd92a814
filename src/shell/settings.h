#pragma once

#include <QString>

namespace lectora {

struct AppState;

inline const QString kSettingsFileName = QStringLiteral("tsgcshcs.ini");

// Copies the general parameters of [tsgcs] into the state.
void LoadSettings(AppState &state);

// One value of an INI file in PubDir; empty when missing.
QString ReadPubIniString(
    const QString &pubDir, const QString &fileName, const QString &section, const QString &key);
void WritePubIniString(const QString &pubDir, const QString &fileName, const QString &section,
    const QString &key, const QString &value);

} // namespace lectora
