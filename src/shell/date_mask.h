#pragma once

#include <QChar>

class QKeyEvent;
class QLineEdit;

namespace lectora {

class DateTyping;

// Gives `field` the date mask "9999-99-99" (unfilled places shown as `blank`) and types
// into it by the one rule of a date being typed (DateTyping): what the field shows changes
// only by the keys typed, and a key that has no place beeps. A paste or drop of text with
// no digit in it over a selection is refused with a beep, so a date the operator did not
// delete is never saved as empty; Delete, Backspace and Cut still empty it on purpose.
void useDateMask(QLineEdit *field, QChar blank = QLatin1Char('_'));

// Feeds `key` to `typing` when it is a key a date is typed with (a character, Backspace,
// Delete, Home, End, Left or Right, without Ctrl, Alt or Shift on a moving key). Returns
// whether it was one; a key the date has no place for has beeped.
bool typeDateKey(DateTyping &typing, const QKeyEvent *key);

// The other end of `line`'s selection, or its cursor when nothing is selected.
int selectionAnchor(const QLineEdit *line);

} // namespace lectora
