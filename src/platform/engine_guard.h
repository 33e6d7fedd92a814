#pragma once

#include "platform/database.h"

#include <utility>

class QWidget;

namespace lectora {

// Shows an engine failure to the operator: the engine's message, error icon.
void showEngineError(QWidget *parent, const DbError &error);

// Runs one action of a window (a button, a key, a field being left). An engine failure
// (a busy or damaged database, a refused write) is shown and ends the action there; the
// window stays usable and the program runs on. True when the action ran through.
template <typename Action> bool guardEngine(QWidget *parent, Action &&action)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const DbError &error) {
        showEngineError(parent, error);
        return false;
    }
}

} // namespace lectora
