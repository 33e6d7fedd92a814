// Barcode encoders, their drawing and the barcode control. zint (--dump) judges the module
// patterns and zbarimg reads rendered symbols back.
#include "catalog/barcode_control.h"
#include "catalog/barcode_painter.h"
#include "catalog/barcode_symbologies.h"

#include <QApplication>
#include <QDataWidgetMapper>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;

// Registering the enum with Qt's meta-type system lets QTest::addColumn and QFETCH store and fetch
// TBarCodeType values in the data tables below.
Q_DECLARE_METATYPE(TBarCodeType)

namespace {

// zint's --dump prints each row of modules as hexadecimal, padded to whole nibbles.
QStringList zintRows(int symbology, const QString &data, const QStringList &extra = {})
{
    // The symbology number goes to zint's -b option and the data to -d, with the caller's extra
    // options placed between them.
    QProcess zint;
    QStringList args { QStringLiteral("--dump"), QStringLiteral("-b"), QString::number(symbology) };
    args << extra << QStringLiteral("-d") << data;
    zint.start(QStringLiteral("zint"), args);
    // A run that takes longer than 10 seconds, crashes or exits with a nonzero code logs zint's
    // stderr and returns an empty list. Callers treat an empty result as failure, because their
    // QVERIFY on a non-empty result then fails.
    if (!zint.waitForFinished(10000) || zint.exitStatus() != QProcess::NormalExit
        || zint.exitCode() != 0) {
        qWarning() << "zint" << args << zint.readAllStandardError();
        return {};
    }
    QStringList rows;
    // The dump is hex digits and separators, so Latin-1 decoding is enough. SkipEmptyParts drops
    // the empty piece after the final newline, so a one-row symbol yields exactly one row.
    const QString out = QString::fromLatin1(zint.readAllStandardOutput());
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString bits;
        for (QChar c : line) {
            bool ok = false;
            // Each character is parsed on its own as base 16. Spaces and other non-hex characters
            // fail to parse and are skipped, so they add nothing to the row.
            const int nibble = QString(c).toInt(&ok, 16);
            // Each nibble becomes four binary digits, most significant first; 'B' gives "1011". A
            // row's length is therefore a multiple of four and can end in padding zeros, which
            // trimmed() removes.
            if (ok)
                bits += QStringLiteral("%1").arg(nibble, 4, 2, QLatin1Char('0'));
        }
        rows << bits;
    }
    return rows;
}

// Both sides end with the last bar; what follows is padding or quiet zone.
QString trimmed(QString modules)
{
    // Only trailing zeros go; leading zeros stay, so both sides must begin at the same module.
    // "1011000" becomes "1011", and an all-zero string becomes empty.
    while (modules.endsWith(QLatin1Char('0')))
        modules.chop(1);
    return modules;
}

QString zintModules(int symbology, const QString &data, const QStringList &extra = {})
{
    const QStringList rows = zintRows(symbology, data, extra);
    // Only single-row symbols are compared as one module string. A failed run, or a symbol with
    // several rows such as zint's two-row POSTNET dump, gives an empty string, and the caller's
    // non-empty check then fails.
    return rows.size() == 1 ? trimmed(rows.first()) : QString();
}

// Code 128 values read back from modules: start ... check, stop left out.
QList<int> code128ValuesOf(const QString &modules)
{
    QList<int> values;
    // The string is read in 11-module chunks, stopping before the last 13 modules, which are the
    // stop pattern. "ab" is 4 values of 11 modules plus 13, so 57 modules: chunks start at 0, 11,
    // 22 and 33, and at 44 the condition 57 < 57 ends the loop.
    for (qsizetype at = 0; at + 13 < modules.size(); at += 11) {
        const QString chunk = modules.mid(at, 11);
        int found = -1;
        // Values are found by linear search through our own table of values 0 to 105. A chunk that
        // matches nothing is recorded as -1, which code128MatchesZint rejects.
        for (int v = 0; v <= 105 && found < 0; ++v) {
            if (code128ValueModules(v) == chunk)
                found = v;
        }
        values << found;
    }
    return values;
}

// What a scanner reports for Code 128 values (FNC1 as "<FNC1>"); check value ignored.
QString code128Content(const QList<int> &values)
{
    // Without a start value and at least one more value there is nothing to decode.
    if (values.size() < 2)
        return QStringLiteral("?");
    // The start value picks the first code set: 103 gives A, 104 gives B, and any other value (105
    // in the rows here) gives C.
    enum { A, B, C } set = values.first() == 103 ? A : values.first() == 104 ? B : C;
    QString text;
    bool shifted = false;
    // The loop skips the start value at index 0 and the last value, which is taken to be the check
    // value.
    for (qsizetype i = 1; i + 1 < values.size(); ++i) {
        const int v = values[i];
        // A shift (98) changes set A to B, or B to A, for the next value only. The flag is cleared
        // at once, so the value after that is decoded in the base set again.
        const auto current = shifted ? (set == A ? B : A) : set;
        shifted = false;
        // Value 102 is FNC1 whatever the current set, so it is tested before any set-specific
        // meaning.
        if (v == 102) {
            text += QStringLiteral("<FNC1>");
        } else if (current == C) {
            if (v == 100)
                set = B;
            else if (v == 101)
                set = A;
            else
                text += QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
        } else if (v == 98) {
            shifted = true;
        } else if (v == 99) {
            set = C;
        } else if (v == 100 && current == A) {
            set = B;
        } else if (v == 101 && current == B) {
            set = A;
        } else if (v < 96) {
            // In set A, values 64 to 95 are control characters 0 to 31; every other value below 96
            // is ASCII value+32 in both A and B. In A, 73 gives 9 (a tab); in B, 65 gives 97
            // ('a').
            const int code = current == A && v >= 64 ? v - 64 : v + 32;
            text += QChar(code);
        } else {
            // Any value not handled above, such as 96 or 97, or 100 in set B, is written as "<v>".
            // A content comparison that meets one then fails visibly instead of dropping it.
            text += QStringLiteral("<%1>").arg(v);
        }
    }
    return text;
}

int code128Check(const QList<int> &withoutCheck)
{
    // The check value is the start value plus each later value times its position, modulo 103. For
    // "ab": 104 + 1×65 + 2×66 = 301, and 301 mod 103 = 95, as code128Values expects. The list must
    // not be empty, because first() is read unchecked.
    int sum = withoutCheck.first();
    for (qsizetype i = 1; i < withoutCheck.size(); ++i)
        sum += int(i) * withoutCheck[i];
    return sum % 103;
}

QString zbarRead(const QImage &image, const QString &dir, const QString &name)
{
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // The image is saved as a PNG named after the caller's tag inside the temporary directory, and
    // zbarimg reads that file. A save failure returns a marker string that can never equal an
    // expected code.
    if (!image.save(path))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    // --raw prints only the decoded data without a symbology prefix, and -q suppresses the
    // summary. The output can therefore be compared directly with the expected text.
    zbar.start(QStringLiteral("zbarimg"),
        { QStringLiteral("--nodbus"), QStringLiteral("-q"), QStringLiteral("--raw"), path });
    // After 20 seconds the read is abandoned and a marker is returned. The exit code is not
    // checked, so an unread symbol shows up as empty or unexpected output in the comparison.
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("<timeout>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// Number of pixels of `image` that are not the background.
int inkPixels(const QImage &image, const QRect &area)
{
    // The area's right and bottom edges are inclusive, as QRect's right() and bottom() are. Any
    // pixel that is not pure white counts, so grey anti-aliased edges count as ink too.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++count;
        }
    }
    return count;
}

BarcodeSpec printable(TBarCodeType type, const QString &text)
{
    // Only the symbology and text are set. Every other field keeps the BarcodeSpec default, unlike
    // the specs in fixedSizeSymbologies that set the component to Control.
    BarcodeSpec spec;
    spec.barCodeType = type;
    spec.text = text;
    return spec;
}

