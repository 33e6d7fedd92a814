/*
 * Reads, checks and saves the library's start-up parameters kept in section tsgcs of the settings
 * file, and supplies the choice lists and captions the parameters dialog shows.
 * readInitialParameters falls back to defaults and replaces or clamps values out of range, so the
 * indexes it returns stay inside the choice lists. saveInitialParameters writes every key in one
 * call and then reloads the application settings into the state. The fee helpers filter typed
 * characters, test whether a fee text is valid and normalise it.
 */
#include "initial_parameters.h"

#include "shell/app_state.h"
#include "shell/settings.h"

#include "platform/ini_file.h"
#include "platform/money_dates.h"
#include "platform/operator_error.h"

#include <QDir>
#include <QRegularExpression>

namespace lectora {

namespace {
const QString kParameterSection = QStringLiteral("tsgcs");

// A value outside the range is replaced by the fallback, not moved to the nearest bound:
// inRange(5, 0, 3, 0) gives 0.
int inRange(int value, int low, int high, int fallback)
{
    return value >= low && value <= high ? value : fallback;
}
} // namespace

QString ReaderMakerNames()
{
    return QStringLiteral("深圳明华*北京迪科*生远读写器*华南金卡*");
}

QStringList readerMakers()
{
    // The names text ends with "*", so the split leaves an empty last item: "A*B*" gives "A", "B"
    // and "".
    QStringList makers = ReaderMakerNames().split(QLatin1Char('*'));
    makers.removeLast(); // the text after the last "*"
    return makers;
}

QStringList readerPorts()
{
    return { QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
        QStringLiteral("COM4") };
}

QStringList icCardTypes()
{
    return { QStringLiteral("SLE4404"), QStringLiteral("SLE4406"), QStringLiteral("SLE4418"),
        QStringLiteral("SLE4428"), QStringLiteral("SLE4432"), QStringLiteral("SLE4442"),
        QStringLiteral("AT24CO1"), QStringLiteral("AT24C02"), QStringLiteral("AT24CO4"),
        QStringLiteral("AT24C16"), QStringLiteral("AT88102"), QStringLiteral("AT88103"),
        QStringLiteral("AT*1604") };
}

QString shelfNoModeCaption(const QString &mode)
{
    if (mode == QLatin1String("2"))
        return QStringLiteral("按著者");
    if (mode == QLatin1String("3"))
        return QStringLiteral("按流水号");
    // Any mode other than "2" or "3", including "1" and an empty text, gets the class-number
    // caption.
    return QStringLiteral("按分类号");
}

QString feeChargeModeCaption(const QString &mode)
{
    // Every mode other than "2" gets the overdue-fine caption.
    return mode == QLatin1String("2") ? QStringLiteral("借书记费") : QStringLiteral("超期罚款");
}

InitialParameters readInitialParameters(const QString &settingsFile)
{
    const IniFile ini(settingsFile);
    InitialParameters p;
    p.libraryName = ini.readString(kParameterSection, QStringLiteral("tsgmc"));
    p.address = ini.readString(kParameterSection, QStringLiteral("txdz"));
    p.phone = ini.readString(kParameterSection, QStringLiteral("lxdh"));
    p.postCode = ini.readString(kParameterSection, QStringLiteral("yzbm"));
    // A missing key gives 1, and a value outside the maker list is also replaced by 1.
    p.readerMaker = inRange(ini.readInteger(kParameterSection, QStringLiteral("dkqcj"), 1), 0,
        int(readerMakers().size()) - 1, 1);
    p.readerPort = inRange(ini.readInteger(kParameterSection, QStringLiteral("dkqjk"), 0), 0, 3, 0);
    p.cardType = inRange(ini.readInteger(kParameterSection, QStringLiteral("icklx"), 0), 0,
        int(icCardTypes().size()) - 1, 0);
    const QString shelf
        = ini.readString(kParameterSection, QStringLiteral("TSPJH"), QStringLiteral("1"));
    // Only "1", "2" or "3" is kept; anything else becomes "1".
    p.shelfNoMode
        = QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }.contains(
              shelf)
        ? shelf
        : QStringLiteral("1");
    // Unlike inRange, qBound clamps: 3 gives 6, 25 gives 20, and a missing key gives 15.
    p.barcodeLength
        = qBound(6, ini.readInteger(kParameterSection, QStringLiteral("TXMLEN"), 15), 20);
    p.feePerDay = ini.readString(kParameterSection, QStringLiteral("cqfk"));
    // Any JSFS text other than "0" turns the count on; a missing key reads as "0", so it is off.
    p.openDayCount = ini.readString(kParameterSection, QStringLiteral("JSFS"), QStringLiteral("0"))
        != QLatin1String("0");
    const QString fee
        = ini.readString(kParameterSection, QStringLiteral("JYFY"), QStringLiteral("1"));
    // Only "2" is kept; any other text becomes "1".
    p.feeChargeMode = fee == QLatin1String("2") ? fee : QStringLiteral("1");
    p.feePayTime = inRange(ini.readInteger(kParameterSection, QStringLiteral("JFTX"), 0), 0, 1, 0);
    // Clamped to 4 through 15, with 10 when the key is missing.
    p.cardNoLength
        = qBound(4, ini.readInteger(kParameterSection, QStringLiteral("JSZLEN"), 10), 15);
    return p;
}

