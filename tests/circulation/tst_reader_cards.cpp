/*
 * Checks the reader printing paths end to end: readers are picked by department or card number,
 * then laid out as a paged name list or as front and back library cards. Results are measured
 * through the text and image lines of the document dump. Each test starts from a fresh tree
 * holding four readers of one type, two of them with a stored photo, and drops that tree
 * afterwards. The dialog tests drive ReaderPrintDialog as an operator would, through its
 * checklist, grid and buttons. The last two print to PDF or open preview windows.
 */
#include "circulation/reader_cards.h"
#include "circulation/reader_photos.h"
#include "circulation/reader_print_dialog.h"
#include "page_fit.h"
#include "platform/sql_query.h"
#include "shell/report_preview.h"

#include "platform/gbk.h"
#include "platform/ini_file.h"
#include "reader_fixture.h"
#include "test_tree.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::report;
using namespace lectora::test;

namespace {

// The text items of a laid-out document as "band[row] name=text", from its dump.
QStringList textItems(const Document &doc)
{
    // Matches a dump line made of an indented band, an optional item name, the word text, three
    // fields, then the quoted text. With no name the item reads "band =text".
    static const QRegularExpression line(
        QStringLiteral("^\\s+(\\S+?)(?: (\\S+))? text \\S+ \\S+ \\S+ \"(.*)\"$"));
    QStringList items;
    for (const QString &l : dumpText(doc).split(QLatin1Char('\n'))) {
        const auto m = line.match(l);
        if (m.hasMatch())
            items << m.captured(1) + QLatin1Char(' ') + m.captured(2) + QLatin1Char('=')
                    + m.captured(3);
    }
    return items;
}

// Counts dump lines that are images of exactly px. Both filters must match the same line, so 40 x
// 40 needs " image " and " 40x40px" together.
int imagesOfSize(const Document &doc, const QSize &px)
{
    const QString tag = QStringLiteral(" %1x%2px").arg(px.width()).arg(px.height());
    return int(dumpText(doc)
                   .split(QLatin1Char('\n'))
                   .filter(QStringLiteral(" image "))
                   .filter(tag)
                   .size());
}

// Returns the first item on the page with that name, or null when none matches. A row of -1 takes
// any row; otherwise only that detail row counts.
const DocItem *named(const Document &doc, int page, const QString &name, int row = -1)
{
    for (const DocItem &item : doc.pageAt(page).items)
        if (item.name == name && (row < 0 || item.row == row))
            return &item;
    return nullptr;
}

// The document printed to PDF and read back by pdftotext in `mode` ("-layout", "-raw").
QString printedText(const Document &doc, const QString &mode)
{
    // The temporary folder and the PDF in it are removed when the function returns, after
    // pdftotext's output has been read.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("readers.pdf"));
    // A failed write gives an empty string, so the text checks then fail instead of reading a
    // missing file.
    if (!writePdf(doc, pdf))
        return {};
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), { mode, pdf, QStringLiteral("-") });
    // Waits at most 30 seconds; whatever the tool wrote to standard output by then is returned.
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

class TestReaderCards : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void selection_data();
    void selection();
    void readerList();
    void cardFront();
    void cardBack();
    void cardOrientationAndPaper();
    void settingsAndNotice();
    void allColumnsOnB5();
    void readerListPrintsValuesWhole();
    void previewIsOneWindowOnTop();

private:
    QSqlDatabase db() { return m_tree->db(); }
    // Built in init and released in cleanup, so no reader, setting or file carries from one test
    // to the next.
    std::unique_ptr<TestTree> m_tree;
    // JPEG of a flat photo-sized picture, stored on readers 1 and 3 so the card tests can count
    // photos.
    QByteArray m_photo;
};

