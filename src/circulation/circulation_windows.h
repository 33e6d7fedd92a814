#pragma once

namespace lectora {

class WindowRegistry;

namespace circulation {
// Maps the menu keys of the reader windows to their factories.
void registerWindows(WindowRegistry &registry);
} // namespace circulation

} // namespace lectora
