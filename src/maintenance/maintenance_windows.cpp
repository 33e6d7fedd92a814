/*
 * Registers one factory per maintenance menu key. Each factory builds its window on the shared tsg
 * connection of TDtsgData and passes the app state only to the windows whose constructors take it.
 * The table mender run at start is registered along with them.
 */
#include "maintenance/maintenance_windows.h"

#include "maintenance/backup_window.h"
#include "maintenance/data_exchange_window.h"
#include "maintenance/data_reorganisation_window.h"
#include "maintenance/integrity_repair_window.h"
#include "maintenance/loan_cleanup_window.h"
#include "maintenance/old_version_window.h"
#include "maintenance/start_mend.h"
#include "shell/app_state.h"
#include "shell/library_connections.h"
#include "shell/window_registry.h"

namespace lectora::maintenance {

void registerWindows(WindowRegistry &registry)
{
    // Windows built without state ignore the AppState argument; the parent is handed through to
    // every window.
    registry.add(QStringLiteral("FORMTSGBWH"), [](AppState &, QWidget *parent) {
        return new DataReorganisationWindow(TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGXTBF"), [](AppState &state, QWidget *parent) {
        return new BackupWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGLSJQL"), [](AppState &state, QWidget *parent) {
        return new LoanCleanupWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGXTYCWH"), [](AppState &state, QWidget *parent) {
        return new IntegrityRepairWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDATAIO"), [](AppState &, QWidget *parent) {
        return new DataExchangeWindow(TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGSJZH"), [](AppState &state, QWidget *parent) {
        return new Version1ConversionWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGSJZH30231"), [](AppState &state, QWidget *parent) {
        return new Version3ConversionWindow(state, TDtsgData::instance().tsg(), parent);
    });
    // mendTableAtStart goes to the registry as its table mender, not as a window factory under a
    // menu key.
    registry.setTableMender(mendTableAtStart);
}

} // namespace lectora::maintenance
