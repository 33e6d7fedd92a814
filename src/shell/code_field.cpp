#include "shell/code_field.h"

#include <QLineEdit>

namespace lectora {

namespace {

// The full-width forms of the printable ASCII characters, U+FF01 to U+FF5E, lie 0xFEE0
// above them; U+3000 is the full-width space.
QChar asciiFormOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E)
        return QChar(char16_t(u - 0xFEE0));
    if (u == 0x3000)
        return QLatin1Char(' ');
    return c;
}

bool codeTakes(CodeChars chars, QChar c)
{
    switch (chars) {
    case CodeChars::Any:
        return true;
    case CodeChars::Digits:
        return c >= u'0' && c <= u'9';
    case CodeChars::DigitsAndDash:
        return (c >= u'0' && c <= u'9') || c == u'-';
    }
    return false;
}

} // namespace

QString normalisedCode(const QString &text)
{
    QString mapped = text;
    for (QChar &c : mapped)
        c = asciiFormOf(c);
    return mapped.trimmed();
}

CodeValidator::CodeValidator(int maxLength, CodeChars chars, QObject *parent)
    : QValidator(parent)
    , m_maxLength(maxLength)
    , m_chars(chars)
{ }

QValidator::State CodeValidator::validate(QString &input, int &pos) const
{
    QString mapped = input;
    for (QChar &c : mapped)
        c = asciiFormOf(c);
    qsizetype first = 0;
    while (first < mapped.size() && mapped.at(first).isSpace())
        ++first;
    qsizetype end = mapped.size();
    while (end > first && mapped.at(end - 1).isSpace())
        --end;
    const QString code = mapped.mid(first, end - first);
    if (m_maxLength > 0 && code.size() > m_maxLength)
        return Invalid;
    for (const QChar c : code)
        if (!codeTakes(m_chars, c))
            return Invalid;
    pos = int(qBound(qsizetype(0), pos - first, code.size()));
    input = code;
    return Acceptable;
}

void CodeValidator::fixup(QString &input) const
{
    input = normalisedCode(input);
}

void setUpCodeField(QLineEdit *edit, int maxLength, CodeChars chars)
{
    // The validator holds the length: the line edit's own would cut a pasted text
    // before its spaces are dropped.
    constexpr int kNoLimit = 32767; // the line edit's default
    if (maxLength <= 0 && edit->maxLength() < kNoLimit)
        maxLength = edit->maxLength();
    edit->setMaxLength(kNoLimit);
    edit->setValidator(new CodeValidator(maxLength, chars, edit));
}

} // namespace lectora
