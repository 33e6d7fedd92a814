// IC cards on the emulated readers: preparing, issuing and reading cards, the counters'
// card reads, the card codes and the refusals that keep cards and readers apart.

#include "circulation/ic_card.h"
#include "circulation/ic_card_codes.h"
#include "circulation/ic_card_key_dialog.h"
#include "circulation/ic_card_management.h"
#include "circulation/ic_card_management_window.h"
#include "circulation/ic_card_wait_prompt.h"
#include "circulation/lending_window.h"
#include "circulation/renewal_window.h"
#include "circulation/returning_window.h"
#include "circulation_fixture.h"
#include "ic_card_desk.h"
#include "platform/icreader/card_reader_calls.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "shell/guarded_action.h"
#include "test_paths.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace lectora;
using namespace lectora::test;

namespace {
// Reader number that every fixture registers; issuing binds a card to it, and the counters are
// expected to fill their card field with it after a good read.
const QString kReaderCard = QStringLiteral("0000000123");

// A circulation library with a card folder of its own, the reader settings and codes.
struct IcFixture : CirculationFixture, IcCardDesk
{
    // IcCardDesk is given the fixture's state and the reader type, so the card calls made through
    // the fixture go to that type. Each fixture then holds one reader type, "学生", and one reader,
    // 张三, registered on workDate.
    IcFixture(int readerType = ReaderTypes::Icbala)
        : IcCardDesk(state(), readerType)
    {
        addType(QStringLiteral("学生"), 2, 5);
        addReader(kReaderCard, QStringLiteral("张三"), QStringLiteral("学生"), workDate);
    }

    // Prepares the card in the reader as card `number`, with a reader of `type`.
    QStringList prepare(int type, int number, const IcCardCodes &codes = { kFactory, kIssue, kKey })
    {
        // Passes the fixture's database, so a run records the numbers it uses in this library's
        // CARDNO table. The returned list is compared with the texts the run showed, in the order
        // it showed them.
        return IcCardDesk::prepare(db, type, number, codes);
    }

    // Lists the card numbers recorded as used. An empty list means no run has recorded any number.
    QStringList cardNumbers()
    {
        QStringList numbers;
        // Sorting keeps the comparisons independent of insertion order.
        QSqlQuery q = execSql(db, QStringLiteral("SELECT CARDNO FROM CARDNO ORDER BY CARDNO"));
        while (q.next())
            numbers << q.value(0).toString();
        return numbers;
    }
};

// Shown when a card already carries an issue record. It is checked before any code is tried, so
// the card loses no attempt.
const QString kAlreadyPrepared = QStringLiteral("此卡已经初始化，请换一张卡！");
// Closes the texts of a run that stopped after reaching a card. The refusals in
// preparationRefusals that come before any card is touched do not show it.
const QString kRunFailed = QStringLiteral("初始化失败！");
} // namespace

class TestIcCards : public QObject
{
    Q_OBJECT

private slots:
    // Checks that lectora-iccard is built before any slot runs, since the card helpers used below
    // depend on it.
    void initTestCase() { LECTORA_REQUIRE_BUILT(builtProgram(QStringLiteral("lectora-iccard"))); }
    void prepareIssueAndLend_data();
    void prepareIssueAndLend();
    void threeWrongCodesLockTheCard_data();
    void threeWrongCodesLockTheCard();
    void parallelPort_data();
    void parallelPort();
    void unknownReaderTypeFailsEverything();
    void readerLibraryMissing_data();
    void readerLibraryMissing();
    void acceptedIssueCodes_data();
    void acceptedIssueCodes();
    void cardsOfOtherLibrariesAndFailedReads();
    void preparationRefusals();
    void numberThatCannotBeRecordedIsNeverWritten();
    void waitForCardPrompt();
    void cardNumberHeldByAnotherReader();
    void returnAndRenewByCard();
    void codesChangedElsewhereHoldAtOnce();
    void readingACard();
    void codesLiveInTheirOwnFile();
    void lendingCounterListsUnpaidFees();
};

// One row per reader type. threeWrongCodesLockTheCard_data reuses these rows unchanged.
void TestIcCards::prepareIssueAndLend_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("type 0") << int(ReaderTypes::Mwic);
    QTest::newRow("type 1") << int(ReaderTypes::Icbala);
    QTest::newRow("type 2") << int(ReaderTypes::Syic);
    QTest::newRow("type 3") << int(ReaderTypes::Hnic);
}

