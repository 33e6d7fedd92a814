#pragma once

#include <Qt>

class QWidget;

namespace lectora {

// Enter (either key) in `from` moves the focus to `to`, however the controls are ordered.
void enterFocuses(QWidget *from, QWidget *to, Qt::FocusReason reason = Qt::OtherFocusReason);

} // namespace lectora
