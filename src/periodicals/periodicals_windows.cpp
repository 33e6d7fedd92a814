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

void registerWindows(WindowRegistry &registry)
{
    registry.add(QStringLiteral("FORMTSGQKZD"), [](QWidget *parent) {
        return new TFormtsgqkzd(TDtsgData::instance().tsg(), appState(), parent);
    });
    registry.add(QStringLiteral("FORMTSGQKDJ"), [](QWidget *parent) {
        return new TFormtsgqkdj(TDtsgData::instance().tsg(), appState(), parent);
    });
    registry.add(QStringLiteral("FORMTSGQKYB"), [](QWidget *parent) {
        return new TFormtsgqkbm(
            CatalogueKind::PreCatalogue, TDtsgData::instance().tsg(), appState(), parent);
    });
    registry.add(QStringLiteral("FORMTSGQKBM"), [](QWidget *parent) {
        return new TFormtsgqkbm(
            CatalogueKind::Catalogue, TDtsgData::instance().tsg(), appState(), parent);
    });
    registry.add(QStringLiteral("FORMTSGQKZX"), [](QWidget *parent) {
        return new TFormtsgqkzx(TDtsgData::instance().tsg(), appState(), parent);
    });
    registry.add(QStringLiteral("FORMTSGQKZTC"), [](QWidget *parent) {
        return new TFormtsgqkztc(TDtsgData::instance().tsg(), appState(), parent);
    });
    registry.add(QStringLiteral("FORMTSGQKCX"), [](QWidget *parent) {
        return new TFormtsgqkcx(TDtsgData::instance().tsg(), appState(), parent);
    });
    registry.add(QStringLiteral("FORMTSGZTCCX"), [](QWidget *parent) {
        return new TFormtsgztccx(TDtsgData::instance().tsg(), appState(), parent);
    });
}

} // namespace lectora::periodicals