// Per reader type: a blank card is prepared, issued to a reader in the management window
// and read at the lending counter.
void TestIcCards::prepareIssueAndLend()
{
    // The flow runs through three steps, each relying on the one before: preparing a blank card,
    // issuing it to the reader 张三, and reading it at the lending counter.
    QFETCH(int, type);
    IcFixture f(type);
    IcFixture::insertBlankCard();
    // Names the type that makes the card used from here on. It is Mwic for Hnic, because Hnic
    // fails before it writes anything.
    int preparedBy = type;
    if (type == ReaderTypes::Hnic) {
        // This reader cannot change a card's security code: no card is prepared with it.
        QCOMPARE(f.prepare(type, 1),
            (QStringList { QStringLiteral("1234567800000001"), QStringLiteral("密码修改失败！"),
                kRunFailed }));
        // The Hnic run recorded no number, so the Mwic run below can start at 1 again.
        QVERIFY(f.cardNumbers().isEmpty());
        // A fresh blank card replaces the one the failed Hnic run left behind.
        IcFixture::insertBlankCard();
        preparedBy = ReaderTypes::Mwic;
    }
    // The card stays in the reader, so the run's second card is this one again: it is
    // recognised by its issue code before any code is tried on it.
    QCOMPARE(f.prepare(preparedBy, 1),
        (QStringList { QStringLiteral("1234567800000001"), kAlreadyPrepared, kRunFailed }));
    // The run met two cards but recorded only one number, because the second card was refused. Its
    // first text is the issue record: issue code 12345678 followed by card number 1, padded to
    // eight digits.
    QCOMPARE(f.cardNumbers(), QStringList { QStringLiteral("000001") });
    // A prepared card still has its full three attempts: the right factory code was given, so no
    // attempt was used up.
    const QString shown = IcFixture::inspect();
    QVERIFY2(shown.contains(QStringLiteral("3 attempt(s) left")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("issue code:    12345678")));
    QVERIFY(shown.contains(QStringLiteral("card number:   000001")));

    {
        // Scripted answers: Yes to the confirmation. The management window then asks for the card
        // and reports success without any further answer.
        ScriptedInteraction ui;
        IcCardManagementWindow manager(f.state(), f.db);
        QVERIFY(manager.SpeedButtonkfx->isEnabled());
        ui.answer(QMessageBox::Yes);
        manager.SpeedButtonkfx->click();
        QCOMPARE(ui.texts(),
            (QStringList { QStringLiteral("制作“张三”IC卡吗?"), QStringLiteral("请插入IC卡！"),
                QStringLiteral("发行成功，请拔卡，准备制作下一张卡！") }));
    }
    // Issuing stores the card's number in ICPASS on the reader's row, which is keyed by ZJNO.
    QCOMPARE(
        f.value(QStringLiteral("SELECT ICPASS FROM TSG_READER WHERE ZJNO = ?"), { kReaderCard })
            .toString(),
        QStringLiteral("000001"));

    // The lending counter finds the reader by the number read from the card. No prompt appears,
    // the reader's fields are filled, and the copy panel opens for lending.
    ScriptedInteraction ui;
    LendingWindow lending(f.state(), f.db);
    QVERIFY(lending.icCardButton->isEnabled());
    lending.icCardButton->click();
    QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('|')));
    QCOMPARE(lending.cardEdit->text(), kReaderCard);
    QCOMPARE(lending.readerNameEdit->text(), QStringLiteral("张三"));
    QCOMPARE(lending.heldCountEdit->text(), QStringLiteral("0"));
    QVERIFY(lending.copyPanel->isEnabled());
}

// The same four reader types as prepareIssueAndLend_data.
void TestIcCards::threeWrongCodesLockTheCard_data()
{
    prepareIssueAndLend_data();
}

void TestIcCards::threeWrongCodesLockTheCard()
{
    QFETCH(int, type);
    IcFixture f(type);
    IcFixture::insertBlankCard();
    // The reader calls are made directly. OpenReader returns -1 on failure; the other calls return
    // "0" for success and "x" for failure.
    const int handle = OpenReader(kPort, kReaderBaud, type);
    QVERIFY(handle != -1);
    const QString ok = QStringLiteral("0");
    QCOMPARE(CheckCardPresent(handle, type), ok);
    // A right code in time gives the attempts back.
    QCOMPARE(VerifyCardPassword(handle, QStringLiteral("000000"), type), QStringLiteral("x"));
    // After two wrong codes the card still answers. The right factory code then succeeds, and the
    // count of attempts starts over.
    QCOMPARE(VerifyCardPassword(handle, QStringLiteral("000000"), type), QStringLiteral("x"));
    QCOMPARE(VerifyCardPassword(handle, kFactory, type), ok);
    // Three wrong codes in a row lock the card. After that, even the right factory code is
    // refused.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(VerifyCardPassword(handle, QStringLiteral("111111"), type), QStringLiteral("x"));
    QCOMPARE(VerifyCardPassword(handle, kFactory, type), QStringLiteral("x"));
    QVERIFY(IcFixture::inspect().contains(QStringLiteral("locked")));
    // A locked card takes no issue record, but can still be read.
    QCOMPARE(WriteIssueData(handle, QStringLiteral("1234567800000009"), type), QStringLiteral("x"));
    // Reading is still allowed. The issue area is unwritten, so it reads FFFFFFFF, just as it does
    // on an untouched card in preparationRefusals.
    QCOMPARE(ReadAreaCode(handle, type), QStringLiteral("FFFFFFFF"));
    CloseReader(kPort, handle, type);
}

