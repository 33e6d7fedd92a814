#include "acquisition/acquisition_windows.h"
#include "catalog/catalog_windows.h"
#include "circulation/circulation_windows.h"
#include "maintenance/maintenance_windows.h"
#include "periodicals/periodicals_windows.h"
#include "printing/printing_windows.h"
#include "shell/startup.h"
#include "shell/window_registry.h"
#include "statistics/statistics_windows.h"

using namespace lectora;

int main(int argc, char *argv[])
{
    LectoraApplication app(argc, argv);
    // Every subsystem maps its menu keys to its windows; a key nobody registered opens
    // nothing.
    return RunLectora(
        QCoreApplication::applicationDirPath() + QLatin1Char('/'), [](WindowRegistry &registry) {
            shell::registerWindows(registry);
            catalog::registerWindows(registry);
            circulation::registerWindows(registry);
            acquisition::registerWindows(registry);
            periodicals::registerWindows(registry);
            printing::registerWindows(registry);
            statistics::registerWindows(registry);
            maintenance::registerWindows(registry);
        });
}
