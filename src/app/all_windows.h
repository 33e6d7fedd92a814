#pragma once

#include "acquisition/acquisition_windows.h"
#include "admin/admin_windows.h"
#include "catalog/catalog_windows.h"
#include "circulation/circulation_windows.h"
#include "maintenance/maintenance_windows.h"
#include "periodicals/periodicals_windows.h"
#include "printing/printing_windows.h"
#include "shell/window_registry.h"
#include "statistics/statistics_windows.h"

namespace lectora {

// Every subsystem maps its menu keys to its windows; a key nobody registered opens
// nothing. The program and the tests that walk every window register the same ones.
inline void registerAllWindows(WindowRegistry &registry)
{
    admin::registerWindows(registry);
    catalog::registerWindows(registry);
    circulation::registerWindows(registry);
    acquisition::registerWindows(registry);
    periodicals::registerWindows(registry);
    printing::registerWindows(registry);
    statistics::registerWindows(registry);
    maintenance::registerWindows(registry);
}

} // namespace lectora
