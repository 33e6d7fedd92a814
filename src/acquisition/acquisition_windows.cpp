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

void registerWindows(WindowRegistry &registry)
{
    registry.add(QStringLiteral("FORMTSGTSZD"), [](QWidget *parent) {
        return new TFormtsgtszd(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGXSDJ"), [](QWidget *parent) {
        return new TFormtsgxsdj(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGCGJZ"), [](QWidget *parent) {
        return new Tformtsgcgjz(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGWDCS"), [](QWidget *parent) {
        return new TFormtsgwdcs(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSFF"), [](QWidget *parent) {
        return new TFormtsgtsff(appState(), TDtsgData::instance().tsg(), parent);
    });
}

} // namespace lectora::acquisition
