#pragma once

// The text of a catalogue card: the wrapping rule for its paragraphs, the heading
// abbreviation of a name, the list of copies' barcodes with runs joined, and the lines
// of one record's cards.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlRecord;

namespace lectora::printing {

// Cuts `text` into five lines of the given widths in GBK bytes (bytes beyond the five are
// dropped) and moves their edges so that no character, Latin word or punctuation mark is
// split badly: a character cut by an edge stays whole on the upper line, a Latin word
// cut by an edge moves up when a blank, ",", "=", ":" or a Chinese character follows it
// within reach, a line never starts with a closing mark or "/", and "·—" never hangs.
// A text longer than the five lines ends its last line with "…" so the cut shows.
QStringList StringWordWrap(const QString &text, const QList<int> &widths);

// The five widths of the book cards' paragraphs.
QList<int> bookCardWidths();

// The abbreviated heading of a responsibility name on the tracings line: its first
// character and "... ", or a leading bracketed part (a nationality) with the character
// after it and "...   ".
QString GetPindem(const QString &name);

// The barcodes of a record's copies (in barcode order) as a list with consecutive numbers
// joined: "0001～0003,0005". No copy is ever left out, whatever the lengths.
QString barcodeRanges(const QStringList &barcodes);

// The holdings paragraph of a card: "馆藏条码：" and the barcode list in lines of the book
// cards' widths, broken only after a comma, so a barcode or a range stays whole on one
// line. A list longer than the five lines ends its last line with "…".
QStringList holdingsLines(const QStringList &barcodes);

// The fields of one catalogue row, by upper-case field name.
class CardFields
{
public:
    CardFields() = default;
    explicit CardFields(const QSqlRecord &record);
    void set(const QString &field, const QVariant &value)
    {
        m_values.insert(field.toUpper(), value);
    }
    QVariant value(const QString &field) const { return m_values.value(field.toUpper()); }
    QString text(const QString &field) const { return value(field).toString(); }

private:
    QHash<QString, QVariant> m_values;
};

// The three book cards; the kind decides the heading and a few spacings of the text.
enum class BookCardKind { General = 0, Title = 1, Author = 2 };

// What a card line is: printed text, the tracings, or the copies' barcodes.
enum class CardLineKind { Text, Tracing, Holdings };

struct CardLine
{
    QString text; // untrimmed; empty for a blank line
    CardLineKind kind = CardLineKind::Text;

    bool operator==(const CardLine &) const = default;
};

// The text of one record: the labels of the top left corner and its numbered lines
// (line n is on card ceil(n / 10)).
struct CardText
{
    QStringList corner;
    QList<CardLine> lines;

    int cardCount() const;
    // The ten lines of card `card` (from 1); missing lines are blank.
    QList<CardLine> linesOfCard(int card) const;
};

constexpr int kLinesPerCard = 10;

// The card text of a catalogue record with the barcodes of its copies.
CardText bookCardText(BookCardKind kind, const CardFields &record, const QStringList &barcodes);

// A bound volume of a periodical title as its card lists it.
struct BoundVolume
{
    QString year; // NF
    QString volume; // JH
    QString issues; // QH
};

// The five widths of the periodical cards' paragraphs: the last line is wider.
QList<int> periodicalCardWidths();

// The card text of a catalogued periodical title with its bound volumes, in the order
// given. Volumes that do not fit on a card go on to further cards, each of which repeats
// the title as a heading above its first volume.
CardText periodicalCardText(const CardFields &title, const QList<BoundVolume> &volumes);

} // namespace lectora::printing
