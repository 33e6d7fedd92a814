#include "shell/code_field.h"

#include "shell/printed_code.h"

#include <QLineEdit>

#include <algorithm>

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
    for (const QChar c : code)
        if (!codeTakes(m_chars, c))
            return Invalid;
    pos = int(qBound(qsizetype(0), pos - first, code.size()));
    input = code;
    return m_maxLength > 0 && code.size() > m_maxLength ? Intermediate : Acceptable;
}

void CodeValidator::fixup(QString &input) const
{
    input = normalisedCode(input);
    if (m_maxLength > 0 && input.size() > m_maxLength) {
        const QString code = codeOfPrintedForm(input, m_maxLength);
        if (!code.isEmpty())
            input = code;
    }
}

CodeReading readCode(const QString &text, int length, CodeChars chars, const QString &what)
{
    CodeReading reading;
    const QString typed = normalisedCode(text);
    const bool taken = std::all_of(
        typed.cbegin(), typed.cend(), [chars](QChar c) { return codeTakes(chars, c); });
    if (taken && (length <= 0 || typed.size() <= length)) {
        reading.code = typed;
        return reading;
    }
    reading.code = codeOfPrintedForm(typed, length);
    if (reading.code.isEmpty())
        reading.refusal = QStringLiteral("“%1”不是%2（%2至多%3位），未予处理。")
                              .arg(typed, what, QString::number(length));
    return reading;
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
