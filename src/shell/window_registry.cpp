/*
 * Keys are upper-cased in add, contains and create, so lookups ignore case. Adding a key that
 * already exists replaces its factory. create also hands the state to any FeatureWindow it builds;
 * a factory returning nullptr passes through unchanged.
 */
#include "window_registry.h"

#include "feature_window.h"

namespace lectora {

void WindowRegistry::add(const QString &key, Factory factory)
{
    m_factories.insert(key.toUpper(), std::move(factory));
}

bool WindowRegistry::contains(const QString &key) const
{
    return m_factories.contains(key.toUpper());
}

QWidget *WindowRegistry::create(const QString &key, AppState &state, QWidget *parent) const
{
    const auto it = m_factories.constFind(key.toUpper());
    if (it == m_factories.constEnd())
        return nullptr;
    QWidget *window = (*it)(state, parent);
    if (auto *feature = qobject_cast<FeatureWindow *>(window))
        feature->setProgramState(state);
    return window;
}

} // namespace lectora
