/*
 * Tests the printing of periodicals: the text of a title's catalogue card and the volume lines
 * under it, card layout read back from a written PDF, the copies field of the card print dialog,
 * the statements behind the periodical lists and the fund list, and the windows that show them.
 * Before each test, init opens a fresh TestTree as super user and inserts two titles into
 * TSG_QKBM. cleanup destroys that tree. The addVolume and addSubscription helpers fill the
 * bound-volume, subscription and issue tables a test needs. Data-driven tests pair each `_data`
 * function with rows of one field override or list kind and the values expected back, read through
 * column().
 */
#include "platform/report/report.h"
#include "platform/sql_query.h"
#include "printing/card_batch.h"
#include "printing/card_print_dialog.h"
#include "printing/card_report.h"
#include "printing/fund_list_window.h"
#include "printing/periodical_list_window.h"
#include "printing/periodical_lists.h"
#include "shell/grid_columns.h"
#include "test_tree.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::printing;
using lectora::test::ScriptedInteraction;
using lectora::test::TestTree;

namespace {

// Collects the named field of each model row as a string, in row order. An empty model gives an
// empty list, so a list that should return nothing compares against an empty QStringList.
QStringList column(QSqlQueryModel *model, const QString &field)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->record(row).value(field).toString();
    return values;
}

// Keeps only the text of each card line, in order, so whole cards can be searched or indexed like
// plain strings.
QStringList lineTexts(const CardText &text)
{
    QStringList lines;
    for (const CardLine &line : text.lines)
        lines << line.text;
    return lines;
}

// Baseline title that cardLines changes one field at a time. SKH becomes the corner text "Z1/3".
// WXZS "12" and KB "26cm" give the second line "  12v.;26cm". The edition "1版" is expected to be
// left out of the first line, and RKSJH "RKQ1" matches the title that init inserts.
CardFields periodicalTitle()
{
    CardFields title;
    title.set(QStringLiteral("SKH"), QStringLiteral("Z1/3"));
    title.set(QStringLiteral("TITLE"), QStringLiteral("学报"));
    title.set(QStringLiteral("ZRZ"), QStringLiteral("学会"));
    title.set(QStringLiteral("BBBC"), QStringLiteral("1版"));
    title.set(QStringLiteral("CKN"), QStringLiteral("1978"));
    title.set(QStringLiteral("WXZS"), QStringLiteral("12"));
    title.set(QStringLiteral("KB"), QStringLiteral("26cm"));
    title.set(QStringLiteral("QKLX"), QStringLiteral("月刊"));
    title.set(QStringLiteral("ISSN"), QStringLiteral("0254-4164"));
    title.set(QStringLiteral("CN"), QStringLiteral("11-1826/TP"));
    title.set(QStringLiteral("RKSJH"), QStringLiteral("RKQ1"));
    return title;
}

} // namespace

// QtTest runs each private slot as a test, calling init before it and cleanup after it. Every test
// therefore sees only the two titles that init inserts, plus whatever rows it adds itself.
class TestPeriodicalPrinting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cardLines_data();
    void cardLines();
    void cardContinuesWithEveryVolume();
    void cardPdfReadsBack();
    void copiesFieldOfTheCardDialog();
    void lists_data();
    void lists();
    void listWindowFollowsTheYear();
    void failingListQueryIsShown();
    void fundListPeriod_data();
    void fundListPeriod();
    void fundWindowRefusesAnEmptyList();

private:
    // Valid only between init and cleanup, while m_tree exists.
    QSqlDatabase db() const { return m_tree->db(); }
    // With no key, BINDBH becomes title + year + number, so ("RKQ1", "2020", 1) gives "RKQ120201",
    // the form lists_data expects. A test must pass distinct keys when it adds several volumes
    // with the same title, year and number.
    void addVolume(const QString &title, const QString &year, int number, const QString &missing,
        const QString &key = {});
    void addSubscription(const QString &key, int year, const QVariant &unitPrice,
        const QVariant &totalPrice, int issues);

    // Recreated for each test and released in cleanup.
    std::unique_ptr<TestTree> m_tree;
};