void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // For a move the event's button is NoButton; for a press or release it is the left button,
    // while `buttons` carries the held state. sendEvent delivers the event synchronously, so the
    // widget's state can be checked straight after the call.
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Three groups of checks: encoder output compared with zint's module dumps, rendered images read
// back by zbarimg, and the TPrintBarcode control's properties, data binding, mouse handling and
// drawing.
class TestBarcodeSymbologies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void storedPositions();

    void modulesMatchZint_data();
    void modulesMatchZint();
    void code128MatchesZint_data();
    void code128MatchesZint();
    void postnetMatchesZint_data();
    void postnetMatchesZint();
    void fimMarks_data();
    void fimMarks();

    void encodedText_data();
    void encodedText();
    void code128Values_data();
    void code128Values();

    void refusesWhatCannotBeEncoded_data();
    void refusesWhatCannotBeEncoded();

    void elementWidths_data();
    void elementWidths();
    void interleavedBearerBars();
    void fixedSizeSymbologies();

    void scannerReadsRenderedSymbols_data();
    void scannerReadsRenderedSymbols();
    void paintBarcodeInReportUnits();
    void printMatchesPreview_data();
    void printMatchesPreview();

    void controlPropertyRules();
    void controlMagnification_data();
    void controlMagnification();
    void controlInches();
    void controlFollowsField();
    void controlMouseSizing();
    void controlDrawsOnForeignCanvas();
    void controlShowsInvalidMarker();

private:
    // The directory lives as long as the test object and holds the PNGs given to zbarimg. Each
    // file is named by its caller's tag or data tag, so rows do not overwrite one another's
    // images.
    QTemporaryDir m_dir;
};

void TestBarcodeSymbologies::initTestCase()
{
    // zint is the oracle of these tests; zbarimg reads the rendered symbols.
    LECTORA_REQUIRE_TOOLS("zint", "zbarimg");
    // The directory must exist before any test saves an image into it.
    QVERIFY(m_dir.isValid());
}

void TestBarcodeSymbologies::storedPositions()
{
    // The settings store the position; the order is part of the file format.
    const TBarCodeType order[] = {
        TBarCodeType::Code39,
        TBarCodeType::Interleaved2Of5,
        TBarCodeType::Code128,
        TBarCodeType::PostNet,
        TBarCodeType::PostnetZip,
        TBarCodeType::PostNetZipPlus4,
        TBarCodeType::Postnet11,
        TBarCodeType::EAN,
        TBarCodeType::EAN8,
        TBarCodeType::EAN13,
        TBarCodeType::ITF14,
        TBarCodeType::FIMA,
        TBarCodeType::FIMB,
        TBarCodeType::FIMC,
        TBarCodeType::EAN128,
    };
    // Each position must map both ways: the enum's integer equals its position, and
    // barCodeTypeFromInt returns the enum stored there.
    for (int position = 0; position < kBarCodeTypeCount; ++position) {
        QCOMPARE(int(order[position]), position);
        QCOMPARE(barCodeTypeFromInt(position), order[position]);
    }
    // One past the last position is out of range and gives back the fallback passed in.
    QCOMPARE(barCodeTypeFromInt(15, TBarCodeType::EAN13), TBarCodeType::EAN13);
    // A negative value with no fallback given yields Code39.
    QCOMPARE(barCodeTypeFromInt(-1), TBarCodeType::Code39);
}

void TestBarcodeSymbologies::modulesMatchZint_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("text");
    // zint's -b symbology number for the row's type. The rows below pair Code39 with 8, 2 of 5
    // with 3, ITF-14 with 89 and the EAN types with 13.
    QTest::addColumn<int>("zintSymbology");
    QTest::addColumn<QString>("zintData");
    // The number of modules a wide element becomes when our symbol is expanded to modules, matched
    // to how zint draws each symbology.
    QTest::addColumn<int>("wideModules");

    // zint draws wide elements two modules wide in Code 39, three in 2 of 5.
    QTest::newRow("code39 ABC") << TBarCodeType::Code39 << "ABC" << 8 << "ABC" << 2;
    QTest::newRow("code39 digits")
        << TBarCodeType::Code39 << "0123456789" << 8 << "0123456789" << 2;
    QTest::newRow("code39 letters") << TBarCodeType::Code39 << "ABCDEFGHIJKLMNOPQRSTUVWXYZ" << 8
                                    << "ABCDEFGHIJKLMNOPQRSTUVWXYZ" << 2;
    QTest::newRow("code39 signs") << TBarCodeType::Code39 << "-. $/+%" << 8 << "-. $/+%" << 2;
    // Interleaved 2 of 5; an odd count gets a leading zero on both sides.
    QTest::newRow("2of5 odd") << TBarCodeType::Interleaved2Of5 << "123" << 3 << "123" << 3;
    QTest::newRow("2of5 all digits")
        << TBarCodeType::Interleaved2Of5 << "1234567890" << 3 << "1234567890" << 3;
    QTest::newRow("2of5 zeros") << TBarCodeType::Interleaved2Of5 << "00" << 3 << "00" << 3;
    // ITF-14: twelve digits get their check digit and a leading zero.
    QTest::newRow("itf14 12") << TBarCodeType::ITF14 << "629104150021" << 89 << "629104150021" << 3;
    QTest::newRow("itf14 12 zeros")
        << TBarCodeType::ITF14 << "000000000000" << 89 << "000000000000" << 3;
    // Thirteen digits are taken to end in their check digit; zint adds it to twelve.
    QTest::newRow("itf14 13") << TBarCodeType::ITF14 << "6291041500213" << 89 << "629104150021"
                              << 3;
    // EAN-8 and EAN-13; the three EAN types share one encoder chosen by length.
    QTest::newRow("ean8 7") << TBarCodeType::EAN8 << "9638507" << 13 << "9638507" << 2;
    // The text carries its check digit while zint is given seven digits and adds the check itself.
    // Matching modules show that our encoder uses the given eighth digit.
    QTest::newRow("ean8 given check") << TBarCodeType::EAN8 << "96385074" << 13 << "9638507" << 2;
    QTest::newRow("ean 7") << TBarCodeType::EAN << "5512345" << 13 << "5512345" << 2;
    // With the EAN13 type, seven digits still produce an EAN-8 because the shared encoder goes by
    // length. zint's EAN symbology, given seven digits, draws EAN-8 as well.
    QTest::newRow("ean13 type 7 digits")
        << TBarCodeType::EAN13 << "0000000" << 13 << "0000000" << 2;
    QTest::newRow("ean13 12") << TBarCodeType::EAN13 << "693028710549" << 13 << "693028710549" << 2;
    QTest::newRow("ean13 given check")
        << TBarCodeType::EAN13 << "6930287105492" << 13 << "693028710549" << 2;
    QTest::newRow("ean13 padded field")
        << TBarCodeType::EAN13 << "000000012345" << 13 << "000000012345" << 2;
    QTest::newRow("ean 12") << TBarCodeType::EAN << "978730213457" << 13 << "978730213457" << 2;
    // In the same way, twelve digits under the EAN8 type produce an EAN-13.
    QTest::newRow("ean8 type 12 digits")
        << TBarCodeType::EAN8 << "412345678901" << 13 << "412345678901" << 2;
    // Each first digit picks its own parity pattern.
    for (int first = 1; first <= 9; ++first) {
        const QString digits = QString::number(first) + QStringLiteral("23456789012");
        QTest::addRow("ean13 parity %d", first)
            << TBarCodeType::EAN13 << digits << 13 << digits << 2;
    }
}

void TestBarcodeSymbologies::modulesMatchZint()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, text);
    QFETCH(int, zintSymbology);
    QFETCH(QString, zintData);
    QFETCH(int, wideModules);

    // The symbol must be valid before its modules are worth comparing.
    const BarcodeSymbol symbol = encodeBarcode(type, text);
    QVERIFY(symbol.isValid());
    // An empty string here means zint failed or gave more than one row.
    const QString expected = zintModules(zintSymbology, zintData);
    QVERIFY(!expected.isEmpty());
    // Both sides are trimmed of trailing zeros, so a quiet zone or a final space after the last
    // bar does not count. Everything from the first module on must match exactly.
    QCOMPARE(trimmed(barcodeModules(symbol, wideModules)), expected);
}

