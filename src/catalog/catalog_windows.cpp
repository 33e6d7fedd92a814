/*
 * Registers the cataloguing windows with the window registry under their menu keys. Each factory
 * builds a new window when it is called. It gives the window the caller's AppState, the database
 * TDtsgData::instance().tsg() hands out at that moment, and the parent widget.
 */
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
        return new BarcodeMakingWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSLM"), [](AppState &state, QWidget *parent) {
        return new ClassTableWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSBM"), [](AppState &state, QWidget *parent) {
        // Only the cataloguing window also takes a clock, Clock::current() at creation.
        return new CataloguingWindow(state, TDtsgData::instance().tsg(), Clock::current(), parent);
    });
    registry.add(QStringLiteral("FORMTSGSMYB"), [](AppState &state, QWidget *parent) {
        return new RetroConversionWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSZX"), [](AppState &state, QWidget *parent) {
        return new WriteOffWindow(state, TDtsgData::instance().tsg(), parent);
    });
}

} // namespace lectora::catalog
