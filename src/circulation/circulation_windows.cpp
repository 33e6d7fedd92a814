/*
 * Registers the circulation windows with the shell's registry, pairing each form name with a
 * factory. Each factory builds its window on the database returned by TDtsgData::instance().tsg(),
 * with the parent it is given. The factories run only when the registry calls them, so the
 * database is fetched when a window is created, not at registration. ReaderCancellationWindow is
 * the only one built without the app state.
 */
#include "circulation/circulation_windows.h"

#include "circulation/card_loss_window.h"
#include "circulation/circulation_queries_window.h"
#include "circulation/departments_window.h"
#include "circulation/fines_window.h"
#include "circulation/ic_card_management_window.h"
#include "circulation/lending_window.h"
#include "circulation/overdue_notices_window.h"
#include "circulation/reader_cancellation_window.h"
#include "circulation/reader_registration_window.h"
#include "circulation/reader_types_window.h"
#include "circulation/recommendations_window.h"
#include "circulation/renewal_window.h"
#include "circulation/returning_window.h"
#include "shell/app_state.h"
#include "shell/library_connections.h"
#include "shell/window_registry.h"

namespace lectora::circulation {

// Must run before the registry is asked for any of these form names.
void registerWindows(WindowRegistry &registry)
{
    registry.add(QStringLiteral("FORMTSGLTCS"), [](AppState &state, QWidget *parent) {
        return new ReaderTypesWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZBM"), [](AppState &state, QWidget *parent) {
        return new DepartmentsWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZDJ"), [](AppState &state, QWidget *parent) {
        return new ReaderRegistrationWindow(state, TDtsgData::instance().tsg(), parent);
    });
    // The state is left unnamed because ReaderCancellationWindow takes only the database and the
    // parent.
    registry.add(QStringLiteral("FORMTSGDZZX"), [](AppState &, QWidget *parent) {
        return new ReaderCancellationWindow(TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZYY"), [](AppState &state, QWidget *parent) {
        return new RecommendationsWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZJS"), [](AppState &state, QWidget *parent) {
        return new LendingWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZHS"), [](AppState &state, QWidget *parent) {
        return new ReturningWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSXJ"), [](AppState &state, QWidget *parent) {
        return new RenewalWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZGS"), [](AppState &state, QWidget *parent) {
        return new CardLossWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZFK"), [](AppState &state, QWidget *parent) {
        return new FinesWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGJSCH"), [](AppState &state, QWidget *parent) {
        return new OverdueNoticesWindow(state, TDtsgData::instance().tsg(), parent);
    });
    // CirculationQueriesWindow keeps the state as a const reference member, so the AppState passed
    // here must outlive the window.
    registry.add(QStringLiteral("FORMTSGTSLTCX"), [](AppState &state, QWidget *parent) {
        return new CirculationQueriesWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGICKGL"), [](AppState &state, QWidget *parent) {
        return new IcCardManagementWindow(state, TDtsgData::instance().tsg(), parent);
    });
}

} // namespace lectora::circulation
