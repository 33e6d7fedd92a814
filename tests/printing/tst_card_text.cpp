/*
 * Tests how a book record becomes card text and card pages. bookCardText turns CardFields and a
 * barcode list into corner text and typed lines for a card kind; cardRows spreads those lines over
 * one row per card, and layoutCards places them on pages as a report::Document. StringWordWrap,
 * GetPindem, barcodeRanges and holdingsLines are also checked alone. The layout tests check
 * positions in document units, check through textsCut that no text leaves the printable area, and
 * read written PDFs back with pdftotext; cardFitWarning is checked against the same layouts so the
 * dialog's note and the print agree.
 */
#include "platform/report/report.h"
#include "printing/card_report.h"
#include "printing/card_text.h"

#include "platform/gbk.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::printing;

namespace {

QString rep(const QString &s, int n)
{
    return s.repeated(n);
}

// The record behind most tests: its fields make the description, physical, ISBN and tracing lines
// expected in cardText_data, and HDFS is a number printed as ￥12.50.
CardFields sampleRecord()
{
    CardFields r;
    r.set(QStringLiteral("TITLE"), QStringLiteral("数据结构"));
    r.set(QStringLiteral("DYZRZ"), QStringLiteral("严蔚敏,吴伟民"));
    r.set(QStringLiteral("BBBC"), QStringLiteral("1版"));
    r.set(QStringLiteral("CBD"), QStringLiteral("北京"));
    r.set(QStringLiteral("CBZ"), QStringLiteral("清华大学出版社"));
    r.set(QStringLiteral("CBRQ"), QStringLiteral("1997"));
    r.set(QStringLiteral("YJCS"), QStringLiteral("334页"));
    r.set(QStringLiteral("TB"), QStringLiteral("页"));
    r.set(QStringLiteral("KB"), QStringLiteral("26cm"));
    r.set(QStringLiteral("ISBN"), QStringLiteral("7-302-02368-9"));
    r.set(QStringLiteral("ZD"), QStringLiteral("平装"));
    r.set(QStringLiteral("HDFS"), 12.5);
    r.set(QStringLiteral("FLH"), QStringLiteral("TP311.12"));
    r.set(QStringLiteral("PJH"), QStringLiteral("Y31"));
    r.set(QStringLiteral("WXLX"), QStringLiteral("专著"));
    return r;
}

// Four copies where 0001 to 0003 form a run and 0005 stands alone, listed as 0001～0003,0005.
const QStringList kCopies { QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003"),
    QStringLiteral("0005") };

QStringList texts(const CardText &text)
{
    QStringList lines;
    for (const CardLine &line : text.lines)
        lines << line.text;
    return lines;
}

// Returns a pointer into page.items, valid while the page lives, or null when no item has that
// name.
const report::DocItem *itemNamed(const report::DocPage &page, const QString &name)
{
    for (const report::DocItem &item : page.items)
        if (item.name == name)
            return &item;
    return nullptr;
}

// The record of 14 copies whose holdings go on to a continuation card: ten single
// copies and a run of four.
QStringList fourteenCopies()
{
    // Ten copies 0000900001, 0000900003 up to 0000900019, two apart so none joins a run, then
    // 0000900030 to 0000900033, which form one.
    QStringList copies;
    for (int i = 0; i < 10; ++i)
        copies << QStringLiteral("%1").arg(900001 + 2 * i, 10, 10, QLatin1Char('0'));
    for (int i = 0; i < 4; ++i)
        copies << QStringLiteral("%1").arg(900030 + i, 10, 10, QLatin1Char('0'));
    return copies;
}

CardFields continuedRecord()
{
    // The 60-character note pushes the holdings onto a second card; G250.7 is the call number
    // searched for in the PDF.
    CardFields record = sampleRecord();
    record.set(QStringLiteral("FLH"), QStringLiteral("G250.7"));
    record.set(QStringLiteral("FLMC"), rep(QStringLiteral("附"), 60));
    return record;
}

// One word read from a PDF: its page counted from 0, its box and its text.
struct PdfWord
{
    int page = 0;
    QRectF box;
    QString text;
};

// The words of a PDF with their boxes, as pdftotext reads them.
QList<PdfWord> pdfWords(const QString &pdf)
{
    // An empty list comes back when the tool has not finished within 30 seconds.
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    if (!tool.waitForFinished(30000))
        return {};
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    // One pattern matches either a page start or a word with its four coordinates and text, so a
    // single pass keeps words and pages in order.
    static const QRegularExpression word(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    // Starts at -1 so the first page tag makes it 0.
    int page = -1;
    for (const QRegularExpressionMatch &m : word.globalMatch(html)) {
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words << PdfWord { page,
            QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
            m.captured(5) };
    }
    return words;
}

// Text items whose text, as the font sets it, leaves the printable part of the page.
QStringList textsCut(const report::Document &document)
{
    // The printable rectangle in document units: the paper less its margins, which are kept in
    // millimetres.
    const QSizeF paper = document.page.pageSizeUnits();
    const QMarginsF m = document.page.marginsMm;
    const QRectF printable(report::mmToUnits(m.left()), report::mmToUnits(m.top()),
        paper.width() - report::mmToUnits(m.left() + m.right()),
        paper.height() - report::mmToUnits(m.top() + m.bottom()));
    QStringList cut;
    for (const report::DocPage &page : document.allPages())
        for (const report::DocItem &item : page.items) {
            if (item.kind != report::DocItem::Kind::Text || item.text.trimmed().isEmpty())
                continue;
            // The ink is measured from the item's top-left with its own font rather than taken
            // from its rect, so text that overflows a rect still counts.
            const QRectF inked(item.rect.topLeft(), report::measureText(item.text, item.font));
            // An empty clip means only the printable area bounds the item; otherwise both bound
            // it.
            const QRectF room = item.clip.isEmpty() ? printable : item.clip & printable;
            // Half a unit of slack on each side keeps rounding from flagging text that fits.
            if (!room.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inked))
                cut << item.name + QLatin1Char(':') + item.text;
        }
    return cut;
}

} // namespace

