// The four emulated card-reader libraries and the card tool, on card files in a
// temporary folder.

#include "platform/icreader/card_reader_calls.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;

// `init` runs before every test slot, so each slot gets a fresh card folder and freshly looked-up
// call tables.
class TestIcCardReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LECTORA_REQUIRE_BUILT(test::builtProgram(QStringLiteral("lectora-iccard")));
    }
    void init();
    void cardToolInsertsShowsAndRemoves();
    void writesNeedTheVerifiedCode();
    void readersOfTypes0And2AreSeparateLibraries();
    void parallelPortAndUnreadableCards();
    void portStaysOpenUntilItsLastUser();

private:
    QString tool(const QStringList &arguments, int *exitCode = nullptr);
    // A port's card is a file named after the port; inserting "com2" creates `COM2.card`, so the
    // tool writes the name in upper case.
    QString cardFile(const QString &port) const { return m_dir->filePath(port + ".card"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    // `mwic` and `syic` share one table type: the type-0 and type-2 readers offer the same calls
    // from different libraries.
    const MwicCalls *mwic = nullptr;
    const MwicCalls *syic = nullptr;
    const IcbalaCalls *icbala = nullptr;
    const HnicCalls *hnic = nullptr;
};

void TestIcCardReaders::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Set in this process, so the tool started through `QProcess` inherits it and its card files
    // land in `m_dir`.
    qputenv("LECTORA_IC_CARD_DIR", m_dir->path().toLocal8Bit());
    setCardReaderLibraryFolder(test::buildDir() + QStringLiteral("/bin"));
    QString error;
    mwic = mwicCalls(0, &error);
    syic = mwicCalls(2, &error);
    icbala = icbalaCalls(&error);
    hnic = hnicCalls(&error);
    // `error` holds the message of whichever lookup failed; all four tables are checked together.
    QVERIFY2(mwic && syic && icbala && hnic, qPrintable(error));
    // Separate libraries give distinct tables and distinct function addresses; a shared one would
    // let verification leak between them.
    QVERIFY(mwic != syic && mwic->auto_init != syic->auto_init);
}

