#include "catalog_windows.h"

#include "catalog/barcode_making_window.h"
#include "catalog/cataloguing_window.h"
#include "catalog/class_table_window.h"
#include "catalog/retro_conversion_window.h"
#include "catalog/write_off_window.h"
#include "platform/clock.h"
#include "shell/app_state.h"
#include "shell/library_connections.h"
#include "shell/window_registry.h"

namespace lectora::catalog {

void registerWindows(WindowRegistry &registry)
{
    registry.add(QStringLiteral("FORMTSGTMGL"), [](QWidget *parent) {
        return new Tformtsgtmgl(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSLM"), [](QWidget *parent) {
        return new TFormtsgtslm(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSBM"), [](QWidget *parent) {
        return new TFormtsgtsbm(appState(), TDtsgData::instance().tsg(), Clock::current(), parent);
    });
    registry.add(QStringLiteral("FORMTSGSMYB"), [](QWidget *parent) {
        return new TFormtsgsmyb(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSZX"), [](QWidget *parent) {
        return new TFormtsgtszx(appState(), TDtsgData::instance().tsg(), parent);
    });
}

} // namespace lectora::catalog
