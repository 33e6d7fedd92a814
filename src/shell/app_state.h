#pragma once

#include <QDate>
#include <QString>

namespace lectora {

// The program-wide state every window reads. Services take what they need of it as an
// argument, so tests build their own.
struct AppState
{
    QString RootDir;
    QString DataDir;
    QString TempDir;
    QString PubDir;
    QString HelpFile;
    QDate WorkDate;
    QString OperatorCode;
    QString OperatorName;
    bool IsSuperUser = false;
    bool SampleDataMode = false;
    bool LoginOk = false;

    // [tsgcs], loaded by LoadSettings.
    quint8 BarcodeLength = 15;
    quint8 CardNoLength = 10;
    QString OverdueDayMode = QStringLiteral("0");
    QString ShelfNoMode = QStringLiteral("1");
    QString FeeChargeMode = QStringLiteral("1");
    quint8 FeePayTime = 0;

    // Shell switches.
    bool ShowDesk = true;
    bool ShowToolBar = true;
    QString DeskFormKey;

    QString settingsFile() const { return PubDir + QStringLiteral("tsgcshcs.ini"); }
};

// The one instance of the running program.
AppState &appState();

} // namespace lectora
