#pragma once

#include <QSqlDatabase>
#include <QStringView>

#include <functional>

namespace lectora {

// Lets the work watcher (work_progress.h) see a statement that runs long on `db`: from
// inside the engine, every few thousand steps of its program, the watcher is told how long
// the statement has run, so the program can show the wait box and keep its windows
// painted while one statement counts or groups a large table. Every connection the
// program opens on a database file is watched.
void watchStatements(const QSqlDatabase &db);

// Whether the watcher is passing through the event loop from inside a running statement.
// Nothing may run a statement then (the engine forbids it on the connection whose
// statement is running): code that reads the library when it is painted (a grid fetching
// rows it has not read) reads later instead.
bool insideStatement();

// Tells `listener` the text of every statement the engine starts on a watched connection
// (a trigger's program within one is not a statement of its own); an empty function stops
// it. For the tests and diagnostics that count the statements an action runs.
void setStatementListener(std::function<void(QStringView sql)> listener);

} // namespace lectora
