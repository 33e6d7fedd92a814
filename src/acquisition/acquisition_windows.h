#pragma once

namespace lectora {

class WindowRegistry;

namespace acquisition {
// Maps the menu keys of the acquisition windows to their factories.
void registerWindows(WindowRegistry &registry);
} // namespace acquisition

} // namespace lectora
