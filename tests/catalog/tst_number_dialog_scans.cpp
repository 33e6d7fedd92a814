// The number dialog under a real X server and window manager, a scanner typing as
// xdotool types (2 ms a key, Enter at the end, or no Enter): what is registered is the
// scanned copy's number, read back from a label of the library's kind, or nothing (the
// scan refused naming it). Never the first BarcodeLength characters of a longer scan.
#include "catalog/accession_number_dialogs.h"
#include "platform/ini_file.h"
#include "program_test_main.h"
#include "test_tree.h"
#include "x_session.h"

#include <QLineEdit>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

class TestNumberDialogScans : public QObject
{
    Q_OBJECT
public:
    explicit TestNumberDialogScans(XSession &x)
        : m_x(x)
    { }

private slots:
    void init();
    void aScanRegistersItsCopyOrNothing_data();
    void aScanRegistersItsCopyOrNothing();

private:
    XSession &m_x;
};

void TestNumberDialogScans::init()
{
    LECTORA_REQUIRE_X_SESSION(m_x);
}

void TestNumberDialogScans::aScanRegistersItsCopyOrNothing_data()
{
    QTest::addColumn<int>("kind"); // 制作条码's kind: 9 EAN13, 1 Interleaved2of5
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<bool>("enter"); // the scanner sends Enter after the code
    QTest::addColumn<QString>("registered"); // "" = refused
    // An 8-digit library, copy 00000700.
    QTest::newRow("EAN-13 label, EAN-13 printed") << 9 << "0000000007009" << true << "00000700";
    QTest::newRow("EAN-13 label, no Enter") << 9 << "0000000007009" << false << "00000700";
    QTest::newRow("EAN-13 label, Interleaved 2 of 5 printed") << 1 << "0000000007009" << true << "";
    QTest::newRow("the number") << 1 << "00000700" << true << "00000700";
    QTest::newRow("the number, no further key") << 1 << "00000700" << false << "00000700";
    QTest::newRow("a digit too many") << 9 << "000007001" << true << "";
    QTest::newRow("a card") << 1 << "Y00000042" << true << "";
}

void TestNumberDialogScans::aScanRegistersItsCopyOrNothing()
{
    QFETCH(int, kind);
    QFETCH(QString, scanned);
    QFETCH(bool, enter);
    QFETCH(QString, registered);
    TestTree tree;
    tree.state().BarcodeLength = 8;
    IniFile(tree.state().settingsFile())
        .writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMBZ"), kind);
    ScriptedInteraction ui; // a refusal is recorded, not shown
    AccessionNumberDialog dialog(tree.state(), { QStringLiteral("总馆") });
    dialog.show();
    QVERIFY(QTest::qWaitFor([&] { return m_x.activeWindow() == dialog.winId(); }, 20000));
    // The operator's Enter on the location list moves on to the number.
    m_x.startScript(QStringLiteral("xdotool key Return"));
    QVERIFY(QTest::qWaitFor([&] { return m_x.scriptDone() && dialog.Edit1->hasFocus(); }, 20000));

    m_x.startScript(QStringLiteral("xdotool type --delay 2 %1%2")
                        .arg(scanned, enter ? QStringLiteral("; xdotool key Return") : QString()));
    // Done when the dialog has confirmed or refused, once every key is in.
    QVERIFY2(QTest::qWaitFor(
                 [&] { return m_x.scriptDone() && (dialog.confirmed() || !ui.texts().isEmpty()); },
                 20000),
        qPrintable(QStringLiteral("the field holds “%1”").arg(dialog.Edit1->text())));
    if (!registered.isEmpty()) {
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
        QCOMPARE(dialog.numberText(), registered);
        return;
    }
    QVERIFY(!dialog.confirmed());
    QCOMPARE(ui.texts().size(), 1);
    QVERIFY2(ui.texts().constFirst().contains(scanned), qPrintable(ui.texts().constFirst()));
    // Nothing of it is left to confirm later.
    QTest::qWait(1500);
    QVERIFY(!dialog.confirmed());
    QCOMPARE(dialog.Edit1->text(), QString());
}

int main(int argc, char **argv)
{
    XSession x;
    x.start();
    const auto application = makeProgramApplication(argc, argv);
    TestNumberDialogScans test(x);
    return runTests(&test, argc, argv);
}

#include "tst_number_dialog_scans.moc"