class TestCardText : public QObject
{
    Q_OBJECT
private slots:
    void wordWrap_data();
    void wordWrap();
    void pindem_data();
    void pindem();
    void barcodeRanges_data();
    void barcodeRanges();
    void cardText_data();
    void cardText();
    void continuationCards_data();
    void continuationCards();
    void longBarcodeListShowsTheCut();
    void holdingsBreakBetweenBarcodes();
    void continuationHoldingsClearTheCallNumber_data();
    void continuationHoldingsClearTheCallNumber();
    void fitWarningMatchesThePrint_data();
    void fitWarningMatchesThePrint();
    void cardLayout();
    void authorCardsFollowOneAnother();
    void pdfReadsBack_data();
    void pdfReadsBack();
};

void TestCardText::wordWrap_data()
{
    // With bookCardWidths() a full line holds 52 GBK bytes, 26 Chinese characters of two bytes
    // each; every row expects exactly five lines, padded with empty ones.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    const QString x51 = rep(QStringLiteral("x"), 51);
    const QString zh24 = rep(QStringLiteral("中"), 24);
    const QString zh26 = rep(QStringLiteral("中"), 26);
    QTest::newRow("empty") << QString() << QStringList { {}, {}, {}, {}, {} };
    // 51 one-byte x and a two-byte character make 53 bytes: the character crossing byte 52 stays
    // whole on the first line.
    QTest::newRow("Chinese character across the edge stays whole above")
        << x51 + QStringLiteral("中文")
        << QStringList { x51 + QStringLiteral("中"), QStringLiteral("文"), {}, {}, {} };
    // 48 bytes plus abcdef is 54: the word ends close enough, so it stays up whole and the space
    // opens the next line.
    QTest::newRow("Latin word cut by the edge moves up")
        << zh24 + QStringLiteral("abcdef ghi")
        << QStringList { zh24 + QStringLiteral("abcdef"), QStringLiteral(" ghi"), {}, {}, {} };
    // With no word end in reach the word is cut at byte 52, after abcd.
    QTest::newRow("word without an end in reach stays cut")
        << zh24 + QStringLiteral("abcdefghijklmnop")
        << QStringList { zh24 + QStringLiteral("abcd"), QStringLiteral("efghijklmnop"), {}, {},
               {} };
    QTest::newRow("closing mark goes up")
        << zh26 + QStringLiteral("，下一行")
        << QStringList { zh26 + QStringLiteral("，"), QStringLiteral("下一行"), {}, {}, {} };
    QTest::newRow("half-width closing bracket goes up")
        << zh26 + QStringLiteral(")下")
        << QStringList { zh26 + QStringLiteral(")"), QStringLiteral("下"), {}, {}, {} };
    // A slash that would open the next line is dropped.
    QTest::newRow("leading slash dropped") << zh26
            + QStringLiteral("/张三") << QStringList { zh26, QStringLiteral("张三"), {}, {}, {} };
    // After a separating dot at the line's end, the dash that would open the next line is dropped.
    QTest::newRow("dash after a dot at the edge dropped")
        << rep(QStringLiteral("中"), 25) + QStringLiteral("·—北京")
        << QStringList { rep(QStringLiteral("中"), 25) + QStringLiteral("·"),
               QStringLiteral("北京"), {}, {}, {} };
    // 140 characters need more than five lines: the fifth keeps 25 and ends in the ellipsis, still
    // 52 bytes.
    QTest::newRow("text beyond five lines ends in an ellipsis")
        << rep(QStringLiteral("中"), 140)
        << QStringList { zh26, zh26, zh26, zh26,
               rep(QStringLiteral("中"), 25) + QStringLiteral("…") };
}

