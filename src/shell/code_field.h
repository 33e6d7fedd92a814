#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace lectora {

// What a card number, barcode or accession number field takes besides letters and
// digits once its text is read as below.
enum class CodeChars {
    Any, // card numbers: letters and digits as the library issues them
    Digits, // barcodes and accession numbers
    DigitsAndDash, // ranges of them, "from-to"
};

// The text of a card, barcode or accession number as pasted, scanned or given by a Chinese
// input method: full-width letters, digits and signs (１２３, what such a method often gives)
// read as their ASCII forms, and the spaces around it dropped.
QString normalisedCode(const QString &text);

// A code as read from what was typed or scanned into a code field: the code, or the
// refusal to tell, naming what came in. Never a part of it.
struct CodeReading
{
    QString code; // normalised; as typed (the caller pads it), or read off a printed label
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// Reads `text` as a code of at most `length` characters that `chars` takes (`what` names
// the code in the refusal, "图书条码号"): a text that fits is the code; a longer one that
// is the printed form of a code (shell/printed_code.h) is that code; anything else is
// refused whole. An empty text reads as an empty code.
CodeReading readCode(const QString &text, int length, CodeChars chars, const QString &what);

// Keeps a code field's text normalised while it is typed or pasted, and refuses a sign the
// field does not take. A text longer than the field's length is kept whole but not taken
// (Enter and leaving the field pass it by) unless it is the printed form of a code, which
// it then becomes: a scan is never cut to a part of it.
class CodeValidator : public QValidator
{
    Q_OBJECT
public:
    // `maxLength` 0: no length of its own.
    CodeValidator(int maxLength, CodeChars chars, QObject *parent = nullptr);

    int maxLength() const { return m_maxLength; }
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    int m_maxLength;
    CodeChars m_chars;
};

// Makes `edit` a code field of at most `maxLength` characters (0: the edit's own length,
// if it has one). The length counts after normalising, so a pasted "  0000000006  " fits
// a field of ten.
void setUpCodeField(QLineEdit *edit, int maxLength, CodeChars chars);

} // namespace lectora