void TestPeriodicalPrinting::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    // RKQ1 and RKQ2 have call numbers Z1/3 and Z1/1. The list tests rely on Z1/1 sorting before
    // Z1/3.
    execSql(db(),
        QStringLiteral("INSERT INTO TSG_QKBM (RKSJH, SKH, TITLE, BJB) VALUES "
                       "('RKQ1', 'Z1/3', '计算机学报', '学报编辑部'), "
                       "('RKQ2', 'Z1/1', '软件学报', '软件编辑部')"));
}

void TestPeriodicalPrinting::cleanup()
{
    m_tree.reset();
}

void TestPeriodicalPrinting::addVolume(const QString &title, const QString &year, int number,
    const QString &missing, const QString &key)
{
    // The number is stored both as HDXH and, as a string, as JH. The title key becomes RKSJH and
    // `missing` becomes QQH. Every volume gets QH '1-6' and DGDJ 30, which is why card lines end
    // in "1-6" and the bound list shows DGDJ "30".
    execSql(db(),
        QStringLiteral("INSERT INTO TSG_QKBIND (BINDBH, RKSJH, HDXH, NF, JH, QH, QQH, DGDJ) "
                       "VALUES (?, ?, ?, ?, ?, '1-6', ?, 30)"),
        { key.isEmpty() ? title + year + QString::number(number) : key, title, number, year,
            QString::number(number), missing });
}

void TestPeriodicalPrinting::addSubscription(
    const QString &key, int year, const QVariant &unitPrice, const QVariant &totalPrice, int issues)
{
    // The subscription title is "刊" + key, so key "A" is listed as "刊A". A null QVariant price is
    // bound as SQL NULL.
    execSql(db(),
        QStringLiteral("INSERT INTO TSG_QKDL (DJSJH, DGYEAR, TITLE, DGDJ, DGZJ) "
                       "VALUES (?, ?, ?, ?, ?)"),
        { key, year, QStringLiteral("刊") + key, unitPrice, totalPrice });
    // Adds one issue row per issue, keyed key + issue number (e.g. "A1", "A2", "A3"), each with
    // FBS 2 and price 2.5. When issues is 0, no issue rows are added.
    for (int i = 1; i <= issues; ++i)
        execSql(db(),
            QStringLiteral("INSERT INTO TSG_QKFQ (FQSJH, DJSJH, QH, FBS, DGDJ) "
                           "VALUES (?, ?, ?, 2, 2.5)"),
            { key + QString::number(i), key, QString::number(i) });
}

void TestPeriodicalPrinting::cardLines_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");

    // With no end year (TKN unset), the first line ends in "～" followed by 17 spaces. The "closed
    // run" row shows the end year printed there instead, with no padding.
    const QString biblio = QStringLiteral("  学报/学会·—1978～") + QString(17, QLatin1Char(' '));
    // An empty field name leaves periodicalTitle unchanged, so the row checks the baseline output.
    QTest::newRow("open run, edition 1版 left out") << ""
                                                    << "" << 0 << biblio;
    QTest::newRow("edition printed")
        << "BBBC"
        << "2版" << 0 << QStringLiteral("  学报/学会：2版·—1978～") + QString(17, QLatin1Char(' '));
    QTest::newRow("closed run") << "TKN"
                                << "1990" << 0 << QStringLiteral("  学报/学会·—1978～1990");
    QTest::newRow("documents") << ""
                               << "" << 1 << "  12v.;26cm";
    // A count that is not a number, or is zero, is not printed. Spaces stand in its place before
    // "v.".
    QTest::newRow("documents not a number") << "WXZS"
                                            << "十二" << 1 << QStringLiteral("          v.;26cm");
    QTest::newRow("documents zero") << "WXZS"
                                    << "0" << 1 << QStringLiteral("          v.;26cm");
    QTest::newRow("notes") << "FZ"
                           << "季度合刊" << 3 << QStringLiteral("  月刊.--季度合刊");
    QTest::newRow("issn") << ""
                          << "" << 4 << "  ISSN:0254-4164; 11-1826/TP";
    // An empty ISSN still prints the "ISSN:" label and the CN after it.
    QTest::newRow("issn empty") << "ISSN"
                                << "" << 4 << "  ISSN:; 11-1826/TP";
}

