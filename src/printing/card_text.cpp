/*
 * Builds the text of catalogue cards as a flat list of lines, ten to a card, which card_report
 * splits into rows. StringWordWrap cuts a paragraph by GBK byte count against a list of line
 * widths and then tidies the joins; CardBuilder appends wrapped paragraphs, blank lines and
 * holdings lines to a CardText. bookCardText and periodicalCardText choose the fields and their
 * marks, while holdingsLines and barcodeRanges turn a book's barcodes into compressed ranges under
 * a heading.
 */
#include "printing/card_text.h"

#include "platform/gbk.h"
#include "platform/report/number_format.h"
#include "shell/text_routines.h"

#include <QSqlField>
#include <QSqlRecord>

namespace lectora::printing {

namespace {

const QString kEllipsis = QStringLiteral("…");

// The code points of `text` as separate strings, so a surrogate pair stays one unit.
QStringList characters(const QString &text)
{
    QStringList chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        chars << text.mid(i, n);
        i += n - 1;
    }
    return chars;
}

bool isAscii(const QString &ch)
{
    return ch.size() == 1 && ch.at(0).unicode() < 0x80;
}

// Latin letters and the few marks between them in the code table end a word that must
// not be torn from its rest on the next line.
bool endsInWord(const QString &line)
{
    if (line.isEmpty())
        return false;
    const ushort c = line.back().unicode();
    return c > 0x41 && c < 0x7A;
}

bool stopsWord(const QString &ch)
{
    return !isAscii(ch) || ch == QLatin1String(" ") || ch == QLatin1String(",")
        || ch == QLatin1String("=") || ch == QLatin1String(":");
}

// A Latin word cut by the edge moves up whole when its end is found within reach.
void carryWord(QString &line, QString &next)
{
    // Example: the line ends in "Eng" and next is "lish text": the scan meets the space after four
    // characters, so the line gets "lish" and next keeps " text". If the bytes scanned reach the
    // line's own length first, or next ends without a stop, nothing moves.
    if (!endsInWord(line) || next.isEmpty())
        return;
    const int reach = gbkLength(line);
    int bytes = 0;
    qsizetype pos = 0;
    for (const QString &ch : characters(next)) {
        if (bytes >= reach)
            return;
        if (stopsWord(ch)) {
            line += next.left(pos);
            next.remove(0, pos);
            return;
        }
        bytes += gbkLength(ch);
        pos += ch.size();
    }
}

// A line does not start with a closing mark: it goes to the end of the line above, and a
// leading "/" is dropped.
void raiseLeadingPunctuation(QString &above, QString &line)
{
    // At most one full-width and then one ASCII closing mark move up: a line "，出版" gives the line
    // above "，" and keeps "出版".
    for (const char16_t *mark : { u"，", u"：", u"、", u"）" }) {
        const QString m = QString::fromUtf16(mark);
        if (line.startsWith(m)) {
            above += m;
            line.remove(0, m.size());
            break;
        }
    }
    for (const QChar mark : { u',', u':', u';', u')' }) {
        if (line.startsWith(mark)) {
            above += mark;
            line.remove(0, 1);
            break;
        }
    }
    if (line.startsWith(QLatin1Char('/')))
        line.remove(0, 1);
}

} // namespace

QList<int> bookCardWidths()
{
    // Five lines of 52 bytes: a book paragraph can take 260 bytes before it is cut.
    return { 52, 52, 52, 52, 52 };
}

QList<int> periodicalCardWidths()
{
    return { 48, 48, 48, 48, 58 };
}