void TestBarcodeSymbologies::code128MatchesZint_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("zintSymbology");
    QTest::addColumn<QString>("zintData");
    // Extra zint options for the row, placed between the symbology and the data.
    QTest::addColumn<QStringList>("zintOptions");
    // Whether our value sequence is expected to equal zint's. A row marked false fails if the two
    // encoders ever begin to agree.
    QTest::addColumn<bool>("sameValues");

    // --esc makes zint read backslash escapes in its data, so control characters appear as \t or
    // \x01 in zintData. A literal backslash must be doubled, as in the "upper" row.
    const QStringList esc { QStringLiteral("--esc") };
    // zint is told not to validate GS1 content. The application identifier is given in brackets on
    // zint's side only.
    const QStringList gs1 { QStringLiteral("--gs1nocheck") };
    // Where the code sets agree the modules must be identical; elsewhere zint picks
    // shorter code sets and only the content must agree.
    QTest::newRow("5678AB") << TBarCodeType::Code128 << "5678AB" << 20 << "5678AB" << esc << true;
    QTest::newRow("AB5678") << TBarCodeType::Code128 << "AB5678" << 20 << "AB5678" << esc << true;
    QTest::newRow("ab") << TBarCodeType::Code128 << "ab" << 20 << "ab" << esc << true;
    QTest::newRow("signs") << TBarCodeType::Code128 << " !\"#$%&'()*+,-./" << 20
                           << " !\"#$%&'()*+,-./" << esc << true;
    QTest::newRow("upper") << TBarCodeType::Code128 << ":;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
                           << 20 << ":;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\\\]^_" << esc << true;
    // Our text ends in the DEL character, written for zint as the escape \x7F.
    QTest::newRow("lower") << TBarCodeType::Code128 << "`abcdefghijklmnopqrstuvwxyz{|}~\x7f" << 20
                           << "`abcdefghijklmnopqrstuvwxyz{|}~\\x7F" << esc << true;
    QTest::newRow("digits pairs") << TBarCodeType::Code128 << "0011223344556677889996979899" << 20
                                  << "0011223344556677889996979899" << esc << true;
    QTest::newRow("control set A")
        << TBarCodeType::Code128 << "\tA\x01Z" << 20 << "\\tA\\x01Z" << esc << true;
    QTest::newRow("shift in B") << TBarCodeType::Code128 << "a\tb" << 20 << "a\\tb" << esc << true;
    QTest::newRow("shift in A") << TBarCodeType::Code128 << "\ta\t" << 20 << "\\ta\\t" << esc
                                << true;
    QTest::newRow("accession") << TBarCodeType::Code128 << "TS00012345" << 20 << "TS00012345" << esc
                               << true;
    QTest::newRow("five digits") << TBarCodeType::Code128 << "12345" << 20 << "12345" << esc
                                 << true;
    // Short digit runs stay in set B; zint also takes set C for these.
    QTest::newRow("two digits") << TBarCodeType::Code128 << "12" << 20 << "12" << esc << false;
    QTest::newRow("odd run") << TBarCodeType::Code128 << "AB12345" << 20 << "AB12345" << esc
                             << false;
    // GS1-128: the element string goes in without brackets, FNC1 after the start.
    QTest::newRow("gs1 gtin") << TBarCodeType::EAN128 << "0101234567890128" << 16
                              << "[01]01234567890128" << gs1 << true;
    QTest::newRow("gs1 0101234") << TBarCodeType::EAN128 << "0101234" << 16 << "[01]01234" << gs1
                                 << true;
    QTest::newRow("gs1 batch") << TBarCodeType::EAN128 << "10ABC123" << 16 << "[10]ABC123" << gs1
                               << true;
}

void TestBarcodeSymbologies::code128MatchesZint()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, text);
    QFETCH(int, zintSymbology);
    QFETCH(QString, zintData);
    QFETCH(QStringList, zintOptions);
    QFETCH(bool, sameValues);

    const BarcodeSymbol symbol = encodeBarcode(type, text);
    QVERIFY(symbol.isValid());
    const QString zint = zintModules(zintSymbology, zintData, zintOptions);
    QVERIFY(!zint.isEmpty());
    // zint's modules are decoded with our own value table. A -1 would mean zint drew a pattern our
    // table lacks.
    const QList<int> zintValues = code128ValuesOf(zint);
    QVERIFY2(!zintValues.contains(-1), "a zint value outside our Code 128 table");
    // Our check value rule gives zint's check value for zint's own values.
    QCOMPARE(zintValues.last(), code128Check(zintValues.first(zintValues.size() - 1)));
    QCOMPARE(symbol.values.last(), code128Check(symbol.values.first(symbol.values.size() - 1)));

    // GS1-128 content decodes with a leading FNC1, because the encoder puts value 102 right after
    // the start value, as code128Values shows for "0101234".
    const QString prefix = type == TBarCodeType::EAN128 ? QStringLiteral("<FNC1>") : QString();
    QCOMPARE(code128Content(symbol.values), prefix + text);
    QCOMPARE(code128Content(zintValues), prefix + text);
    // Both symbols must decode to the caller's text, but whether their values are identical must
    // match the row's expectation. Module strings are compared only when the values are the same.
    QCOMPARE(symbol.values == zintValues, sameValues);
    if (sameValues)
        QCOMPARE(trimmed(barcodeModules(symbol)), zint);
}

void TestBarcodeSymbologies::postnetMatchesZint_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("text");

    QTest::newRow("zip") << TBarCodeType::PostnetZip << "12345";
    QTest::newRow("zip+4") << TBarCodeType::PostNetZipPlus4 << "123456789";
    QTest::newRow("11") << TBarCodeType::Postnet11 << "12345678901";
    QTest::newRow("by length 5") << TBarCodeType::PostNet << "98765";
    QTest::newRow("by length 9") << TBarCodeType::PostNet << "987650321";
    QTest::newRow("by length 11") << TBarCodeType::PostNet << "00000000000";
}

void TestBarcodeSymbologies::postnetMatchesZint()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, text);

    // The text goes to zint without a check digit, and both sides add it. encodedText shows
    // "12345" becoming "123455".
    const BarcodeSymbol symbol = encodeBarcode(type, text);
    QVERIFY(symbol.isValid());
    // zint's rows: the tops of the full bars, then every bar's lower part.
    QString full;
    QString any;
    // Each element of our symbol becomes one character in each string, spaces included. zint's
    // dump must therefore have one column per element, starting at the first bar.
    for (const BarElement &element : symbol.elements) {
        // A full bar marks the top row; isBar() marks the row for each bar's lower part, which
        // zint's second row holds for every bar. Spaces are 0 in both.
        full += element.kind == BarKind::Bar ? QLatin1Char('1') : QLatin1Char('0');
        any += element.isBar() ? QLatin1Char('1') : QLatin1Char('0');
    }
    // All rows use the same zint number whatever the type, and zint picks the form from the digit
    // count.
    const QStringList rows = zintRows(40, text);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(full, trimmed(rows[0]));
    QCOMPARE(any, trimmed(rows[1]));
}

void TestBarcodeSymbologies::fimMarks_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("positions");
    QTest::addColumn<QString>("zintLetter");

    QTest::newRow("A") << TBarCodeType::FIMA << "110010011"
                       << "A";
    QTest::newRow("B") << TBarCodeType::FIMB << "101100101"
                       << "";
    QTest::newRow("C") << TBarCodeType::FIMC << "110101011"
                       << "C";
}

void TestBarcodeSymbologies::fimMarks()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, positions);
    QFETCH(QString, zintLetter);

    // Each of the nine positions is followed by a space; the text plays no part.
    QString expected;
    for (QChar p : positions)
        expected += QString(p) + QLatin1Char('0');
    // The text plays no part: arbitrary text and an empty string give the same modules.
    // "110010011" becomes "101000001000001010", 18 modules.
    QCOMPARE(barcodeModules(encodeBarcode(type, QStringLiteral("whatever"))), expected);
    QCOMPARE(barcodeModules(encodeBarcode(type, QString())), expected);
    // Only FIM A and FIM C are compared with zint. The row for B leaves the letter empty.
    if (!zintLetter.isEmpty())
        QCOMPARE(trimmed(expected), zintModules(49, zintLetter));
}