// Mwic and Syic readers open on the parallel port; Icbala and Hnic readers do not.
void TestIcCards::parallelPort_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("opens");
    QTest::newRow("type 0") << int(ReaderTypes::Mwic) << true;
    QTest::newRow("type 1") << int(ReaderTypes::Icbala) << false;
    QTest::newRow("type 2") << int(ReaderTypes::Syic) << true;
    QTest::newRow("type 3") << int(ReaderTypes::Hnic) << false;
}

void TestIcCards::parallelPort()
{
    QFETCH(int, type);
    QFETCH(bool, opens);
    IcFixture f(type);
    const int handle = OpenReader(kParallelReaderPort, kReaderBaud, type);
    QCOMPARE(handle != -1, opens);
    if (opens)
        CloseReader(kParallelReaderPort, handle, type);

    // A window whose reader cannot be opened offers no IC-card command.
    IniFile(f.state().settingsFile())
        .writeInteger(QStringLiteral("tsgcs"), QStringLiteral("dkqjk"), kParallelReaderPort);
    // The windows below are built after the port is written to tsgcs/dkqjk, so each one tries the
    // parallel port. Whether its card buttons are enabled follows whether OpenReader succeeded
    // above.
    ScriptedInteraction ui;
    RenewalWindow renewal(f.state(), f.db);
    QCOMPARE(renewal.icCardButton->isEnabled(), opens);
    IcCardManagementWindow manager(f.state(), f.db);
    QCOMPARE(manager.SpeedButtoncsh->isEnabled(), opens);
    QCOMPARE(manager.SpeedButton1->isEnabled(), opens);
    // SpeedButtonpass is enabled whatever happens to the reader.
    QVERIFY(manager.SpeedButtonpass->isEnabled());
}

void TestIcCards::unknownReaderTypeFailsEverything()
{
    IcFixture f;
    IcFixture::insertBlankCard();
    // 4 is none of the four reader types. Opening fails, and every call fails too, even on handle
    // 1 with a card inserted.
    const int type = 4;
    QCOMPARE(OpenReader(kPort, kReaderBaud, type), -1);
    const QString failed = QStringLiteral("x");
    QCOMPARE(CheckCardPresent(1, type), failed);
    QCOMPARE(VerifyCardPassword(1, kFactory, type), failed);
    QCOMPARE(WriteIssueData(1, QStringLiteral("1234567800000001"), type), failed);
    QCOMPARE(ChangeCardPassword(1, kKey, type), failed);
    QCOMPARE(ReadAreaCode(1, type), failed);
    QCOMPARE(ReadCardNumber(1, type), failed);
}

void TestIcCards::readerLibraryMissing_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("library"); // the chosen type's file
    QTest::addColumn<QString>("standIn"); // put in its place, or empty
    QTest::addColumn<QString>("message");
    // With the file missing, loading fails. The message names the file and, further down, its full
    // path.
    QTest::newRow("type 0 missing")
        << int(ReaderTypes::Mwic) << QStringLiteral("libMWIC_32.so") << QString()
        << QStringLiteral("不能加载程序库libMWIC_32.so，请确认已经安装：");
    QTest::newRow("type 2 missing")
        << int(ReaderTypes::Syic) << QStringLiteral("libSYIC_32.so") << QString()
        << QStringLiteral("不能加载程序库libSYIC_32.so，请确认已经安装：");
    QTest::newRow("type 3 missing")
        << int(ReaderTypes::Hnic) << QStringLiteral("libhnic32.so") << QString()
        << QStringLiteral("不能加载程序库libhnic32.so，请确认已经安装：");
    // A file from another reader type is copied under Icbala's library name. It loads, but lacks
    // link_com, so the message names that function instead.
    QTest::newRow("type 1 of another reader")
        << int(ReaderTypes::Icbala) << QStringLiteral("libicbala32.so")
        << QStringLiteral("libhnic32.so")
        << QStringLiteral("程序库libicbala32.so中没有函数link_com，请安装合适的版本");
}