QStringList StringWordWrap(const QString &text, const QList<int> &widths)
{
    // The result always has one entry per width, empty where the text ran out, so callers can
    // index it; no widths give an empty list.
    QStringList lines(widths.size());
    // Each character goes to the line its first byte falls in, so a character cut by an
    // edge is completed on the upper line.
    int edge = 0;
    int line = 0;
    int bytes = 0;
    bool cut = false;
    for (const QString &ch : characters(text)) {
        while (line < widths.size() && bytes >= edge + widths.at(line))
            edge += widths.at(line++);
        if (line >= widths.size()) {
            cut = true;
            break;
        }
        lines[line] += ch;
        bytes += gbkLength(ch);
    }
    const int last = int(lines.size()) - 1;
    for (int k = 0; k < last; ++k) {
        QString &current = lines[k];
        QString &next = lines[k + 1];
        if (k == 0 ? current.trimmed().isEmpty() : current.isEmpty())
            continue;
        carryWord(current, next);
        if (k > 0)
            raiseLeadingPunctuation(lines[k - 1], current);
        // A "·—" separator split across or ending at a line end leaves only "·" there: the dash
        // opening the next line or closing this one is dropped.
        if (current.endsWith(QStringLiteral("·")) && next.startsWith(QStringLiteral("—")))
            next.remove(0, 1);
        if (current.endsWith(QStringLiteral("·—")))
            current.chop(1);
        if (current.endsWith(QLatin1Char('/')))
            current.chop(1);
    }
    // The last line is outside the loop, so its leading punctuation moves up here.
    if (last > 0 && !lines[last].isEmpty())
        raiseLeadingPunctuation(lines[last - 1], lines[last]);
    // The cut comes after the tidying; the last line is shortened to leave room for the ellipsis,
    // so with 52 bytes it ends within 52 once the ellipsis is added.
    if (cut && last >= 0) {
        QString &tail = lines[last];
        const int room = widths.at(last) - gbkLength(kEllipsis);
        if (gbkLength(tail) > room)
            tail = gbkLeft(tail, qMax(0, room));
        tail += kEllipsis;
    }
    return lines;
}

QString GetPindem(const QString &name)
{
    // Keeps the first two GBK bytes, one Chinese character, plus "... ": "甲乙" gives "甲... ". A
    // name opening with a listed quote or bracket keeps the bracketed part and two bytes after it,
    // followed by three spaces; an unclosed one falls back to the first two bytes.
    const QString n = name.trimmed();
    static const QList<std::pair<QString, QString>> marks {
        { QStringLiteral("“"), QStringLiteral("”") },
        { QStringLiteral("（"), QStringLiteral("）") },
        { QStringLiteral("("), QStringLiteral(")") },
        { QStringLiteral("\""), QStringLiteral("\"") },
    };
    for (const auto &[open, close] : marks) {
        if (!n.startsWith(open))
            continue;
        const qsizetype end = n.indexOf(close, open.size());
        if (end < 0)
            return gbkLeft(n, 2) + QStringLiteral("...   ");
        const qsizetype after = end + close.size();
        return n.left(after) + gbkLeft(n.mid(after), 2) + QStringLiteral("...   ");
    }
    return gbkLeft(n, 2) + QStringLiteral("... ");
}

namespace {

// True when `next` is the number after `current`, also across a carry into a new digit
// ("0009" then "0010"). Barcodes that are not numbers are never consecutive.
bool consecutive(const QString &current, const QString &next)
{
    try {
        // The prepended "0" gives the increment room to carry: "0009" strips to "9", "09" goes to
        // "10", which matches "0010" once both lose their leading zeros.
        CompareNumberStrings(current, next); // rejects anything but digits
        const QString plusOne = IncNumberString(QLatin1Char('0') + StripLeadingZeros(current));
        return StripLeadingZeros(plusOne) == StripLeadingZeros(next);
    } catch (const ConversionError &) {
        return false; // not digits: no number comes after it
    }
}

} // namespace

QString barcodeRanges(const QStringList &barcodes)
{
    if (barcodes.isEmpty())
        return {};
    // Barcodes are taken in the given order and only neighbours are compared: "0001", "0002",
    // "0003", "0007" give "0001～0003,0007", while a repeated barcode is listed twice.
    QString list = barcodes.first();
    int run = 1;
    for (qsizetype i = 0; i + 1 < barcodes.size(); ++i) {
        const QString &current = barcodes.at(i);
        const QString &next = barcodes.at(i + 1);
        if (consecutive(current, next)) {
            ++run;
            continue;
        }
        // A run of two or more closes with "～" and its last barcode, `current`; its first barcode
        // is already in the list.
        if (run >= 2)
            list += QStringLiteral("～") + current;
        list += QLatin1Char(',') + next;
        run = 1;
    }
    if (run >= 2)
        list += QStringLiteral("～") + barcodes.last();
    return list;
}

