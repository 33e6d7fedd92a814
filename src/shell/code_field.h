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

// Keeps a code field's text normalised while it is typed or pasted, and refuses text that
// is longer than the field's length once normalised, or holds a sign the field does not
// take: the field then stays as it was, never cut to another number.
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