// A reader whose library cannot be loaded cannot be opened: the windows offer no IC-card
// command and say which library is at fault; the other types' libraries still serve.
void TestIcCards::readerLibraryMissing()
{
    QFETCH(int, type);
    QFETCH(QString, library);
    QFETCH(QString, standIn);
    QFETCH(QString, message);
    IcFixture f(type);
    IcFixture::insertBlankCard();
    // All built libraries except the chosen one go into a temporary folder, and the card calls are
    // pointed at it. The built folder is restored at the end.
    QTemporaryDir folder;
    const QDir built(IcFixture::libraryFolder());
    for (const QString &name : built.entryList({ QStringLiteral("lib*.so") }, QDir::Files))
        if (name != library)
            QVERIFY(QFile::copy(built.filePath(name), folder.filePath(name)));
    if (!standIn.isEmpty())
        QVERIFY(QFile::copy(built.filePath(standIn), folder.filePath(library)));
    setCardReaderLibraryFolder(folder.path());

    QCOMPARE(OpenReader(kPort, kReaderBaud, type), -1);
    QCOMPARE(CheckCardPresent(1, type), QStringLiteral("x"));
    QCOMPARE(ReadAreaCode(1, type), QStringLiteral("x"));
    const QString error = ReaderLibraryError(type);
    QVERIFY2(error.startsWith(message), qPrintable(error));
    // A missing file's message ends with "没有文件" followed by the full path that was tried.
    if (standIn.isEmpty())
        QVERIFY(error.endsWith(QStringLiteral("没有文件") + folder.filePath(library)));
    // Libraries are loaded per type, so a type whose file is present still opens from the same
    // folder.
    const int other = type == ReaderTypes::Mwic ? ReaderTypes::Syic : ReaderTypes::Mwic;
    const int handle = OpenReader(kPort, kReaderBaud, other);
    QVERIFY(handle != -1);
    CloseReader(kPort, handle, other);

    // The warning is not shown while the window is being built; it appears once events are
    // processed. Each window shows exactly one warning, with the warning icon.
    const auto toldOnce = [&](const ScriptedInteraction &ui) {
        QVERIFY(ui.prompts().isEmpty()); // not while the window is being made
        QCoreApplication::processEvents();
        const QList<ScriptedInteraction::Prompt> prompts = ui.prompts();
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts.first().text.startsWith(message), qPrintable(prompts.first().text));
        QCOMPARE(prompts.first().icon, MessageIcon::Warning);
    };
    {
        ScriptedInteraction ui;
        LendingWindow lending(f.state(), f.db);
        QVERIFY(!lending.icCardButton->isEnabled());
        toldOnce(ui);
    }
    {
        ScriptedInteraction ui;
        ReturningWindow returning(f.state(), f.db);
        QVERIFY(!returning.icCardButton->isEnabled());
        toldOnce(ui);
    }
    {
        ScriptedInteraction ui;
        RenewalWindow renewal(f.state(), f.db);
        QVERIFY(!renewal.icCardButton->isEnabled());
        toldOnce(ui);
    }
    {
        ScriptedInteraction ui;
        IcCardManagementWindow manager(f.state(), f.db);
        // All three reader commands are disabled, while SpeedButtonpass stays enabled, as it does
        // on the parallel port.
        for (QToolButton *command :
            { manager.SpeedButtoncsh, manager.SpeedButtonkfx, manager.SpeedButton1 })
            QVERIFY(!command->isEnabled());
        QVERIFY(manager.SpeedButtonpass->isEnabled());
        toldOnce(ui);
    }
    setCardReaderLibraryFolder(IcFixture::libraryFolder());
}

// Each star-separated code in the setting is accepted, and a trailing star adds no code. The value
// "0", used when no issue code is set, stays a single entry.
void TestIcCards::acceptedIssueCodes_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QStringList>("accepted");
    QTest::newRow("one") << "12345678" << QStringList { "12345678" };
    QTest::newRow("two") << "12345678*87654321" << QStringList { "12345678", "87654321" };
    QTest::newRow("trailing star") << "12345678*" << QStringList { "12345678" };
    QTest::newRow("leading star") << "*12" << QStringList { "*12", "12" };
    QTest::newRow("nothing set") << "0" << QStringList { "0" };
}

void TestIcCards::acceptedIssueCodes()
{
    QFETCH(QString, codes);
    QFETCH(QStringList, accepted);
    QCOMPARE(SplitAreaCodes(codes), accepted);
}

void TestIcCards::cardsOfOtherLibrariesAndFailedReads()
{
    IcFixture f(ReaderTypes::Mwic);
    IcFixture::insertBlankCard();
    // The card is prepared as number 7 with issue code 87654321, which the system's own code
    // kIssue does not accept.
    f.prepare(ReaderTypes::Mwic, 7, { kFactory, QStringLiteral("87654321"), kKey });
    const int handle = OpenReader(kPort, kReaderBaud, ReaderTypes::Mwic);
    {
        ScriptedInteraction ui;
        // A card from another issue code reads as "0". The code on the card is shown in an
        // information prompt, and its title is checked.
        QCOMPARE(ReadCardChecked(handle, ReaderTypes::Mwic, kIssue), QStringLiteral("0"));
        QCOMPARE(
            ui.texts(), QStringList { QStringLiteral("此卡发行区代码为：87654321,非本系统卡！") });
        QCOMPARE(ui.prompts().first().title, QStringLiteral("Vantry科技"));
        QCOMPARE(ui.prompts().first().icon, MessageIcon::Information);
    }
    // With both codes accepted, joined by a star, the same card reads as its number, 000007.
    QCOMPARE(ReadCardChecked(handle, ReaderTypes::Mwic, kIssue + QStringLiteral("*87654321")),
        QStringLiteral("000007"));
    // The card is taken out of the emulated reader on COM2. The read returns "0" and asks for a
    // card.
    IcFixture::cardTool({ QStringLiteral("remove"), QStringLiteral("COM2") });
    {
        ScriptedInteraction ui;
        QCOMPARE(ReadCardChecked(handle, ReaderTypes::Mwic, kIssue), QStringLiteral("0"));
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("请插卡！") });
    }
    CloseReader(kPort, handle, ReaderTypes::Mwic);
}

