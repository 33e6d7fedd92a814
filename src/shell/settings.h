#pragma once

#include <QString>

class QWidget;

namespace lectora {

struct AppState;
class IniChanges;

inline const QString kSettingsFileName = QStringLiteral("tsgcshcs.ini");

// Copies the general parameters of [tsgcs] into the state.
void LoadSettings(AppState &state);

// At start-up, before anything reads the settings: a settings file that is there but
// cannot be read whole (no right to read it, a failing disk, binary data, a line neither
// GBK nor UTF-8) is told, naming the file and the reason, and the operator chooses to go on
// with the defaults of what cannot be read or to stop. False when he stops.
bool settingsReadOrDefaultsAccepted(const AppState &state);

// The one save of a window's settings: writes `changes` into `settingsFile` in one
// replacement. A failure is told over `window` (nullptr from a window's destructor), naming
// the file and the reason; the file keeps what it had, the window goes on, and false is
// returned.
bool saveSettings(QWidget *window, const QString &settingsFile, const IniChanges &changes);

// One value of an INI file in PubDir; empty when missing.
QString ReadPubIniString(
    const QString &pubDir, const QString &fileName, const QString &section, const QString &key);
// Throws OperatorError naming the file and the reason when it cannot be written.
void WritePubIniString(const QString &pubDir, const QString &fileName, const QString &section,
    const QString &key, const QString &value);

} // namespace lectora
