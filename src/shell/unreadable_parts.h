#pragma once

#include <QDebug>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>

namespace lectora {

// The parts of a grid's rows (pages, blocks of looked-up cells) that could not be read
// while the grid was drawn. Painting cannot show a box, so a model marks the part (its
// cells then show the model's "unreadable" text, never an empty cell or a figure) and the
// first failure since clear() is written to the program's log and told once, after the
// painting.
class UnreadableParts
{
public:
    bool contains(int part) const { return m_parts.contains(part); }
    void clear()
    {
        m_parts.clear();
        m_told = false;
    }

    // Marks `part`; the first time since clear(), logs `reason` and runs `tell(reason)`
    // once the event loop is back, on `context`.
    void mark(int part, const QString &reason, QObject *context,
        std::function<void(const QString &)> tell)
    {
        m_parts.insert(part);
        if (std::exchange(m_told, true))
            return;
        qWarning().noquote() << QStringLiteral("lectora: 表格中有数据读不出：") << reason;
        QMetaObject::invokeMethod(
            context, [tell = std::move(tell), reason] { tell(reason); }, Qt::QueuedConnection);
    }

private:
    QSet<int> m_parts;
    bool m_told = false;
};

} // namespace lectora
