/*
 * Hands out one AppState, built on first call and shared afterwards.
 */
#include "app_state.h"

namespace lectora {

AppState &appState()
{
    static AppState state;
    return state;
}

} // namespace lectora
