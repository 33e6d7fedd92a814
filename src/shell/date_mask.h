#pragma once

#include <QChar>

class QLineEdit;

namespace lectora {

// Gives `field` the date mask "9999-99-99" (unfilled places shown as `blank`). Only digits
// go in. An edit that would only blank digits without a deleting key (a letter typed over
// a selection, which the mask turns into an empty date, or a paste or drop of text with no
// digit in it) is undone at once with a beep, so a date the operator did not delete is
// never saved as empty; Delete, Backspace and Cut still empty the field on purpose.
void useDateMask(QLineEdit *field, QChar blank = QLatin1Char('_'));

} // namespace lectora
