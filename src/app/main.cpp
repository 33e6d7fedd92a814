/*
 * Starts the program from the executable's folder and registers every subsystem's windows through
 * the callback.
 */
#include "app/all_windows.h"
#include "shell/startup.h"

using namespace lectora;

int main(int argc, char *argv[])
{
    LectoraApplication app(argc, argv);
    return RunLectora(QCoreApplication::applicationDirPath() + QLatin1Char('/'),
        [](WindowRegistry &registry) { registerAllWindows(registry); });
}
