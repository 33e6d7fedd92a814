/*
 * Checks the initial-parameters dialog and the functions under it, normalizeFeeText and
 * saveInitialParameters, against the settings file that AppState::settingsFile names. Each test
 * builds its own TestTree(false), and most add a ScriptedInteraction that records the texts shown
 * and answers questions. Results are read back from the widgets, from the AppState fields a save
 * updates, and from the file through IniFile or byte for byte against kOldSettings. The
 * failed-save rows other than the folder one mount a small tmpfs and are skipped unless run as
 * root.
 */
#include "admin/initial_parameters.h"
#include "admin/initial_parameters_window.h"
#include "file_bytes.h"
#include "platform/gbk.h"
#include "platform/ini_file.h"
#include "shell/app_state.h"
#include "test_tree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QtTest>

#include <unistd.h>

using namespace lectora;
using namespace lectora::test;

namespace {

// Settings as an older installation leaves them: GBK with CR LF, a window's section before
// the general parameters, lower-case keys and a comment among them, a section after.
const QByteArray kOldSettings = toGbk(QStringLiteral("[FORMTSGMAIN]\r\nSHOWDESK=1\r\n\r\n"
                                                     "[tsgcs]\r\n; 本馆参数\r\ntsgmc=旧馆\r\n"
                                                     "cqfk=0.10\r\n\r\n[other]\r\nx=1\r\n"));

} // namespace

// Each private slot is a test function; a slot ending in _data supplies the rows that its namesake
// runs once each.
class TestInitialParameters : public QObject
{
    Q_OBJECT

private slots:
    void defaultsWithoutSettingsFile()
    {
        TestTree tree(false);
        // With no settings file the dialog shows its built-in values, which the checks below list.
        QFile::remove(tree.state().settingsFile());
        ScriptedInteraction ui;
        InitialParametersDialog dialog(tree.state());
        QCOMPARE(dialog.ComboBoxdkqcj->count(), 4);
        QCOMPARE(dialog.ComboBoxdkqcj->currentText(), QStringLiteral("北京迪科"));
        QCOMPARE(dialog.ComboBoxdkqjk->currentText(), QStringLiteral("COM1"));
        QCOMPARE(dialog.ComboBoxicklx->currentText(), QStringLiteral("SLE4404"));
        QCOMPARE(dialog.MaskEdittstm->value(), 15);
        QCOMPARE(dialog.MaskEditjsz->value(), 10);
        QVERIFY(dialog.RadioButtonFLH->isChecked());
        QVERIFY(dialog.RadioButtonjycq->isChecked());
        QVERIFY(dialog.RadioPayNextLoan->isChecked());
        QVERIFY(!dialog.CheckBoxlog->isChecked());
        QCOMPARE(dialog.MaskEditfk->text(), QString());
        // Filling the fields on opening does not count as a change.
        QVERIFY(!dialog.changed());
    }

