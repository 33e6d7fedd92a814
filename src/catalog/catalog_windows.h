#pragma once

namespace lectora {

class WindowRegistry;

namespace catalog {
// Maps the menu keys of the cataloguing windows to their factories.
void registerWindows(WindowRegistry &registry);
} // namespace catalog

} // namespace lectora
