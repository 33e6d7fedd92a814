// Every print of the acquisition windows, reached as the operator reaches it: the window
// opened over a library of realistic rows (long titles and unit names, 9-digit money,
// enough rows for two pages), 打印 pressed (in 图书发放统计 after a count on its tab), the
// print dialog taken as it opens on a fresh installation, with the columns one usually
// ticks and with 全选, on the paper it opens with; what it prints is read back from the
// PDF (test/print_oracle.h).

#include "print_oracle.h"

#include "acquisition/acceptance_window.h"
#include "acquisition/book_ordering_window.h"
#include "acquisition/distribution_statistics_window.h"
#include "acquisition/distribution_window.h"
#include "acquisition/order_dialogs.h"
#include "acquisition/purchase_accounting_window.h"
#include "platform/sql_query.h"
#include "shell/edit_window_frame.h"
#include "test_tree.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace lectora;

namespace {

// The day the tests are run on: every row lies in the ten days before it, the range the
// list dialogs open with.
const QDate kToday(2026, 3, 20);
const QString kTitle = QStringLiteral("计算机网络（第3版）");

enum Print { TitleDetail, PaymentDetail, Funds, Orders, Registration, Distribution };

double money(double value)
{
    return qRound64(value * 100) / 100.0;
}

// 40 distribution rows, vouchers and orders over the ten days before kToday.
void fillLibrary(QSqlDatabase db)
{
    const QString longTitle
        = QStringLiteral("现代科学家的故事与图书馆学研究").repeated(7).left(100);
    const QStringList units { "中国科学院计算技术研究所信息中心资料室",
        "北京市海淀区第一实验小学图书馆", "清华大学图书馆", "第二分馆" };
    QList<QVariantList> handedOut, vouchers, orders, register_;
    for (int i = 0; i < 40; ++i) {
        const QDate day = kToday.addDays(-(i % 10));
        const QString title = i % 4 == 0 ? kTitle
            : i % 4 == 1                 ? longTitle
                         : QStringLiteral("数据库系统概论（第%1版）").arg(i);
        const double price = i == 5 ? 123456789.12 : money(12.5 + i * 3.17);
        const int copies = 1 + i % 5;
        handedOut << QVariantList { QStringLiteral("ff%1").arg(i, 3, 10, QLatin1Char('0')), title,
            price, copies, money(price * copies), day, units.at((i / 4 + i) % units.size()),
            i % 3 == 0 ? QStringLiteral("内部转帐") : QStringLiteral("银行转帐"),
            QStringLiteral("北京市海淀区中关村南四街四号"), QStringLiteral("100190"),
            QStringLiteral("欧阳明月"), QStringLiteral("Z%1").arg(i, 4, 10, QLatin1Char('0')) };
        vouchers << QVariantList { QStringLiteral("jf%1").arg(i), QStringLiteral("0"),
            QStringLiteral("D%1").arg(i, 5, 10, QLatin1Char('0')), day,
            QStringLiteral("F%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("新华书店北京发行所"), copies, 1 + i % 3,
            i == 5       ? 123456789.12
                : i == 6 ? 2065.35
                         : price,
            QStringLiteral("银行转帐"), QStringLiteral("年度采购") };
        orders << QVariantList { QStringLiteral("o%1").arg(i), title, QStringLiteral("TP311.13"),
            price, copies, day, QStringLiteral("欧阳明月"), QStringLiteral("高等教育出版社"),
            QStringLiteral("978-7-04-0%1").arg(i, 5, 10, QLatin1Char('0')) };
        register_ << QVariantList { QStringLiteral("rk%1").arg(i, 3, 10, QLatin1Char('0')),
            QStringLiteral("o%1").arg(i), title, QStringLiteral("欧阳明月"),
            QStringLiteral("TP311.13"), price, copies, copies - i % 2, day,
            QStringLiteral("%1").arg(1000 + i), QStringLiteral("新华书店北京发行所") };
    }
    test::insertRows(db, "TSG_TSFF",
        { "FFSJH", "TITLE", "YDJG", "FBS", "JINE", "JZRQ", "GMDW", "FKFS", "ADDR", "ZIP", "SJR",
            "ZPBH" },
        handedOut);
    test::insertRows(db, "TSG_TSJF",
        { "SJH", "SJLB", "ZKDJNO", "JZDATE", "FPNO", "LYSOURCE", "FBS", "QKCS", "CGJE", "FKFS",
            "JZMEMO" },
        vouchers);
    test::insertRows(db, "TSG_TSDJ",
        { "SJHRK", "SJH", "TITLE", "DYZRZ", "FLH", "YDJG", "FBS", "SDSL", "DGRQ", "ZDH", "FXDW" },
        register_);
    test::insertRows(db, "TSG_TSZD",
        { "SJH", "TITLE", "FLH", "YDJG", "FBS", "YDRQ", "DYZRZ", "CBS", "ISBN" }, orders);
}

} // namespace

class TestAcquisitionPrints : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestTree> m_tree;
    std::unique_ptr<test::FixedClock> m_clock;

private slots:
    void initTestCase()
    {
        m_clock = std::make_unique<test::FixedClock>(QDateTime(kToday, QTime(12, 0), Qt::UTC));
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        m_tree->state().WorkDate = kToday;
        fillLibrary(m_tree->db());
    }
    void cleanupTestCase()
    {
        m_tree.reset();
        m_clock.reset();
    }

