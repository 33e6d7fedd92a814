#pragma once

#include <QChar>

class QLineEdit;

namespace lectora {

// Gives `field` the date mask "9999-99-99" (unfilled places shown as `blank`). Only digits
// go in. An edit that would only blank digits without a deleting key (a letter typed over
// a selection, which the mask turns into an empty date, or a paste or drop of text with no
// digit in it) is undone at once with a beep, so a date the operator did not delete is
// never saved as empty; Delete, Backspace and Cut still empty the field on purpose. A digit
// typed at the end of a whole date starts the date afresh from its first place.
void useDateMask(QLineEdit *field, QChar blank = QLatin1Char('_'));

// The rule of every date picker (a date edit of sections: year, month, day) of the
// program, installed once on the application with the keyboard rules: a digit typed where
// no section is being typed starts that section afresh, as if the section were selected.
// So a year is typed over the year wherever the click or the focus left the cursor in it,
// and the next digits go on with it and on to the month and day. Over the whole text (a
// double click, select all) or past the last section, the date is typed afresh from its
// first section. After Backspace or Delete the digits go where the cursor is, as in any
// line.
void installDatePickerTyping();

} // namespace lectora
