#include "window_registry.h"

namespace lectora::shell {

void registerWindows(WindowRegistry &)
{
    // The shell's feature windows register their keys here.
}

} // namespace lectora::shell
