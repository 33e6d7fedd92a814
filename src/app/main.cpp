#include "acquisition/acquisition_windows.h"
#include "catalog/catalog_windows.h"
#include "circulation/circulation_windows.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/data_module.h"
#include "shell/login_window.h"
#include "shell/main_window.h"
#include "shell/program_icon.h"
#include "shell/settings.h"
#include "shell/splash_window.h"
#include "shell/window_registry.h"
#include "catalog/catalog_windows.h"
#include "circulation/circulation_windows.h"
#include "periodicals/periodicals_windows.h"
#include "statistics/statistics_windows.h"
#include "maintenance/maintenance_windows.h"
#include "printing/printing_windows.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace lectora;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    QApplication::setApplicationName(QStringLiteral("Orvane图书馆管理信息系统"));
    QApplication::setWindowIcon(programIcon());

    AppState &state = appState();
    TDtsgData &data = TDtsgData::instance();
    const QString programDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    const QString createError = data.DtsgDataCreate(state, programDir);
    if (!createError.isEmpty() && !state.RootDir.isEmpty())
        showMessage(nullptr, createError, MessageIcon::Error, QApplication::applicationName());

    auto *splash = new TForminitsg;
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    const bool loggedIn = RunLogin(state, data, programDir);
    delete splash;
    if (!loggedIn)
        return 0;

    // Every subsystem maps its menu keys to its windows; a key nobody registered opens
    // nothing.
    WindowRegistry registry;
    shell::registerWindows(registry);
    catalog::registerWindows(registry);
    circulation::registerWindows(registry);
    periodicals::registerWindows(registry);
    statistics::registerWindows(registry);
    maintenance::registerWindows(registry);
    printing::registerWindows(registry);
    acquisition::registerWindows(registry);

    TFormtsgmain mainWindow(state, data, registry);
    mainWindow.showMaximized();
    if (state.ShowDesk)
        mainWindow.openDesk();
    return app.exec();
}
