#pragma once

namespace lectora {

class WindowRegistry;

namespace printing {
// Maps the menu keys of the printing windows to their factories.
void registerWindows(WindowRegistry &registry);
} // namespace printing

} // namespace lectora