void saveInitialParameters(AppState &state, const InitialParameters &p)
{
    const QString file = state.settingsFile();
    // One replacement of the file: a failure part way (a full disk) leaves the file as
    // it was, never some keys new and the others old.
    IniFile(file).writeStrings(kParameterSection,
        {
            { QStringLiteral("TSGMC"), p.libraryName },
            { QStringLiteral("TXDZ"), p.address },
            { QStringLiteral("LXDH"), p.phone },
            { QStringLiteral("YZBM"), p.postCode },
            { QStringLiteral("CQFK"), p.feePerDay },
            { QStringLiteral("TSPJH"), p.shelfNoMode },
            { QStringLiteral("TSPJHSM"), shelfNoModeCaption(p.shelfNoMode) },
            { QStringLiteral("JYFY"), p.feeChargeMode },
            { QStringLiteral("JYFYSM"), feeChargeModeCaption(p.feeChargeMode) },
            { QStringLiteral("JSFS"), p.openDayCount ? QStringLiteral("1") : QStringLiteral("0") },
            { QStringLiteral("ICKLX"), QString::number(p.cardType) },
            { QStringLiteral("dkqcj"), QString::number(p.readerMaker) },
            { QStringLiteral("dkqjk"), QString::number(p.readerPort) },
            { QStringLiteral("TXMLEN"), QString::number(p.barcodeLength) },
            { QStringLiteral("JSZLEN"), QString::number(p.cardNoLength) },
            { QStringLiteral("JFTX"), QString::number(p.feePayTime) },
        });
    // LoadSettings runs after the write so that the state holds the values just saved.
    LoadSettings(state);
}

bool isFeeTextAcceptable(const QString &text)
{
    // Matches any run of digits and points, including an empty text and texts with several points,
    // so it only filters characters; isFeeText also needs parseMoneyRate to succeed.
    static const QRegularExpression keys(QStringLiteral("^[0-9.]*$"));
    return keys.match(text).hasMatch();
}

bool isFeeText(const QString &text)
{
    return text.isEmpty() || (isFeeTextAcceptable(text) && parseMoneyRate(text).has_value());
}

QString normalizeFeeText(const QString &text)
{
    QString fee = text.trimmed();
    // A text starting with a point is tested as if it had a leading "0". An empty or invalid text
    // is returned trimmed but otherwise unchanged.
    if (fee.isEmpty()
        || !isFeeText(fee.startsWith(QLatin1Char('.')) ? QLatin1Char('0') + fee : fee))
        return fee;
    if (fee.startsWith(QLatin1Char('.'))) {
        // A leading point gets its "0" and at least two decimals: ".5" is "0.50".
        fee.prepend(QLatin1Char('0'));
        // ".125" becomes "0.125": its size is 5 and its point is at index 1, so it has 3 decimals
        // and gets no zeros added.
        const qsizetype decimals = fee.size() - fee.indexOf(QLatin1Char('.')) - 1;
        if (decimals < 2)
            fee += QString(2 - decimals, QLatin1Char('0'));
    } else if (fee.endsWith(QLatin1Char('.'))) {
        // The whole amount keeps its integer digits; only the decimals are added.
        fee += QStringLiteral("00");
    }
    return fee;
}

} // namespace lectora
