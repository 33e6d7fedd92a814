#include "catalog_windows.h"

#include "catalog/barcode_making_window.h"
#include "catalog/class_table_window.h"
#include "shell/app_state.h"
#include "shell/data_module.h"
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
}

} // namespace lectora::catalog
