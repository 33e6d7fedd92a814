#pragma once

namespace lectora {

class WindowRegistry;

namespace periodicals {
// Maps the menu keys of the periodical windows to their factories.
void registerWindows(WindowRegistry &registry);
} // namespace periodicals

} // namespace lectora
