#pragma once

namespace lectora {

class WindowRegistry;

namespace maintenance {
// Maps the menu keys of the maintenance windows to their factories.
void registerWindows(WindowRegistry &registry);
} // namespace maintenance

} // namespace lectora
