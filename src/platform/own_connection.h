#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace lectora {

// Runs `work` with a connection of its own to the file of `db`, on a thread of its own,
// while this thread's event loop goes on with input held back: for work made of long single
// steps of the engine (committing, dropping, indexing or measuring a large table), inside
// which the engine cannot let the windows be repainted. The wait box comes as for any long
// work (work_progress.h), saying `waitText`; none when it is empty (the caller animates its
// own). What `work` throws
// is thrown here; the connection is closed before.
void runOnOwnConnection(
    const QSqlDatabase &db, const QString &waitText, const std::function<void(QSqlDatabase)> &work);

} // namespace lectora
