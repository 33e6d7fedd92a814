/*
 * Tests the acquisition flow against a fresh test database for each test. An order is saved,
 * checked, accepted into the register and found by cataloguing. The entry checks of orders,
 * acceptance and vouchers are exercised, along with money parsing to the fen and the storage of
 * vouchers by kind. The order and registration list print dialogs are tested for their rows,
 * totals, PDF output and settings handling. Helpers snapshot tables and read texts out of laid-out
 * report documents.
 */
#include "acquisition/acceptance.h"
#include "acquisition/acquisition_list_print_dialogs.h"
#include "acquisition/orders.h"
#include "acquisition/vouchers.h"
#include "catalog/cataloguing.h"

#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/report/document.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "test_tree.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace lectora;

namespace {

// Builds an order record for the given title, copies and price. The author and ISBN are the same
// for every test.
AcquisitionRecord order(const QString &title, const QVariant &copies, const QVariant &price)
{
    AcquisitionRecord o;
    o.insert("TITLE", title);
    o.insert("DYZRZ", "谢希仁");
    o.insert("ISBN", "7-121-12345-6");
    o.insert("FBS", copies);
    o.insert("YDJG", price);
    return o;
}

QStringList tableRows(QSqlDatabase db)
{
    // Snapshots the order table, then the register table, as one text row per record. IFNULL turns
    // NULL into an empty part, so two snapshots compare equal exactly when the listed columns
    // match.
    return stringColumn(db,
               "SELECT SJH || '|' || IFNULL(ZKYF,'') || '|' || IFNULL(ZDH,'') || '|' || "
               "IFNULL(SDSL,'') FROM TSG_TSZD ORDER BY SJH")
        + stringColumn(db, "SELECT SJHRK || '|' || IFNULL(SJH,'') FROM TSG_TSDJ ORDER BY SJHRK");
}

// All texts of a laid-out document, page by page.
QStringList documentTexts(const report::Document &document)
{
    QStringList texts;
    for (const report::DocPage &page : document.allPages())
        for (const report::DocItem &item : page.items)
            if (item.kind == report::DocItem::Kind::Text && !item.text.isEmpty())
                texts << item.text;
    return texts;
}

QString itemText(const report::Document &document, const QString &name)
{
    // Returns the text of the first item with that name across all pages. An empty result cannot
    // tell a blank item from a missing one.
    for (const report::DocPage &page : document.allPages())
        for (const report::DocItem &item : page.items)
            if (item.name == name)
                return item.text;
    return {};
}

} // namespace

class TestAcquisition : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and dropped in cleanup, so no test sees another's rows.
    std::unique_ptr<test::TestTree> m_tree;
    QSqlDatabase db() const { return m_tree->db(); }
    AppState &state() { return m_tree->state(); }

    // An order placed, completed and accepted; returns the register key.
    QString acceptNew(const QString &title, const QString &zdh, const QString &arrivalDate,
        int copies, const QString &price)
    {
        // The order is saved before the acceptance fields are added, so acceptance works on a
        // record that already exists in the orders.
        AcquisitionRecord o = newOrder(state(), {}, false);
        o.insert(order(title, copies, price));
        saveOrder(db(), o);
        o.insert("ZDH", zdh);
        o.insert("SDSL", copies);
        o.insert("DGRQ", arrivalDate);
        return acceptOrder(db(), o);
    }

