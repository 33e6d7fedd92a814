/*
 * Shows a DbError's operator text with the error icon.
 */
#include "platform/engine_guard.h"

#include "platform/interaction.h"

namespace lectora {

void showEngineError(QWidget *parent, const DbError &error)
{
    showMessage(parent, error.text(), MessageIcon::Error);
}

} // namespace lectora