void TestIcCards::preparationRefusals()
{
    IcFixture f(ReaderTypes::Mwic);
    IcFixture::insertBlankCard();
    // Expects a factory code of 6 hex digits, an issue code of 8 digits and a key of 8 digits.
    const QString setUp = QStringLiteral(
        "请先在“密码”中设置出厂密码（6位十六进制数）、发行代码（8位数字）和密钥（8位数字）！");
    // No built-in codes: a library that has set none, or a key of the wrong length,
    // prepares nothing and leaves the card untouched.
    QCOMPARE(f.prepare(ReaderTypes::Mwic, 1, {}), QStringList { setUp });
    QCOMPARE(f.prepare(ReaderTypes::Mwic, 1, { kFactory, kIssue, QStringLiteral("4187291") }),
        QStringList { setUp });
    QCOMPARE(f.prepare(ReaderTypes::Mwic, 1, { QStringLiteral("A1B2"), kIssue, kKey }),
        QStringList { setUp });
    QVERIFY(IcFixture::inspect().contains(QStringLiteral("3 attempt(s) left")));
    QVERIFY(IcFixture::inspect().contains(QStringLiteral("issue code:    FFFFFFFF")));

    // A run that starts at a recorded number is refused before any card is touched.
    execSql(f.db, QStringLiteral("INSERT INTO CARDNO (CARDNO) VALUES ('000003')"));
    // With 000003 recorded, the next free number is 4, one past the highest recorded.
    QCOMPARE(nextCardNumber(f.db), 4);
    // Starting at 3, which is recorded, is refused by number, and the card stays unwritten.
    QCOMPARE(f.prepare(ReaderTypes::Mwic, 3),
        QStringList { QStringLiteral("卡号000003已被使用，请更改卡号后重新开始！") });
    QVERIFY(IcFixture::inspect().contains(QStringLiteral("issue code:    FFFFFFFF")));

    // A wrong factory code costs the card one attempt and ends the run.
    QCOMPARE(f.prepare(ReaderTypes::Mwic, 4, { QStringLiteral("000000"), kIssue, kKey }),
        (QStringList { QStringLiteral("检查密码失败！"), kRunFailed }));
    QVERIFY(IcFixture::inspect().contains(QStringLiteral("2 attempt(s) left")));
}