void TestBarcodeSymbologies::encodedText_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");

    // An odd digit count gets a leading zero so the digits pair up.
    QTest::newRow("2of5 odd") << TBarCodeType::Interleaved2Of5 << "123"
                              << "0123";
    // Twelve digits get a leading zero and the computed check digit 3, giving fourteen.
    QTest::newRow("itf14 12") << TBarCodeType::ITF14 << "629104150021"
                              << "06291041500213";
    // Thirteen digits are taken to end in their check digit and get only the leading zero.
    QTest::newRow("itf14 13") << TBarCodeType::ITF14 << "6291041500213"
                              << "06291041500213";
    // Fifteen digits get only a leading zero, giving sixteen, with no check digit added.
    QTest::newRow("itf14 15") << TBarCodeType::ITF14 << "123456789012345"
                              << "0123456789012345";
    // The POSTNET check digit brings the digit sum to a multiple of ten: 1+2+3+4+5 = 15, so 5 is
    // appended.
    QTest::newRow("postnet zip") << TBarCodeType::PostnetZip << "12345"
                                 << "123455";
    QTest::newRow("postnet by length 9") << TBarCodeType::PostNet << "987650321"
                                         << "9876503219";
    // With the PostNet type, six digits get a check digit as well: their sum is 21, so 9 makes 30.
    QTest::newRow("postnet short") << TBarCodeType::PostNet << "123456"
                                   << "1234569";
    // With the ZIP type, six digits are kept as given and no check digit is appended.
    QTest::newRow("postnet longer than form") << TBarCodeType::PostnetZip << "123456"
                                              << "123456";
    QTest::newRow("ean13 check") << TBarCodeType::EAN13 << "693028710549"
                                 << "6930287105492";
    QTest::newRow("ean8 check") << TBarCodeType::EAN8 << "9638507"
                                << "96385074";
    // A given check digit is used as it stands, right or wrong.
    QTest::newRow("ean13 given") << TBarCodeType::EAN13 << "6930287105493"
                                 << "6930287105493";
    QTest::newRow("code39 as given") << TBarCodeType::Code39 << "LIB-0042"
                                     << "LIB-0042";
}

void TestBarcodeSymbologies::encodedText()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, text);
    QFETCH(QString, encoded);

    const BarcodeSymbol symbol = encodeBarcode(type, text);
    QVERIFY(symbol.isValid());
    QCOMPARE(symbol.encodedText, encoded);
}

void TestBarcodeSymbologies::code128Values_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("values");

    // "5678AB" starts in set C for the pairs 56 and 78, switches to B (100) for A=33 and B=34, and
    // ends with check 95. That is (105 + 56 + 2×78 + 3×100 + 4×33 + 5×34) mod 103.
    QTest::newRow("5678AB") << TBarCodeType::Code128 << "5678AB"
                            << QList<int> { 105, 56, 78, 100, 33, 34, 95 };
    QTest::newRow("AB5678") << TBarCodeType::Code128 << "AB5678"
                            << QList<int> { 104, 33, 34, 99, 56, 78, 86 };
    QTest::newRow("ab") << TBarCodeType::Code128 << "ab" << QList<int> { 104, 65, 66, 95 };
    // FNC1 (102) follows the start in set C; "01", "01" and "23" are pairs, and the odd trailing
    // "4" is sent after a switch to B as 20. Check: (105 + 102 + 2×1 + 3×1 + 4×23 + 5×100 + 6×20)
    // mod 103 = 924 mod 103 = 100.
    QTest::newRow("ean128 0101234")
        << TBarCodeType::EAN128 << "0101234" << QList<int> { 105, 102, 1, 1, 23, 100, 20, 100 };
    // A single tab inside B text is sent as a shift (98) followed by 73, the tab's value in set A.
    QTest::newRow("shift in B") << TBarCodeType::Code128 << "a\tb"
                                << QList<int> { 104, 65, 98, 73, 66, 24 };
    // Here the last character is lower case after two tabs, so the encoder switches to B with 100
    // instead of shifting.
    QTest::newRow("A then B") << TBarCodeType::Code128 << "\tA\tb"
                              << QList<int> { 103, 73, 33, 73, 100, 66, 58 };
    QTest::newRow("shift in A") << TBarCodeType::Code128 << "\ta\t"
                                << QList<int> { 103, 73, 98, 65, 73, 35 };
    // Empty text is still a valid Code 128 symbol: start B and check 104 mod 103 = 1.
    QTest::newRow("empty") << TBarCodeType::Code128 << "" << QList<int> { 104, 1 };
}

void TestBarcodeSymbologies::code128Values()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, text);
    QFETCH(QList<int>, values);

    QCOMPARE(encodeBarcode(type, text).values, values);
}

void TestBarcodeSymbologies::refusesWhatCannotBeEncoded_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("text");

    QTest::newRow("code39 lower case") << TBarCodeType::Code39 << "12a";
    // The star is Code 39's start and stop character, so it cannot appear inside the data.
    QTest::newRow("code39 star inside") << TBarCodeType::Code39 << "A*B";
    QTest::newRow("code39 chinese") << TBarCodeType::Code39 << QStringLiteral("书号1");
    QTest::newRow("2of5 letter") << TBarCodeType::Interleaved2Of5 << "12A4";
    QTest::newRow("2of5 space") << TBarCodeType::Interleaved2Of5 << "12 4";
    QTest::newRow("itf14 letter") << TBarCodeType::ITF14 << "62910415002X";
    // ITF-14 takes 12, 13 or 15 digits in the rows above, but eleven digits are refused.
    QTest::newRow("itf14 11 digits") << TBarCodeType::ITF14 << "12345678901";
    QTest::newRow("postnet letter") << TBarCodeType::PostnetZip << "1234A";
    QTest::newRow("postnet dash") << TBarCodeType::PostNet << "12345-6789";
    QTest::newRow("ean13 letter") << TBarCodeType::EAN13 << "69302871054X";
    QTest::newRow("ean8 letter") << TBarCodeType::EAN8 << "963850A";
    // EAN takes 7, 8, 12 or 13 digits in the rows above, but ten are refused, and so is an empty
    // string.
    QTest::newRow("ean 10 digits") << TBarCodeType::EAN << "1234567890";
    QTest::newRow("ean empty") << TBarCodeType::EAN << "";
    QTest::newRow("code128 chinese") << TBarCodeType::Code128 << QStringLiteral("ISBN书");
    QTest::newRow("code128 latin-1") << TBarCodeType::Code128 << QStringLiteral("caf\u00e9");
    QTest::newRow("ean128 latin-1") << TBarCodeType::EAN128 << QStringLiteral("10\u00e9");
}

void TestBarcodeSymbologies::refusesWhatCannotBeEncoded()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, text);

    const BarcodeSymbol symbol = encodeBarcode(type, text);
    // A refused symbol is marked Invalid and carries no elements at all.
    QCOMPARE(symbol.status, BarcodeStatus::Invalid);
    QVERIFY(symbol.elements.isEmpty());

    // On the component's own canvas: the box outline and nothing else.
    const QSize size(400, 120);
    const BarcodeSpec spec = printable(type, text);
    // The true argument is the own-canvas case of the comment above. The 96 and 300 arguments are
    // resolutions.
    const QImage own = renderBarcode(spec, size, 96, true);
    const QRect all(QPoint(0, 0), size);
    // Inside the one-pixel border there is no ink at all.
    QCOMPARE(inkPixels(own, all.adjusted(1, 1, -1, -1)), 0);
    // The border is a one-pixel rectangle around the whole image: 2 × (400 + 120) − 4 = 1036
    // pixels, with each corner counted once.
    QCOMPARE(inkPixels(own, all), 2 * (size.width() + size.height()) - 4);
    // Anywhere else (printer, report): nothing.
    QCOMPARE(inkPixels(renderBarcode(spec, size, 300, false), all), 0);
}

