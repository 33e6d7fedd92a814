/*
 * Tests CopiesDialog, which keeps a title's copies as a list of numbers with their locations.
 * Nothing is written until confirm, which writes the copies to TSG_TXM, their numbers to the check
 * list TSG_TXMCK, and the copy count to the title's FBS. Tests also cover AccessionNumberDialog,
 * which takes a number or a range by typing or scanning, and AccessionNumberCheckDialog, which
 * frees check-list numbers no copy holds. init starts each test from a fresh tree with
 * BarcodeLength 15 and the titles RKA and RKB. Number dialogs are answered by handlers queued on
 * ScriptedInteraction, one per dialog opened, and the outcome is read back with storedCopies and
 * checkNumbers.
 */
#include "catalog/accession_number_dialogs.h"
#include "catalog/copies_dialog.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "test_tree.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace lectora;

namespace {

// Location names offered by the number dialog; kDuplicate is the message given for a number that
// is already taken.
const QString kStack = QStringLiteral("基本书库");
const QString kLending = QStringLiteral("流通书库");
const QString kReading = QStringLiteral("社科阅览室");
const QString kDuplicate = QStringLiteral("登记号重复，请重新输入！");

// Stores a title with no copies (FBS 0), so the FBS read back shows what confirm wrote.
void addTitle(QSqlDatabase db, const QString &key, const QString &title, const QString &ssh)
{
    execSql(db,
        QStringLiteral(
            "INSERT INTO TSG_TSGC (SJHRK, TITLE, FLH, SSH, FBS) VALUES (?, ?, 'TP311', ?, 0)"),
        { key, title, ssh });
}

// Answers the next number dialog with a location and a typed text; `confirm` false
// cancels it.
void answerNumberDialog(test::ScriptedInteraction &interaction, const QString &location,
    const QString &text, bool confirm = true)
{
    // Chooses the location and types the text. confirmed() tells whether typing alone already
    // ended the dialog; only if it did not is OK or Cancel clicked. The dialog's result code is
    // returned to the code that opened it.
    interaction.onDialog([=](QDialog &dialog) {
        auto &numbers = dynamic_cast<AccessionNumberDialog &>(dialog);
        numbers.ComboBox1->setCurrentText(location);
        numbers.Edit1->clear();
        QTest::keyClicks(numbers.Edit1, text);
        if (!numbers.confirmed())
            (confirm ? numbers.BitBtn1 : numbers.BitBtn2)->click();
        return numbers.result();
    });
}

// "TXMBH|CFD|XH|JCYES" of a title's copies in list order.
QStringList storedCopies(QSqlDatabase db, const QString &key)
{
    // Each copy is joined with '|' and ordered by XH, the list position confirm writes.
    QStringList rows;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT TXMBH, CFD, XH, JCYES FROM TSG_TXM WHERE SJHRK = ? ORDER BY XH"),
        { key });
    while (q.next())
        rows << QStringList { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString() }
                    .join(u'|');
    return rows;
}