QStringList holdingsLines(const QStringList &barcodes)
{
    const QList<int> widths = bookCardWidths();
    const QString list = barcodeRanges(barcodes);
    const QStringList items = list.isEmpty() ? QStringList() : list.split(QLatin1Char(','));
    // The heading line is the first of at most five lines, the count of bookCardWidths(); with no
    // barcodes it is returned alone.
    QStringList lines { QStringLiteral("馆藏条码：") };
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool last = i + 1 == items.size();
        const QString item = items.at(i) + (last ? QString() : QStringLiteral(","));
        // A barcode or a range is never split: the next item opens a new line. A line holds
        // at least one item, so an item longer than a line still prints.
        if (lines.last() != QStringLiteral("馆藏条码：") && !lines.last().isEmpty()
            && gbkLength(lines.last() + item) > widths.at(lines.size() - 1)) {
            // Each line is measured against the width at its own index, the heading line against
            // the first; once the fifth line is full, no further line opens.
            if (lines.size() == widths.size()) {
                // No room for the rest: the last line ends with the cut mark.
                QString &tail = lines.last();
                // The tail ends with an item's comma, so searching from two before its end finds
                // the comma before it; whole items are dropped until the line plus the ellipsis
                // fits.
                while (
                    gbkLength(tail + kEllipsis) > widths.last() && tail.contains(QLatin1Char(',')))
                    tail = tail.left(tail.lastIndexOf(QLatin1Char(','), tail.size() - 2) + 1);
                tail += kEllipsis;
                break;
            }
            lines << QString();
        }
        lines.last() += item;
    }
    return lines;
}

CardFields::CardFields(const QSqlRecord &record)
{
    for (int i = 0; i < record.count(); ++i)
        set(record.fieldName(i), record.value(i));
}

int CardText::cardCount() const
{
    // Rounds up to whole cards: 23 lines give 3, 20 give 2, and no lines still give 1.
    return qMax(1, int((lines.size() + kLinesPerCard - 1) / kLinesPerCard));
}

QList<CardLine> CardText::linesOfCard(int card) const
{
    QList<CardLine> ten;
    // Always ten entries: card 3 of 23 lines reads indices 20 to 29, and 23 to 29 come back as
    // empty lines.
    for (int i = 0; i < kLinesPerCard; ++i)
        ten << lines.value((card - 1) * kLinesPerCard + i);
    return ten;
}

namespace {

class CardBuilder
{
public:
    explicit CardBuilder(CardText &text)
        : m_text(text)
    { }

    // Each wrapped line that is not blank takes the next line number. Holdings lines start
    // at the card's left edge, where the call number stands on the top rows: on a
    // continuation card they begin below it.
    void place(const QStringList &wrapped, CardLineKind kind = CardLineKind::Text)
    {
        for (const QString &line : wrapped) {
            if (line.trimmed().isEmpty())
                continue;
            // Example with four corner texts: after 20 lines, 20 % 10 = 0 is below 4, so four
            // blank lines go first and holdings start on the fifth row of the new card; after 17
            // lines (7) nothing is padded.
            if (kind == CardLineKind::Holdings)
                while (m_text.lines.size() % kLinesPerCard < m_text.corner.size())
                    m_text.lines << CardLine {};
            m_text.lines << CardLine { line, kind };
        }
    }
    void paragraph(const QString &text, CardLineKind kind = CardLineKind::Text)
    {
        place(StringWordWrap(text, bookCardWidths()), kind);
    }
    void blank(int count)
    {
        for (int i = 0; i < count; ++i)
            m_text.lines << CardLine {};
    }

private:
    CardText &m_text;
};

// "part" followed by the field's text when that is not empty.
QString part(const QString &mark, const QString &value)
{
    return value.isEmpty() ? QString() : mark + value;
}

QString responsibilityTracing(const QString &names, BookCardKind kind)
{
    const QString trimmed = names.trimmed();
    static const QStringList separators { QStringLiteral(","), QStringLiteral(";"),
        QStringLiteral("，"), QStringLiteral("；") };
    const bool several = std::any_of(separators.cbegin(), separators.cend(),
        [&](const QString &s) { return trimmed.contains(s); });
    if (!several) {
        if (trimmed.isEmpty())
            return kind == BookCardKind::Author ? QStringLiteral("...   ") : QStringLiteral("... ");
        return GetPindem(trimmed);
    }
    static const QStringList numbers { QStringLiteral("①"), QStringLiteral("②"),
        QStringLiteral("③"), QStringLiteral("④"), QStringLiteral("⑤") };
    QString text;
    QString rest = trimmed;
    // Example: "甲,乙" gives "①甲... ②乙... ", and the fifth and any later name all take ⑤. Each pass
    // abbreviates what remains and continues after a separator it still contains, so the loop ends
    // once none is left.
    for (int n = 0; !rest.isEmpty(); ++n) {
        text += numbers.at(qMin(n, int(numbers.size()) - 1)) + GetPindem(rest);
        QString separator;
        for (const QString &s : separators)
            if (rest.contains(s))
                separator = s;
        rest = separator.isEmpty() ? QString()
                                   : rest.mid(rest.indexOf(separator) + separator.size()).trimmed();
    }
    return text;
}

} // namespace

