#pragma once

namespace lectora {

class WindowRegistry;

namespace admin {
// Maps the menu keys of the system windows to their factories.
void registerWindows(WindowRegistry &registry);
} // namespace admin

} // namespace lectora
