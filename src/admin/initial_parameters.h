#pragma once

#include <QString>
#include <QStringList>

namespace lectora {

struct AppState;

// The general parameters of [tsgcs] as the initial-parameters dialog edits them.
struct InitialParameters
{
    QString libraryName; // TSGMC
    QString address; // TXDZ
    QString phone; // LXDH
    QString postCode; // YZBM
    int readerMaker = 1; // dkqcj: index into ReaderMakerNames()
    int readerPort = 0; // dkqjk: COM1 to COM4
    int cardType = 0; // ICKLX: index into icCardTypes()
    QString shelfNoMode = QStringLiteral("1"); // TSPJH: "1", "2" or "3"
    int barcodeLength = 15; // TXMLEN, 6 to 20
    QString feePerDay; // CQFK, kept as shown
    bool openDayCount = false; // JSFS
    QString feeChargeMode = QStringLiteral("1"); // JYFY: "1" or "2"
    int feePayTime = 0; // JFTX: 0 at the next loan, 1 at return
    int cardNoLength = 10; // JSZLEN, 4 to 15
};

// The card-reader makers, "*"-terminated; an entry's index is the reader type.
QString ReaderMakerNames();
QStringList readerMakers();
QStringList readerPorts();
QStringList icCardTypes();

// The captions the settings keep beside the codes (TSPJHSM, JYFYSM).
QString shelfNoModeCaption(const QString &mode);
QString feeChargeModeCaption(const QString &mode);

// Reads [tsgcs] of the settings file; values outside their choices fall back to the
// defaults.
InitialParameters readInitialParameters(const QString &settingsFile);
// Writes every key of [tsgcs] in one replacement of the settings file and reloads the
// program-wide parameters from it. Throws OperatorError naming the file when it could not
// be written; the file then keeps what it had, every key of it.
void saveInitialParameters(AppState &state, const InitialParameters &parameters);

// What the fee field takes as it is typed: digits and "." only. Whether it is an amount is
// decided when the parameters are saved (`isFeeText`).
bool isFeeTextAcceptable(const QString &text);
// A fee per day the settings can hold: empty, or a decimal number of any number of
// decimals, kept exactly as typed.
bool isFeeText(const QString &text);
// The fee field's text after leaving it: ".5" is "0.50", ".125" is "0.125", "12." is
// "12.00"; the decimals typed are never cut. A text that is no amount stays as typed.
QString normalizeFeeText(const QString &text);

} // namespace lectora