// A card number the library cannot record as used is told, and no card carries it: a
// later run could otherwise give the same number to a second card.
void TestIcCards::numberThatCannotBeRecordedIsNeverWritten()
{
    IcFixture f(ReaderTypes::Mwic);
    IcFixture::insertBlankCard();
    // The trigger aborts every insert into CARDNO with the reason "disk full", so no number can be
    // recorded as used.
    execSql(f.db,
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON CARDNO "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    ScriptedInteraction ui;
    const int handle = OpenReader(kPort, kReaderBaud, ReaderTypes::Mwic);
    // The card is already inserted. The wait callback returns Cancelled, so no second card is
    // waited for.
    IcCardPreparation preparation(f.db, handle, ReaderTypes::Mwic, { kFactory, kIssue, kKey },
        [] { return CardWait::Cancelled; });
    // runAction reports the run as failed. The message names the number and adds the engine's
    // reason after a line break.
    QVERIFY(!runAction(nullptr, [&] { preparation.run(1); }));
    CloseReader(kPort, handle, ReaderTypes::Mwic);
    QCOMPARE(ui.texts(),
        QStringList { QStringLiteral("卡号000001不能记为已用，没有写卡：\ndisk full") });
    // Nothing is recorded, and the card's issue area is still FFFFFFFF, so number 1 was never
    // written.
    QVERIFY(f.cardNumbers().isEmpty());
    QVERIFY(IcFixture::inspect().contains(QStringLiteral("issue code:    FFFFFFFF")));
}

// Without a card the run waits in the three-second prompt; Esc cancels it.
void TestIcCards::waitForCardPrompt()
{
    IcFixture f(ReaderTypes::Icbala);
    ScriptedInteraction ui;
    IcCardManagementWindow manager(f.state(), f.db);
    // The handlers are registered in order, one for each wait prompt the runs open. The first sees
    // no card, the second inserts a blank card and looks again, the later ones press Esc.
    ui.onDialog([](QDialog &dialog) {
        auto *prompt = qobject_cast<IcCardWaitDialog *>(&dialog);
        if (!prompt)
            return int(QDialog::Rejected);
        // QCOMPARE returns from its function on failure. The immediately called lambda gives it a
        // void function, because the handler itself must return an int.
        [&] { QCOMPARE(prompt->Timer1->interval(), 3000); }();
        prompt->lookForCard(); // no card yet
        return prompt->result();
    });
    ui.onDialog([](QDialog &dialog) {
        IcFixture::insertBlankCard();
        static_cast<IcCardWaitDialog &>(dialog).lookForCard();
        return dialog.result();
    });
    ui.onDialog([](QDialog &dialog) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return dialog.result();
    });
    ui.onDialog([](QDialog &dialog) {
        auto *prompt = qobject_cast<IcCardWaitDialog *>(&dialog);
        [&] { QVERIFY(prompt); }();
        IcFixture::cardTool({ QStringLiteral("remove"), QStringLiteral("COM2") });
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return dialog.result();
    });
    // Each wait builds a prompt on the manager's reader handle. A prompt that is not accepted, or
    // is cancelled, stops the run; otherwise the card state decides between Ready and NotYet.
    IcCardPreparation preparation(f.db, manager.reader().handle(), ReaderTypes::Icbala,
        readIcCardCodes(f.state().PubDir), [&] {
            IcCardWaitDialog prompt(manager.reader().handle(), ReaderTypes::Icbala);
            if (Interaction::current().exec(prompt) != QDialog::Accepted || prompt.cancelled())
                return CardWait::Cancelled;
            return prompt.ready() ? CardWait::Ready : CardWait::NotYet;
        });
    // First card: no card, then one inserted. Second card: the same card is still in the
    // reader and is refused as prepared; the run then asks nothing more.
    QCOMPARE(preparation.run(1), 2);
    QCOMPARE(ui.texts(),
        (QStringList { QStringLiteral("1234567800000001"), kAlreadyPrepared, kRunFailed }));
    ui.clear();
    // Taken out, and Esc in the prompt: the run ends there.
    IcFixture::cardTool({ QStringLiteral("remove"), QStringLiteral("COM2") });
    // Here no card is prepared, and run(2) still returns 2.
    QCOMPARE(preparation.run(2), 2);
    QCOMPARE(ui.texts(), QStringList { kRunFailed });
}

void TestIcCards::cardNumberHeldByAnotherReader()
{
    IcFixture f;
    f.addReader(
        QStringLiteral("0000000456"), QStringLiteral("李四"), QStringLiteral("学生"), f.workDate);
    // Card 000001 goes to 张三 first. issueIcCard returns ok and a message.
    QVERIFY(issueIcCard(f.db, kReaderCard, QStringLiteral("000001")).ok);
    // The same number for 李四 is refused. The message names the holder, and 李四's ICPASS stays NULL.
    const IcIssueOutcome second
        = issueIcCard(f.db, QStringLiteral("0000000456"), QStringLiteral("000001"));
    QVERIFY(!second.ok);
    QCOMPARE(second.message, QStringLiteral("该卡已发行给读者“张三”，请换一张卡！"));
    QVERIFY(f.value(QStringLiteral("SELECT ICPASS FROM TSG_READER WHERE ZJNO = '0000000456'"))
                .isNull());
    // The same reader may be given his own card again.
    QVERIFY(issueIcCard(f.db, kReaderCard, QStringLiteral("000001")).ok);
}

