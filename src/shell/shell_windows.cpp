#include "window_registry.h"

#include "dictionary_window.h"

namespace lectora::shell {

void registerWindows(WindowRegistry &registry)
{
    // The shell's feature windows register their keys here.
    registry.add(QStringLiteral("FORMTSGXTZD"), [](QWidget *parent) { return new Tformtsgxtzd(parent); });
}

} // namespace lectora::shell
