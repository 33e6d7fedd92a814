#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace lectora {

struct AppState;

// Maps menu keys to the factories of their feature windows. Each subsystem registers its
// windows with its own registerWindows(WindowRegistry&); a key with no factory opens
// nothing. A window is built with the state of whoever opens it (the main window's).
class WindowRegistry
{
public:
    using Factory = std::function<QWidget *(AppState &state, QWidget *parent)>;

    void add(const QString &key, Factory factory);
    bool contains(const QString &key) const;
    // Creates the window of `key` over `state` (nullptr when none is registered).
    // Exceptions of the window's creation pass through to the caller.
    QWidget *create(const QString &key, AppState &state, QWidget *parent) const;
    QStringList keys() const { return m_factories.keys(); }

    // Rebuilds a table of the library in `dataDir` whose index is damaged, from its rows,
    // after keeping a safety copy of the library: what the data reorganisation does for
    // that table, reachable at start before anyone can log in. Registered by the
    // subsystem that reorganises data; empty when none did.
    struct MendOutcome
    {
        bool ok = false;
        QString text; // what was done, or why not
    };
    using TableMender = std::function<MendOutcome(const QString &dataDir, const QString &table)>;
    void setTableMender(TableMender mender) { m_mender = std::move(mender); }
    const TableMender &tableMender() const { return m_mender; }

private:
    QHash<QString, Factory> m_factories;
    TableMender m_mender;
};

} // namespace lectora