    void printHoldsTheScreen_data();
    void printHoldsTheScreen();
};

void TestAcquisitionPrints::printHoldsTheScreen_data()
{
    QTest::addColumn<int>("print");
    QTest::addColumn<QStringList>("ticks");
    struct Row
    {
        QString name;
        int print;
        QStringList usual; // the columns one ticks; none: all the grid shows
    };
    const QList<Row> prints {
        { "订阅明细表 (图书发放统计 图书明细)", TitleDetail, {} },
        { "银行转帐明细表 (图书发放统计 转帐明细)", PaymentDetail, {} },
        { "打印经费清单", Funds, { "总括登记号", "发行者", "册数", "图书种数", "金额" } },
        { "图书征订清单", Orders, { "正题名", "预订价格", "预订册数", "合计" } },
        { "新书登记清单", Registration, { "正题名", "预订价格", "实到册数", "金额" } },
        { "图书发放清单", Distribution, { "正题名", "数量", "金额", "购发单位" } },
    };
    for (const Row &p : prints) {
        QTest::newRow(qPrintable(p.name + QStringLiteral("|as opened")))
            << p.print << QStringList {};
        if (!p.usual.isEmpty())
            QTest::newRow(qPrintable(p.name + QStringLiteral("|usual"))) << p.print << p.usual;
        QTest::newRow(qPrintable(p.name + QStringLiteral("|全选")))
            << p.print << QStringList { QStringLiteral("全选") };
    }
}

// Each print, on the paper it opens with: what it prints holds every chosen column and
// value, as the window shows them, or it is refused with the note and prints nothing.
void TestAcquisitionPrints::printHoldsTheScreen()
{
    QFETCH(int, print);
    QFETCH(QStringList, ticks);
    LECTORA_REQUIRE_TOOLS("pdftotext", "pdftoppm");
    test::ScriptedInteraction ui;
    const QTableView *screen = nullptr;
    bool judged = false;
    auto judge = [&](QDialog &dialog) {
        // The list dialogs read the range the window's rows were entered in.
        auto *from = dialog.findChild<QDateEdit *>(QStringLiteral("DateTimePicker1"));
        auto *to = dialog.findChild<QDateEdit *>(QStringLiteral("DateTimePicker2"));
        const bool list = from && to;
        if (list) {
            from->setDate(kToday.addDays(-10));
            to->setDate(kToday);
        }
        test::judgeChosenPrint(dialog, ticks, ui, screen, !list);
        judged = true;
        return int(QDialog::Rejected);
    };

    if (print == TitleDetail || print == PaymentDetail) {
        DistributionWindow window(m_tree->state(), m_tree->db());
        window.show();
        ui.onDialog([&](QDialog &dialog) {
            auto &statistics = static_cast<DistributionStatisticsDialog &>(dialog);
            statistics.DateTimePicker1->setDate(kToday.addDays(-10));
            statistics.DateTimePicker2->setDate(kToday);
            if (print == TitleDetail) {
                statistics.Edittitle->setText(kTitle);
                screen = statistics.DBGrid1;
            } else {
                statistics.PageControl1->setCurrentIndex(1);
                statistics.ComboBoxfkfs->setCurrentText(QStringLiteral("银行转帐"));
                screen = statistics.DBGrid2;
            }
            statistics.SpeedButtontj->click();
            [&] { QVERIFY(screen->model()->rowCount() > 1); }();
            ui.onDialog(judge);
            statistics.SpeedButtonPrint->click();
            return int(QDialog::Rejected);
        });
        window.SpeedButtontj->click();
    } else if (print == Funds) {
        // The vouchers are seen one at a time and as a list through 浏览: that list is
        // the screen the page is compared with.
        PurchaseAccountingWindow window(m_tree->state(), m_tree->db());
        window.show();
        ui.onDialog([&](QDialog &dialog) {
            screen = static_cast<ListBrowseDialog &>(dialog).DBGrid1;
            ui.onDialog(judge);
            window.frame.SpeedButtonPrint->click();
            return int(QDialog::Rejected);
        });
        window.SpeedButtonll->click();
    } else if (print == Orders) {
        BookOrderingWindow window(m_tree->state(), m_tree->db());
        window.show();
        screen = window.frame.DBGrid1;
        ui.onDialog(judge);
        window.frame.SpeedButtonPrint->click();
    } else if (print == Registration) {
        AcceptanceWindow window(m_tree->state(), m_tree->db());
        window.show();
        window.frame.PageControl1->setCurrentWidget(window.TabSheet2);
        screen = window.DBGrid2;
        ui.onDialog(judge);
        window.SpeedButtonPrint->click();
    } else {
        DistributionWindow window(m_tree->state(), m_tree->db());
        window.show();
        screen = window.frame.DBGrid1;
        ui.onDialog(judge);
        window.frame.SpeedButtonPrint->click();
    }
    QVERIFY(judged);
}

QTEST_MAIN(TestAcquisitionPrints)
#include "tst_acquisition_prints.moc"
