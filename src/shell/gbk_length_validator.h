#pragma once

#include <QValidator>

class QLineEdit;

namespace lectora {

// Limits a line edit to a number of GBK bytes, the unit of the dictionary's lengths.
class GbkLengthValidator : public QValidator
{
    Q_OBJECT
public:
    GbkLengthValidator(int maxBytes, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    int maxBytes() const { return m_maxBytes; }

private:
    int m_maxBytes;
};

// The text `edit` would hold with `typed` put where its cursor stands (over its selection);
// `cursor`, when given, gets where the cursor would stand after it.
QString textAfterTyping(const QLineEdit *edit, const QString &typed, int *cursor = nullptr);

// Whether `typed`, put where the cursor of `edit` stands (over its selection), would make the
// text longer than the field takes: more characters than its maxLength, or more bytes than
// its dictionary length (a GbkLengthValidator). Such a key changes nothing in the field.
bool beyondFieldLength(const QLineEdit *edit, const QString &typed);

} // namespace lectora
