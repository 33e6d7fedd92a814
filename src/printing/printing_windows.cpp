#include "printing/printing_windows.h"

#include "printing/accession_register_window.h"
#include "printing/book_catalogue_window.h"
#include "printing/card_printing_window.h"
#include "printing/spine_label_window.h"
#include "shell/app_state.h"
#include "shell/data_module.h"
#include "shell/window_registry.h"

namespace lectora::printing {

void registerWindows(WindowRegistry &registry)
{
    registry.add(QStringLiteral("FORMTSGDYTSK"), [](QWidget *parent) {
        return new TFormtsgdytsk(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGBQDY"), [](QWidget *parent) {
        return new TFormtsgbqdy(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDYTSML"), [](QWidget *parent) {
        return new Tformtsgdytsml(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDLHDY"), [](QWidget *parent) {
        return new TFormtsgdlhdy(appState(), TDtsgData::instance().tsg(), parent);
    });
}

} // namespace lectora::printing