void TestCardText::wordWrap()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(StringWordWrap(text, bookCardWidths()), lines);
}

void TestCardText::pindem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("heading");
    // GetPindem keeps the first character of the trimmed name, or two bytes of Latin, then "... ";
    // a bracketed nationality in front is kept too and that heading ends in three spaces.
    QTest::newRow("Chinese name") << QStringLiteral(" 张三 ") << QStringLiteral("张... ");
    QTest::newRow("Latin name takes two bytes")
        << QStringLiteral("Smith") << QStringLiteral("Sm... ");
    QTest::newRow("nationality in brackets")
        << QStringLiteral("(美)史密斯") << QStringLiteral("(美)史...   ");
    QTest::newRow("full-width brackets")
        << QStringLiteral("（英）狄更斯") << QStringLiteral("（英）狄...   ");
    // An unclosed opening quote keeps only the mark.
    QTest::newRow("unclosed mark") << QStringLiteral("“张三") << QStringLiteral("“...   ");
    QTest::newRow("empty") << QString() << QStringLiteral("... ");
}

void TestCardText::pindem()
{
    QFETCH(QString, name);
    QFETCH(QString, heading);
    QCOMPARE(GetPindem(name), heading);
}

void TestCardText::barcodeRanges_data()
{
    QTest::addColumn<QStringList>("barcodes");
    QTest::addColumn<QString>("list");
    // Runs join consecutive numbers with ～ and items with commas; values, not text, decide a run,
    // so 0002 then 003 continues one and 0009 to 0010 carries a digit.
    QTest::newRow("run and single") << kCopies << QStringLiteral("0001～0003,0005");
    QTest::newRow("one copy") << QStringList { QStringLiteral("0007") } << QStringLiteral("0007");
    QTest::newRow("none") << QStringList {} << QString();
    QTest::newRow("carry into a new digit")
        << QStringList { QStringLiteral("0009"), QStringLiteral("0010"), QStringLiteral("0011") }
        << QStringLiteral("0009～0011");
    QTest::newRow("mixed lengths lose no copy") << QStringList { QStringLiteral("0001"),
        QStringLiteral("0002"), QStringLiteral("003"), QStringLiteral("05") }
                                                << QStringLiteral("0001～003,05");
    // A run only goes upward: 999 after 1000 starts a new item.
    QTest::newRow("shorter next barcode kept") << QStringList { QStringLiteral("1000"),
        QStringLiteral("999") } << QStringLiteral("1000,999");
    QTest::newRow("letters are never a run")
        << QStringList { QStringLiteral("A1"), QStringLiteral("A2") } << QStringLiteral("A1,A2");
}

