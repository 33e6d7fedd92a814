#include "printing/printing_windows.h"

#include "printing/accession_register_window.h"
#include "printing/book_catalogue_window.h"
#include "printing/card_printing_window.h"
#include "printing/fund_list_window.h"
#include "printing/periodical_list_window.h"
#include "printing/periodical_selection_windows.h"
#include "printing/spine_label_window.h"
#include "shell/app_state.h"
#include "shell/library_connections.h"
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
    registry.add(QStringLiteral("FORMTSGDYQKKP"), [](QWidget *parent) {
        return new TFormtsgdyqkkp(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDYQKML"), [](QWidget *parent) {
        return new TFormtsgdyqkml(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDYJF"), [](QWidget *parent) {
        return new TFormtsgdyjf(appState(), TDtsgData::instance().tsg(), parent);
    });
    for (const PeriodicalList list : { PeriodicalList::Current, PeriodicalList::Bound,
             PeriodicalList::General, PeriodicalList::Missing, PeriodicalList::Arrived }) {
        const PeriodicalListSetup setup = periodicalListSetup(list);
        registry.add(setup.formName.toUpper(), [setup](QWidget *parent) {
            return new PeriodicalListWindow(setup, appState(), TDtsgData::instance().tsg(), parent);
        });
    }
}

} // namespace lectora::printing
