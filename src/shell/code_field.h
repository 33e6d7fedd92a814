#pragma once

#include "shell/printed_code.h"

#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;

namespace lectora {

struct AppState;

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
// is a label of the code in `form` (shell/printed_code.h) is that code; anything else is
// refused whole. An empty text reads as an empty code. `form` is asked only for a text longer
// than a code: the scans of codes, nearly all of them, need no label form.
CodeReading readCode(const QString &text, int length, CodeChars chars, const QString &what,
    const std::function<LabelForm()> &form);
CodeReading readCode(
    const QString &text, int length, CodeChars chars, const QString &what, LabelForm form);

// What a field that takes a copy's code knows of the library: the length of its codes and
// the settings file that holds the kind its labels are printed in.
struct CopyCodeRule
{
    int length = 15;
    QString settingsFile;
};
CopyCodeRule copyCodeRule(const AppState &state);

// A copy's code as typed or scanned into any field that takes one: at most `length`
// characters, or a label in the form the library prints, or refused naming the scan.
CodeReading readCopyCode(const CopyCodeRule &rule, const QString &text);
CodeReading readCopyCode(const AppState &state, const QString &text);

// Keeps a code field's text normalised while it is typed or pasted, and refuses a sign the
// field does not take. A text longer than the field's length is kept whole but not taken
// (Enter and leaving the field pass it by) unless it is the printed form of a code, which
// it then becomes: a scan is never cut to a part of it.
class CodeValidator : public QValidator
{
    Q_OBJECT
public:
    // `maxLength` 0: no length of its own. `labels` gives the form of the labels read back
    // to a code; none, nothing is.
    CodeValidator(int maxLength, CodeChars chars, QObject *parent = nullptr,
        std::function<LabelForm()> labels = {});

    int maxLength() const { return m_maxLength; }
    CodeChars chars() const { return m_chars; }
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    int m_maxLength;
    CodeChars m_chars;
    std::function<LabelForm()> m_labels;
};

// Makes `edit` a code field of at most `maxLength` characters (0: the edit's own length,
// if it has one). The length counts after normalising, so a pasted "  0000000006  " fits
// a field of ten.
void setUpCodeField(QLineEdit *edit, int maxLength, CodeChars chars);

// Makes `edit` a field that takes a copy's code (its digits, at most `rule.length` of them,
// or with DigitsAndDash a range of them, which is the window's to read):
// a label scanned into it in the library's own form becomes its code before the field's
// Enter is seen, and on Enter a longer text that is no such label is refused with a
// message naming it, and taken out of the field; so is a scan of which the field refused a
// character (a card's letter), which would leave the digits of another code. It sees the
// field's Enter before any other watcher of it.
void setUpCopyCodeField(
    QLineEdit *edit, const CopyCodeRule &rule, CodeChars chars = CodeChars::Digits);

// Reads a field made by setUpCopyCodeField as its Enter does, for a command that takes what
// it holds without an Enter (a click on 确定): true with the field holding the code (a label
// read back to it); false when what came in is refused whole, the field emptied, the
// refusal told naming the scan and the focus back in the field. Never the digits left of a
// scan of which the field refused a character.
bool takeCopyCodeField(QLineEdit *edit);
// The field holds what is left of a scan of which it refused a character (a card's
// letter): those digits are no code and must not be read, padded or looked up.
bool holdsRefusedScan(const QLineEdit *edit);

} // namespace lectora
