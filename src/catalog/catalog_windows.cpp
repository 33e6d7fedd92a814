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
    registry.add(QStringLiteral("FORMTSGTMGL"), [](AppState &state, QWidget *parent) {
        return new Tformtsgtmgl(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSLM"), [](AppState &state, QWidget *parent) {
        return new TFormtsgtslm(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSBM"), [](AppState &state, QWidget *parent) {
        return new TFormtsgtsbm(state, TDtsgData::instance().tsg(), Clock::current(), parent);
    });
    registry.add(QStringLiteral("FORMTSGSMYB"), [](AppState &state, QWidget *parent) {
        return new TFormtsgsmyb(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSZX"), [](AppState &state, QWidget *parent) {
        return new TFormtsgtszx(state, TDtsgData::instance().tsg(), parent);
    });
}

} // namespace lectora::catalog
