/*
 * Registers the factories for the holdings search and statistics windows under upper-cased menu
 * keys, so the shell can open any of them by key. Each statistics factory builds a
 * StatisticsWindow on the shared library connection from a configuration function and, where one
 * exists, a list of extra tool-bar commands.
 */
#include "statistics/statistics_windows.h"

#include "platform/ini_file.h"
#include "shell/app_state.h"
#include "shell/library_connections.h"
#include "shell/window_registry.h"
#include "statistics/cataloguing_statistics.h"
#include "statistics/circulation_statistics.h"
#include "statistics/holdings_class_statistics.h"
#include "statistics/holdings_search_window.h"
#include "statistics/order_statistics.h"
#include "statistics/reader_loan_statistics.h"
#include "statistics/statistics_window.h"
#include "statistics/write_off_statistics.h"

namespace lectora::statistics {

namespace {

// Calls config() once now only to derive the key, for example "FormtsgZXTJ" becomes "FORMTSGZXTJ".
// It calls config() again inside the factory, so each opened window gets a configuration of its
// own. An empty commands function gives a window with no extra commands.
void addStatistic(WindowRegistry &registry, const std::function<StatFrameConfig()> &config,
    const std::function<QList<StatExtraCommand>()> &commands = {})
{
    const QString key = config().formName.toUpper();
    registry.add(key, [config, commands](AppState &state, QWidget *parent) {
        return new StatisticsWindow(config(), state, TDtsgData::instance().tsg(), parent,
            commands ? commands() : QList<StatExtraCommand> {});
    });
}

} // namespace

void registerWindows(WindowRegistry &registry)
{
    registry.add(QStringLiteral("FORMTSGTSCX"), [](AppState &state, QWidget *parent) {
        // The last confirmed search is kept for the whole run of the program.
        static HoldingsSearchMemory memory;
        // Every search window opened in the program shares this one memory object.
        return new HoldingsSearchWindow(state, TDtsgData::instance().tsg(), memory, parent);
    });
    // Each order kind gets its own factory, capturing the kind by value, so the three windows
    // differ only in their configuration.
    for (OrderStatKind kind :
        { OrderStatKind::Ordered, OrderStatKind::Outstanding, OrderStatKind::Arrived })
        addStatistic(registry, [kind] { return orderStatisticsConfig(kind); });
    addStatistic(registry, cataloguingStatisticsConfig);
    addStatistic(registry, circulationStatisticsConfig, circulationStatisticsCommands);
    addStatistic(registry, writeOffStatisticsConfig);
    addStatistic(registry, readerLoanStatisticsConfig);
    registry.add(QStringLiteral("FORMTSGTSTJ"), [](AppState &state, QWidget *parent) {
        // The subdivision is read once when the window opens; the settings dialog
        // changes it for this window's later runs.
        auto secclass = std::make_shared<QString>(
            IniFile(state.settingsFile())
                .readString(QStringLiteral("tsgcs"), QStringLiteral("secclass")));
        return new StatisticsWindow(holdingsClassStatisticsConfig(secclass), state,
            TDtsgData::instance().tsg(), parent, holdingsClassStatisticsCommands(secclass));
    });
}

} // namespace lectora::statistics
