#pragma once

#include <QString>

namespace lectora {

// Patterns for "LIKE ? ESCAPE '\'": the operator's "%", "_" and "\" are matched as
// typed, never as wildcards.
// Finds `text` anywhere in the value.
QString likeContaining(const QString &text);
// Finds values that begin with `text`.
QString likeStartingWith(const QString &text);

} // namespace lectora
