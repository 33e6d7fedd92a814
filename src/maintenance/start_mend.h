#pragma once

#include "shell/window_registry.h"

#include <QString>

namespace lectora::maintenance {

// Where the start keeps the library as it was before it rebuilt a table.
QString startMendSafetyCopy(const QString &dataDir);

// Rebuilds `table` of the library in `dataDir` as the data reorganisation does, after a
// safety copy of the whole library: a damaged index is made anew from the table's rows and
// the file is then checked whole. For the start, whose login needs the table before the
// reorganisation window can be reached.
WindowRegistry::MendOutcome mendTableAtStart(const QString &dataDir, const QString &table);

} // namespace lectora::maintenance
