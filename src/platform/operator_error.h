#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

namespace lectora {

// A failure the operator must read that is not the engine's: a file that cannot be made,
// kept or read, a value in the settings or in a file the action cannot use, a condition
// that cannot be built. Its text is Chinese and names the file or the value. An engine
// failure is a DbError; a programmer's error is an assertion, never either of the two.
class OperatorError : public std::exception
{
public:
    explicit OperatorError(QString text)
        : m_text(std::move(text))
        , m_what(m_text.toUtf8())
    { }

    QString text() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

    // The same failure told after the window's own words: "备份失败！" and then why.
    OperatorError withLead(const QString &lead) const
    {
        return OperatorError(lead + QLatin1Char('\n') + m_text);
    }

private:
    QString m_text;
    QByteArray m_what;
};

} // namespace lectora