void TestCardText::barcodeRanges()
{
    QFETCH(QStringList, barcodes);
    QFETCH(QString, list);
    QCOMPARE(printing::barcodeRanges(barcodes), list);
}

void TestCardText::cardText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("corner");
    QTest::addColumn<QStringList>("lines");
    // Lines open with two spaces of indent; an empty entry stands for an empty line of the card.
    const QString description
        = QStringLiteral("  数据结构/严蔚敏,吴伟民·—北京：清华大学出版社，1997");
    const QString physical = QStringLiteral("  334页;26cm");
    const QString isbn = QStringLiteral("  ISBN 7-302-02368-9(平装)：￥12.50");
    const QString holdings = QStringLiteral("馆藏条码：0001～0003,0005");
    // The general entry's corner holds FLH, PJH and an empty line; the title and author entries
    // put WXLX above them.
    QTest::newRow("general entry")
        << int(BookCardKind::General)
        << QStringList { QStringLiteral("TP311.12"), QStringLiteral("Y31"), QString() }
        << QStringList { description, physical, {}, isbn, {}, {},
               QStringLiteral("Ⅰ.数... Ⅱ.①严... ②吴... Ⅲ.数据结构 Ⅳ.TP311.12"), holdings };
    QTest::newRow("title entry repeats the title")
        << int(BookCardKind::Title)
        << QStringList { QStringLiteral("专著"), QStringLiteral("TP311.12"), QStringLiteral("Y31"),
               QString() }
        << QStringList { QStringLiteral("  数据结构"), description, physical, {}, isbn, {}, {},
               QStringLiteral("Ⅰ.数... Ⅱ.①严... ②吴... Ⅲ.数据结构- Ⅳ.TP311.12"), holdings };
    QTest::newRow("author entry repeats the first responsibility")
        << int(BookCardKind::Author)
        << QStringList { QStringLiteral("专著"), QStringLiteral("TP311.12"), QStringLiteral("Y31"),
               QString() }
        << QStringList { QStringLiteral("  严蔚敏,吴伟民"), description, physical, {}, isbn, {},
               // 55 bytes: the class number is cut at the edge.
               QStringLiteral("Ⅰ.数...  Ⅱ.①严... ②吴... Ⅲ.数据结构-   Ⅳ.TP311"),
               QStringLiteral(".12"), holdings };
}

void TestCardText::cardText()
{
    QFETCH(int, kind);
    QFETCH(QStringList, corner);
    QFETCH(QStringList, lines);
    // In each kind the last two lines are the tracing and then the holdings, and this record fits
    // one card.
    const CardText text = bookCardText(BookCardKind(kind), sampleRecord(), kCopies);
    QCOMPARE(text.corner, corner);
    QCOMPARE(texts(text), lines);
    QCOMPARE(text.lines.last().kind, CardLineKind::Holdings);
    QCOMPARE(text.lines.at(text.lines.size() - 2).kind, CardLineKind::Tracing);
    QCOMPARE(text.cardCount(), 1);
}

void TestCardText::continuationCards_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("cards");
    // Without a note the record takes 8 lines; each 52 bytes of note add one. Holdings
    // that reach a second card start there on line 4, below the call number.
    QTest::newRow("ten lines, one card") << rep(QStringLiteral("附"), 40) << 10 << 1;
    QTest::newRow("eleven lines, two cards") << rep(QStringLiteral("附"), 60) << 14 << 2;
    QTest::newRow("longest record") << rep(QStringLiteral("附"), 200) << 14 << 2;
}

