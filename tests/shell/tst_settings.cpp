/*
 * Checks that `LoadSettings` fills `AppState` from the settings file under `PubDir`, falling back
 * to defaults when a key is missing or holds no number, and that the shared ini helpers read back
 * what they wrote. Each test works in its own temporary folder.
 */
#include "platform/ini_file.h"
#include "shell/app_state.h"
#include "shell/settings.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void defaultsWithoutAFile()
    {
        QTemporaryDir dir;
        AppState state;
        // The trailing slash matters because the settings file path is built by joining onto
        // `PubDir`.
        state.PubDir = dir.path() + QLatin1Char('/');
        // Stale values are set before loading so the test proves that loading replaces them with
        // defaults instead of keeping them.
        state.BarcodeLength = 3;
        state.ShelfNoMode = QStringLiteral("9");
        LoadSettings(state);
        QCOMPARE(state.BarcodeLength, quint8(15));
        QCOMPARE(state.CardNoLength, quint8(10));
        QCOMPARE(state.OverdueDayMode, QStringLiteral("0"));
        QCOMPARE(state.ShelfNoMode, QStringLiteral("1"));
        QCOMPARE(state.FeeChargeMode, QStringLiteral("1"));
        QCOMPARE(state.FeePayTime, quint8(0));
        // With no file present, the library name reads back as empty.
        QCOMPARE(ReadPubIniString(state.PubDir, QStringLiteral("tsgcshcs.ini"),
                     QStringLiteral("tsgcs"), QStringLiteral("TSGMC")),
            QString());
    }

    void loadsWhatIsWritten()
    {
        QTemporaryDir dir;
        AppState state;
        state.PubDir = dir.path() + QLatin1Char('/');
        IniFile ini(state.settingsFile());
        // Sections and keys are written in mixed case and still found by the load, so the lookups
        // here do not depend on letter case.
        ini.writeString(QStringLiteral("TSGCS"), QStringLiteral("TXMLEN"), QStringLiteral("abc"));
        ini.writeString(QStringLiteral("tsgcs"), QStringLiteral("jszlen"), QStringLiteral("8"));
        ini.writeString(QStringLiteral("tsgcs"), QStringLiteral("JSFS"), QStringLiteral("1"));
        ini.writeString(QStringLiteral("tsgcs"), QStringLiteral("TSPJH"), QStringLiteral("3"));
        ini.writeString(QStringLiteral("tsgcs"), QStringLiteral("JYFY"), QStringLiteral("2"));
        ini.writeString(QStringLiteral("tsgcs"), QStringLiteral("JFTX"), QStringLiteral("1"));
        WritePubIniString(state.PubDir, QStringLiteral("tsgcshcs.ini"), QStringLiteral("tsgcs"),
            QStringLiteral("TSGMC"), QStringLiteral("示范图书馆"));
        LoadSettings(state);
        // The non-numeric value is ignored and the default of 15 stays, while "8" is accepted for
        // the card number length.
        QCOMPARE(state.BarcodeLength, quint8(15)); // "abc" is no number
        QCOMPARE(state.CardNoLength, quint8(8));
        QCOMPARE(state.OverdueDayMode, QStringLiteral("1"));
        QCOMPARE(state.ShelfNoMode, QStringLiteral("3"));
        QCOMPARE(state.FeeChargeMode, QStringLiteral("2"));
        QCOMPARE(state.FeePayTime, quint8(1));
        // The name written under "tsgcs"/"TSGMC" is found under "TSGCS"/"tsgmc".
        QCOMPARE(ReadPubIniString(state.PubDir, QStringLiteral("tsgcshcs.ini"),
                     QStringLiteral("TSGCS"), QStringLiteral("tsgmc")),
            QStringLiteral("示范图书馆"));

        // A new barcode length takes effect at the next load, without a restart.
        ini.writeInteger(QStringLiteral("tsgcs"), QStringLiteral("TXMLEN"), 12);
        // Loading again with the same state picks up the rewritten value, because nothing loaded
        // earlier is cached between loads.
        LoadSettings(state);
        QCOMPARE(state.BarcodeLength, quint8(12));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
