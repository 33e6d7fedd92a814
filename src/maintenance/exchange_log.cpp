/*
 * Joins a table's caption and a word with a fixed dashed separator to make one exchange log line.
 */
#include "maintenance/exchange_log.h"

namespace lectora::maintenance {

namespace {

const QString kSeparator = QStringLiteral("--------");

} // namespace

QString exchangeLogLine(const QString &caption, const QString &word)
{
    return caption + kSeparator + word;
}

} // namespace lectora::maintenance
