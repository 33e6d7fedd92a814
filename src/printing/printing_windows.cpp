/*
 * Maps each printing menu key to a factory that creates its window on the shared tsg connection,
 * fetched when the window is opened. The five periodical lists are registered from their setups,
 * each under its form name in upper case.
 */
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
    registry.add(QStringLiteral("FORMTSGDYTSK"), [](AppState &state, QWidget *parent) {
        return new CardPrintingWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGBQDY"), [](AppState &state, QWidget *parent) {
        return new SpineLabelWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDYTSML"), [](AppState &state, QWidget *parent) {
        return new BookCatalogueWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDLHDY"), [](AppState &state, QWidget *parent) {
        return new AccessionRegisterWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDYQKKP"), [](AppState &state, QWidget *parent) {
        return new PeriodicalCardPrintingWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDYQKML"), [](AppState &state, QWidget *parent) {
        return new PeriodicalCataloguePrintingWindow(state, TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDYJF"), [](AppState &state, QWidget *parent) {
        return new FundListWindow(state, TDtsgData::instance().tsg(), parent);
    });
    // Each setup is copied into its factory, so every list window gets its own setup. For example,
    // "Formtsgdyxktb" is registered as "FORMTSGDYXKTB".
    for (const PeriodicalList list : { PeriodicalList::Current, PeriodicalList::Bound,
             PeriodicalList::General, PeriodicalList::Missing, PeriodicalList::Arrived }) {
        const PeriodicalListSetup setup = periodicalListSetup(list);
        registry.add(setup.formName.toUpper(), [setup](AppState &state, QWidget *parent) {
            return new PeriodicalListWindow(setup, state, TDtsgData::instance().tsg(), parent);
        });
    }
}

} // namespace lectora::printing