void TestCardText::continuationCards()
{
    QFETCH(QString, note);
    QFETCH(int, lines);
    QFETCH(int, cards);
    CardFields record = sampleRecord();
    record.set(QStringLiteral("FLMC"), note);
    const CardText text = bookCardText(BookCardKind::General, record, kCopies);
    QCOMPARE(int(text.lines.size()), lines);
    QCOMPARE(text.cardCount(), cards);
    // cardRows gives one row per card; ZCP carries the continuation mark on every card but the
    // last.
    const report::TableRows rows = cardRows({ text });
    QCOMPARE(rows.rowCount(), cards);
    const int zcp = rows.columnIndex(QStringLiteral("ZCP"));
    for (int card = 0; card < cards; ++card)
        QCOMPARE(rows.value(card, zcp).toString(),
            card + 1 < cards ? QStringLiteral("转次片") : QString());
    // The holdings line of the last card is in its holdings column.
    const int lastRow = (lines - 1) % kLinesPerCard + 1;
    QCOMPARE(rows.value(cards - 1, rows.columnIndex(QStringLiteral("H%1").arg(lastRow))).toString(),
        QStringLiteral("馆藏条码：0001～0003,0005"));
}

void TestCardText::longBarcodeListShowsTheCut()
{
    // 40 odd 15-digit barcodes, none consecutive, so nothing joins a run and the list overflows.
    QStringList copies;
    for (int i = 0; i < 40; ++i)
        copies << QStringLiteral("%1").arg(i * 2 + 1, 15, 10, QLatin1Char('0'));
    const CardText text = bookCardText(BookCardKind::General, sampleRecord(), copies);
    QList<CardLine> holdings;
    for (const CardLine &line : text.lines)
        if (line.kind == CardLineKind::Holdings)
            holdings << line;
    // The holdings stop at five lines, the last ending in an ellipsis to show the cut.
    QCOMPARE(holdings.size(), 5);
    QVERIFY(holdings.first().text.startsWith(QStringLiteral("馆藏条码：000000000000001,")));
    QVERIFY(holdings.last().text.endsWith(QStringLiteral("…")));
}

void TestCardText::holdingsBreakBetweenBarcodes()
{
    const QStringList copies = fourteenCopies();
    const QStringList lines = holdingsLines(copies);
    // 142 bytes in lines of at most 52, each ending after a comma.
    QCOMPARE(lines.size(), 4);
    for (const QString &line : lines)
        QVERIFY2(gbkLength(line) <= 52, qPrintable(line));
    // Joining the lines gives back the prefix and the whole list, so no character is lost at a
    // break.
    QCOMPARE(lines.join(QString()), QStringLiteral("馆藏条码：") + printing::barcodeRanges(copies));
    QVERIFY(lines.at(0).endsWith(QLatin1Char(',')));
    QVERIFY(lines.at(1).endsWith(QLatin1Char(',')));
    QVERIFY(lines.at(2).endsWith(QLatin1Char(',')));
    // The run stays whole on the last line.
    QCOMPARE(lines.at(3), QStringLiteral("0000900030～0000900033"));
    // With no copies the prefix still makes a line.
    QCOMPARE(holdingsLines({}), QStringList { QStringLiteral("馆藏条码：") });
}

void TestCardText::continuationHoldingsClearTheCallNumber_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("general entry") << int(BookCardKind::General);
    QTest::newRow("title entry") << int(BookCardKind::Title);
    QTest::newRow("author entry") << int(BookCardKind::Author);
}