private slots:
    void init()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        // The work date is fixed so that the dates the code fills in (YDRQ, DGRQ, JZDATE) can be
        // compared exactly.
        state().WorkDate = QDate(2026, 12, 14);
    }
    void cleanup() { m_tree.reset(); }

    // An accepted order is marked, stays in the orders and has exactly one register row,
    // which cataloguing lists as a new book; a failure before the commit changes nothing
    // and the same order can then be accepted.
    void orderToCatalogue()
    {
        // Runs the whole cycle on a single order: five copies ordered at 39.8, then three of them
        // accepted.
        AcquisitionRecord o = newOrder(state(), {}, false);
        o.insert(order("计算机网络", "5", "39.8"));
        QVERIFY(checkOrder(o).ok);
        saveOrder(db(), o);
        QCOMPARE(scalar(db(), "SELECT YDRQ FROM TSG_TSZD").toString(), "2026-12-14");

        o = orderForAcceptance(state(), o);
        o.insert("ZDH", "0012");
        o.insert("SDSL", "3");
        QVERIFY(checkAcceptance(o).ok);
        QVERIFY(!arrivedExceedsOrdered(o));

        const QStringList before = tableRows(db());
        // The callback throws before the commit. The snapshot taken before the failed call must
        // still match afterwards, which proves the failure left both tables untouched.
        QVERIFY_THROWS_EXCEPTION(DbError, acceptOrder(db(), o, [] {
            throw DbError(EngineError::Locked, QStringLiteral("disk full"));
        }));
        QCOMPARE(tableRows(db()), before);

        const QString key = acceptOrder(db(), o);
        QVERIFY(key.startsWith("RK"));
        // ZKYF set to 1 marks the order as accepted. The register row keeps the ordered FBS of 5
        // next to the arrived SDSL of 3.
        QCOMPARE(
            scalar(db(), "SELECT ZKYF FROM TSG_TSZD WHERE SJH = ?", { o.value("SJH") }).toInt(), 1);
        QSqlQuery row = execSql(db(), "SELECT * FROM TSG_TSDJ WHERE SJHRK = ?", { key });
        QVERIFY(row.next());
        QCOMPARE(row.value("SJH").toString(), o.value("SJH").toString());
        QCOMPARE(row.value("FBS").toInt(), 5);
        QCOMPARE(row.value("SDSL").toInt(), 3);
        QCOMPARE(row.value("DGRQ").toString(), "2026-12-14");
        // A new register row starts with BMYN 0 and no ZPYZ, which is the state in which
        // newBookStatement picks it up.
        QCOMPARE(row.value("BMYN").toInt(), 0);
        QVERIFY(row.value("ZPYZ").isNull());

        // Wrapping pick.sql as a subquery shows that the register key is the only row cataloguing
        // offers.
        const SearchStatement pick = newBookStatement({});
        QCOMPARE(
            stringColumn(db(), QStringLiteral("SELECT SJHRK FROM (%1)").arg(pick.sql), pick.values),
            QStringList { key });

        // Deleting the accepted order asks first and leaves the register row.
        QVERIFY(orderDeleteQuestion(db(), o.value("SJH").toString()).contains("已验收"));
        QVERIFY(!orderEditQuestion(db(), o.value("SJH").toString()).isEmpty());
        // After the delete, the register still holds its single row.
        deleteOrder(db(), o.value("SJH").toString());
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TSDJ").toInt(), 1);
    }

    // An arrival never ordered carries an "RK" key and no order date into the register.
    void arrivalWithoutOrder()
    {
        // The arrival has no ordered copies (a null QVariant), so only SDSL carries a count.
        AcquisitionRecord a = newArrival(state());
        a.insert(order("数据结构", QVariant(), "28"));
        a.insert("ZDH", "7");
        a.insert("SDSL", "2");
        QVERIFY(checkAcceptance(a).ok);
        acceptOrder(db(), a);
        QVERIFY(scalar(db(), "SELECT SJH FROM TSG_TSDJ").toString().startsWith("RK"));
        QVERIFY(scalar(db(), "SELECT YDRQ FROM TSG_TSZD").isNull());
    }

    void entryChecks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");

        // These two messages are shared by several rows, because the range check and the integer
        // check both fall back to the same text.
        const QString copies = QStringLiteral("预定册数必须是不小于1的整数!");
        const QString price = QStringLiteral("预订价格必须是不小于0的数!");
        QTest::newRow("order: five copies") << "order"
                                            << "FBS"
                                            << "5"
                                            << "";
        QTest::newRow("order: no copies") << "order"
                                          << "FBS"
                                          << ""
                                          << "预定册数不能为空!";
        QTest::newRow("order: zero copies") << "order"
                                            << "FBS"
                                            << "0" << copies;
        QTest::newRow("order: negative copies") << "order"
                                                << "FBS"
                                                << "-2" << copies;
        QTest::newRow("order: half a copy") << "order"
                                            << "FBS"
                                            << "1.5" << copies;
        QTest::newRow("order: copies in words") << "order"
                                                << "FBS"
                                                << "五" << copies;
        QTest::newRow("order: free") << "order"
                                     << "YDJG"
                                     << "0"
                                     << "";
        // An empty price passes the check, while an empty copy count does not.
        QTest::newRow("order: no price") << "order"
                                         << "YDJG"
                                         << ""
                                         << "";
        QTest::newRow("order: negative price") << "order"
                                               << "YDJG"
                                               << "-0.01" << price;
        QTest::newRow("order: price in words") << "order"
                                               << "YDJG"
                                               << "abc" << price;
        // A row brought over without its key cannot be written back over itself.
        QTest::newRow("order: no record key") << "order"
                                              << "SJH"
                                              << ""
                                              << "征订记录没有记录号（SJH），不能保存。";
        QTest::newRow("accept: no record key") << "accept"
                                               << "SJH"
                                               << ""
                                               << "征订记录没有记录号（SJH），不能保存。";
        QTest::newRow("accept: no register number") << "accept"
                                                    << "ZDH"
                                                    << ""
                                                    << "总括登记号不能为空！";
        QTest::newRow("accept: none arrived") << "accept"
                                              << "SDSL"
                                              << "0"
                                              << "实到册数不能小于1";
        QTest::newRow("accept: arrived empty") << "accept"
                                               << "SDSL"
                                               << ""
                                               << "实到册数不能小于1";
        QTest::newRow("accept: part of a copy") << "accept"
                                                << "SDSL"
                                                << "2.5"
                                                << "实到册数必须是整数!";
        QTest::newRow("accept: negative price") << "accept"
                                                << "YDJG"
                                                << "-3" << price;
        QTest::newRow("voucher: no number") << "voucher"
                                            << "FPNO"
                                            << ""
                                            << "票据号不能为空";
        // The leading and trailing spaces belong to the expected message and are compared as
        // written.
        QTest::newRow("voucher: no copies") << "voucher"
                                            << "FBS"
                                            << ""
                                            << "  图书册数不能为空!   ";
        QTest::newRow("voucher: zero copies") << "voucher"
                                              << "FBS"
                                              << "0"
                                              << "图书册数必须是不小于1的整数!";
        QTest::newRow("voucher: no amount") << "voucher"
                                            << "CGJE"
                                            << ""
                                            << "  采购金额不能为空!   ";
        QTest::newRow("voucher: negative amount") << "voucher"
                                                  << "CGJE"
                                                  << "-1"
                                                  << "采购金额必须是不小于0的数!";
        QTest::newRow("voucher: titles in words") << "voucher"
                                                  << "QKCS"
                                                  << "x"
                                                  << "种数必须是不小于0的整数!";
    }

    // Whole copies of at least 1, prices not below 0; the first failing check speaks.
    void entryChecks()
    {
        // Starts from a record that passes all checks, then overwrites a single field with the
        // typed text. The expected message is therefore the one for that field alone.
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        AcquisitionRecord r;
        EntryCheck check;
        if (kind == QLatin1String("voucher")) {
            r = newVoucher(state(), VoucherKind::Books);
            r.insert("FPNO", "F001");
            r.insert("FBS", "10");
            r.insert("CGJE", "120.5");
            r.insert(field, typed);
            check = checkVoucher(VoucherKind::Books, r);
        } else {
            r = order("计算机网络", "5", "39.8");
            r.insert("SJH", "20261214000001");
            r.insert("ZDH", "0012");
            r.insert("SDSL", "3");
            r.insert(field, typed);
            check = kind == QLatin1String("order") ? checkOrder(r) : checkAcceptance(r);
        }
        QCOMPARE(check.message, message);
        // An empty expected message means the check must pass. Otherwise the check must fail and
        // put focus on the field that was changed.
        QCOMPARE(check.ok, message.isEmpty());
        if (!check.ok)
            QCOMPARE(check.focusField, field);
    }

    // Money is kept to the fen; more copies arriving than ordered is asked about.
    void moneyAndCounts()
    {
        // 39.805 becomes 3981 fen, so a half fen rounds up here. Spaces and thousands separators
        // are accepted, a unit suffix makes the whole entry invalid, and 1e7 yuan gives 1000000000
        // fen.
        QCOMPARE(parseMoneyFen(typedNumber("39.805")), std::optional<qint64>(3981));
        QCOMPARE(parseMoneyFen(typedNumber(" 1,234.5 ")), std::optional<qint64>(123450));
        QCOMPARE(parseMoneyFen(typedNumber(1e7)), std::optional<qint64>(1000000000));
        QCOMPARE(parseMoneyFen(typedNumber("12元")), std::nullopt);
        QCOMPARE(moneyText(3980), "39.80");
        AcquisitionRecord o = order("计算机网络", "2", "0.1");
        o.insert("SDSL", "3");
        // Three copies arriving against two ordered counts as too many, and the question quotes
        // both numbers.
        QVERIFY(arrivedExceedsOrdered(o));
        QCOMPARE(arrivedExceedsQuestion(o), "实到册数(3)多于预订册数(2)，确定验收吗?");
        QCOMPARE(normalisedOrder(o).value("YDJG").toDouble(), 0.1);
    }

    // A voucher keeps the kind of the tab that saved it; the other tab never lists it.
    void vouchersByKind()
    {
        // The same fields are saved once under each kind. Only FPNO differs, so SJLB is the only
        // thing telling the two rows apart.
        for (const VoucherKind kind : { VoucherKind::Books, VoucherKind::Periodicals }) {
            AcquisitionRecord v = newVoucher(state(), kind);
            v.insert("FPNO", kind == VoucherKind::Books ? "B-1" : "P-1");
            v.insert("FBS", "4");
            v.insert("CGJE", "99.999");
            v.insert("ZKDJNO", "a12");
            QVERIFY(checkVoucher(kind, v).ok);
            saveVoucher(db(), kind, v);
        }
        QCOMPARE(stringColumn(db(), "SELECT FPNO FROM TSG_TSJF WHERE SJLB = '0'"),
            QStringList { "B-1" });
        QCOMPARE(stringColumn(db(), "SELECT FPNO FROM TSG_TSJF WHERE SJLB = '1'"),
            QStringList { "P-1" });
        // DISTINCT collapses both vouchers into one row. ZKDJNO comes back upper-cased, JZDATE is
        // the work date, and the 99.999 amount is stored rounded to the fen as 100.0.
        QCOMPARE(stringColumn(db(),
                     "SELECT DISTINCT ZKDJNO || ' ' || JZDATE || ' ' || CGJE FROM "
                     "TSG_TSJF"),
            QStringList { "A12 2026-12-14 100.0" });
        QCOMPARE(voucherDeleteQuestion("B-1"), "确认删除\"票据号为B-1记录\"吗?");
    }

    // The order list: the orders of the date range with their amounts and totals.
    void orderList()
    {
        for (const auto &[title, copies, price] :
            { std::tuple { "计算机网络", 3, "39.8" }, std::tuple { "数据结构", 2, "0.05" } }) {
            AcquisitionRecord o = newOrder(state(), {}, false);
            o.insert(order(title, copies, price));
            saveOrder(db(), o);
        }
        // This order's date comes after the work date, and the list must leave it out.
        AcquisitionRecord late = newOrder(state(), {}, false);
        late.insert(order("离散数学", 1, "10"));
        late.insert("YDRQ", "2026-12-20");
        saveOrder(db(), late);

        OrderListPrintDialog dialog(state(), db());
        // The order list dialog has no Editzdh1 control and does not offer acceptance fields such
        // as DGRQ, ZDH or SDSL.
        QVERIFY(!dialog.Editzdh1);
        QCOMPARE(dialog.offered().last().field, "SUMHJJE");
        for (const OfferedColumn &c : dialog.offered())
            QVERIFY2(
                !QStringList({ "DGRQ", "SJH", "ZDH", "ZKYF", "SDSL", "Mey" }).contains(c.field),
                qPrintable(c.field));
        dialog.setPrintColumns({ { "TITLE", "正题名", 150 }, { "FBS", "预订册数", 60 },
            { "YDJG", "预订价格", 70 }, { "SUMHJJE", "合计", 80 } });
        const report::Document document = dialog.buildDocument();
        const QStringList texts = documentTexts(document);
        QVERIFY(texts.contains("图书征订清单"));
        QVERIFY(texts.contains("计算机网络") && texts.contains("数据结构"));
        QVERIFY(!texts.contains("离散数学"));
        // The totals are 3+2 = 5 copies and 39.8+0.05 = 39.85 in price. The amount is 3×39.8 +
        // 2×0.05 = 119.40 + 0.10 = 119.50.
        QCOMPARE(itemText(document, "sumFBS"), "5");
        QCOMPARE(itemText(document, "sumYDJG"), "39.85");
        QCOMPARE(itemText(document, "sumSUMHJJE"), "119.50");
        QVERIFY(texts.contains("总  计"));
    }

    void registrationRange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("copies");

        // Each row gives the ZDH bounds, the titles expected in print order and the printed copy
        // total. "早" falls outside the date filter in every row.
        QTest::newRow("whole date range") << ""
                                          << "" << QStringList { "九", "十", "百", "字" } << "10";
        // Bounds 9 to 100 take ZDH 9 and 10 but not 100, which shows the bounds are compared as
        // numbers and the upper bound is excluded. The total is 1+2 = 3 copies.
        QTest::newRow("numbers compared as numbers") << "9"
                                                     << "100" << QStringList { "九", "十" } << "3";
        QTest::newRow("upper bound excluded") << "10"
                                              << "10" << QStringList {} << "0";
        // From 10 with no upper bound, "十" and "百" are listed, giving 2+3 = 5 copies. "B7" is not
        // included.
        QTest::newRow("no upper bound") << "10"
                                        << "" << QStringList { "十", "百" } << "5";
        // Letter bounds match only "B7", so the total is its 4 copies.
        QTest::newRow("text bounds compare as text") << "A"
                                                     << "Z" << QStringList { "字" } << "4";
    }

    // The registration list selects by arrival date and a half-open range of summary
    // register numbers, and prints a zero total as 0.
    void registrationRange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, titles);
        QFETCH(QString, copies);
        acceptNew("九", "9", "2026-12-14", 1, "10");
        acceptNew("十", "10", "2026-12-14", 2, "20.5");
        acceptNew("百", "100", "2026-12-14", 3, "1");
        acceptNew("字", "B7", "2026-12-14", 4, "2");
        acceptNew("早", "9", "2026-11-01", 5, "3");

        // The number passed to the constructor appears in Editzdh2.
        AcceptanceListPrintDialog dialog(state(), db(), QStringLiteral("77"));
        QCOMPARE(dialog.Editzdh2->text(), "77");
        dialog.setFilter({ QDate(2026, 12, 1), QDate(2026, 12, 31), from, to });
        dialog.setPrintColumns({ { "TITLE", "正题名", 150 }, { "SDSL", "实到册数", 60 },
            { "YDJG", "预订价格", 70 }, { "YDCJ", "金额", 80 } });
        const report::Document document = dialog.buildDocument();
        QStringList printed;
        for (const QString &t : documentTexts(document))
            if (QStringList({ "九", "十", "百", "字", "早" }).contains(t))
                printed << t;
        QCOMPARE(printed, titles);
        QCOMPARE(itemText(document, "sumSDSL"), copies);
        // The price column prints no total, only the quantity column does.
        QCOMPARE(itemText(document, "sumYDJG"), "");
        // The temporary print table must not remain after the document is built.
        QVERIFY(!tableExists(db(), "tsg_print", "TSGTMP"));
    }

    // The printed registration list reads back with its Chinese title, rows and total.
    void registrationListPdf()
    {
        acceptNew("计算机网络", "12", "2026-12-14", 3, "39.8");
        acceptNew("数据结构", "13", "2026-12-14", 2, "25");
        AcceptanceListPrintDialog dialog(state(), db(), QString());
        dialog.setPrintColumns({ { "TITLE", "正题名", 150 }, { "ZDH", "总括登记号", 80 },
            { "SDSL", "实到册数", 60 }, { "YDCJ", "金额", 80 } });
        const report::Document document = dialog.buildDocument();
        // This needs the external pdftotext tool to read the PDF back as text.
        LECTORA_REQUIRE_TOOLS("pdftotext");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("list.pdf");
        QVERIFY(writePdf(document, pdf));
        QProcess tool;
        tool.start("pdftotext", { "-layout", pdf, "-" });
        QVERIFY(tool.waitForFinished(30000));
        const QString text = QString::fromUtf8(tool.readAllStandardOutput());
        // The expected amounts are 2×25 = 50.00 and 3×39.8 + 50 = 169.40 for the total.
        for (const char *expected : { "新书登记清单", "计算机网络", "数据结构", "50.00", "169.40" })
            QVERIFY2(
                text.contains(expected), qPrintable(QString::fromUtf8(expected) + "\n" + text));
    }

    // Settings reach the file only through "关闭"; a damaged rows-per-page or margin
    // opens with its default.
    void listSettings()
    {
        IniFile ini(state().settingsFile());
        // A non-numeric row count and a zero left margin are both read as damaged. Column GONE is
        // not a known field.
        ini.writeString("TSGtszd", "PAGENUMBER", "abc");
        ini.writeString("TSGtszd", "PAGELEFT", "0");
        ini.writeString("TSGtszd", "FIELDNAME", "TITLE;150^GONE;40^SUMHJJE;90^");
        {
            OrderListPrintDialog dialog(state(), db());
            // The damaged values open as the defaults 30 and 10, and the unknown column is
            // dropped, which leaves two columns.
            QCOMPARE(dialog.settingsFromControls().rowsPerPage, "30");
            QCOMPARE(dialog.settingsFromControls().leftMargin, "10");
            QCOMPARE(dialog.printColumns().size(), 2);
            // Only the click on "关闭" writes the settings. It writes the cleaned column list and
            // the default row count back to the file.
            dialog.ButtonClose->click();
        }
        const IniFile again(state().settingsFile());
        QCOMPARE(again.readString("TSGtszd", "FIELDNAME"), "TITLE;150^SUMHJJE;90^");
        QCOMPARE(again.readString("TSGtszd", "PAGENUMBER"), "30");
    }
};

QTEST_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