void TestReaderCards::init()
{
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    // The type is added before the readers that name it.
    addType(db(), QStringLiteral("01"), QStringLiteral("学生"));
    const struct
    {
        const char *card, *name, *dept;
    } readers[] = { { "0000000001", "张三", "物理系" }, { "0000000002", "李四", "物理系" },
        { "0000000003", "王五", "物理系" }, { "0000000004", "赵六", "化学系" } };
    // Three readers share one department and one is in another, so the department filter has
    // something to leave out.
    for (const auto &r : readers)
        addReader(db(), QString::fromUtf8(r.card), QString::fromUtf8(r.name),
            QString::fromUtf8(r.dept), QStringLiteral("学生"), QStringLiteral("01"));
    // Photo-sized picture; the card tests look for images of exactly kPhotoWidth x kPhotoHeight.
    QImage face(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    face.fill(Qt::darkCyan);
    m_photo = encodePhotoJpeg(face);
    // Only two of the three readers in 物理系 get a photo, so the department run expects 2 images for
    // 3 cards.
    execSql(db(),
        QStringLiteral("UPDATE TSG_READER SET ZP = ? WHERE ZJNO IN ('0000000001', '0000000003')"),
        { m_photo });
}

void TestReaderCards::cleanup()
{
    m_tree.reset();
}

void TestReaderCards::selection_data()
{
    // Each row gives the department and card filters, then the card numbers expected in order;
    // empty filters select every reader.
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("cards");
    QTest::newRow("all") << ""
                         << ""
                         << QStringList { "0000000001", "0000000002", "0000000003", "0000000004" };
    QTest::newRow("department") << "物理系"
                                << "" << QStringList { "0000000001", "0000000002", "0000000003" };
    QTest::newRow("card") << ""
                          << "0000000004" << QStringList { "0000000004" };
    // A value with quotes is matched as one literal department name, so it selects no reader
    // instead of widening the condition.
    QTest::newRow("quote in value") << "物理系' OR '1'='1"
                                    << "" << QStringList {};
}

void TestReaderCards::selection()
{
    QFETCH(QString, department);
    QFETCH(QString, card);
    QFETCH(QStringList, cards);
    // Filters go in as {department, card}; the result is read by the column name ZJNO.
    const TableRows rows = selectReadersForPrint(db(), { department, card });
    QStringList got;
    const int col = rows.columnIndex(QStringLiteral("ZJNO"));
    for (int i = 0; i < rows.rowCount(); ++i)
        got << rows.value(i, col).toString();
    QCOMPARE(got, cards);
}

void TestReaderCards::readerList()
{
    PrintPageSettings settings;
    // Two rows a page over four readers gives two pages.
    settings.rowsPerPage = QStringLiteral("2");
    const QList<PrintColumn> columns { { QStringLiteral("READNAME"), QStringLiteral("读者姓名"),
                                           80 },
        { QStringLiteral("ZJNO"), QStringLiteral("借书证号"), 100 } };
    const Report report = buildReaderListReport(settings, columns);
    const Document doc = layout(report, selectReadersForPrint(db(), {}));

    QCOMPARE(doc.pageCount(), 2);
    // 182 x 257 mm is B5, the list's paper when the settings leave it alone.
    QCOMPARE(doc.page.paperMm, QSizeF(182, 257));
    const QStringList items = textItems(doc);
    for (const char *expected :
        { "page-header qrlabelTitle=读者名单", "page-header qrlabelREADNAME=读者姓名",
            "page-header qrlabelZJNO=借书证号", "detail[0] qrdbtextREADNAME=张三",
            "detail[1] qrdbtextZJNO=0000000002", "detail[3] qrdbtextREADNAME=赵六",
            "page-footer qrlabelPage=第 1 页", "page-footer qrlabelPage=第 2 页" })
        QVERIFY2(
            items.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected)));
    QCOMPARE(items.filter(QStringLiteral("qrlabelREADNAME")).size(), 2); // header on every page

    // Columns follow one another with a gap of 4; the title spans them.
    const qreal left = mmToUnits(10);
    // The second header label starts after the left margin, the 80-wide first column and the gap
    // of 4, plus 2.
    QCOMPARE(named(doc, 0, QStringLiteral("qrlabelZJNO"))->rect.left(), left + 80 + 4 + 2);
    // The data cell takes the column's width exactly as given.
    QCOMPARE(named(doc, 0, QStringLiteral("qrdbtextZJNO"), 0)->rect.width(), 100.0);
    const DocItem *page = named(doc, 0, QStringLiteral("qrlabelPage"));
    QVERIFY(page->alignment & Qt::AlignRight);
    // The page number is right-aligned, with its right edge 100 units in from the 10 mm right
    // margin.
    QCOMPARE(
        qRound(page->rect.right()), qRound(doc.page.pageSizeUnits().width() - mmToUnits(10) - 100));
}