// A record of 14 copies printed on B5 with the default margins: the barcodes go on to the
// second card, below its call number, each whole on one line.
void TestCardText::continuationHoldingsClearTheCallNumber()
{
    // Needs the pdftotext tool to read the PDF back.
    LECTORA_REQUIRE_TOOLS("pdftotext");
    QFETCH(int, kind);
    CardPageChoice page;
    page.paperIndex = report::Paper::B5;
    page.topMarginMm = 30;
    page.leftMarginMm = 10;
    const CardText text = bookCardText(BookCardKind(kind), continuedRecord(), fourteenCopies());
    // The record from continuedRecord takes two cards in every kind.
    QCOMPARE(text.cardCount(), 2);
    const report::Document document = layoutCards(bookCardForm(BookCardKind(kind)), page, { text });
    // No text item may leave its clip or the printable area.
    QVERIFY2(textsCut(document).isEmpty(), qPrintable(textsCut(document).join('\n')));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cards.pdf"));
    QVERIFY(report::writePdf(document, pdf));
    const QList<PdfWord> words = pdfWords(pdf);
    QList<PdfWord> callNumbers;
    QList<PdfWord> holdings;
    for (const PdfWord &w : words) {
        // Holdings words are those containing 00009000, which every barcode of fourteenCopies
        // contains.
        if (w.text == QStringLiteral("G250.7"))
            callNumbers << w;
        else if (w.text.contains(QStringLiteral("00009000")))
            holdings << w;
    }
    QCOMPARE(callNumbers.size(), 2); // once a card
    QVERIFY(!holdings.isEmpty());
    // On the same page no holdings word may overlap a call-number box.
    for (const PdfWord &h : holdings)
        for (const PdfWord &c : callNumbers)
            QVERIFY2(h.page != c.page || !h.box.intersects(c.box),
                qPrintable(h.text + QStringLiteral(" meets the call number")));
    // The ten singles and the two ends of the run must each sit inside one word, so no barcode is
    // broken across lines.
    QStringList listed = fourteenCopies().mid(0, 10);
    listed << QStringLiteral("0000900030") << QStringLiteral("0000900033");
    for (const QString &barcode : listed) {
        const bool whole = std::any_of(holdings.cbegin(), holdings.cend(),
            [&](const PdfWord &w) { return w.text.contains(barcode); });
        QVERIFY2(whole, qPrintable(barcode + QStringLiteral(" is not whole on one line")));
    }
    // The run with its ～ must come out as a single word.
    const bool rangeWhole = std::any_of(holdings.cbegin(), holdings.cend(),
        [](const PdfWord &w) { return w.text.contains(QStringLiteral("0000900030～0000900033")); });
    QVERIFY(rangeWhole);
}

void TestCardText::fitWarningMatchesThePrint_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("warning");
    const int general = int(BookCardKind::General);
    const int title = int(BookCardKind::Title);
    const int author = int(BookCardKind::Author);
    const int own = report::Paper::Default;
    const int b5 = report::Paper::B5;
    // Own paper with top 30: 47 mm of height for a 65 mm card and 114 for 116, so both cuts are
    // named.
    QTest::newRow("general, own paper, the default top 30")
        << general << own << 30 << 10
        << QStringLiteral("卡片需宽 116 毫米、高 65 毫米，所选纸张除去边距只有宽 114 毫米、高 47 "
                          "毫米，每行右端和卡片下部的行打印不出来。请减小顶距或左边距，或改用"
                          "更大的纸张。");
    // Top 5 raises the height to 72, enough; only the width still falls 2 mm short.
    QTest::newRow("general, own paper, top 5, left 10")
        << general << own << 5 << 10
        << QStringLiteral("卡片需宽 116 毫米、高 65 毫米，所选纸张除去边距只有宽 114 毫米、高 72 "
                          "毫米，每行右端的字打印不出来。请减小顶距或左边距，或改用更大的纸张。");
    // Left 5 widens the room to 119, enough for the general card's 116.
    QTest::newRow("general, own paper, top 5, left 5") << general << own << 5 << 5 << QString();
    // The title card needs 126 and the author card 133, both more than the 119 of their own paper.
    QTest::newRow("title, own paper, top 5, left 5")
        << title << own << 5 << 5
        << QStringLiteral("卡片需宽 126 毫米、高 66 毫米，所选纸张除去边距只有宽 119 毫米、高 67 "
                          "毫米，每行右端的字打印不出来。请减小顶距或左边距，或改用更大的纸张。");
    QTest::newRow("author, own paper, top 5, left 5")
        << author << own << 5 << 5
        << QStringLiteral("卡片需宽 133 毫米、高 66 毫米，所选纸张除去边距只有宽 119 毫米、高 67 "
                          "毫米，每行右端的字打印不出来。请减小顶距或左边距，或改用更大的纸张。");
    // B5 has room for both at the default margins.
    QTest::newRow("title on B5") << title << b5 << 30 << 10 << QString();
    QTest::newRow("author on B5") << author << b5 << 30 << 10 << QString();
}