QString TestIcCardReaders::tool(const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(test::builtProgram(QStringLiteral("lectora-iccard")), arguments);
    process.waitForFinished();
    if (exitCode)
        *exitCode = process.exitCode();
    // Standard output and error are joined, so a check finds the tool's text whichever stream it
    // used.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

void TestIcCardReaders::cardToolInsertsShowsAndRemoves()
{
    int code = -1;
    tool({ "insert", "COM2", "12345" }, &code);
    // Exit codes: 0 for success, 1 when the port already holds a card, 2 for a code that is not
    // six hex digits.
    QCOMPARE(code, 2); // not six hexadecimal digits
    QVERIFY(!QFile::exists(cardFile("COM2")));

    tool({ "insert", "com2", "a1b2c3" }, &code);
    QCOMPARE(code, 0);
    QVERIFY(QFile::exists(cardFile("COM2")));
    tool({ "insert", "COM2", "A1B2C3" }, &code);
    QCOMPARE(code, 1); // the port already holds a card

    // Ports count from 0 here: 1 reaches `COM2`, where the card was inserted.
    const int handle = mwic->auto_init(1, 9600);
    QVERIFY(handle > 0);
    QCOMPARE(mwic->turn_on(handle), 0);
    // The verified code is the one given to `insert`; without this step the write below would be
    // refused.
    QCOMPARE(mwic->csc_4442(handle, 3, "A1B2C3"), 0);
    QCOMPARE(mwic->swr_4442(handle, 8, 16, "1234567800000042"), 0);
    const QString shown = tool({ "inspect", "1" }, &code);
    QCOMPARE(code, 0);
    QVERIFY2(shown.contains("issue code:    12345678"), qPrintable(shown));
    QVERIFY(shown.contains("card number:   000042"));
    QVERIFY(shown.contains("3 attempt(s) left"));
    QVERIFY(!shown.contains("A1B2C3")); // the security code is never shown

    tool({ "remove", "COM2" }, &code);
    QCOMPARE(code, 0);
    // After removal the open handle no longer reaches a card, yet `ic_exit` still closes it
    // cleanly.
    QVERIFY(mwic->turn_on(handle) != 0);
    QCOMPARE(mwic->ic_exit(handle), 0);
}

void TestIcCardReaders::writesNeedTheVerifiedCode()
{
    tool({ "insert", "COM1", "FFFFFF" });
    // This library's handle is the port index itself: 0 for `COM1`.
    const int handle = hnic->com_select_port(0);
    QCOMPARE(handle, 0);
    QCOMPARE(hnic->icc_power_on(handle), 0);
    QVERIFY(hnic->ic_write(handle, "11112222", 8, 8) != 0);
    // This call reports success as 1, not 0 like the other calls.
    QCOMPARE(hnic->icc_password(handle, "FFFFFF", 6), 1);
    QCOMPARE(hnic->ic_write(handle, "11112222", 8, 8), 0);
    char buffer[10] = {};
    QCOMPARE(hnic->ic_read(handle, buffer, 8, 4), 0);
    QCOMPARE(QString::fromLatin1(buffer), QStringLiteral("11112222"));
    // A new power-on forgets the verification, as pulling the card out would.
    QCOMPARE(hnic->icc_power_on(handle), 0);
    QVERIFY(hnic->ic_write(handle, "33334444", 8, 8) != 0);
    QCOMPARE(hnic->icc_power_off(0), 0);

    // The type-1 library writes only with its card type and page selected.
    QCOMPARE(icbala->link_com(0), 0);
    QCOMPARE(icbala->power_on(), 0);
    QCOMPARE(icbala->chk_secret(2, "FFFFFF"), 0);
    QCOMPARE(icbala->sel_card(13), 0);
    QCOMPARE(icbala->sel_page(0), 0);
    QCOMPARE(icbala->wr_card(18, 0, 13, 3, "000007"), 0);
    char number[7] = {};
    QCOMPARE(icbala->rd_card(18, 0, 13, 3, number), 0);
    QCOMPARE(QString::fromLatin1(number), QStringLiteral("000007"));
    QCOMPARE(icbala->unlink_com(0), 0);
}

// Both libraries offer the same call names; each call must reach its own library, whose
// verification of the card is its own.
void TestIcCardReaders::readersOfTypes0And2AreSeparateLibraries()
{
    tool({ "insert", "COM3", "0A0B0C" });
    // Index 2 is `COM3`; both libraries open the same card file.
    const int mwicHandle = mwic->auto_init(2, 9600);
    const int syicHandle = syic->auto_init(2, 9600);
    QVERIFY(mwicHandle > 0 && syicHandle > 0);
    QCOMPARE(mwic->turn_on(mwicHandle), 0);
    QCOMPARE(syic->turn_on(syicHandle), 0);
    QCOMPARE(mwic->csc_4442(mwicHandle, 3, "0A0B0C"), 0);
    // Refused, because the code was verified only through `mwic`; `syic` can still read what
    // `mwic` writes.
    QVERIFY(syic->swr_4442(syicHandle, 8, 8, "99999999") != 0);
    QCOMPARE(mwic->swr_4442(mwicHandle, 8, 8, "99999999"), 0);
    char buffer[9] = {};
    QCOMPARE(syic->srd_4442(syicHandle, 8, 4, buffer), 0);
    QCOMPARE(QString::fromLatin1(buffer), QStringLiteral("99999999"));
    mwic->ic_exit(mwicHandle);
    syic->ic_exit(syicHandle);
}

void TestIcCardReaders::parallelPortAndUnreadableCards()
{
    tool({ "insert", "LPT1", "123456" });
    // 888 reaches the card inserted at `LPT1`, which reports status "1".
    const int handle = mwic->auto_init(888, 0);
    QVERIFY(handle > 0);
    QCOMPARE(mwic->turn_on(handle), 0);
    char status[16] = {};
    QCOMPARE(mwic->get_status(handle, status), 0);
    QCOMPARE(QString::fromLatin1(status), QStringLiteral("1"));
    mwic->ic_exit(handle);
    // Index 4 is refused by both other libraries.
    QVERIFY(icbala->link_com(4) < 0);
    QVERIFY(hnic->com_select_port(4) < 0);

    // A file that is no card (an empty one, say) is a card that does not answer.
    QFile dud(cardFile("COM4"));
    QVERIFY(dud.open(QIODevice::WriteOnly));
    dud.close();
    // Index 3 is `COM4`, whose card file is empty.
    const int port3 = hnic->com_select_port(3);
    QVERIFY(hnic->icc_power_on(port3) != 0);
    QVERIFY(hnic->icc_testcard(port3) != 0);
    hnic->icc_power_off(3);
}

void TestIcCardReaders::portStaysOpenUntilItsLastUser()
{
    tool({ "insert", "COM1", "123456" });
    const int first = mwic->auto_init(0, 9600);
    const int second = mwic->auto_init(0, 9600);
    // A second open of the same port returns the same handle, and the port stays open until each
    // user has called `ic_exit`.
    QCOMPARE(second, first);
    QCOMPARE(mwic->ic_exit(first), 0);
    QCOMPARE(mwic->turn_on(second), 0);
    QCOMPARE(mwic->ic_exit(second), 0);
    QVERIFY(mwic->turn_on(second) != 0);
}

QTEST_GUILESS_MAIN(TestIcCardReaders)
#include "tst_ic_card_readers.moc"
