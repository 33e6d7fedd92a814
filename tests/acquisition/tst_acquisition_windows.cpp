// Wiring of the acquisition windows: an order typed in the ordering window, accepted in
// the acceptance window, waits for cataloguing; vouchers stay on their tab.

#include "acquisition/acceptance_window.h"
#include "acquisition/book_ordering_window.h"
#include "acquisition/order_fields_panel.h"
#include "acquisition/purchase_accounting_window.h"
#include "catalog/cataloguing.h"
#include "platform/database.h"
#include "shell/app_state.h"

#include "test_tree.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace lectora;

namespace {

void type(OrderFieldsPanel *panel, const QString &field, const QString &text)
{
    QLineEdit *edit = panel->edit(field);
    QVERIFY2(edit, qPrintable(field));
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestAcquisitionWindows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestTree> m_tree;
    std::unique_ptr<test::ScriptedInteraction> m_ui;
    QSqlDatabase db() const { return m_tree->db(); }

private slots:
    void init()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        m_tree->state().WorkDate = QDate(2026, 12, 14);
        m_ui = std::make_unique<test::ScriptedInteraction>();
    }
    void cleanup()
    {
        m_ui.reset();
        m_tree.reset();
    }

    void orderAcceptCatalogue()
    {
        {
            TFormtsgtszd ordering(m_tree->state(), db());
            ordering.show();
            ordering.frame.SpeedButtonadd->click();
            type(ordering.Panel1, "TITLE", "计算机网络");
            type(ordering.Panel1, "FBS", "0");
            type(ordering.Panel1, "DYZRZ", "谢希仁");
            type(ordering.Panel1, "ISBN", "7-121-12345-6");
            ordering.frame.Buttonyes->click();
            QCOMPARE(m_ui->texts(), QStringList { "预定册数必须是不小于1的整数!" });
            QVERIFY(ordering.frame.controller->isEditing());
            type(ordering.Panel1, "FBS", "4");
            type(ordering.Panel1, "YDJG", "39.8");
            ordering.frame.Buttonyes->click();
            QVERIFY(!ordering.frame.controller->isEditing());
            QCOMPARE(scalar(db(),
                         "SELECT COUNT(*) FROM TSG_TSZD WHERE ZKYF = 0 AND YDRQ = "
                         "'2026-12-14' AND ZDRY IS NOT NULL")
                         .toInt(),
                1);
        }
        m_ui->clear();
        TFormtsgxsdj acceptance(m_tree->state(), db());
        acceptance.show();
        acceptance.frame.SpeedButtonedit->click();
        QVERIFY(acceptance.frame.controller->isEditing());
        QCOMPARE(acceptance.Panel1->edit("DGRQ")->text(), "2026-12-14");
        type(acceptance.Panel1, "SDSL", "3");
        acceptance.frame.Buttonyes->click();
        QCOMPARE(m_ui->texts(), QStringList { "总括登记号不能为空！" });
        QVERIFY(acceptance.frame.controller->isEditing());

        // A failure inside the transfer keeps what was typed and writes nothing.
        m_ui->clear();
        type(acceptance.Panel1, "ZDH", "0012");
        execSql(db(),
            "CREATE TRIGGER refuse BEFORE INSERT ON TSG_TSDJ BEGIN SELECT "
            "RAISE(ABORT, 'disk full'); END");
        m_ui->answer(QMessageBox::Yes);
        acceptance.frame.Buttonyes->click();
        QVERIFY(acceptance.frame.controller->isEditing());
        QCOMPARE(acceptance.Panel1->edit("ZDH")->text(), "0012");
        QCOMPARE(acceptance.frame.StatusBar1->currentMessage(), "验收转库失败..");
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSDJ").toInt(), 0);
        QCOMPARE(scalar(db(), "SELECT IFNULL(ZDH, '') FROM TSG_TSZD").toString(), "");

        execSql(db(), "DROP TRIGGER refuse");
        m_ui->clear();
        m_ui->answer(QMessageBox::Yes);
        acceptance.frame.Buttonyes->click();
        QVERIFY(!acceptance.frame.controller->isEditing());
        QCOMPARE(m_ui->texts().first(), "将新书《计算机网络》转入新书登记库吗?  ");
        QVERIFY(!acceptance.frame.controller->hasRows());
        const SearchStatement pick = newBookStatement({});
        QCOMPARE(
            stringColumn(db(), QStringLiteral("SELECT TITLE FROM (%1)").arg(pick.sql), pick.values),
            QStringList { "计算机网络" });
    }

    void vouchersStayOnTheirTab()
    {
        Tformtsgcgjz window(m_tree->state(), db());
        window.show();
        QVERIFY(!window.SpeedButtonll->isEnabled());
        window.showKind(VoucherKind::Periodicals);
        window.frame.SpeedButtonadd->click();
        // Changing tabs is refused while a voucher is edited.
        QVERIFY(!window.showKind(VoucherKind::Books));
        type(window.Panel1, "FPNO", "P-7");
        type(window.Panel1, "FBS", "12");
        type(window.Panel1, "CGJE", "360");
        window.frame.Buttonyes->click();
        QVERIFY(!window.frame.controller->isEditing());
        QVERIFY(window.frame.controller->hasRows());
        QCOMPARE(window.frame.StatusBar1->currentMessage(), "写数据成功。");
        QVERIFY(window.showKind(VoucherKind::Books));
        QVERIFY(!window.frame.controller->hasRows());
        QCOMPARE(scalar(db(), "SELECT SJLB FROM TSG_TSJF WHERE FPNO = 'P-7'").toString(), "1");
        QCOMPARE(voucherBrowseColumns(VoucherKind::Periodicals).at(5).field, "gsdz");
    }
};

QTEST_MAIN(TestAcquisitionWindows)
#include "tst_acquisition_windows.moc"