// The dialog's note says a card is cut exactly when its print leaves the paper's
// printable part: a record with full lines and a continuation card, laid out.
void TestCardText::fitWarningMatchesThePrint()
{
    QFETCH(int, kind);
    QFETCH(int, paper);
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(QString, warning);
    CardPageChoice page;
    page.paperIndex = paper;
    page.topMarginMm = top;
    page.leftMarginMm = left;
    const CardForm form = bookCardForm(BookCardKind(kind));
    CardFields record = continuedRecord();
    // A 40-character title fills the lines and the record runs onto a second card, so both the
    // width and the lower lines are tried.
    record.set(QStringLiteral("TITLE"), rep(QStringLiteral("书"), 40));
    const report::Document document
        = layoutCards(form, page, { bookCardText(BookCardKind(kind), record, fourteenCopies()) });
    const QString note = cardFitWarning(form, page);
    QCOMPARE(note, warning);
    // A note appears exactly when some text is cut in the layout.
    QCOMPARE(!textsCut(document).isEmpty(), !note.isEmpty());
}

void TestCardText::cardLayout()
{
    CardFields record = sampleRecord();
    // The 60-character note puts the holdings on a second card.
    record.set(QStringLiteral("FLMC"), rep(QStringLiteral("附"), 60));
    CardPageChoice page;
    page.topMarginMm = 5;
    page.leftMarginMm = 10;
    const report::Document document = layoutCards(bookCardForm(BookCardKind::General), page,
        { bookCardText(BookCardKind::General, record, kCopies) });
    // The general entry prints each card on a page of its own, card-sized by default.
    QCOMPARE(document.pageCount(), 2);
    // The general entry's own card-sized paper, in millimetres.
    QCOMPARE(document.page.paperMm, QSizeF(129, 78.05));
    const qreal top = report::mmToUnits(5);
    const qreal left = report::mmToUnits(10);
    const report::DocItem *first = itemNamed(document.pageAt(0), QStringLiteral("line1"));
    QVERIFY(first);
    QCOMPARE(first->text, QStringLiteral("  数据结构/严蔚敏,吴伟民·—北京：清华大学出版社，1997"));
    // Positions are in document units: line1 starts 110 right of the left margin and 20 below the
    // top margin, the corner 32 and 19.
    QCOMPARE(first->rect.topLeft(), QPointF(left + 110, top + 20));
    QCOMPARE(first->rect.size(), QSizeF(824, 81));
    const report::DocItem *corner = itemNamed(document.pageAt(0), QStringLiteral("corner1"));
    QVERIFY(corner);
    QCOMPARE(corner->text, QStringLiteral("TP311.12"));
    QCOMPARE(corner->rect.topLeft(), QPointF(left + 32, top + 19));
    // Only the first of the two cards carries the continuation mark.
    QCOMPARE(itemNamed(document.pageAt(0), QStringLiteral("continuation"))->text,
        QStringLiteral("转次片"));
    QCOMPARE(itemNamed(document.pageAt(1), QStringLiteral("continuation"))->text, QString());
    // Holdings lines start near the page's left edge, not at the text's left edge, and on
    // a continuation card below the three lines of its call number.
    const report::DocItem *blank = itemNamed(document.pageAt(1), QStringLiteral("holdings1"));
    QVERIFY(!blank || blank->text.isEmpty());
    const report::DocItem *holdings = itemNamed(document.pageAt(1), QStringLiteral("holdings4"));
    QVERIFY(holdings);
    QCOMPARE(holdings->text, QStringLiteral("馆藏条码：0001～0003,0005"));
    // The left margin counts twice in the holdings position, which starts 15 further in and 80
    // below the top margin.
    QCOMPARE(holdings->rect.topLeft(), QPointF(left + left + 15, top + 80));
}

