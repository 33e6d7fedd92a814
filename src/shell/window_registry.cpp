#include "window_registry.h"

namespace lectora {

void WindowRegistry::add(const QString &key, Factory factory)
{
    m_factories.insert(key.toUpper(), std::move(factory));
}

bool WindowRegistry::contains(const QString &key) const
{
    return m_factories.contains(key.toUpper());
}

QWidget *WindowRegistry::create(const QString &key, QWidget *parent) const
{
    const auto it = m_factories.constFind(key.toUpper());
    return it == m_factories.constEnd() ? nullptr : (*it)(parent);
}

} // namespace lectora
