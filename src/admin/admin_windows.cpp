/*
 * Registers the six system-administration windows with the window registry under their menu keys.
 * Each factory builds its window only when it is called, taking the tsg database from TDtsgData's
 * instance at that moment. The calendar window also gets the current local date from the current
 * Clock.
 */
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
    registry.add(QStringLiteral("FORMTSGXTZD"), [](AppState &, QWidget *parent) {
        return new DictionaryWindow(TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGYHGL"), [](AppState &state, QWidget *parent) {
        return new OperatorsWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGCSH"), [](AppState &state, QWidget *parent) {
        // The initial parameters dialog takes only the application state and no database.
        return new InitialParametersDialog(state, parent);
    });
    registry.add(QStringLiteral("FORMTSGKGRL"), [](AppState &, QWidget *parent) {
        return new OpenDayCalendarWindow(
            TDtsgData::instance().tsg(), Clock::current().nowLocal().date(), parent);
    });
    registry.add(QStringLiteral("FORMTSGCBS"), [](AppState &state, QWidget *parent) {
        return new PublishersWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGQKKS"), [](AppState &state, QWidget *parent) {
        return new IssuingUnitsWindow(state, TDtsgData::instance().tsg(), parent);
    });
}

} // namespace lectora::admin