CardText bookCardText(BookCardKind kind, const CardFields &record, const QStringList &barcodes)
{
    const auto f = [&](const char *field) { return record.text(QLatin1String(field)); };
    const bool author = kind == BookCardKind::Author;
    CardText text;
    const QString js = f("JS");
    // General cards get three corner texts and the others four, the extra one first; the forms
    // give matching corner tops, and the count also sets how many rows holdings lines leave free.
    // An empty JS still takes its place as an empty text.
    if (kind != BookCardKind::General)
        text.corner << f("WXLX");
    text.corner << f("FLH") << f("PJH")
                << (js.isEmpty() ? QString() : QLatin1Char('(') + js + QLatin1Char(')'));

    CardBuilder card(text);
    if (kind == BookCardKind::Title)
        card.paragraph(QStringLiteral("  ") + f("TITLE"));
    else if (author)
        card.paragraph(QStringLiteral("  ") + f("DYZRZ"));

    const QString edition = f("BBBC");
    QString description = QStringLiteral("  ") + f("TITLE")
        + part(QStringLiteral("="), f("BLTITLE")) + part(QStringLiteral("："), f("FTITLE"))
        + part(QStringLiteral("/"), f("DYZRZ")) + part(QStringLiteral(";"), f("QTZRZ"))
        + (edition == QStringLiteral("版") || edition == QStringLiteral("1版")
                ? QString()
                : part(QStringLiteral("·—"), edition))
        + part(QStringLiteral("·—"), f("CBD")) + part(QStringLiteral("："), f("CBZ"));
    QStringList wrapped = StringWordWrap(description, bookCardWidths());
    if (!f("CBRQ").isEmpty()) {
        qsizetype last = wrapped.size() - 1;
        while (last > 0 && wrapped.at(last).trimmed().isEmpty())
            --last;
        wrapped[last] += QStringLiteral("，") + f("CBRQ");
    }
    card.place(wrapped);

    const QString tb = f("TB");
    const QString cbm = f("CBM");
    const QString cbbz = f("CBBZ");
    QString series;
    if (!cbm.isEmpty() && !cbbz.isEmpty())
        series = QStringLiteral("·—(") + cbm + QLatin1Char('/') + cbbz + QLatin1Char(')');
    else if (!cbm.isEmpty() || !cbbz.isEmpty())
        series = QStringLiteral("·—(") + cbm + cbbz + QLatin1Char(')');
    card.paragraph(QStringLiteral("  ") + f("YJCS")
        + (tb == QStringLiteral("页") ? QString() : part(QStringLiteral("："), tb))
        + part(QStringLiteral(";"), f("KB")) + part(QStringLiteral("＋"), f("FJ")) + series);
    card.blank(1);
    card.paragraph(QStringLiteral("  ") + f("FLMC"));

    const QVariant price = record.value(QStringLiteral("HDFS"));
    const bool priced = !price.isNull() && !price.toString().trimmed().isEmpty();
    const QString zd = f("ZD");
    card.paragraph(QStringLiteral("  ISBN ") + f("ISBN")
        + (zd.isEmpty() ? QString() : QLatin1Char('(') + zd + QLatin1Char(')'))
        + (priced ? QStringLiteral("：￥")
                    + report::formatNumeric(QStringLiteral("0.00"), price.toDouble())
                  : QString()));
    card.blank(author ? 1 : 2);

    QString title = f("TITLE");
    if (kind != BookCardKind::Title && title.startsWith(QStringLiteral("“")))
        title = title.mid(1);
    const QString ftitle = f("FTITLE");
    // Ⅲ. takes "-" and the subtitle on title and author cards even when the subtitle is empty, and
    // on general cards only when there is one.
    const QString tracings = QStringLiteral("Ⅰ.") + gbkLeft(title, 2)
        + (author ? QStringLiteral("...  ") : QStringLiteral("... ")) + QStringLiteral("Ⅱ.")
        + responsibilityTracing(f("DYZRZ"), kind) + QStringLiteral("Ⅲ.") + f("TITLE")
        + (kind == BookCardKind::General && ftitle.isEmpty() ? QString()
                                                             : QLatin1Char('-') + ftitle)
        + (author ? QStringLiteral("   ") : QStringLiteral(" ")) + QStringLiteral("Ⅳ.") + f("FLH");
    card.paragraph(tracings, CardLineKind::Tracing);
    card.place(holdingsLines(barcodes), CardLineKind::Holdings);
    return text;
}