void TestReaderCards::cardFront()
{
    CardPrintSettings settings;
    // Default settings give the card-sized paper checked below.
    const Report report = buildCardFrontReport(settings, QStringLiteral("示范大学图书馆"));

    // One card of one reader.
    Document one
        = layout(report, selectReadersForPrint(db(), { {}, QStringLiteral("0000000001") }));
    QCOMPARE(one.pageCount(), 1);
    QCOMPARE(one.page.paperMm, QSizeF(95.5, 93.4));
    const QStringList items = textItems(one);
    // Exact list in layout order: a label then a value for each field. The library name comes from
    // the second argument of the build call.
    QCOMPARE(items,
        QStringList({ "detail[0] title=图书借阅证", "detail[0] library=示范大学图书馆",
            "detail[0] label:READNAME=姓    名：", "detail[0] READNAME=张三",
            "detail[0] label:BMNAME=系 、科：", "detail[0] BMNAME=物理系",
            "detail[0] label:ZJNO=借书证号：", "detail[0] ZJNO=0000000001",
            "detail[0] label:SENDDATE=发证日期：", "detail[0] SENDDATE=2026-09-01" }));
    QCOMPARE(imagesOfSize(one, QSize(kPhotoWidth, kPhotoHeight)), 1);
    const DocItem *photo = named(one, 0, QStringLiteral("photo"));
    QVERIFY(photo);
    // The photo sits 3.7 mm right of and 15.6 mm below the 10 mm margins; values start 46.8 mm in.
    QCOMPARE(photo->rect.topLeft(), QPointF(mmToUnits(10 + 3.7), mmToUnits(10 + 15.6)));
    QCOMPARE(named(one, 0, QStringLiteral("READNAME"))->rect.left(), mmToUnits(10 + 46.8));

    // A department of three on A4: three cards, each with its own reader; two have photos.
    settings.paperIndex = 9;
    Document three = layout(buildCardFrontReport(settings, QStringLiteral("示范大学图书馆")),
        selectReadersForPrint(db(), { QStringLiteral("物理系"), {} }));
    const QStringList names = textItems(three).filter(QStringLiteral(" READNAME="));
    QCOMPARE(names,
        QStringList(
            { "detail[0] READNAME=张三", "detail[1] READNAME=李四", "detail[2] READNAME=王五" }));
    QCOMPARE(imagesOfSize(three, QSize(kPhotoWidth, kPhotoHeight)), 2);
    // Cards follow one another down the page, the spacing apart.
    const qreal first = named(three, 0, QStringLiteral("title"), 0)->rect.top();
    const DocItem *second = named(three, 0, QStringLiteral("title"), 1);
    QVERIFY(second);
    // Each card is 51.86 mm tall, and the next one starts that height plus the spacing lower.
    QCOMPARE(second->rect.top() - first, mmToUnits(51.86) + settings.spacing);

    // No reader still gives a page.
    QCOMPARE(
        layout(report, selectReadersForPrint(db(), { QStringLiteral("无此部门"), {} })).pageCount(),
        1);
}

void TestReaderCards::cardBack()
{
    CardPrintSettings settings;
    // The notice box size is in units; it comes back unchanged as the box's rect.
    settings.noticeWidth = 240;
    settings.noticeHeight = 120;
    const QString notice = QStringLiteral("一、本证只限本人使用。\n二、借书请按期归还。");
    const Document doc = layout(buildCardBackReport(settings, notice),
        selectReadersForPrint(db(), { QStringLiteral("物理系"), {} }));
    // The back has its own paper, 97.6 x 82.8 mm, apart from the front's.
    QCOMPARE(doc.page.paperMm, QSizeF(97.6, 82.8));
    const QStringList items = textItems(doc);
    // One heading and one notice per reader gives three for the department.
    QCOMPARE(items.filter(QStringLiteral("heading=读者须知")).size(), 3);
    // The filter holds a literal backslash-n, because the dump shows the notice's line break
    // escaped.
    QCOMPARE(
        items.filter(QStringLiteral("notice=一、本证只限本人使用。\\n二、借书请按期归还。")).size(),
        3);

    const DocItem *heading = named(doc, 0, QStringLiteral("heading"), 0);
    const DocItem *box = named(doc, 0, QStringLiteral("notice"), 0);
    QCOMPARE(box->rect.size(), QSizeF(240, 120));
    // The box starts 3 units in from the left margin and 8 below the heading.
    QCOMPARE(box->rect.left(), mmToUnits(10) + 3);
    QCOMPARE(box->rect.top(), heading->rect.bottom() + 8);
    // The heading is centred over the box: margin plus half of 240, that is 120, within one unit.
    QVERIFY(qAbs(heading->rect.center().x() - (mmToUnits(10) + 120)) < 1);
}

