#include "admin_windows.h"

#include "dictionary_window.h"
#include "initial_parameters_window.h"
#include "issuing_units_window.h"
#include "open_day_calendar_window.h"
#include "operators_window.h"
#include "platform/clock.h"
#include "publishers_window.h"
#include "shell/app_state.h"
#include "shell/library_connections.h"
#include "shell/window_registry.h"

namespace lectora::admin {

void registerWindows(WindowRegistry &registry)
{
    registry.add(QStringLiteral("FORMTSGXTZD"),
        [](QWidget *parent) { return new Tformtsgxtzd(TDtsgData::instance().tsg(), parent); });
    registry.add(QStringLiteral("FORMTSGYHGL"), [](QWidget *parent) {
        return new Tformtsgyhgl(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGCSH"),
        [](QWidget *parent) { return new TFormtsgcsh(appState(), parent); });
    registry.add(QStringLiteral("FORMTSGKGRL"), [](QWidget *parent) {
        return new TFormtsgkgrl(
            TDtsgData::instance().tsg(), Clock::current().nowLocal().date(), parent);
    });
    registry.add(QStringLiteral("FORMTSGCBS"), [](QWidget *parent) {
        return new Tformtsgcbs(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGQKKS"), [](QWidget *parent) {
        return new Tformtsgqkks(appState(), TDtsgData::instance().tsg(), parent);
    });
}

} // namespace lectora::admin
