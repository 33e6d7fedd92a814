#pragma once

class QObject;
class QValidator;

namespace lectora {

// What an amount field takes while it is typed: digits with at most one point and two
// decimals after it, so a price such as "25.5元" can never be saved as something else.
QValidator *newMoneyValidator(QObject *parent);
// What a count field (days, copies) takes: digits only.
QValidator *newDigitsValidator(QObject *parent);

} // namespace lectora