void TestReaderCards::cardOrientationAndPaper()
{
    CardPrintSettings settings;
    // Orientation 1 turns both card reports landscape.
    settings.orientation = 1;
    settings.leftMarginMm = 5;
    settings.topMarginMm = 7;
    const Report front = buildCardFrontReport(settings, {});
    const Report back = buildCardBackReport(settings, {});
    QCOMPARE(front.page.orientation, Orientation::Landscape);
    QCOMPARE(back.page.orientation, Orientation::Landscape);
    // Left and top come from the settings; right and bottom stay at 10 mm.
    QCOMPARE(front.page.marginsMm, QMarginsF(5, 7, 10, 10));

    // Custom paper takes its width and height from the two text fields.
    settings.paperIndex = Paper::Custom;
    settings.paperWidth = QStringLiteral("90");
    settings.paperHeight = QStringLiteral("60");
    QCOMPARE(buildCardBackReport(settings, {}).page.paperMm, QSizeF(90, 60));
    settings.paperIndex = 9; // A4
    QCOMPARE(buildCardFrontReport(settings, {}).page.paperMm, QSizeF(210, 297));

    // The list's orientation is its own.
    PrintPageSettings list;
    // Default PrintPageSettings keeps the list portrait whatever the card settings say.
    QCOMPARE(buildReaderListReport(list, { { "ZJNO", "借书证号", 80 } }).page.orientation,
        Orientation::Portrait);
}

void TestReaderCards::settingsAndNotice()
{
    IniFile ini(m_tree->state().settingsFile());
    // These are the values read from the fresh tree's settings file.
    const CardPrintSettings defaults = CardPrintSettings::read(ini);
    QCOMPARE(defaults.noticeHeight, 80);
    QCOMPARE(defaults.noticeWidth, 60);
    QCOMPARE(defaults.spacing, 10);
    CardPrintSettings changed = defaults;
    changed.noticeHeight = 200;
    changed.paperIndex = 27;
    // Changes are collected with addTo and written once. Reading through a new IniFile then shows
    // they reached the file.
    IniChanges changes;
    changed.addTo(changes);
    ini.write(changes);
    const CardPrintSettings back = CardPrintSettings::read(IniFile(m_tree->state().settingsFile()));
    QCOMPARE(back.noticeHeight, 200);
    QCOMPARE(back.paperIndex, 27);

    // The notice lives beside the settings, not in the temporary folder.
    QCOMPARE(
        readerNoticeFile(m_tree->state()), m_tree->state().PubDir + QStringLiteral("dzxz.txt"));
    // With no notice file yet, the notice reads as empty.
    QCOMPARE(readReaderNotice(m_tree->state()), QString());
    writeReaderNotice(m_tree->state(), QStringLiteral("按期还书。"));
    QCOMPARE(readReaderNotice(m_tree->state()), QStringLiteral("按期还书。"));

    // A notice brought over in the Chinese code page reads as well.
    QFile old(readerNoticeFile(m_tree->state()));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(toGbk(QStringLiteral("遗失赔偿。")));
    old.close();
    QCOMPARE(readReaderNotice(m_tree->state()), QStringLiteral("遗失赔偿。"));
}

// "全选" on B5: the columns the page cannot hold are left off whole, the dialog says so
// in red, the title stands over the printed columns and each page has its number.
void TestReaderCards::allColumnsOnB5()
{
    ReaderPrintDialog dialog(m_tree->state(), db());
    QPushButton *all = nullptr;
    // Finds the select-all button by its caption.
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("全选"))
            all = b;
    QVERIFY(all);
    QTest::mouseClick(all, Qt::LeftButton);
    const QList<PrintColumn> columns = dialog.printColumns();
    // Select-all checks every field in the checklist, so one print column per entry.
    QCOMPARE(columns.size(), dialog.CheckListBoxzd->count());
    // The warning starts with the total width and ends with the advice; the number in between is
    // not checked.
    QVERIFY(dialog.LabelWidthWarning->text().startsWith(QStringLiteral("所选各列共宽 ")));
    QVERIFY(dialog.LabelWidthWarning->text().endsWith(QStringLiteral(
        "毫米，右边的列打印不出来。请去掉一些列、调窄列宽，或改用横向或更宽的纸张。")));

    // Refused with the note: no page without the columns past its edge.
    QString refusal;
    // listDocument throws ReportError instead of laying out pages with columns cut off, and the
    // error text must equal the dialog's warning.
    try {
        dialog.listDocument();
    } catch (const report::ReportError &e) {
        refusal = e.text();
    }
    // If nothing is thrown, refusal stays empty and this comparison fails.
    QCOMPARE(refusal, dialog.LabelWidthWarning->text());
}

