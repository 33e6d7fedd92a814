#pragma once

#include "circulation/lending.h"

#include <QSqlDatabase>
#include <QString>

namespace lectora {

// The lending counter's reader found by his IC card number. Lost cards and unknown
// numbers are refused; the card's validity is not tested on this path. `ok` with
// refusal OverLimit when he already holds his total limit.
LendingReader lendingReaderByIcCard(QSqlDatabase db, const QString &cardNumber);

} // namespace lectora
