#pragma once

#include <QString>

namespace lectora::test {

// The EAN-13 a label of the code carries: made up to 12 digits, then its check digit. Worked
// out here, apart from the program's own reading of labels, which the tests judge by it.
inline QString ean13(const QString &code)
{
    const QString body = code.rightJustified(12, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (body.at(i).unicode() - u'0') * (i % 2 ? 3 : 1);
    return body + QChar(u'0' + (10 - sum % 10) % 10);
}

} // namespace lectora::test