// An identity number and a name print whole: a column starts as wide as its field, and a
// value wider than its column (narrowed by the operator) wraps in a taller row instead of
// losing its end. Read back from the PDF.
void TestReaderCards::readerListPrintsValuesWhole()
{
    const QString id = QStringLiteral("330119197536503229"); // 18 digits
    const QString name = QStringLiteral("司马欧阳诸葛上官慕容"); // the field's 20 bytes
    // Both long values go into reader 1, so the list's first row carries them.
    execSql(db(), QStringLiteral("UPDATE TSG_READER SET YXNO = ?, READNAME = ? WHERE ZJNO = ?"),
        { id, name, QStringLiteral("0000000001") });
    ReaderPrintDialog dialog(m_tree->state(), db());
    // Checks the two columns by their exact captions; value(0) takes the single match.
    for (const QString &caption : { QStringLiteral("有效证件号码"), QStringLiteral("读者姓名") })
        dialog.CheckListBoxzd->findItems(caption, Qt::MatchExactly)
            .value(0)
            ->setCheckState(Qt::Checked);
    QList<PrintColumn> columns = dialog.printColumns();
    QCOMPARE(columns.size(), 2);
    // Each starting width is 8 units a character times the field's display width of 20, giving
    // 160.
    for (const PrintColumn &c : columns)
        QCOMPARE(c.width, 8 * 20); // 8 pixels a character of the field's display width

    // Column order comes from the dialog, so the first column's item name is worked out from its
    // field.
    const QString first = columns.at(0).field.toUpper() == QLatin1String("YXNO")
        ? QStringLiteral("qrdbtextYXNO")
        : QStringLiteral("qrdbtextREADNAME");
    // Grid column 0 is the first print column; at 60 wide its value no longer fits and wraps.
    dialog.DBGriddysz->setColumnWidth(0, 60); // narrowed: the value wraps
    QCOMPARE(dialog.printColumns().at(0).width, 60);
    const Document doc = dialog.listDocument();
    const DocItem *wrapped = named(doc, 0, first, 0);
    const DocItem *next = named(doc, 0, first, 1);
    QVERIFY(wrapped && next);
    // Wrapping puts a newline into the item text.
    QVERIFY(wrapped->text.contains(QLatin1Char('\n')));
    QVERIFY2(
        next->rect.top() >= wrapped->rect.bottom(), "the next row starts below the wrapped one");
    // The whole list still fits within the page width.
    QVERIFY(fitsPageWidth(doc));

    // The rest needs the pdftotext tool.
    LECTORA_REQUIRE_TOOLS("pdftotext");
    QString text = printedText(doc, QStringLiteral("-raw"));
    // All whitespace, the wrap's line break included, is removed so the split value reads whole
    // again.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY2(text.contains(id), qPrintable(text));
    QVERIFY2(text.contains(name), qPrintable(text));
}

// Each preview replaces the last, opened maximized over the dialog, which owns it so the
// preview takes clicks while the dialog is open.
void TestReaderCards::previewIsOneWindowOnTop()
{
    ReaderPrintDialog dialog(m_tree->state(), db());
    dialog.CheckListBoxzd->item(0)->setCheckState(Qt::Checked); // a list of no column is refused
    // Shown so the preview has a visible parent to open over.
    dialog.show();
    QPushButton *previewButton = nullptr;
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("预览"))
            previewButton = b;
    QVERIFY(previewButton);
    // Flushes pending deletes first, so a preview replaced by a later click no longer counts; then
    // it gathers the visible preview windows.
    const auto previews = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<ReportPreviewWindow *> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<ReportPreviewWindow *>(w); p && p->isVisible())
                open << p;
        return open;
    };
    // The second click must replace the first preview, leaving exactly one.
    QTest::mouseClick(previewButton, Qt::LeftButton);
    QTest::mouseClick(previewButton, Qt::LeftButton);
    QList<ReportPreviewWindow *> open = previews();
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first()->parentWidget(), &dialog);
    QVERIFY(open.first()->windowState() & Qt::WindowMaximized);
    QVERIFY(named(open.first()->document(), 0, QStringLiteral("qrlabelTitle")));

    // The second tab switches the preview to the card front, whose document has a title item
    // rather than the list's qrlabelTitle.
    dialog.PageControl1->setCurrentIndex(1);
    QTest::mouseClick(previewButton, Qt::LeftButton);
    open = previews();
    QCOMPARE(open.size(), 1);
    QVERIFY(named(open.first()->document(), 0, QStringLiteral("title")));
    // Closes the preview before the dialog that owns it goes out of scope.
    open.first()->close();
}

QTEST_MAIN(TestReaderCards)
#include "tst_reader_cards.moc"