CardText periodicalCardText(const CardFields &title, const QList<BoundVolume> &volumes)
{
    const auto f = [&](const char *field) { return title.text(QLatin1String(field)); };
    const auto wrap
        = [](const QString &text) { return StringWordWrap(text, periodicalCardWidths()); };
    CardText text;
    text.corner << f("SKH");
    CardBuilder card(text);

    const QString edition = f("BBBC");
    const QString first = f("CKN");
    const QString last = f("TKN");
    // An empty TKN becomes 17 spaces, even when CKN is empty too; CKN adds "·—", itself and "～"
    // only when present.
    card.place(wrap(QStringLiteral("  ") + f("TITLE") + part(QStringLiteral("："), f("FTITLE"))
        + part(QStringLiteral("/"), f("ZRZ"))
        + (edition == QStringLiteral("版") || edition == QStringLiteral("1版")
                ? QString()
                : part(QStringLiteral("："), edition))
        + (first.isEmpty() ? QString() : QStringLiteral("·—") + first + QStringLiteral("～"))
        + (last.isEmpty() ? QString(17, QLatin1Char(' ')) : last)
        + part(QStringLiteral("·—"), f("BJB"))));

    bool numeric = false;
    // WXZS is printed as stored only when it trims to an integer of 1 or more; otherwise eight
    // spaces stand before "v.".
    const int documents = f("WXZS").trimmed().toInt(&numeric);
    // This line, the ISSN line and the holdings heading line are appended directly, unwrapped and
    // kept even when their fields are empty.
    text.lines << CardLine { QStringLiteral("  ")
        + (numeric && documents >= 1 ? f("WXZS") : QString(8, QLatin1Char(' ')))
        + QStringLiteral("v.") + part(QStringLiteral(";"), f("KB")) };
    card.blank(1);
    const QString frequency = f("QKLX");
    const QString notes = f("FZ");
    if (!frequency.isEmpty() || !notes.isEmpty())
        card.place(wrap(QStringLiteral("  ")
            + (frequency.isEmpty() ? QString() : frequency + QStringLiteral(".--")) + notes));
    text.lines << CardLine { QStringLiteral("  ISSN:") + f("ISSN") + QStringLiteral("; ")
        + f("CN") };
    text.lines << CardLine { QStringLiteral("  本馆有：") };

    const QStringList heading
        = wrap(QStringLiteral("  ") + f("TITLE") + part(QStringLiteral("："), f("FTITLE"))
            + part(QStringLiteral("/"), f("ZRZ")) + part(QStringLiteral("·—"), f("ZRZDW")));
    for (const BoundVolume &volume : volumes) {
        // A volume opening a further card comes under the title again.
        if (text.lines.size() % kLinesPerCard == 0) {
            const QString top = heading.isEmpty() ? QString() : heading.constFirst();
            text.lines << CardLine { top.trimmed().isEmpty() ? QString() : top };
            card.place(heading.mid(1));
            card.blank(1);
        }
        text.lines << CardLine { QStringLiteral("  ") + volume.year + QStringLiteral("  ")
            + volume.volume + QStringLiteral("  ") + volume.issues };
    }
    return text;
}

} // namespace lectora::printing