void TestBarcodeSymbologies::elementWidths_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("boxW");
    QTest::addColumn<bool>("clearZone");
    QTest::addColumn<int>("wide");
    QTest::addColumn<int>("narrow");
    // The margin is counted in narrow widths. The symbol's left edge is margin × narrow, and the
    // rows fit floor((boxW − symbol width) / (2 × narrow)).
    QTest::addColumn<int>("margin");

    // (24, 9) needs 855 pixels for "ABC" with quiet zone, (20, 8) 740, (16, 6) 570.
    QTest::newRow("code39 ABC 600")
        << TBarCodeType::Code39 << "ABC" << 600 << true << 16 << 6 << 13;
    // "ABC" with its start and stop characters is five Code 39 characters. At (16, 6) that is 5 ×
    // (3×16 + 6×6) + 4 gaps × 6 = 444 pixels, so (739 − 444) / 12 = 24.6 gives margin 24.
    QTest::newRow("code39 ABC 739")
        << TBarCodeType::Code39 << "ABC" << 739 << true << 16 << 6 << 24;
    QTest::newRow("code39 ABC 740")
        << TBarCodeType::Code39 << "ABC" << 740 << true << 20 << 8 << 10;
    QTest::newRow("code39 ABC 1000")
        << TBarCodeType::Code39 << "ABC" << 1000 << true << 8 << 3 << 129;
    QTest::newRow("code39 narrowest") << TBarCodeType::Code39 << "ABC" << 83 << true << 2 << 1 << 9;
    // Where the largest pair just fits, the step it gives would be 0: one step is used.
    QTest::newRow("code39 step floor")
        << TBarCodeType::Code39 << "ABC" << 675 << false << 8 << 3 << 75;
    QTest::newRow("code39 step floor long")
        << TBarCodeType::Code39 << "ABCDEFGHIJKLMNOPQRST" << 3150 << true << 8 << 3 << 360;
    // Interleaved 2 of 5 and ITF-14.
    QTest::newRow("2of5 400") << TBarCodeType::Interleaved2Of5 << "123456" << 400 << true << 13 << 5
                              << 11;
    // Here the symbol is "12" at (8, 3): start 12 + two digits of 2×8 + 3×3 + stop 14 = 76 pixels.
    // (222 − 76) / 6 = 24.3 would give 24, but the row expects 25, so the rule that applies when
    // the largest pair just fits is not this floor.
    QTest::newRow("2of5 step floor")
        << TBarCodeType::Interleaved2Of5 << "12" << 222 << false << 8 << 3 << 25;
    QTest::newRow("itf14 900") << TBarCodeType::ITF14 << "629104150021" << 900 << true << 16 << 6
                               << 13;
}

void TestBarcodeSymbologies::elementWidths()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, text);
    QFETCH(int, boxW);
    QFETCH(bool, clearZone);
    QFETCH(int, wide);
    QFETCH(int, narrow);
    QFETCH(int, margin);

    BarcodeSpec spec = printable(type, text);
    spec.clearZone = clearZone;
    BarcodeTarget target;
    target.boxW = boxW;
    target.boxH = 100;
    const BarcodeLayout layout = layoutBarcode(spec, target);
    // The layout must succeed at the row's box width before its widths are compared.
    QCOMPARE(layout.outcome, BarcodeOutcome::Drawn);
    QCOMPARE(layout.wide, wide);
    QCOMPARE(layout.narrow, narrow);
    QCOMPARE(layout.margin, margin);
    // The symbol begins exactly margin narrow widths in from the box's left edge.
    QCOMPARE(layout.symbolRect.left(), margin * narrow);
    // Every paint operation must lie within columns 0 to boxW − 1, quiet zone included.
    for (const BarcodeOp &op : layout.ops) {
        QVERIFY(op.rect.left() >= 0);
        QVERIFY2(op.rect.right() < boxW, "nothing is painted outside the box");
    }

    // One pixel less than the narrowest symbol needs: the invalid marker.
    target.boxW = type == TBarCodeType::Code39 ? 13 * (int(text.size()) + 2) + 17
                                               : 7 * int(layout.symbol.encodedText.size()) + 15;
    QCOMPARE(layoutBarcode(spec, target).outcome, BarcodeOutcome::Invalid);
}

void TestBarcodeSymbologies::interleavedBearerBars()
{
    const BarcodeSpec spec = printable(TBarCodeType::ITF14, QStringLiteral("629104150021"));
    const QImage image = renderBarcode(spec, QSize(900, 200), 300);
    BarcodeTarget target;
    target.boxW = 900;
    target.boxH = 200;
    const BarcodeLayout layout = layoutBarcode(spec, target);
    // Bearer bars are 2 × narrow rows tall, so the narrow width is taken from the same layout the
    // render used.
    const int n = layout.narrow;
    // Across the code, the top and bottom 2N rows are solid bars.
    const QRect code = layout.symbolRect;
    // The first and last rows of the top and bottom bearer bars are solid across the symbol's
    // width less one wide element.
    for (int y : { 0, 2 * n - 1, 200 - 2 * n, 199 })
        QCOMPARE(inkPixels(image, QRect(code.left(), y, code.width() - layout.wide, 1)),
            code.width() - layout.wide);
    // The row just below the top bearer bar must have white in it, so the bearer is no thicker
    // than 2N rows.
    QCOMPARE(inkPixels(image, QRect(code.left(), 2 * n, code.width(), 1)) < code.width(), true);
}

