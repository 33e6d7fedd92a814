/*
 * Registers the periodical windows with the window registry, each under its menu key. Each factory
 * builds its window on the tsg connection from TDtsgData::instance(), with the application state
 * and parent it is given. Both catalogue keys open the same PeriodicalCatalogueWindow class, told
 * apart only by the CatalogueKind passed in.
 */
#include "periodicals_windows.h"

#include "article_indexing_window.h"
#include "article_search_window.h"
#include "checkin_window.h"
#include "periodical_catalogue_window.h"
#include "periodical_search_window.h"
#include "subscription_window.h"
#include "volume_write_off_window.h"

#include "shell/app_state.h"
#include "shell/library_connections.h"
#include "shell/window_registry.h"

namespace lectora::periodicals {

// The lambdas capture nothing, so the database is fetched when a window is opened, not when it is
// registered.
void registerWindows(WindowRegistry &registry)
{
    registry.add(QStringLiteral("FORMTSGQKZD"), [](AppState &state, QWidget *parent) {
        return new SubscriptionWindow(TDtsgData::instance().tsg(), state, parent);
    });
    registry.add(QStringLiteral("FORMTSGQKDJ"), [](AppState &state, QWidget *parent) {
        return new CheckinWindow(TDtsgData::instance().tsg(), state, parent);
    });
    registry.add(QStringLiteral("FORMTSGQKYB"), [](AppState &state, QWidget *parent) {
        return new PeriodicalCatalogueWindow(
            CatalogueKind::PreCatalogue, TDtsgData::instance().tsg(), state, parent);
    });
    registry.add(QStringLiteral("FORMTSGQKBM"), [](AppState &state, QWidget *parent) {
        return new PeriodicalCatalogueWindow(
            CatalogueKind::Catalogue, TDtsgData::instance().tsg(), state, parent);
    });
    registry.add(QStringLiteral("FORMTSGQKZX"), [](AppState &state, QWidget *parent) {
        return new VolumeWriteOffWindow(TDtsgData::instance().tsg(), state, parent);
    });
    registry.add(QStringLiteral("FORMTSGQKZTC"), [](AppState &state, QWidget *parent) {
        return new ArticleIndexingWindow(TDtsgData::instance().tsg(), state, parent);
    });
    registry.add(QStringLiteral("FORMTSGQKCX"), [](AppState &state, QWidget *parent) {
        return new PeriodicalSearchWindow(TDtsgData::instance().tsg(), state, parent);
    });
    registry.add(QStringLiteral("FORMTSGZTCCX"), [](AppState &state, QWidget *parent) {
        return new ArticleSearchWindow(TDtsgData::instance().tsg(), state, parent);
    });
}

} // namespace lectora::periodicals
