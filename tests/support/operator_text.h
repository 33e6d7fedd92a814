#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <clocale>

namespace lectora::test {

// The first word of English in `text` once the `names` it may quote (files, tables,
// fields) are taken out: a run of two or more ASCII letters. Empty when there is none.
inline QString englishIn(QString text, const QStringList &names = {})
{
    for (const QString &name : names)
        text.remove(name);
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    return word.match(text).captured();
}

// True when the system's own texts (strerror, the engine's, Qt's) are English, as on the
// machines the program runs on: a reason taken from them would show.
inline bool systemTextsAreEnglish()
{
    return QByteArray(std::setlocale(LC_MESSAGES, nullptr)) == "C";
}

} // namespace lectora::test