void TestPeriodicalPrinting::cardLines()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, line);
    QFETCH(QString, expected);
    CardFields title = periodicalTitle();
    if (!field.isEmpty())
        title.set(field, value);
    // No volumes are passed, so the last line is the bare "本馆有：" heading and the whole text fits
    // on one card.
    const CardText text = periodicalCardText(title, {});
    QCOMPARE(text.corner, QStringList { QStringLiteral("Z1/3") });
    // QList::value returns a default CardLine for an index out of range, so a missing line fails
    // the comparison instead of crashing.
    QCOMPARE(text.lines.value(line).text, expected);
    QCOMPARE(text.lines.last().text, QStringLiteral("  本馆有："));
    QCOMPARE(text.cardCount(), 1);
}

// Volumes come in volume order, and those past the fifth card are not dropped: each
// further card starts with the title as its heading.
void TestPeriodicalPrinting::cardContinuesWithEveryVolume()
{
    // Inserted in descending number, so the ascending order checked below must come from the
    // query, not from insertion. Numbers 16 to 30 fall in 2021 and 1 to 15 in 2020.
    for (int number = 30; number >= 1; --number)
        addVolume(QStringLiteral("RKQ1"),
            number > 15 ? QStringLiteral("2021") : QStringLiteral("2020"), number, {});
    // Added last but expected first, because the year is ordered before the number.
    addVolume(QStringLiteral("RKQ1"), QStringLiteral("2019"), 9, {});
    // Another title's volume, which must not appear among RKQ1's volumes.
    addVolume(QStringLiteral("RKQ2"), QStringLiteral("2019"), 1, {});
    // Thirty volumes with the same year and number need explicit keys X0 to X29, because the
    // default key would repeat. The total for RKQ1 is 30 + 1 + 30 = 61.
    for (int extra = 0; extra < 30; ++extra)
        addVolume(QStringLiteral("RKQ1"), QStringLiteral("2022"), 1, {},
            QStringLiteral("X") + QString::number(extra));
    const QList<BoundVolume> volumes = boundVolumesOf(db(), QStringLiteral("RKQ1"));
    QCOMPARE(volumes.size(), 61);
    QCOMPARE(volumes.first().year, QStringLiteral("2019"));
    // Index 0 is the 2019 volume and indexes 1 to 15 are the 2020 volumes, so index 16 is the
    // first 2021 volume.
    QCOMPARE(volumes.at(1).volume, QStringLiteral("1"));
    QCOMPARE(volumes.at(2).volume, QStringLiteral("2"));
    QCOMPARE(volumes.at(16).year, QStringLiteral("2021"));

    const CardText text = periodicalCardText(periodicalTitle(), volumes);
    const QStringList lines = lineTexts(text);
    int printed = 0;
    // Each volume line starts with the two-space indent and a year beginning "20", so this counts
    // the printed volumes.
    for (const QString &line : lines)
        printed += line.startsWith(QStringLiteral("  20")) ? 1 : 0;
    QCOMPARE(printed, 61);
    QVERIFY(text.cardCount() > 5);
    QCOMPARE(lines.at(5), QStringLiteral("  本馆有："));
    QCOMPARE(lines.at(6), QStringLiteral("  2019  9  1-6"));
    // Card numbers run from 1. Each card after the first must start with the title and then a
    // blank line.
    for (int card = 2; card <= text.cardCount(); ++card) {
        const QList<CardLine> ten = text.linesOfCard(card);
        QCOMPARE(ten.at(0).text, QStringLiteral("  学报/学会"));
        QVERIFY(ten.at(1).text.isEmpty());
    }
    // Every card but the last carries the continuation mark.
    const report::TableRows rows = cardRows({ text });
    QCOMPARE(rows.rowCount(), text.cardCount());
}

