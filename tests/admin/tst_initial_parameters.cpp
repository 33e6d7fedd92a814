#include "admin/initial_parameters.h"
#include "admin/initial_parameters_window.h"
#include "platform/ini_file.h"
#include "test_tree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

class TestInitialParameters : public QObject
{
    Q_OBJECT

private slots:
    void defaultsWithoutSettingsFile()
    {
        TestTree tree(false);
        QFile::remove(tree.state().settingsFile());
        ScriptedInteraction ui;
        TFormtsgcsh dialog(tree.state());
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
        QVERIFY(!dialog.changed());
    }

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

    void feeFieldTakesOnlyAnAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("two decimals") << "0.25" << true;
        QTest::newRow("three decimals") << "0.125" << false;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("letter") << "1a" << false;
        QTest::newRow("minus") << "-1" << false;
        QTest::newRow("too long") << "123456" << false;
    }
    void feeFieldTakesOnlyAnAmount()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        TestTree tree(false);
        TFormtsgcsh dialog(tree.state());
        dialog.MaskEditfk->clear();
        QTest::keyClicks(dialog.MaskEditfk, typed);
        QCOMPARE(dialog.MaskEditfk->text() == typed, accepted);
    }

    void savedValuesReloadAndTakeEffect()
    {
        TestTree tree(false);
        AppState &state = tree.state();
        ScriptedInteraction ui;
        {
            TFormtsgcsh dialog(state);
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
        QCOMPARE(ini.readString(QStringLiteral("tsgcs"), QStringLiteral("TSPJHSM")),
            QStringLiteral("按流水号"));
        QCOMPARE(ini.readString(QStringLiteral("tsgcs"), QStringLiteral("JYFYSM")),
            QStringLiteral("借书记费"));
        QCOMPARE(ini.readString(QStringLiteral("tsgcs"), QStringLiteral("CQFK")),
            QStringLiteral("0.10"));

        TFormtsgcsh again(state);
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

    void emptyNameIsRefused()
    {
        TestTree tree(false);
        ScriptedInteraction ui;
        TFormtsgcsh dialog(tree.state());
        dialog.MaskEditjsz->setValue(8);
        QVERIFY(!dialog.save());
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("图书馆名称不能为空！") });
        QCOMPARE(ui.prompts().constFirst().icon, MessageIcon::Information);
        QCOMPARE(dialog.result(), 0);
        QVERIFY(!QFile::exists(tree.state().settingsFile())
            || !IniFile(tree.state().settingsFile())
                    .valueExists(QStringLiteral("tsgcs"), QStringLiteral("JSZLEN")));
    }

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
        TFormtsgcsh dialog(tree.state());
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
};

QTEST_MAIN(TestInitialParameters)
#include "tst_initial_parameters.moc"
