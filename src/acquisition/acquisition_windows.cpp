/*
 * Registers the five acquisition windows with the window registry, each under its menu key. Each
 * factory builds its window from the app state, the database handle returned by
 * TDtsgData::instance().tsg() and the parent widget.
 */
#include "acquisition/acquisition_windows.h"

#include "acquisition/acceptance_window.h"
#include "acquisition/book_ordering_window.h"
#include "acquisition/claims_window.h"
#include "acquisition/distribution_window.h"
#include "acquisition/purchase_accounting_window.h"
#include "shell/app_state.h"
#include "shell/library_connections.h"
#include "shell/window_registry.h"

namespace lectora::acquisition {

// Nothing is built here. Each lambda creates a new window every time it is called, using the
// database handle that tsg() gives at that moment.
void registerWindows(WindowRegistry &registry)
{
    registry.add(QStringLiteral("FORMTSGTSZD"), [](AppState &state, QWidget *parent) {
        return new BookOrderingWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGXSDJ"), [](AppState &state, QWidget *parent) {
        return new AcceptanceWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGCGJZ"), [](AppState &state, QWidget *parent) {
        return new PurchaseAccountingWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGWDCS"), [](AppState &state, QWidget *parent) {
        return new ClaimsWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSFF"), [](AppState &state, QWidget *parent) {
        return new DistributionWindow(state, TDtsgData::instance().tsg(), parent);
    });
}

} // namespace lectora::acquisition