void TestPeriodicalPrinting::cardPdfReadsBack()
{
    LECTORA_REQUIRE_TOOLS("pdftotext");
    QList<BoundVolume> volumes;
    // Eight volumes overflow the first card, and cardTops below expects exactly two cards on the
    // first page.
    for (int i = 1; i <= 8; ++i)
        volumes << BoundVolume { QStringLiteral("2020"), QString::number(i),
            QStringLiteral("1-6") };
    const report::Document document
        = layoutCards(periodicalCardForm(), {}, { periodicalCardText(periodicalTitle(), volumes) });
    // The continuation mark stays on its own card, above the next one.
    qreal mark = -1;
    QList<qreal> cardTops;
    // Takes the bottom of the non-empty "continuation" item and the top of each card's "corner1"
    // item from the first page.
    for (const report::DocItem &item : document.pageAt(0).items) {
        if (item.name == QLatin1String("continuation") && !item.text.isEmpty())
            mark = item.rect.bottom();
        if (item.name == QLatin1String("corner1"))
            cardTops << item.rect.top();
    }
    QCOMPARE(cardTops.size(), 2);
    // The mark must end below the first card's top and no lower than the second card's top.
    QVERIFY(mark > cardTops.at(0) && mark <= cardTops.at(1));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cards.pdf"));
    QVERIFY(report::writePdf(document, pdf));
    QProcess tool;
    tool.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    // Waits at most 30 seconds. Output is checked for the corner, ISSN, heading, volume lines on
    // both cards and the continuation text.
    QVERIFY(tool.waitForFinished(30000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    for (const QString &expected :
        { QStringLiteral("Z1/3"), QStringLiteral("ISSN:0254-4164"), QStringLiteral("本馆有"),
            QStringLiteral("2020 4 1-6"), QStringLiteral("2020 8 1-6"), QStringLiteral("转次片") })
        QVERIFY2(out.contains(expected), qPrintable(expected + QStringLiteral("\n") + out));
}

void TestPeriodicalPrinting::copiesFieldOfTheCardDialog()
{
    QSqlQueryModel selection;
    // Both titles of TSG_QKBM form the selection, giving two cards.
    selection.setQuery(execScrollableSql(db(), QStringLiteral("SELECT * FROM TSG_QKBM")));
    CardPrintDialog dialog(periodicalCardPrintSetup(), m_tree->state(), db(), &selection);
    QVERIFY(dialog.EditCopies);
    QCOMPARE(dialog.copies(), 1);
    dialog.EditCopies->setText(QStringLiteral("3"));
    QCOMPARE(dialog.copies(), 3); // whatever the paper
    dialog.EditCopies->clear();
    // Clearing the field and finishing the edit puts the default "1" back.
    emit dialog.EditCopies->editingFinished();
    QCOMPARE(dialog.EditCopies->text(), QStringLiteral("1"));

    QStringList firstLines;
    // Replaces the real output with a callback that collects the trimmed "line1" text of every
    // item on every page and reports success.
    dialog.setBatchOutput([&](const report::Document &document, bool) {
        for (const report::DocPage &page : document.allPages())
            for (const report::DocItem &item : page.items)
                if (item.name == QLatin1String("line1"))
                    firstLines << item.text.trimmed();
        return true;
    });
    // With copies back at 1, the two selected titles give two first lines, and the second belongs
    // to RKQ2.
    QCOMPARE(dialog.run(false), 1);
    QCOMPARE(firstLines.size(), 2);
    QVERIFY(firstLines.at(1).startsWith(QStringLiteral("软件学报")));
}

void TestPeriodicalPrinting::lists_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected");
    // Only 2020 volumes are listed. RKQ2 (call number Z1/1) comes before RKQ1 (Z1/3), and RKQ1's
    // volumes follow in number order.
    QTest::newRow("bound list by call number, then number") << int(
        PeriodicalList::Bound) << "BINDBH" << QStringList { "RKQ220201", "RKQ120201", "RKQ120202" };
    // Volume 1's QQH of three spaces counts as empty and volume 2's "3" counts as filled. Volume
    // 3's "5" is dropped because it is in 2021.
    QTest::newRow("missing issues: only a filled missing-issue field")
        << int(PeriodicalList::Missing) << "BINDBH" << QStringList { "RKQ120202" };
    // One row per 2020 volume, each carrying its title's call number.
    QTest::newRow("general catalogue keeps every volume")
        << int(PeriodicalList::General) << "SKH" << QStringList { "Z1/3", "Z1/3", "Z1/1" };
    // After the deletion only A and E remain. A yields one row per each of its three issues, each
    // showing 5 rather than the 30 stored on the subscription. E, which has no issues, appears
    // once with an empty value.
    QTest::newRow("current: a subscription without issues once")
        << int(PeriodicalList::Current) << "DGZJ" << QStringList { "5", "5", "5", "" };
    // A has a total of 30.0 at unit price 10.0, so three paid issues, and exactly three arrived. B
    // has two and C has four. D's zero price and E's null price exclude them, and F belongs to
    // 2021.
    QTest::newRow("fully arrived: paid issues all in; no unit price never")
        << int(PeriodicalList::Arrived) << "TITLE" << QStringList { "刊A" };
}

void TestPeriodicalPrinting::lists()
{
    QFETCH(int, list);
    QFETCH(QString, field);
    QFETCH(QStringList, expected);
    addVolume(QStringLiteral("RKQ1"), QStringLiteral("2020"), 1, QStringLiteral("   "));
    addVolume(QStringLiteral("RKQ1"), QStringLiteral("2020"), 2, QStringLiteral("3"));
    addVolume(QStringLiteral("RKQ2"), QStringLiteral("2020"), 1, {});
    addVolume(QStringLiteral("RKQ1"), QStringLiteral("2021"), 3, QStringLiteral("5"));
    // Fixtures shared by every row: four volumes and six subscriptions, each row reading a
    // different list from them.
    addSubscription(QStringLiteral("A"), 2020, 10.0, 30.0, 3); // all three paid issues in
    addSubscription(QStringLiteral("B"), 2020, 10.0, 30.0, 2); // one short
    addSubscription(QStringLiteral("C"), 2020, 10.0, 30.0, 4); // one more
    addSubscription(QStringLiteral("D"), 2020, 0.0, 30.0, 0); // no unit price
    addSubscription(QStringLiteral("E"), 2020, QVariant(), 0.0, 0);
    addSubscription(QStringLiteral("F"), 2021, 10.0, 10.0, 1); // another year
    if (PeriodicalList(list) == PeriodicalList::Current) {
        // Leaves one subscription with issues and one without.
        execSql(db(), QStringLiteral("DELETE FROM TSG_QKDL WHERE DJSJH <> 'A' AND DJSJH <> 'E'"));
    }
    // Every row queries year 2020. The statement's values are bound separately from its SQL.
    const BuiltStatement statement = periodicalListSetup(PeriodicalList(list)).statement(2020);
    QSqlQueryModel model;
    model.setQuery(execScrollableSql(db(), statement.sql, statement.values));
    QCOMPARE(column(&model, field), expected);
}

void TestPeriodicalPrinting::listWindowFollowsTheYear()
{
    ScriptedInteraction interaction;
    // Volumes in 1999 and 2020, so the year can be switched between a year with records and one
    // without.
    addVolume(QStringLiteral("RKQ1"), QStringLiteral("1999"), 1, {});
    addVolume(QStringLiteral("RKQ1"), QStringLiteral("2020"), 2, {});
    {
        PeriodicalListWindow window(
            periodicalListSetup(PeriodicalList::Bound), m_tree->state(), db());
        QCOMPARE(window.objectName().toUpper(), QStringLiteral("FORMTSGDYQKZD"));
        // The window opens on 1999, showing one record in status pane 2.
        QCOMPARE(window.SpinEditYear->value(), 1999);
        QCOMPARE(window.StatusBar1[2]->text(), QStringLiteral("记录数:1"));
        window.SpinEditYear->setValue(2021);
        QCOMPARE(window.StatusBar1[2]->text(), QStringLiteral("记录数:0"));
        // With no rows, printing only shows the message asking for records to be selected first.
        window.SpeedButtonPrint->click();
        QCOMPARE(interaction.texts(),
            QStringList { QStringLiteral("当前无打印记录，请先选择打印记录") });
        window.SpinEditYear->setValue(2020);
        // Switching back to 2020 requeries, and the 2020 volume carries DGDJ 30.
        QCOMPARE(column(window.Query1(), QStringLiteral("DGDJ")), QStringList { "30" });
    }
    PeriodicalListWindow arrived(
        periodicalListSetup(PeriodicalList::Arrived), m_tree->state(), db());
    // The Arrived window keeps its record count in pane 3, not pane 2.
    QCOMPARE(arrived.StatusBar1[3]->text(), QStringLiteral("记录数:0"));
    // The unit price is titled as the subscriptions title it, not as an issue's price.
    const QList<GridColumn> columns = gridColumns(arrived.DBGrid1);
    const auto price = std::find_if(columns.cbegin(), columns.cend(),
        [](const GridColumn &c) { return c.field == QLatin1String("DGDJ"); });
    QVERIFY(price != columns.cend());
    QCOMPARE(price->title, QStringLiteral("单价"));
}

void TestPeriodicalPrinting::failingListQueryIsShown()
{
    ScriptedInteraction interaction;
    // Dropping the volume table makes the Missing list's query fail while the window is built.
    execSql(db(), QStringLiteral("DROP TABLE TSG_QKBIND"));
    PeriodicalListWindow window(
        periodicalListSetup(PeriodicalList::Missing), m_tree->state(), db());
    // The failure leaves the list closed and shows one error prompt titled "提示框".
    QVERIFY(!window.isListOpen());
    QCOMPARE(interaction.prompts().size(), 1);
    QCOMPARE(interaction.prompts().first().icon, MessageIcon::Error);
    QCOMPARE(interaction.prompts().first().title, QStringLiteral("提示框"));
    // Printing a closed list gives a second prompt instead of using the failed query.
    window.SpeedButtonPrint->click(); // refused, not crashed
    QCOMPARE(interaction.prompts().size(), 2);
}

void TestPeriodicalPrinting::fundListPeriod_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected");
    // Vouchers Z0 (the day before) and Z5 (the day after) fall outside March and are never
    // expected.
    const QDate first(2024, 3, 1);
    const QDate last(2024, 3, 31);
    QTest::newRow("bounds included, books")
        << first << last << int(FundKind::Books) << QStringList { "Z1", "Z3" };
    QTest::newRow("periodicals") << first << last << int(FundKind::Periodicals)
                                 << QStringList { "Z4" };
    QTest::newRow("both") << first << last << int(FundKind::Both)
                          << QStringList { "Z1", "Z3", "Z4" };
    // A one-day period keeps only the vouchers dated on that day, of either kind.
    QTest::newRow("one day") << last << last << int(FundKind::Both) << QStringList { "Z3", "Z4" };
    // A start date after the end date gives an empty list, not an error.
    QTest::newRow("first after second") << last << first << int(FundKind::Both) << QStringList {};
}

