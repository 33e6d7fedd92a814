#pragma once

#include <QString>

namespace lectora {

// Patterns for "LIKE ? ESCAPE '\'": the operator's "%", "_" and "\" are matched as
// typed, never as wildcards.
// Finds `text` anywhere in the value.
QString likeContaining(const QString &text);
// Finds values that begin with `text`.
QString likeStartingWith(const QString &text);
// The condition "`column` LIKE ? ESCAPE '\'" such a pattern is bound to; `column` is the
// statement's own text for the column.
QString likeCondition(const QString &column);

} // namespace lectora