void TestCardText::authorCardsFollowOneAnother()
{
    CardPageChoice page;
    page.paperIndex = report::Paper::B5;
    // Three author cards on B5 with a spacing of 6.
    page.spacing = 6;
    const CardText text = bookCardText(BookCardKind::Author, sampleRecord(), kCopies);
    const report::Document document
        = layoutCards(bookCardForm(BookCardKind::Author), page, { text, text, text });
    QCOMPARE(document.pageCount(), 1);
    QList<qreal> tops;
    for (const report::DocItem &item : document.pageAt(0).items)
        if (item.name == QLatin1String("line1"))
            tops << item.rect.top();
    QCOMPARE(tops.size(), 3);
    // Consecutive cards step 252 plus page.spacing, so the spacing is added in document units.
    QCOMPARE(tops.at(1) - tops.at(0), 252.0 + 6.0);
}

void TestCardText::pdfReadsBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("general entry") << int(BookCardKind::General);
    QTest::newRow("title entry") << int(BookCardKind::Title);
    QTest::newRow("author entry") << int(BookCardKind::Author);
}

void TestCardText::pdfReadsBack()
{
    LECTORA_REQUIRE_TOOLS("pdftotext");
    QFETCH(int, kind);
    CardFields record = sampleRecord();
    record.set(QStringLiteral("FLMC"), rep(QStringLiteral("附"), 60));
    // An empty page choice leaves the defaults, which cardLayout shows to be the card's own size.
    const report::Document document = layoutCards(bookCardForm(BookCardKind(kind)), {},
        { bookCardText(BookCardKind(kind), record, kCopies) });
    // "转次片" prints whole: inside its card and on the paper (pdftotext would read a mark
    // cut by its card as well).
    const report::DocItem *mark = itemNamed(document.pageAt(0), QStringLiteral("continuation"));
    QVERIFY(mark);
    // The mark's bottom must lie inside its card's clip and on the paper.
    QVERIFY2(mark->rect.bottom() <= mark->clip.bottom(),
        qPrintable(QStringLiteral("mark ends at %1, card at %2")
                       .arg(mark->rect.bottom())
                       .arg(mark->clip.bottom())));
    QVERIFY(mark->rect.bottom() <= document.page.pageSizeUnits().height());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cards.pdf"));
    QVERIFY(report::writePdf(document, pdf));
    QProcess tool;
    tool.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    QVERIFY(tool.waitForFinished(30000));
    // The -layout output separates pages with form feeds, so page 0 is the first card.
    const QStringList pages
        = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\f'));
    QVERIFY(pages.size() >= 2);
    QVERIFY2(
        pages.at(0).contains(QStringLiteral("数据结构/严蔚敏,吴伟民")), qPrintable(pages.at(0)));
    QVERIFY2(pages.at(0).contains(QStringLiteral("转次片")), qPrintable(pages.at(0)));
    // The holdings are on the second card, which has no continuation mark.
    QVERIFY2(pages.at(1).contains(QStringLiteral("0001～0003,0005")), qPrintable(pages.at(1)));
    QVERIFY(!pages.at(1).contains(QStringLiteral("转次片")));
}

QTEST_MAIN(TestCardText)
#include "tst_card_text.moc"