void TestIcCards::returnAndRenewByCard()
{
    IcFixture f(ReaderTypes::Icbala);
    IcFixture::insertBlankCard();
    // The card is prepared as number 5. The reader then gets one loan of copy 777, taken three
    // days before workDate.
    f.prepare(ReaderTypes::Icbala, 5);
    f.addCopy(QStringLiteral("000000000000777"), QStringLiteral("K81"));
    f.addLoan(kReaderCard, QStringLiteral("000000000000777"), QStringLiteral("K81"),
        f.workDate.addDays(-3), f.workDate.addDays(17));
    {
        // Not yet issued to anyone.
        ScriptedInteraction ui;
        ReturningWindow returning(f.state(), f.db);
        returning.icCardButton->click();
        // ICPASS is not yet set, so the card matches no reader. The returning counter and the
        // lending counter each show their own refusal.
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("该借书证不存在！") });
        LendingWindow lending(f.state(), f.db);
        lending.icCardButton->click();
        QCOMPARE(ui.texts().last(), QStringLiteral("证件号错误或没有此读者或图书证已挂失！"));
    }
    // No WHERE clause is needed: every reader row is updated, and the fixture holds only 张三 here.
    execSql(f.db, QStringLiteral("UPDATE TSG_READER SET ICPASS = '000005'"));
    {
        ScriptedInteraction ui;
        ReturningWindow returning(f.state(), f.db);
        returning.icCardButton->click();
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('|')));
        // Returning by card fills in the reader and his only borrowed copy, selects the by-reader
        // mode and enables confirm.
        QCOMPARE(returning.cardEdit->text(), kReaderCard);
        QCOMPARE(returning.barcodeEdit->text(), QStringLiteral("000000000000777"));
        QVERIFY(returning.confirmButton->isEnabled());
        QVERIFY(returning.byReaderButton->isChecked());
    }
    {
        ScriptedInteraction ui;
        RenewalWindow renewal(f.state(), f.db);
        renewal.icCardButton->click();
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('|')));
        QCOMPARE(renewal.cardEdit->text(), kReaderCard);
        QCOMPARE(renewal.barcodeEdit->text(), QStringLiteral("000000000000777"));
        QVERIFY(renewal.confirmButton->isEnabled());
    }
    // A card reported lost is refused at the lending counter.
    execSql(f.db, QStringLiteral("UPDATE TSG_READER SET LOSEBJ = 1"));
    ScriptedInteraction ui;
    LendingWindow lending(f.state(), f.db);
    lending.icCardButton->click();
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("证件号错误或没有此读者或图书证已挂失！") });
    QVERIFY(lending.cardEdit->text().isEmpty());
}

// A counter opened while the issue code was another one reads the codes when it reads a
// card, so the codes set in the card management window hold without reopening it.
void TestIcCards::codesChangedElsewhereHoldAtOnce()
{
    IcFixture f(ReaderTypes::Icbala);
    IcFixture::insertBlankCard();
    f.prepare(ReaderTypes::Icbala, 5);
    execSql(f.db, QStringLiteral("UPDATE TSG_READER SET ICPASS = '000005'"));
    // The codes file now accepts only 87654321, while the card carries 12345678. The counter is
    // opened after this write.
    writeIcCardCodes(f.state().PubDir, { kFactory, QStringLiteral("87654321"), kKey });
    ScriptedInteraction ui;
    LendingWindow lending(f.state(), f.db);
    lending.icCardButton->click();
    // The card is refused, with a prompt, and no reader is filled in.
    QVERIFY(!ui.texts().isEmpty());
    QVERIFY(lending.cardEdit->text().isEmpty());

    ui.clear();
    // The codes are restored without reopening the counter. The next click reads them again and
    // accepts the card.
    writeIcCardCodes(f.state().PubDir, { kFactory, kIssue, kKey });
    lending.icCardButton->click();
    QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('|')));
    QCOMPARE(lending.cardEdit->text(), kReaderCard);
}

void TestIcCards::readingACard()
{
    IcFixture f(ReaderTypes::Syic);
    IcFixture::insertBlankCard();
    f.prepare(ReaderTypes::Syic, 9);
    ScriptedInteraction ui;
    IcCardManagementWindow manager(f.state(), f.db);
    QStringList shown;
    // Collects the five detail fields of the dialog that opens after a card is read.
    const auto details = [&shown](QDialog &dialog) {
        for (const char *name : { "Edit1", "Edit2", "Edit3", "Edit4", "Edit5" })
            shown << dialog.findChild<QLineEdit *>(QLatin1String(name))->text();
        return int(QDialog::Accepted);
    };
    ui.onDialog(details);
    manager.SpeedButton1->click();
    // An unissued card gets a notice, whose text ends with a space. The details show only its
    // number, 000009.
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("该卡未发行(未指定读者)！ ") });
    QCOMPARE(shown, (QStringList { "000009", "", "", "", "" }));

    execSql(f.db, QStringLiteral("UPDATE TSG_READER SET ICPASS = '000009'"));
    ui.clear();
    shown.clear();
    ui.onDialog(details);
    manager.SpeedButton1->click();
    QVERIFY(ui.texts().isEmpty());
    // Once issued, the details show the number, 信息系, the reader's name, his number and his type.
    QCOMPARE(shown, (QStringList { "000009", "信息系", "张三", kReaderCard, "学生" }));

    // No card: told so, and nothing is shown.
    IcFixture::cardTool({ QStringLiteral("remove"), QStringLiteral("COM2") });
    ui.clear();
    manager.SpeedButton1->click();
    QCOMPARE(ui.texts(), QStringList { QStringLiteral("请插卡！") });
}