void TestBarcodeSymbologies::fixedSizeSymbologies()
{
    BarcodeTarget own;
    own.boxW = 500;
    own.boxH = 200;
    own.ownCanvas = true;

    BarcodeSpec control;
    control.component = BarcodeComponent::Control;

    // Code 128 on the control: one module per millimetre times the magnification.
    control.barCodeType = TBarCodeType::Code128;
    control.text = QStringLiteral("ab");
    BarcodeLayout layout = layoutBarcode(control, own);
    QCOMPARE(layout.module, 4);
    // 4 pixels × (11×4 + 24) modules plus 2 × 10 quiet modules × 4 gives 352 pixels.
    QCOMPARE(layout.ownWidth, 4 * (11 * 4 + 24) + 2 * 10 * 4);
    QCOMPARE(layout.ownHeight, 128);
    // At magnification 0.2 the module shrinks to one pixel, and the height is set by 20 mm instead
    // of by the modules.
    control.magnification = 0.2;
    control.barCodeType = TBarCodeType::EAN128;
    layout = layoutBarcode(control, own);
    QCOMPARE(layout.module, 1);
    QCOMPARE(layout.ownHeight, 76); // 20 mm is taller than 32 modules

    // The printable Code 128 fits whole modules into its box and centres them.
    BarcodeTarget box;
    box.boxW = 500;
    box.boxH = 80;
    layout = layoutBarcode(printable(TBarCodeType::Code128, QStringLiteral("ab")), box);
    // "ab" is 57 modules (four values of 11 plus 13 for the stop). 500 / 57 = 8 pixels per module,
    // and (500 − 456) / 2 = 22 pixels of margin on each side.
    QCOMPARE(layout.module, 500 / 57);
    QCOMPARE(layout.margin, (500 - 57 * 8) / 2);
    QCOMPARE(layout.symbolRect.height(), 80);
    // One pixel short of one pixel per module: the outcome is Nothing, not the Invalid that other
    // types report.
    box.boxW = 56;
    QCOMPARE(layoutBarcode(printable(TBarCodeType::Code128, QStringLiteral("ab")), box).outcome,
        BarcodeOutcome::Nothing);

    // POSTNET: 22 bars to the inch, full bars 1/8 inch, half bars 1/20 inch.
    box.dpiX = box.dpiY = 300;
    box.boxW = 1000;
    layout = layoutBarcode(printable(TBarCodeType::PostnetZip, QStringLiteral("12345")), box);
    // At 300 dpi a 1/22 inch pitch is 13.6 pixels, giving 14, and a 1/8 inch full bar is 37.5
    // rows, giving 38.
    QCOMPARE(layout.module, 14);
    QCOMPARE(layout.symbolRect.height(), 38);
    // Six digits (the check included) of five bars each, plus two frame bars, make 32 bars. The
    // width is 31 steps of 14 pixels plus 7, which is 441 pixels.
    QCOMPARE(layout.symbolRect.width(), (5 * 6 + 1) * 14 + 7);
    control.barCodeType = TBarCodeType::PostNet;
    control.text = QStringLiteral("12345");
    // On the control the same ZIP takes (5×6 + 2) × 4 + 4 = 132 pixels.
    QCOMPARE(layoutBarcode(control, own).ownWidth, (5 * 6 + 2) * 4 + 4);

    // FIM: 1/32 inch positions, 5/8 inch tall; at the top right of a page.
    control.barCodeType = TBarCodeType::FIMA;
    layout = layoutBarcode(control, own);
    // 96 / 2 + 3 + 2 gives 53 pixels, and the 5/8 inch height at 96 dpi is 60.
    QCOMPARE(layout.ownWidth, 96 / 2 + 3 + 2);
    QCOMPARE(layout.ownHeight, 60);
    BarcodeTarget page;
    page.dpiX = page.dpiY = 300;
    page.left = 40;
    page.top = 40;
    // A 2550 × 3300 clip box is an 8.5 × 11 inch page at 300 dpi.
    page.clipBox = QRect(0, 0, 2550, 3300);
    control.autoPosition = true;
    layout = layoutBarcode(control, page);
    // With autoPosition the symbol sits against the top right: 2550 − 600 − 18 positions of 9
    // pixels − 2 = 1786, one row down. Its 5/8 inch height at 300 dpi is 187.5 rows, giving 188.
    QCOMPARE(layout.symbolRect.topLeft(), QPoint(2550 - 600 - 18 * 9 - 2, 1));
    QCOMPARE(layout.symbolRect.height(), 188);

    // EAN: the printable sizes the module from the box; too small a box is invalid.
    box.dpiX = box.dpiY = 96;
    box.boxW = 226;
    box.boxH = 100;
    layout = layoutBarcode(printable(TBarCodeType::EAN13, QStringLiteral("693028710549")), box);
    // 226 pixels hold the 113 modules of the full symbol at two pixels each.
    QCOMPARE(layout.module, 2);
    // The bars start after 11 modules (22 pixels) and span 95 modules (190 pixels). The rect's
    // height includes 10 more rows beyond the bars.
    QCOMPARE(layout.symbolRect, QRect(22, 2, 190, 76 + 10));
    // 112 pixels is less than 113 modules at one pixel each, so the symbol cannot be drawn.
    box.boxW = 112;
    QCOMPARE(
        layoutBarcode(printable(TBarCodeType::EAN13, QStringLiteral("693028710549")), box).outcome,
        BarcodeOutcome::Invalid);
    box.boxW = 226;
    // A box this low leaves no room for bars above the digits, which is also Invalid instead of a
    // squashed symbol.
    box.boxH = 24; // no room for bars under the digits
    QCOMPARE(
        layoutBarcode(printable(TBarCodeType::EAN13, QStringLiteral("693028710549")), box).outcome,
        BarcodeOutcome::Invalid);
    // The control with AutoSizing sizes it from the resolution and the magnification.
    control = BarcodeSpec();
    control.component = BarcodeComponent::Control;
    control.autoSizing = true;
    control.barCodeType = TBarCodeType::EAN13;
    control.text = QStringLiteral("693028710549");
    own.dpiX = own.dpiY = 600;
    layout = layoutBarcode(control, own);
    // With AutoSizing at 600 dpi the module is 8 pixels. The control takes 113 modules across and
    // 66 down.
    QCOMPARE(layout.module, 8);
    QCOMPARE(layout.ownWidth, 113 * 8);
    QCOMPARE(layout.ownHeight, 66 * 8);
    // The background goes under the whole symbol, right-hand digits included.
    QCOMPARE(layout.ops.first().kind, BarcodeOp::Background);
    // The background covers 55 + 11 modules of height across the full 113 modules, so it reaches
    // the digits printed beside the bars.
    QCOMPARE(layout.ops.first().rect, QRect(0, 0, 113 * 8, 55 * 8 + 11 * 8));
    control.text = QStringLiteral("9638507");
    control.magnification = 2.0;
    own.dpiX = own.dpiY = 96;
    layout = layoutBarcode(control, own);
    QCOMPARE(layout.module, 2); // round(96 * 0.87 * 2 / 67)
    // EAN-8 at module 2 takes 81 modules across, 162 pixels.
    QCOMPARE(layout.ownWidth, 81 * 2);
}

void TestBarcodeSymbologies::scannerReadsRenderedSymbols_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("text");
    // What zbarimg reports: EAN and ITF-14 come back with their check digit, and ITF-14 with its
    // leading zero as well.
    QTest::addColumn<QString>("read");

    QTest::newRow("code39") << TBarCodeType::Code39 << "LIB-2024/07"
                            << "LIB-2024/07";
    QTest::newRow("code128") << TBarCodeType::Code128 << "Lectora-42"
                             << "Lectora-42";
    QTest::newRow("code128 digits") << TBarCodeType::Code128 << "TS00012345"
                                    << "TS00012345";
    QTest::newRow("ean13") << TBarCodeType::EAN13 << "693028710549"
                           << "6930287105492";
    QTest::newRow("ean8") << TBarCodeType::EAN8 << "9638507"
                          << "96385074";
    QTest::newRow("2of5") << TBarCodeType::Interleaved2Of5 << "12345678"
                          << "12345678";
    QTest::newRow("itf14") << TBarCodeType::ITF14 << "629104150021"
                           << "06291041500213";
}

void TestBarcodeSymbologies::scannerReadsRenderedSymbols()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, text);
    QFETCH(QString, read);

    // The printable element in a box with white around it, at printer resolution.
    QImage image(1400, 400, QImage::Format_RGB32);
    // 11811 dots per metre is 300 dpi. The device resolution is set on the image itself, the only
    // resolution the paintBarcode call receives.
    image.setDotsPerMeterX(11811); // 300 dpi
    image.setDotsPerMeterY(11811);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintBarcode(painter, QRectF(100, 50, 1200, 300), printable(type, text));
    }
    // Some ink lands inside the box and none in the 50 rows above it, so nothing is drawn outside
    // its top.
    QVERIFY(inkPixels(image, QRect(100, 50, 1200, 300)) > 0);
    QCOMPARE(inkPixels(image, QRect(0, 0, 1400, 50)), 0);
    // The data tag names the PNG, so each row reads its own file.
    QCOMPARE(zbarRead(image, m_dir.path(), QString::fromLatin1(QTest::currentDataTag())), read);
}

void TestBarcodeSymbologies::paintBarcodeInReportUnits()
{
    // The report engine paints in 1/96 inch on a 300 dpi device. The symbol is laid out
    // in those units, as the preview shows it, and scaled to the device: 384 units give
    // 3-unit modules, 9.375 device pixels each; the first bar starts after 11 modules.
    QImage image(1400, 400, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The painter works in 1/96 inch units, each 3.125 device pixels.
        painter.scale(300.0 / 96.0, 300.0 / 96.0);
        paintBarcode(painter, QRectF(32, 16, 384, 96),
            printable(TBarCodeType::EAN13, QStringLiteral("693028710549")));
    }
    // The box's left edge of 32 units is pixel 100, and the first bar is 11 modules of 3 units
    // further on: 100 + round(33 × 3.125) = 203.
    const int bar = 100 + qRound(33 * 300.0 / 96); // 203
    QCOMPARE(inkPixels(image, QRect(100, 100, bar - 100, 1)), 0);
    // The first guard bar is one module, 9.375 pixels, so 9 whole pixels of ink. The 9 pixels
    // starting one pixel later are the white module after it.
    QCOMPARE(inkPixels(image, QRect(bar, 100, 9, 1)), 9);
    QCOMPARE(inkPixels(image, QRect(bar + 10, 100, 9, 1)), 0);
    QCOMPARE(zbarRead(image, m_dir.path(), QStringLiteral("report-units")),
        QStringLiteral("6930287105492"));

    // The same box on the screen at 96 dpi: the same modules, one to one.
    QImage screen(448, 128, QImage::Format_RGB32);
    screen.setDotsPerMeterX(3780);
    screen.setDotsPerMeterY(3780);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        paintBarcode(painter, QRectF(32, 16, 384, 96),
            printable(TBarCodeType::EAN13, QStringLiteral("693028710549")));
    }
    // At 96 dpi one unit is one pixel: white up to 65, the bar at 65 to 67, white at 68 to 70.
    QCOMPARE(inkPixels(screen, QRect(32, 32, 33, 1)), 0);
    QCOMPARE(inkPixels(screen, QRect(65, 32, 3, 1)), 3);
    QCOMPARE(inkPixels(screen, QRect(68, 32, 3, 1)), 0);

    // Turned a quarter: the symbol runs downwards and still reads.
    QImage turned(400, 1400, QImage::Format_RGB32);
    turned.setDotsPerMeterX(11811);
    turned.setDotsPerMeterY(11811);
    turned.fill(Qt::white);
    {
        QPainter painter(&turned);
        painter.scale(300.0 / 96.0, 300.0 / 96.0);
        painter.translate(112, 16);
        // After translating by (112, 16) and turning 90 degrees, box x 16 to 400 becomes device
        // rows 32 to 416 units (100 to 1300 pixels). Box y 0 to 96 becomes columns 112 down to 16
        // units (350 to 50 pixels).
        painter.rotate(90);
        paintBarcode(painter, QRectF(16, 0, 384, 96),
            printable(TBarCodeType::Code128, QStringLiteral("Lectora-42")));
    }
    // So the top 50 pixel rows stay white, and the bars run down the image between rows 100 and
    // 1300.
    QCOMPARE(inkPixels(turned, QRect(0, 0, 400, 50)), 0);
    QVERIFY(inkPixels(turned, QRect(0, 100, 400, 1200)) > 0);
    QCOMPARE(
        zbarRead(turned, m_dir.path(), QStringLiteral("turned")), QStringLiteral("Lectora-42"));
}

