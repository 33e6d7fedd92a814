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

void registerWindows(WindowRegistry &registry)
{
    registry.add(QStringLiteral("FORMTSGLTCS"), [](QWidget *parent) {
        return new Tformtsgltcs(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZBM"), [](QWidget *parent) {
        return new Tformtsgdzbm(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZDJ"), [](QWidget *parent) {
        return new TFormtsgdzdj(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZZX"),
        [](QWidget *parent) { return new Tformtsgdzzx(TDtsgData::instance().tsg(), parent); });
    registry.add(QStringLiteral("FORMTSGDZYY"), [](QWidget *parent) {
        return new TFormtsgdzyy(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZJS"), [](QWidget *parent) {
        return new Tformtsgdzjs(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZHS"), [](QWidget *parent) {
        return new Tformtsgdzhs(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSXJ"), [](QWidget *parent) {
        return new Tformtsgtsxj(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZGS"), [](QWidget *parent) {
        return new Tformtsgdzgs(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGDZFK"), [](QWidget *parent) {
        return new TFormtsgdzfk(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGJSCH"), [](QWidget *parent) {
        return new TFormtsgjsch(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGTSLTCX"), [](QWidget *parent) {
        return new Tformtsgtsltcx(appState(), TDtsgData::instance().tsg(), parent);
    });
    registry.add(QStringLiteral("FORMTSGICKGL"), [](QWidget *parent) {
        return new Tformtsgickgl(appState(), TDtsgData::instance().tsg(), parent);
    });
}

} // namespace lectora::circulation