void TestPeriodicalPrinting::fundListPeriod()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, kind);
    QFETCH(QStringList, expected);
    // The same number is used as both SJH and ZKDJNO. SJLB "0" is listed under Books and "1" under
    // Periodicals, as the expected rows show.
    const auto voucher = [&](const char *number, const char *date, const char *kindCode) {
        execSql(db(),
            QStringLiteral("INSERT INTO TSG_TSJF (SJH, ZKDJNO, JZDATE, SJLB, CGJE) "
                           "VALUES (?, ?, ?, ?, 100)"),
            { QLatin1String(number), QLatin1String(number), QLatin1String(date),
                QLatin1String(kindCode) });
    };
    voucher("Z0", "2024-02-29", "0");
    voucher("Z1", "2024-03-01", "0");
    voucher("Z3", "2024-03-31", "0");
    voucher("Z4", "2024-03-31", "1");
    voucher("Z5", "2024-04-01", "1");
    const BuiltStatement statement = fundListStatement(from, to, FundKind(kind));
    QSqlQueryModel model;
    model.setQuery(execScrollableSql(db(), statement.sql, statement.values));
    QCOMPARE(column(&model, QStringLiteral("ZKDJNO")), expected);
}

void TestPeriodicalPrinting::fundWindowRefusesAnEmptyList()
{
    ScriptedInteraction interaction;
    FundListWindow window(m_tree->state(), db());
    // An empty voucher table still opens the list, with zero records.
    QVERIFY(window.isListOpen());
    QCOMPARE(window.StatusBar1[3]->text(), QStringLiteral("记录数:0"));
    window.ComboBoxKind->setCurrentIndex(2);
    // A start one day after the end keeps the list empty.
    window.DateTimePicker1->setDate(window.DateTimePicker2->date().addDays(1));
    QCOMPARE(window.StatusBar1[3]->text(), QStringLiteral("记录数:0"));
    // Printing the empty list is refused with a single prompt titled "提示框".
    window.SpeedButtonPrint->click();
    QCOMPARE(interaction.prompts().size(), 1);
    QCOMPARE(interaction.prompts().first().title, QStringLiteral("提示框"));
}

QTEST_MAIN(TestPeriodicalPrinting)
#include "tst_periodical_printing.moc"