void TestBarcodeSymbologies::printMatchesPreview_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("dpi");

    const std::pair<TBarCodeType, const char *> symbols[] = {
        { TBarCodeType::Code39, "TSG00001" },
        { TBarCodeType::Interleaved2Of5, "00000001" },
        { TBarCodeType::ITF14, "629104150021" },
        { TBarCodeType::Code128, "TSG00001" },
        { TBarCodeType::EAN128, "10ABC" },
        { TBarCodeType::EAN13, "693028710549" },
        { TBarCodeType::EAN8, "9638507" },
        { TBarCodeType::PostnetZip, "12345" },
        { TBarCodeType::FIMA, "A" },
    };
    // Nine symbols at three resolutions give 27 rows, tagged by text and dpi.
    for (const auto &[type, text] : symbols)
        for (int dpi : { 300, 600, 1200 })
            QTest::addRow("%s %d", text, dpi) << type << QString::fromLatin1(text) << dpi;
}

// A 40 mm box (151 report units) drawn at printer resolution holds the symbol the preview
// draws at 96 dpi, scaled: the same bars in the same places, whatever the resolution.
void TestBarcodeSymbologies::printMatchesPreview()
{
    QFETCH(TBarCodeType, type);
    QFETCH(QString, text);
    QFETCH(int, dpi);
    // 40 mm is 151.18 units of 1/96 inch and 25 mm is 94.49. The box starts 8 units in from the
    // image's corner.
    const QRectF box(8, 8, 151.18, 94.49); // 40 x 25 mm
    const auto draw = [&](int resolution) {
        const double s = resolution / 96.0;
        // The image is 168 × 112 units scaled to the resolution and rounded up, so the box always
        // fits.
        QImage image(qCeil(168 * s), qCeil(112 * s), QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(resolution / 0.0254));
        image.setDotsPerMeterY(qRound(resolution / 0.0254));
        image.fill(Qt::white);
        // The painter is ended when the lambda returns, because it is destroyed before the image
        // is copied out.
        QPainter painter(&image);
        painter.scale(s, s);
        paintBarcode(painter, box, printable(type, text));
        return image;
    };
    // The ink's left and right edges on a row of the bars, in device pixels.
    const auto edges = [](const QImage &image, int y) {
        // Ink's first column and one past its last. Both stay −1 when the row has no ink.
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                if (first < 0)
                    first = x;
                last = x + 1;
            }
        }
        return std::pair { first, last };
    };
    const QImage preview = draw(96);
    const QImage printed = draw(dpi);
    const double s = dpi / 96.0;
    // POSTNET and FIM stand at the box's top; the others fill it: a row near the top of
    // the bars holds every bar of each.
    const int row = 8 + 4;
    const auto [previewLeft, previewRight] = edges(preview, row);
    // The printed image is sampled at the same row scaled to its resolution; at 300 dpi, round(12
    // × 3.125) = 38.
    const auto [printedLeft, printedRight] = edges(printed, qRound(row * s));
    QVERIFY(previewLeft >= 0);
    // Each printed edge must lie within one device pixel of the preview's edge times the scale. At
    // 300 dpi a preview edge at 30 must be printed at 93 or 94.
    QVERIFY2(qAbs(printedLeft - previewLeft * s) <= 1 && qAbs(printedRight - previewRight * s) <= 1,
        qPrintable(QStringLiteral("preview %1-%2 px, printed %3-%4 px at %5 dpi")
                       .arg(previewLeft)
                       .arg(previewRight)
                       .arg(printedLeft)
                       .arg(printedRight)
                       .arg(dpi)));
}

void TestBarcodeSymbologies::controlPropertyRules()
{
    TPrintBarcode barcode;
    // A new control starts as Interleaved 2 of 5 showing "1234", at least 100 pixels wide.
    QCOMPARE(barcode.barCodeType(), TBarCodeType::Interleaved2Of5);
    QCOMPARE(barcode.text(), QStringLiteral("1234"));
    QVERIFY(barcode.width() >= 100);

    barcode.setAutoSizing(false);
    barcode.setBarCodeType(TBarCodeType::Code39);
    QVERIFY(!barcode.autoSizing());
    // Postnet11 turns AutoSizing back on, even after it was switched off; Code39 leaves it off.
    barcode.setBarCodeType(TBarCodeType::Postnet11);
    QVERIFY(barcode.autoSizing());

    // A field's text is made up with leading zeros to what the symbology wants.
    QCOMPARE(
        barcodeFieldText(TBarCodeType::EAN8, QStringLiteral("123")), QStringLiteral("0000123"));
    QCOMPARE(
        barcodeFieldText(TBarCodeType::ITF14, QStringLiteral("1")), QStringLiteral("000000000001"));
    QCOMPARE(barcodeFieldText(TBarCodeType::EAN, QStringLiteral("1")), QStringLiteral("1"));
    QCOMPARE(barcodeFieldText(TBarCodeType::Code39, QStringLiteral("1")), QStringLiteral("1"));

    barcode.setBarCodeType(TBarCodeType::Code39);
    // Text longer than kMaxTextLength is cut to that length instead of being refused.
    barcode.setText(QString(300, QLatin1Char('A')));
    QCOMPARE(barcode.text().size(), TPrintBarcode::kMaxTextLength);
}

void TestBarcodeSymbologies::controlMagnification_data()
{
    QTest::addColumn<TBarCodeType>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("kept");

    // 2 of 5 and PostNet keep 1.0 whatever is set, while the other types clamp the value: EAN13 to
    // 0.8–2.0, Code128 up to 0.2, EAN128 down to 1.25.
    QTest::newRow("2of5 ignores") << TBarCodeType::Interleaved2Of5 << 1.5 << 1.0;
    QTest::newRow("postnet ignores") << TBarCodeType::PostNet << 1.5 << 1.0;
    QTest::newRow("ean13 low") << TBarCodeType::EAN13 << 0.5 << 0.8;
    QTest::newRow("ean13 high") << TBarCodeType::EAN13 << 3.0 << 2.0;
    QTest::newRow("ean8 inside") << TBarCodeType::EAN8 << 1.5 << 1.5;
    QTest::newRow("code128 low") << TBarCodeType::Code128 << 0.1 << 0.2;
    QTest::newRow("ean128 high") << TBarCodeType::EAN128 << 2.0 << 1.25;
}

void TestBarcodeSymbologies::controlMagnification()
{
    QFETCH(TBarCodeType, type);
    QFETCH(double, value);
    QFETCH(double, kept);

    TPrintBarcode barcode;
    barcode.setBarCodeType(type);
    barcode.setMagnification(value);
    QCOMPARE(barcode.magnification(), kept);
}