void TestIcCards::codesLiveInTheirOwnFile()
{
    IcFixture f;
    const QString pub = f.state().PubDir;
    // Read and write for the owner only. Qt also reports the User flags when the file belongs to
    // the running user.
    const QFile::Permissions ownerOnly
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    // Codes an older settings file still holds move out of it.
    IniFile settings(f.state().settingsFile());
    // The key is written under the ICPASS section of the settings file, and the codes file is
    // removed.
    settings.writeString(
        QStringLiteral("ICPASS"), QStringLiteral("FHMY"), QStringLiteral("11112222"));
    QFile::remove(icCodesFile(pub));
    // Reading the codes takes the key from the settings file and deletes the section there. It
    // then writes the codes file with owner-only permissions.
    QCOMPARE(readIcCardCodes(pub).FHMY, QStringLiteral("11112222"));
    QVERIFY(!settings.sectionExists(QStringLiteral("ICPASS")));
    QCOMPARE(QFile::permissions(icCodesFile(pub)), ownerOnly);
    // No issue code is set, so the accepted codes are "0".
    QCOMPARE(acceptedAreaCodes(pub), QStringLiteral("0"));

    IcCardKeyDialog dialog(pub);
    // Only the key is masked; the two codes are typed from the cards' packing.
    QCOMPARE(dialog.MaskEdit2->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.Edit1->echoMode(), QLineEdit::Normal);
    QCOMPARE(dialog.MaskEdit1->echoMode(), QLineEdit::Normal);
    // The issue code field starts as "0", the unset value.
    QCOMPARE(dialog.MaskEdit1->text(), QStringLiteral("0"));
    dialog.Edit1->clear();
    // Typed "a1b2c3d4" is saved as CCPASS "A1B2C3": uppercase, first six characters.
    QTest::keyClicks(dialog.Edit1, QStringLiteral("a1b2c3d4"));
    dialog.MaskEdit1->clear();
    // Typed "1234x5678" is saved as FXDM "12345678", without the x.
    QTest::keyClicks(dialog.MaskEdit1, QStringLiteral("1234x5678"));
    dialog.Button2->click();
    const IcCardCodes codes = readIcCardCodes(pub);
    QCOMPARE(codes.CCPASS, QStringLiteral("A1B2C3"));
    QCOMPARE(codes.FXDM, QStringLiteral("12345678"));
    // Saving leaves FHMY, the key, as it was, and keeps the ICPASS section out of the settings
    // file.
    QCOMPARE(codes.FHMY, QStringLiteral("11112222"));
    QCOMPARE(acceptedAreaCodes(pub), QStringLiteral("12345678"));
    QVERIFY(!IniFile(f.state().settingsFile()).sectionExists(QStringLiteral("ICPASS")));
    QCOMPARE(QFile::permissions(icCodesFile(pub)), ownerOnly);
}

// The counter's fee list is a grid over a query; it shows the reader's unpaid rows.
void TestIcCards::lendingCounterListsUnpaidFees()
{
    IcFixture f;
    // Adds two fee rows for 张三: FY0 unpaid (PAYED 0) and FY1 paid (PAYED 1).
    for (const char *paid : { "0", "1" })
        execSql(f.db,
            QStringLiteral("INSERT INTO TSG_DZFK (SJHFK, ZJNO, DZXM, TXMBH, FKJE, PAYED) "
                           "VALUES (?, ?, '张三', '000000000000777', 1.5, ?)"),
            { QStringLiteral("FY") + QLatin1String(paid), kReaderCard, QLatin1String(paid) });
    ScriptedInteraction ui;
    LendingWindow lending(f.state(), f.db);
    lending.startReader();
    lending.cardEdit->setText(kReaderCard);
    // Checking the reader by card number enables the fee button.
    lending.checkReader();
    QVERIFY(lending.feesButton->isEnabled());
    int rows = -1;
    // Counts the rows of DBGrid1 in the fee dialog. 1 means only the unpaid row is listed.
    ui.onDialog([&rows](QDialog &dialog) {
        rows = dialog.findChild<QTableView *>(QStringLiteral("DBGrid1"))->model()->rowCount();
        return int(QDialog::Accepted);
    });
    // Counts the models under the counter before the first opening, to compare with the count
    // after the second.
    const qsizetype models = lending.findChildren<QAbstractItemModel *>().size();
    lending.feesButton->click();
    QCOMPARE(rows, 1);
    // The list's rows live for the list alone: a counter open all day gathers none.
    ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
    lending.feesButton->click();
    // After two openings the counter holds as many models as before.
    QCOMPARE(lending.findChildren<QAbstractItemModel *>().size(), models);

    // A list that cannot be read is told, with the engine's reason, and none is shown.
    execSql(f.db, QStringLiteral("ALTER TABLE TSG_DZFK RENAME TO TSG_DZFK_AWAY"));
    rows = -1;
    ui.clear();
    lending.feesButton->click();
    QCOMPARE(rows, -1);
    QCOMPARE(ui.prompts().size(), 1);
    QCOMPARE(ui.prompts().at(0).icon, MessageIcon::Error);
    QVERIFY2(ui.texts().at(0).contains(QStringLiteral("TSG_DZFK")), qPrintable(ui.texts().at(0)));
}

QTEST_MAIN(TestIcCards)
#include "tst_ic_cards.moc"
