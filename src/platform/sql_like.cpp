/*
 * Builds LIKE patterns in which typed "%", "_" and "\" match literally, plus the condition text
 * that declares backslash as the escape.
 */
#include "sql_like.h"

namespace lectora {

namespace {
QString likeEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        // Example: 50%_a\b becomes 50\%\_a\\b. The backslash is doubled so it cannot escape the
        // next character.
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}
} // namespace

QString likeContaining(const QString &text)
{
    return QLatin1Char('%') + likeEscaped(text) + QLatin1Char('%');
}

QString likeStartingWith(const QString &text)
{
    return likeEscaped(text) + QLatin1Char('%');
}

QString likeCondition(const QString &column)
{
    return column + QStringLiteral(" LIKE ? ESCAPE '\\'");
}

} // namespace lectora