void TestBarcodeSymbologies::controlInches()
{
    TPrintBarcode barcode;
    if (barcode.logicalDpiY() != 96)
        LECTORA_SKIP(QStringLiteral("the cases are worked out for a 96 dpi screen"));
    // 0.984 inch at 96 dpi is 94.46 pixels, stored as 94. Read back, 94 / 96 = 0.979 to three
    // decimals.
    barcode.setHeightInInches(0.984);
    QCOMPARE(barcode.height(), 94);
    QCOMPARE(barcode.heightInInches(), 0.979);
    barcode.setLeftInInches(1.5);
    // 1.5 inches is exactly 144 pixels, so it reads back unchanged.
    QCOMPARE(barcode.x(), 144);
    QCOMPARE(barcode.leftInInches(), 1.5);
}

void TestBarcodeSymbologies::controlFollowsField()
{
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({ QStringLiteral("SM"), QStringLiteral("TXM") });
    model.appendRow(
        { new QStandardItem(QStringLiteral("a")), new QStandardItem(QStringLiteral("12345")) });
    model.appendRow({ new QStandardItem(QStringLiteral("b")),
        new QStandardItem(QStringLiteral("6930287105")) });
    QDataWidgetMapper mapper;
    mapper.setModel(&model);

    TPrintBarcode barcode;
    barcode.setBarCodeType(TBarCodeType::EAN13);
    // The field name is given in lower case while the model's header is "TXM", so the match
    // ignores case.
    barcode.setDataField(QStringLiteral("txm"));
    barcode.setDataSource(&mapper);
    mapper.toFirst();
    // "12345" is padded to EAN-13's twelve digits. The symbol then appends the check digit 7.
    QCOMPARE(barcode.text(), QStringLiteral("000000012345"));
    QCOMPARE(barcode.ownLayout().symbol.encodedText, QStringLiteral("0000000123457"));

    mapper.toNext();
    QCOMPARE(barcode.text(), QStringLiteral("006930287105"));
    // Editing the current row updates the text at once, and 13 digits are kept as they are.
    model.setData(model.index(1, 1), QStringLiteral("9787302134578"));
    QCOMPARE(barcode.text(), QStringLiteral("9787302134578"));
    // The barcode only shows the field; it never writes it back.
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("12345"));

    // A field the data source does not have leaves the text alone.
    TPrintBarcode unbound;
    // A field name the model lacks binds to nothing, so the default "1234" stays.
    unbound.setDataField(QStringLiteral("NOPE"));
    unbound.setDataSource(&mapper);
    mapper.toFirst();
    QCOMPARE(unbound.text(), QStringLiteral("1234"));
}

void TestBarcodeSymbologies::controlMouseSizing()
{
    QWidget parent;
    parent.resize(400, 300);
    auto *barcode = new TPrintBarcode(&parent);
    barcode->setBarCodeType(TBarCodeType::Code39);
    barcode->setGeometry(10, 10, 200, 60);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // The cursor tells which edge a press would take.
    sendMouse(barcode, QEvent::MouseMove, QPoint(198, 30), Qt::NoButton);
    QCOMPARE(barcode->cursor().shape(), Qt::SizeHorCursor);
    sendMouse(barcode, QEvent::MouseMove, QPoint(1, 1), Qt::NoButton);
    QCOMPARE(barcode->cursor().shape(), Qt::SizeFDiagCursor);
    sendMouse(barcode, QEvent::MouseMove, QPoint(100, 58), Qt::NoButton);
    QCOMPARE(barcode->cursor().shape(), Qt::SizeVerCursor);
    sendMouse(barcode, QEvent::MouseMove, QPoint(100, 30), Qt::NoButton);
    QCOMPARE(barcode->cursor().shape(), Qt::ArrowCursor);

    // Right edge dragged to 6 pixels wide: the old width stays.
    sendMouse(barcode, QEvent::MouseButtonPress, QPoint(197, 30), Qt::LeftButton);
    sendMouse(barcode, QEvent::MouseMove, QPoint(3, 30), Qt::LeftButton);
    sendMouse(barcode, QEvent::MouseButtonRelease, QPoint(3, 30), Qt::NoButton);
    QCOMPARE(barcode->geometry(), QRect(10, 10, 200, 60));

    // Right edge to 150 pixels, then the whole control moved.
    sendMouse(barcode, QEvent::MouseButtonPress, QPoint(197, 30), Qt::LeftButton);
    sendMouse(barcode, QEvent::MouseMove, QPoint(147, 30), Qt::LeftButton);
    sendMouse(barcode, QEvent::MouseButtonRelease, QPoint(147, 30), Qt::NoButton);
    QCOMPARE(barcode->geometry(), QRect(10, 10, 150, 60));
    // A press in the middle drags the whole control. Moving by (30, 20) takes it from (10, 10) to
    // (40, 30).
    sendMouse(barcode, QEvent::MouseButtonPress, QPoint(50, 30), Qt::LeftButton);
    sendMouse(barcode, QEvent::MouseMove, QPoint(80, 50), Qt::LeftButton);
    sendMouse(barcode, QEvent::MouseButtonRelease, QPoint(80, 50), Qt::NoButton);
    QCOMPARE(barcode->geometry(), QRect(40, 30, 150, 60));
    // The outline is gone once released.
    QCOMPARE(parent.findChildren<QWidget *>().size(), 1);
}

void TestBarcodeSymbologies::controlDrawsOnForeignCanvas()
{
    QWidget parent;
    auto *barcode = new TPrintBarcode(&parent);
    if (barcode->logicalDpiX() != 96)
        LECTORA_SKIP(QStringLiteral("the cases are worked out for a 96 dpi screen"));
    barcode->setBarCodeType(TBarCodeType::Code39);
    barcode->setText(QStringLiteral("LIB-2024"));
    barcode->setGeometry(96, 48, 300, 80);
    // Whatever autoPosition does, the checks below expect the symbol where the control's own
    // geometry, scaled, puts it.
    barcode->setAutoPosition(true);

    // A 300 dpi page: position and box scale from the screen's 96 dpi.
    QImage page(1400, 600, QImage::Format_RGB32);
    page.fill(Qt::white);
    BarcodeLayout layout;
    {
        QPainter painter(&page);
        // Scaling from 96 to 300 dpi multiplies by 3.125. Geometry (96, 48, 300, 80) becomes x
        // 300, y 150, width 937.5 and height 250.
        layout = barcode->drawTo(painter, 300);
    }
    QCOMPARE(layout.outcome, BarcodeOutcome::Drawn);
    // So no ink may appear above row 150 or left of column 300. The symbol must lie within the
    // scaled box and be exactly 250 rows tall.
    QCOMPARE(inkPixels(page, QRect(0, 0, 1400, 150)), 0);
    QCOMPARE(inkPixels(page, QRect(0, 0, 300, 600)), 0);
    QVERIFY(layout.symbolRect.left() >= 300);
    QVERIFY(layout.symbolRect.right() < 300 + 937);
    QCOMPARE(layout.symbolRect.height(), 250);
    QCOMPARE(
        zbarRead(page, m_dir.path(), QStringLiteral("control-page")), QStringLiteral("LIB-2024"));

    // Invalid text: nothing on the page.
    barcode->setText(QStringLiteral("lib"));
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        QCOMPARE(barcode->drawTo(painter, 300).outcome, BarcodeOutcome::Invalid);
    }
    QCOMPARE(inkPixels(page, page.rect()), 0);
}

void TestBarcodeSymbologies::controlShowsInvalidMarker()
{
    TPrintBarcode barcode;
    barcode.setBarCodeType(TBarCodeType::Code39);
    barcode.resize(200, 60);
    barcode.setText(QStringLiteral("12a"));
    // Converting to RGB32 makes pixel() return plain opaque colours, so they compare exactly with
    // qRgb(0, 0, 0).
    const QImage shown = barcode.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The invalid marker is a black outline: the left, right, top and bottom edges are black at
    // their midpoints.
    QCOMPARE(shown.pixel(0, 30), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(199, 30), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(100, 0), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(100, 59), qRgb(0, 0, 0));
    int inside = 0;
    // Columns 2 to 197 of the middle row hold no black at all, so the outline is all that is
    // drawn.
    for (int x = 2; x < 198; ++x)
        inside += shown.pixel(x, 30) == qRgb(0, 0, 0) ? 1 : 0;
    QCOMPARE(inside, 0);
}

// QTEST_MAIN provides main() and the application object that the widget tests need, then runs
// every private slot in order.
QTEST_MAIN(TestBarcodeSymbologies)
#include "tst_barcode_symbologies.moc"
