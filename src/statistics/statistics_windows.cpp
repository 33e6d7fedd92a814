#include "statistics/statistics_windows.h"

#include "shell/app_state.h"
#include "shell/data_module.h"
#include "shell/window_registry.h"
#include "statistics/holdings_search_window.h"

namespace lectora::statistics {

void registerWindows(WindowRegistry &registry)
{
    registry.add(QStringLiteral("FORMTSGTSCX"), [](QWidget *parent) {
        // The last confirmed search is kept for the whole run of the program.
        static HoldingsSearchMemory memory;
        return new TFormtsgtscx(appState(), TDtsgData::instance().tsg(), memory, parent);
    });
}

} // namespace lectora::statistics
