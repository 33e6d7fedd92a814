#pragma once

namespace lectora {

class WindowRegistry;

namespace statistics {
// Maps the menu keys of the search and statistics windows to their factories.
void registerWindows(WindowRegistry &registry);
} // namespace statistics

} // namespace lectora