QStringList checkNumbers(QSqlDatabase db, const QString &key)
{
    // The check-list numbers of a title, ordered by XH.
    QStringList numbers;
    QSqlQuery q = execSql(
        db, QStringLiteral("SELECT TXMBH FROM TSG_TXMCK WHERE SJHRK = ? ORDER BY XH"), { key });
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

QStringList listed(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

class TestCopiesDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestTree> m_tree;
    QSqlDatabase db() const { return m_tree->db(); }
    const AppState &state() const { return m_tree->state(); }

    // RKA holds three copies, the second lent and the first written off once before.
    void storeCopiesOfA()
    {
        // Saves three copies through the same function the dialog uses; the call must report
        // Saved.
        QCOMPARE(saveCopies(db(), "RKA",
                     { { "000000000000001", kStack, false }, { "000000000000002", kStack, false },
                         { "000000000000003", kLending, false } })
                     .status,
            SaveCopiesOutcome::Status::Saved);
        execSql(db(), "UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH = '000000000000002'");
        execSql(db(), "UPDATE TSG_TXM SET ZXNO = 'Z1' WHERE TXMBH = '000000000000001'");
    }

    std::unique_ptr<CopiesDialog> open(
        const QString &key, RecordEditState editState = RecordEditState::Browsing)
    {
        // Browsing by default, with OLD.PDF passed in as the record's current content file.
        return std::make_unique<CopiesDialog>(
            db(), state(), CopyStore::catalogue(db()), key, editState, QString("OLD.PDF"));
    }

private slots:
    void init()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        // Numbers are padded to 15 digits: "101" becomes "000000000000101".
        m_tree->state().BarcodeLength = 15;
        addTitle(db(), "RKA", "计算机网络", "TP393/1");
        addTitle(db(), "RKB", "红楼梦", "I242/7");
    }
    void cleanup() { m_tree.reset(); }

    void addNumbersAndConfirm()
    {
        test::ScriptedInteraction interaction;
        auto dialog = open("RKA");
        QVERIFY(listed(dialog->ListBox1).isEmpty());
        QCOMPARE(dialog->DBEditCONTFILE->text(), QStringLiteral("OLD.PDF"));

        // Single numbers keep the loop going; a range crossing a power of ten ends it.
        answerNumberDialog(interaction, kLending, "101");
        // The shorter end replaces the start's last four digits: 10998 with end 1002 gives 11002,
        // so five numbers (10998 to 11002) are added and the loop stops.
        answerNumberDialog(interaction, kStack, "10998-1002");
        dialog->add();
        QCOMPARE(listed(dialog->ListBox1),
            (QStringList { "000000000000101", "000000000010998", "000000000010999",
                "000000000011000", "000000000011001", "000000000011002" }));
        QCOMPARE(dialog->entries().at(0).location, kLending);
        QCOMPARE(dialog->entries().at(5).location, kStack);

        // A cancelled dialog, an empty text or a malformed one add nothing.
        answerNumberDialog(interaction, kStack, "77", false);
        dialog->add();
        answerNumberDialog(interaction, kStack, "");
        dialog->add();
        answerNumberDialog(interaction, kStack, "5-123");
        dialog->add();
        QCOMPARE(interaction.prompts().size(), 1); // the malformed text is told, not thrown
        // A range of more than 10,000 copies is only added after the operator agrees.
        answerNumberDialog(interaction, kStack, "100000-120000");
        interaction.answer(QMessageBox::No);
        dialog->add();
        QCOMPARE(dialog->ListBox1->count(), 6);
        QCOMPARE(storedCopies(db(), "RKA"), QStringList()); // nothing before "确定"

        // Confirm stores the list in its order, with XH 1 to 6 and not lent, and sets FBS to 6.
        // enterEditState is true because the record was only being browsed.
        dialog->confirm();
        QCOMPARE(dialog->result().saved, true);
        QCOMPARE(dialog->result().copies, 6);
        QCOMPARE(dialog->result().enterEditState, true);
        const QStringList stored = storedCopies(db(), "RKA");
        QCOMPARE(stored.size(), 6);
        QCOMPARE(stored.at(0), QStringLiteral("000000000000101|流通书库|1|0"));
        QCOMPARE(stored.at(5), QStringLiteral("000000000011002|基本书库|6|0"));
        QCOMPARE(checkNumbers(db(), "RKA"), listed(dialog->ListBox1));
        QCOMPARE(scalar(db(), "SELECT FBS FROM TSG_TSGC WHERE SJHRK = 'RKA'").toInt(), 6);
    }

    void changeAndDeleteSpareLentCopies()
    {
        storeCopiesOfA();
        test::ScriptedInteraction interaction;
        auto dialog = open("RKA", RecordEditState::Editing);
        QCOMPARE(listed(dialog->ListBox1),
            (QStringList { "000000000000001", "000000000000002", "000000000000003" }));

        // Row 1 is the lent copy: 修改 and 删除 are disabled and the label says 借出.
        dialog->ListBox1->setCurrentRow(1);
        QVERIFY(!dialog->BitBtn4->isEnabled());
        QVERIFY(!dialog->BitBtn5->isEnabled());
        QCOMPARE(dialog->Labelinfor->text(), QStringLiteral("借出"));
        dialog->modify(); // a lent copy is never changed, even without the buttons
        dialog->ListBox1->setCurrentRow(0);
        QVERIFY(dialog->BitBtn4->isEnabled());
        QCOMPARE(dialog->Labelinfor->text(), QStringLiteral("在馆"));

        // The change dialog starts from the entry; a range text changes nothing.
        interaction.onDialog([](QDialog &d) {
            auto &numbers = dynamic_cast<AccessionNumberDialog &>(d);
            [&] {
                QCOMPARE(numbers.Edit1->text(), QStringLiteral("000000000000001"));
                QCOMPARE(numbers.ComboBox1->currentText(), kStack);
            }();
            numbers.ComboBox1->setCurrentText(kReading);
            numbers.BitBtn1->click();
            return numbers.result();
        });
        dialog->modify();
        // A range typed into the change dialog is not applied to the entry.
        answerNumberDialog(interaction, kStack, "1-5");
        dialog->modify();
        QCOMPARE(dialog->entries().at(0).location, kReading);
        QCOMPARE(dialog->entries().at(0).number, QStringLiteral("000000000000001"));

        // Deleting everything keeps the lent copy.
        dialog->ListBox1->selectAll();
        dialog->remove();
        QCOMPARE(listed(dialog->ListBox1), QStringList { "000000000000002" });
        answerNumberDialog(interaction, kReading, "1");
        // The cancelled second dialog ends the add loop after one number.
        answerNumberDialog(interaction, kStack, "", false);
        dialog->add();

        dialog->confirm();
        QVERIFY(dialog->result().saved);
        QCOMPARE(dialog->result().enterEditState, false); // the record is being edited
        // XH is renumbered in list order, so the lent copy, which now comes first, gets 1.
        QCOMPARE(storedCopies(db(), "RKA"),
            (QStringList { "000000000000002|基本书库|1|1", "000000000000001|社科阅览室|2|0" }));
        // The copy that stayed kept its write-off number.
        QCOMPARE(scalar(db(), "SELECT ZXNO FROM TSG_TXM WHERE TXMBH = '000000000000001'"),
            QVariant("Z1"));
        QCOMPARE(scalar(db(), "SELECT FBS FROM TSG_TSGC WHERE SJHRK = 'RKA'").toInt(), 2);
    }

    // Each row types two numbers for RKB. In the second row, 3 is already held by RKA's stored
    // copy. The %1 in the message is replaced by RKA's title.
    void duplicatesStayOpen_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("twice in the list") << QStringList { "7", "7" } << kDuplicate;
        QTest::newRow("held by another title") << QStringList { "8",
            "3" } << kDuplicate + "\n登记号000000000000003已由图书编目中的书目《%1》（RKA）使用。";
    }
    void duplicatesStayOpen()
    {
        QFETCH(QStringList, typed);
        storeCopiesOfA();
        test::ScriptedInteraction interaction;
        auto dialog = open("RKB");
        for (const QString &text : typed)
            answerNumberDialog(interaction, kStack, text);
        // Cancelling ends the add loop.
        answerNumberDialog(interaction, kStack, "", false);
        dialog->add();
        // Duplicates are not caught while adding; both numbers enter the list.
        QCOMPARE(dialog->ListBox1->count(), 2);
        dialog->confirm();
        QFETCH(QString, said);
        QCOMPARE(interaction.texts(),
            QStringList { QString(said).replace(
                "%1", scalar(db(), "SELECT TITLE FROM TSG_TSGC WHERE SJHRK = 'RKA'").toString()) });
        // The duplicate keeps the dialog open and unsaved, and RKA's check numbers stay as they
        // were.
        QVERIFY(!dialog->result().saved);
        QCOMPARE(storedCopies(db(), "RKB"), QStringList());
        QCOMPARE(checkNumbers(db(), "RKA").size(), 3);
    }

    void emptyListWritesNothing()
    {
        test::ScriptedInteraction interaction;
        auto dialog = open("RKA");
        // Confirming an empty list asks nothing and saves nothing.
        dialog->confirm();
        QVERIFY(interaction.prompts().isEmpty());
        QVERIFY(!dialog->result().saved);
    }

    void contentFile_data()
    {
        // The chosen path turns into contFile. A path under the content folder keeps its part
        // below that folder, and any other path keeps only its file name; both come out in
        // capitals. enterEdit is true only when the record was being browsed.
        QTest::addColumn<int>("editState");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("contFile");
        QTest::addColumn<bool>("enterEdit");
        QTest::newRow("browsing, under the content folder")
            << int(RecordEditState::Browsing) << "/lib/html/content/ch1/intro.pdf"
            << "CH1/INTRO.PDF" << true;
        QTest::newRow("editing, elsewhere") << int(RecordEditState::Editing) << "/home/a/book.txt"
                                            << "BOOK.TXT" << false;
        QTest::newRow("adding") << int(RecordEditState::Adding) << "/x/y.gb"
                                << "Y.GB" << false;
    }
    void contentFile()
    {
        QFETCH(int, editState);
        QFETCH(QString, chosen);
        test::ScriptedInteraction interaction;
        auto dialog = open("RKA", RecordEditState(editState));
        // The next file dialog is answered with this path.
        interaction.fileAnswer(chosen);
        dialog->chooseContentFile();
        dialog->BitBtn2->click();
        // The record took the file at once, so a cancel of the dialog keeps it.
        QVERIFY(dialog->result().contentFileChosen);
        QTEST(dialog->result().contentFile, "contFile");
        QTEST(dialog->DBEditCONTFILE->text(), "contFile");
        QTEST(dialog->result().enterEditState, "enterEdit");
        QVERIFY(!dialog->result().saved);
    }

    // A store with lentFlags off hides the lent label. A save there enters edit state even when
    // the record is already being edited.
    void recordWithoutLentFlags()
    {
        // The staged records' store: no lent flags, and a save always enters edit state.
        storeCopiesOfA();
        CopyStore store = CopyStore::catalogue(db());
        store.lentFlags = false;
        test::ScriptedInteraction interaction;
        CopiesDialog dialog(db(), state(), store, "RKB", RecordEditState::Editing, QString());
        QVERIFY(dialog.Labelinfor->isHidden());
        answerNumberDialog(interaction, kStack, "9");
        answerNumberDialog(interaction, kStack, "", false);
        // Opens the add loop, which the two queued handlers answer, then confirms.
        dialog.BitBtn3->click();
        dialog.BitBtn1->click();
        QVERIFY(dialog.result().saved);
        QVERIFY(dialog.result().enterEditState);
    }

    // What the number box takes, typed or scanned into the dialog wherever its focus is,
    // ended by Enter or by a click on 确定: the number (padded), a label of the library's
    // read back, or nothing with the whole refused. Never at a pause, never at the
    // BarcodeLength-th character, never the digits left of a card.
    void numberDialogTakesAtItsEnter_data()
    {
        // With BarcodeLength 8, eight digits make a full number. "Y00000706" has a letter in
        // front, and nine digits are one too many; both are refused with a message naming what was
        // typed.
        QTest::addColumn<QString>("focus"); // where the keys are typed: "list" or "box"
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("end"); // "enter", "click", "" (nothing more)
        QTest::addColumn<QString>("taken"); // "" = nothing taken
        QTest::addColumn<bool>("told"); // refused with a message naming what came in
        QTest::newRow("a full number, no Enter") << "box"
                                                 << "12345678"
                                                 << ""
                                                 << "" << false;
        QTest::newRow("a full number, Enter") << "box"
                                              << "12345678"
                                              << "enter"
                                              << "12345678" << false;
        QTest::newRow("a short number, 确定") << "box"
                                              << "701"
                                              << "click"
                                              << "701" << false;
        QTest::newRow("typed on the location list") << "list"
                                                    << "12345678"
                                                    << "enter"
                                                    << "12345678" << false;
        QTest::newRow("a range") << "box"
                                 << "701-5"
                                 << "enter"
                                 << "701-5" << false;
        QTest::newRow("a card, Enter") << "box"
                                       << "Y00000706"
                                       << "enter"
                                       << "" << true;
        QTest::newRow("a card, 确定") << "box"
                                      << "Y00000706"
                                      << "click"
                                      << "" << true;
        QTest::newRow("a card on the list, 确定") << "list"
                                                  << "Y00000706"
                                                  << "click"
                                                  << "" << true;
        QTest::newRow("a digit too many, 确定") << "box"
                                                << "123456789"
                                                << "click"
                                                << "" << true;
        QTest::newRow("letters only") << "box"
                                      << "ab"
                                      << "enter"
                                      << "" << true;
    }
    void numberDialogTakesAtItsEnter()
    {
        QFETCH(QString, focus);
        QFETCH(QString, keys);
        QFETCH(QString, end);
        QFETCH(QString, taken);
        QFETCH(bool, told);
        // Set before the dialog is made, so the dialog works with eight-digit numbers.
        m_tree->state().BarcodeLength = 8;
        test::ScriptedInteraction interaction;
        AccessionNumberDialog dialog(state(), { kStack, kLending });
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Vantry软件"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The dialog opens with focus on the location list; Return there moves on to the number
        // box.
        QVERIFY(dialog.ComboBox1->hasFocus()); // the dialog opens on the location list
        if (focus == QLatin1String("box"))
            QTest::keyClick(dialog.ComboBox1, Qt::Key_Return);
        // Keys go to whatever widget has focus, so "list" rows type onto the location list.
        QTest::keyClicks(QApplication::focusWidget(), keys);
        QCOMPARE(dialog.location(), kStack); // no key chose a location
        // Waits past a second to show that a pause alone does not take the number.
        QTest::qWait(1100); // a pause ends nothing
        QVERIFY(!dialog.confirmed());
        if (end == QLatin1String("enter"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else if (end == QLatin1String("click"))
            QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        QCOMPARE(dialog.confirmed(), !taken.isEmpty());
        if (!taken.isEmpty())
            QCOMPARE(dialog.numberText(), taken);
        QCOMPARE(interaction.texts().size(), told ? 1 : 0);
        // A refused entry clears the box and leaves the focus there for the next try.
        if (told) {
            QVERIFY2(interaction.texts().constFirst().contains(keys),
                qPrintable(interaction.texts().constFirst()));
            QCOMPARE(dialog.Edit1->text(), QString());
            QVERIFY(dialog.Edit1->hasFocus());
        }
    }

    // A scan longer than a number, with its Enter: the label of copy 00000700 registers
    // 00000700 where the library prints EAN-13, and is refused whole (naming it) where it
    // prints another kind; a digit too many is refused; never the first eight characters.
    void numberDialogReadsTheWholeScan_data()
    {
        // The dialog reads the printed kind from the settings file each time; the test writes it
        // before the dialog is made.
        QTest::addColumn<int>("kind"); // 制作条码's kind: 9 EAN13, 1 Interleaved2of5
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("registered"); // "" = refused
        // The 13-digit label holds 00000700 just before its last digit, and is taken only when
        // EAN-13 is the printed kind.
        QTest::newRow("EAN-13 label, EAN-13 printed") << 9 << "0000000007009"
                                                      << "00000700";
        QTest::newRow("EAN-13 label, Interleaved 2 of 5 printed") << 1 << "0000000007009"
                                                                  << "";
        QTest::newRow("the number scanned") << 9 << "00000700"
                                            << "00000700";
        QTest::newRow("a digit too many") << 1 << "000007001"
                                          << "";
        QTest::newRow("a card's letter dropped") << 1 << "Y00000042"
                                                 << "";
    }
    void numberDialogReadsTheWholeScan()
    {
        QFETCH(int, kind);
        QFETCH(QString, scanned);
        QFETCH(QString, registered);
        m_tree->state().BarcodeLength = 8;
        // Writes TXMBZ under formtsgtmgl, where the dialog looks for the printed kind.
        IniFile(state().settingsFile())
            .writeInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMBZ"), kind);
        test::ScriptedInteraction interaction;
        AccessionNumberDialog dialog(state(), { kStack, kLending });
        dialog.show();
        dialog.Edit1->setFocus();
        // Lets pending events, such as the focus change, run before the keys are sent.
        QTest::qWait(0);
        QTest::keyClicks(dialog.Edit1, scanned);
        QVERIFY(!dialog.confirmed());
        QTest::keyClick(dialog.Edit1, Qt::Key_Return);
        QCOMPARE(dialog.confirmed(), !registered.isEmpty());
        if (!registered.isEmpty()) {
            QCOMPARE(dialog.numberText(), registered);
            QVERIFY(interaction.prompts().isEmpty());
            return;
        }
        QCOMPARE(interaction.texts().size(), 1);
        QVERIFY2(interaction.texts().constFirst().contains(scanned),
            qPrintable(interaction.texts().constFirst()));
        QCOMPARE(dialog.numberText(), QString());
        // Even after the pause that follows a scan, a refused scan confirms nothing.
        QTest::qWait(1500); // the pause after the scan confirms nothing either
        QVERIFY(!dialog.confirmed());
    }

    // 登记号检测 frees a number nobody holds: what is no number (a card's digits, a scan
    // longer than a number) is refused whole, by its Enter or by a click on 检测, and frees
    // nothing.
    void checkDialogRefusesWhatIsNoNumber_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("clickCheck"); // else Enter
        QTest::newRow("a card, 检测 clicked") << "Y00000042" << true;
        QTest::newRow("a card, Enter") << "Y00000042" << false;
        QTest::newRow("a card's short number, 检测 clicked") << "Y42" << true;
        QTest::newRow("a digit too many, 检测 clicked") << "000000042" << true;
    }
    void checkDialogRefusesWhatIsNoNumber()
    {
        QFETCH(QString, keys);
        QFETCH(bool, clickCheck);
        m_tree->state().BarcodeLength = 8;
        // Numbers left in the check list by copies no record holds any more.
        execSql(db(),
            "INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES ('GONE', 1, '00000042'), "
            "('GONE', 2, '00000009')");
        test::ScriptedInteraction interaction;
        AccessionNumberCheckDialog dialog(db(), state());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(dialog.Edit1->hasFocus());
        QTest::keyClicks(dialog.Edit1, keys);
        if (clickCheck)
            QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        else
            QTest::keyClick(dialog.Edit1, Qt::Key_Return);
        QCOMPARE(interaction.texts().size(), 1);
        QVERIFY2(interaction.texts().constFirst().contains(keys),
            qPrintable(interaction.texts().constFirst()));
        QCOMPARE(dialog.Edit1->text(), QString());
        // A refused entry frees nothing, so both of GONE's numbers stay.
        QCOMPARE(checkNumbers(db(), "GONE"), (QStringList { "00000042", "00000009" }));
        // A number typed by hand after it is checked, padded.
        QTest::keyClicks(dialog.Edit1, "9");
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("00000009"));
        QCOMPARE(checkNumbers(db(), "GONE"), QStringList { "00000042" });
    }

    void checkDialog()
    {
        storeCopiesOfA();
        // A number left in the check list by a copy no record holds any more.
        execSql(db(), "INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES ('GONE', 1, ?)",
            { "000000000000044" });
        test::ScriptedInteraction interaction;
        AccessionNumberCheckDialog dialog(db(), state());
        // "3" pads to 000000000000003, which RKA's stored copy holds. The message names the title
        // and its call number, and the number is not freed.
        dialog.Edit1->setText("3");
        dialog.BitBtn1->click();
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("000000000000003"));
        // 44 is held by no copy, so it is freed; GONE's list becomes empty while RKA's three
        // numbers stay.
        dialog.Edit1->setText("44");
        dialog.BitBtn1->click();
        QCOMPARE(interaction.texts(),
            (QStringList { "登记号000000000000003,被“计算机网络”使用（索书号为TP393/1），"
                           "请修改其登记号，然后重新检测！",
                "登记号没有被使用，现已释放，可以继续使用！" }));
        QCOMPARE(checkNumbers(db(), "GONE"), QStringList());
        QCOMPARE(checkNumbers(db(), "RKA").size(), 3);
    }
};

QTEST_MAIN(TestCopiesDialog)
#include "tst_copies_dialog.moc"
