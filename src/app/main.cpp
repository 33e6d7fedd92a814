#include "catalog/catalog_windows.h"
#include "circulation/circulation_windows.h"
#include "shell/startup.h"
#include "shell/window_registry.h"

using namespace lectora;

int main(int argc, char *argv[])
{
    LectoraApplication app(argc, argv);
    return RunLectora(
        QCoreApplication::applicationDirPath() + QLatin1Char('/'), [](WindowRegistry &registry) {
            shell::registerWindows(registry);
            catalog::registerWindows(registry);
            circulation::registerWindows(registry);
        });
}