    // normalizeFeeText only completes a point at either end. .5 gains a zero in front and pads to
    // two decimals as 0.50, while .125 gains the zero but keeps all three decimals. Text with two
    // points is left as typed, a plain amount such as 1.5 is not padded, and blanks are trimmed.
    void feeText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("leading point") << ".5"
                                       << "0.50";
        QTest::newRow("trailing point") << "12."
                                        << "12.00";
        QTest::newRow("three digits keep all of them") << "123."
                                                       << "123.00";
        QTest::newRow("lone point") << "."
                                    << "0.00";
        QTest::newRow("leading point keeps every decimal") << ".125"
                                                           << "0.125";
        QTest::newRow("no amount stays as typed") << "1.2."
                                                  << "1.2.";
        QTest::newRow("plain amount as typed") << "1.5"
                                               << "1.5";
        QTest::newRow("blanks") << " 3 "
                                << "3";
    }
    void feeText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(normalizeFeeText(typed), shown);
    }

    // Unlike feeText, these rows go through the field itself. Letters are not accepted as keys, so
    // 1a2 becomes 12, and at most five characters get in, so 123456 keeps 12345. An empty field is
    // saved empty. Two points are refused on confirm with the typed text named, and CQFK keeps the
    // 0.10 written before the dialog opened.
    void feeTypedIsStoredOrRefused_data()
    {
        QTest::addColumn<QString>("typed"); // keys, then Tab out of the field and 确定
        QTest::addColumn<QString>("stored"); // CQFK afterwards
        QTest::addColumn<QString>("refusal"); // empty: saved without a word
        QTest::newRow("three decimals") << "0.125"
                                        << "0.125"
                                        << "";
        QTest::newRow("leading point, three decimals") << ".125"
                                                       << "0.125"
                                                       << "";
        QTest::newRow("four decimals") << ".1234"
                                       << "0.1234"
                                       << "";
        QTest::newRow("leading point, one decimal") << ".5"
                                                    << "0.50"
                                                    << "";
        QTest::newRow("trailing point") << "12."
                                        << "12.00"
                                        << "";
        QTest::newRow("letters are no key of the field") << "1a2"
                                                         << "12"
                                                         << "";
        QTest::newRow("five characters at most") << "123456"
                                                 << "12345"
                                                 << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("two points") << "1.2.3"
                                    << "0.10"
                                    << "借书单位金额不是有效数字：1.2.3";
    }
    // The fee per day is stored exactly as typed, all its decimals, or refused naming it
    // with the field kept; the settings keep what they held.
    void feeTypedIsStoredOrRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        TestTree tree(false);
        // CQFK is set first so that a refused save shows as the old value staying.
        IniFile(tree.state().settingsFile())
            .writeString(QStringLiteral("tsgcs"), QStringLiteral("CQFK"), QStringLiteral("0.10"));
        ScriptedInteraction ui;
        InitialParametersDialog dialog(tree.state());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // A name is given because an empty name is refused on its own and would hide the fee rule
        // under test.
        dialog.MaskEdittsgmc->setText(QStringLiteral("城东图书馆"));
        dialog.MaskEditfk->setFocus();
        // Select all and Backspace remove the loaded 0.10, so only the typed keys are in the
        // field.
        dialog.MaskEditfk->selectAll();
        QTest::keyClick(dialog.MaskEditfk, Qt::Key_Backspace);
        QTest::keyClicks(dialog.MaskEditfk, typed);
        // Tab leaves the field before the confirm button is pressed, as an operator would.
        QTest::keyClick(dialog.MaskEditfk, Qt::Key_Tab);
        dialog.Button1->click();
        // An accepted save shows nothing and hides the dialog; a refusal shows one message, keeps
        // the dialog open and puts the focus back on the fee field with the typed text intact.
        QCOMPARE(ui.texts(), refusal.isEmpty() ? QStringList() : QStringList { refusal });
        QCOMPARE(dialog.isVisible(), !refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QVERIFY(dialog.MaskEditfk->hasFocus());
            QCOMPARE(dialog.MaskEditfk->text(), typed);
        }
        QCOMPARE(IniFile(tree.state().settingsFile())
                     .readString(QStringLiteral("tsgcs"), QStringLiteral("CQFK")),
            stored);
    }

    // Every field is set away from its default and confirmed, then read back three ways: from
    // AppState, from the file, and through a second dialog on the same state.
    void savedValuesReloadAndTakeEffect()
    {
        TestTree tree(false);
        AppState &state = tree.state();
        ScriptedInteraction ui;
        {
            InitialParametersDialog dialog(state);
            dialog.MaskEdittsgmc->setText(QStringLiteral("城东图书馆"));
            dialog.MaskEdityzbm->setText(QStringLiteral("100010"));
            dialog.ComboBoxdkqcj->setCurrentIndex(3);
            dialog.ComboBoxdkqjk->setCurrentIndex(2);
            dialog.ComboBoxicklx->setCurrentIndex(5);
            dialog.RadioButtonxtlsh->setChecked(true);
            dialog.MaskEdittstm->setValue(12);
            dialog.MaskEditfk->setText(QStringLiteral("0.10"));
            dialog.CheckBoxlog->setChecked(true);
            dialog.RadioButtonjyfs->setChecked(true);
            dialog.RadioPayAtReturn->setChecked(true);
            dialog.MaskEditjsz->setValue(12);
            dialog.Button1->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(ui.texts(), QStringList());
        // The program-wide values follow at once.
        QCOMPARE(int(state.CardNoLength), 12);
        QCOMPARE(int(state.BarcodeLength), 12);
        QCOMPARE(state.OverdueDayMode, QStringLiteral("1"));
        QCOMPARE(state.ShelfNoMode, QStringLiteral("3"));
        QCOMPARE(state.FeeChargeMode, QStringLiteral("2"));
        QCOMPARE(int(state.FeePayTime), 1);

        const IniFile ini(state.settingsFile());
        // Beside each coded choice the file also holds its description text, under the key with SM
        // appended, as TSPJH and TSPJHSM.
        QCOMPARE(ini.readString(QStringLiteral("tsgcs"), QStringLiteral("TSPJHSM")),
            QStringLiteral("按流水号"));
        QCOMPARE(ini.readString(QStringLiteral("tsgcs"), QStringLiteral("JYFYSM")),
            QStringLiteral("借书记费"));
        QCOMPARE(ini.readString(QStringLiteral("tsgcs"), QStringLiteral("CQFK")),
            QStringLiteral("0.10"));

        // A second dialog on the same state loads what was saved, so each field makes the round
        // trip.
        InitialParametersDialog again(state);
        QCOMPARE(again.MaskEdittsgmc->text(), QStringLiteral("城东图书馆"));
        QCOMPARE(again.MaskEdityzbm->text(), QStringLiteral("100010"));
        QCOMPARE(again.ComboBoxdkqcj->currentText(), QStringLiteral("华南金卡"));
        QCOMPARE(again.ComboBoxdkqjk->currentText(), QStringLiteral("COM3"));
        QCOMPARE(again.ComboBoxicklx->currentText(), QStringLiteral("SLE4442"));
        QVERIFY(again.RadioButtonxtlsh->isChecked());
        QCOMPARE(again.MaskEdittstm->value(), 12);
        QCOMPARE(again.MaskEditfk->text(), QStringLiteral("0.10"));
        QVERIFY(again.CheckBoxlog->isChecked());
        QVERIFY(again.RadioButtonjyfs->isChecked());
        QVERIFY(again.RadioPayAtReturn->isChecked());
        QCOMPARE(again.MaskEditjsz->value(), 12);
    }

    // save is called directly; with an empty name it returns false after one information prompt,
    // and the dialog's result stays 0.
    void emptyNameIsRefused()
    {
        TestTree tree(false);
        ScriptedInteraction ui;
        InitialParametersDialog dialog(tree.state());
        dialog.MaskEditjsz->setValue(8);
        QVERIFY(!dialog.save());
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("图书馆名称不能为空！") });
        QCOMPARE(ui.prompts().constFirst().icon, MessageIcon::Information);
        QCOMPARE(dialog.result(), 0);
        // The value set in MaskEditjsz above must not reach the file: either no file exists or it
        // lacks JSZLEN, so a refused save writes no key.
        QVERIFY(!QFile::exists(tree.state().settingsFile())
            || !IniFile(tree.state().settingsFile())
                    .valueExists(QStringLiteral("tsgcs"), QStringLiteral("JSZLEN")));
    }

    // Every key goes into the one file in its order, those the file had keep their name and
    // place, and the file stays GBK with its own line ends, comment and other sections.
    void saveWritesEveryKey()
    {
        // The file starts in the older layout of kOldSettings, and a filled InitialParameters is
        // saved through the free function without any dialog.
        TestTree tree(false);
        AppState &state = tree.state();
        writeFile(state.settingsFile(), kOldSettings);
        InitialParameters p;
        p.libraryName = QStringLiteral("城东图书馆");
        p.address = QStringLiteral("东大街1号");
        p.phone = QStringLiteral("010-1234");
        p.postCode = QStringLiteral("100010");
        p.readerMaker = 3;
        p.readerPort = 2;
        p.cardType = 5;
        p.shelfNoMode = QStringLiteral("3");
        p.barcodeLength = 12;
        p.feePerDay = QStringLiteral("0.20");
        p.openDayCount = true;
        p.feeChargeMode = QStringLiteral("2");
        p.feePayTime = 1;
        p.cardNoLength = 12;
        saveInitialParameters(state, p);
        // Compared byte for byte. tsgmc and cqfk keep their lower-case names, their place and the
        // comment above them, and take the new values. The keys the file lacked follow in a fixed
        // order at the end of [tsgcs], before its blank line. [FORMTSGMAIN] and [other] are
        // untouched, and the text stays GBK with CR LF.
        QCOMPARE(readFile(state.settingsFile()),
            toGbk(QStringLiteral("[FORMTSGMAIN]\r\nSHOWDESK=1\r\n\r\n[tsgcs]\r\n; 本馆参数\r\n"
                                 "tsgmc=城东图书馆\r\ncqfk=0.20\r\nTXDZ=东大街1号\r\n"
                                 "LXDH=010-1234\r\nYZBM=100010\r\nTSPJH=3\r\n"
                                 "TSPJHSM=按流水号\r\nJYFY=2\r\nJYFYSM=借书记费\r\nJSFS=1\r\n"
                                 "ICKLX=5\r\ndkqcj=3\r\ndkqjk=2\r\nTXMLEN=12\r\nJSZLEN=12\r\n"
                                 "JFTX=1\r\n\r\n[other]\r\nx=1\r\n")));
        // saveInitialParameters updates AppState as well as the file.
        QCOMPARE(int(state.CardNoLength), 12);
    }

    // A settings file that cannot be written keeps every byte it had: the operator is told
    // which file, on 确定 as on closing with Yes, and the dialog stays open with what was
    // typed.
    void failedSaveKeepsTheFileAndIsTold_data()
    {
        // Each row names how the write fails and the reason the message must give for it.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder in the file's place") << "folder"
                                                      << "这个名字是一个文件夹，不是文件";
        QTest::newRow("read-only file system") << "read-only"
                                               << "它所在的磁盘是只读的";
        // Room for the file as it is and no more: a file written key by key would fill the
        // disk half way through the keys.
        QTest::newRow("disk full half way") << "full"
                                            << "磁盘已满";
    }
    void failedSaveKeepsTheFileAndIsTold()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        TestTree tree(false);
        AppState &state = tree.state();
        QString disk;
        // Only the folder row works without mounting; the others make a 64 KiB tmpfs under PubDir
        // and point PubDir into it, so settingsFile, read afterwards, lies on that small disk.
        if (failure != QLatin1String("folder")) {
            if (::geteuid() != 0)
                LECTORA_SKIP(QStringLiteral("mounting a small file system needs root"));
            disk = state.PubDir + QStringLiteral("disk");
            QVERIFY(QDir().mkpath(disk));
            QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                         { "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk }),
                0);
            state.PubDir = disk + QLatin1Char('/');
        }
        // The guard unmounts the disk on every way out of the test, including a failed check.
        const auto unmount = qScopeGuard([&] {
            if (!disk.isEmpty())
                QProcess::execute(QStringLiteral("umount"), { disk });
        });
        const QString file = state.settingsFile();
        // Near a page of the disk in size, so that the keys added take it over one.
        QByteArray old = kOldSettings + "[notes]\r\n; ";
        // The padding makes old exactly 4000 bytes: the x's fill 4000 less the current size less
        // 2, and the closing CR LF adds those 2.
        old += QByteArray(4000 - old.size() - 2, 'x') + "\r\n";
        // For the folder row a directory takes the settings file's path, so it cannot be written
        // as a file.
        if (failure == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(file));
        else
            writeFile(file, old);
        // Kept to show that a failed save leaves AppState as it was.
        const int cardNoLength = state.CardNoLength;
        // The dialog is built before the disk is made read-only or full, so it still reads the old
        // file.
        InitialParametersDialog dialog(state);
        if (failure == QLatin1String("read-only")) {
            QCOMPARE(QProcess::execute(QStringLiteral("mount"), { "-o", "remount,ro", disk }), 0);
        } else if (failure == QLatin1String("full")) {
            QFile filler(disk + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            // Whole pages are written until a write falls short, which fills the disk.
            while (filler.write(block) == block.size()) { }
            // One page free: the file's size once more, not the size it grows to.
            QVERIFY(filler.resize(filler.size() / 4096 * 4096 - 4096));
        }
        // The folder's listing, hidden files included, so that afterwards no extra file may be
        // found beside the settings file.
        const QStringList before
            = QDir(state.PubDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        ScriptedInteraction ui;
        dialog.show();
        dialog.MaskEdittsgmc->setText(QStringLiteral("城东图书馆"));
        dialog.MaskEditjsz->setValue(12);
        // Confirm fails and is told. The Yes preset answers the question that Escape raises, and
        // that second save fails and is told again, which gives the three texts below.
        dialog.Button1->click();
        ui.answer(QMessageBox::Yes);
        QTest::keyClick(&dialog, Qt::Key_Escape);

        const QString told
            = QStringLiteral("设置没有保存：设置文件“%1”写不进去，%2。原有的设置不变。")
                  .arg(QDir::toNativeSeparators(file), reason);
        QCOMPARE(ui.texts(),
            (QStringList { told, QStringLiteral("   参数已经修改，保存这些设置吗？   "), told }));
        QCOMPARE(ui.prompts().at(0).icon, MessageIcon::Error);
        QCOMPARE(ui.prompts().at(2).icon, MessageIcon::Error);
        // After both failures the dialog is still open and unaccepted, the typed value is kept and
        // AppState is unchanged.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(dialog.MaskEditjsz->value(), 12);
        QCOMPARE(int(state.CardNoLength), cardNoLength);
        if (failure == QLatin1String("folder"))
            QVERIFY(QFileInfo(file).isDir());
        else
            QCOMPARE(readFile(file), old);
        // Nothing half written is left beside it.
        QCOMPARE(
            QDir(state.PubDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            before);
    }

    // Each row changes one kind of control, or none. Cancel asks to save only after a change, and
    // the No answer closes the dialog rejected with ShelfNoMode still 1.
    void closingAsksOnlyAfterAChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("option") << "radio" << true;
        QTest::newRow("check box") << "check" << true;
        QTest::newRow("list") << "list" << true;
    }
    void closingAsksOnlyAfterAChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, asks);
        TestTree tree(false);
        ScriptedInteraction ui;
        InitialParametersDialog dialog(tree.state());
        if (change == QLatin1String("radio"))
            dialog.RadioButtondyzrz->setChecked(true);
        else if (change == QLatin1String("check"))
            dialog.CheckBoxlog->setChecked(true);
        else if (change == QLatin1String("list"))
            dialog.ComboBoxicklx->setCurrentIndex(2);
        if (asks)
            ui.answer(QMessageBox::No);
        dialog.BitBtnCancel->click();
        QCOMPARE(ui.texts().size(), asks ? 1 : 0);
        if (asks)
            QCOMPARE(
                ui.texts().constFirst(), QStringLiteral("   参数已经修改，保存这些设置吗？   "));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(tree.state().ShelfNoMode, QStringLiteral("1"));
    }

    // Enter on a choice among the fields (a radio button, the check box) moves on as Tab
    // does, the choice kept; the keys typed next go where it moved.
    void enterOnAChoiceMovesOn_data()
    {
        // One row per radio button and per check box, each found by its object name.
        QTest::addColumn<QString>("choice");
        for (const char *name :
            { "RadioButtonFLH", "RadioButtondyzrz", "RadioButtonxtlsh", "CheckBoxlog",
                "RadioButtonjycq", "RadioButtonjyfs", "RadioPayNextLoan", "RadioPayAtReturn" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void enterOnAChoiceMovesOn()
    {
        QFETCH(QString, choice);
        TestTree tree(false);
        ScriptedInteraction ui;
        InitialParametersDialog dialog(tree.state());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *button = dialog.findChild<QAbstractButton *>(choice);
        QVERIFY(button);
        // The one it stands on is the checked one, as Tab reaches a group.
        if (qobject_cast<QRadioButton *>(button))
            button->setChecked(true);
        const bool checked = button->isChecked();
        button->setFocus(Qt::TabFocusReason);
        // Tab from the button shows which widget comes next; the test then returns to the button
        // and checks that Return reaches that same widget.
        QTest::keyClick(button, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        QVERIFY(next && next != button);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), next);
        // Return neither toggles the choice nor presses the dialog's default button, which would
        // close it.
        QCOMPARE(button->isChecked(), checked);
        QVERIFY(dialog.isVisible());
        // Typed on: the keys reach the control Enter moved to.
        if (auto *spin = qobject_cast<QSpinBox *>(next)) {
            QTest::keyClicks(spin, "12");
            QCOMPARE(spin->value(), 12);
        } else if (auto *line = qobject_cast<QLineEdit *>(next)) {
            QTest::keyClicks(line, "1");
            QVERIFY(line->text().endsWith(u'1'));
        }
    }
};

QTEST_MAIN(TestInitialParameters)
#include "tst_initial_parameters.moc"
