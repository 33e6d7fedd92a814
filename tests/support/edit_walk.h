#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

class QWidget;

namespace lectora {
struct AppState;
class BrowseEditController;
class WindowRegistry;
} // namespace lectora

namespace lectora::test {

// For the tests that walk every field an edit window binds to its table: find the fields,
// seed a row the window's checks let through, open it, save it, read it back.

// The dictionary's type code of `table`.`field` ("D", "A" ...).
QString fieldType(QSqlDatabase db, const QString &table, const QString &field);

// The controller of `window` that binds `field`, and the field's editor.
struct Binding
{
    BrowseEditController *controller = nullptr;
    QWidget *editor = nullptr;
};

QList<std::pair<QString, Binding>> boundFields(QWidget *window);
// Every field the windows of `registry` bind to their tables, window by window in the order
// of their keys; each window is made for the look, not shown.
void walkBoundFields(const WindowRegistry &registry, AppState &state,
    const std::function<void(const QString &key, const QString &field, const Binding &)> &visit);
// The binding of `field` in `window`; empty when no controller binds it.
Binding bindingOf(QWidget *window, const QString &field);
// The first value of each drop-down list `window` binds, by upper-case field name.
QHash<QString, QVariant> listValuesOf(QWidget *window);
// A reader has a department and a type: one of each to choose from.
void seedReaderCodes(QSqlDatabase db);

// One row in the window's table with every field holding a plain value of its type (a
// list's field its first item), so that the window's own checks pass when it is edited;
// `stray` goes into `field`.
void seedRow(QSqlDatabase db, const QString &table, const QString &field, const QVariant &stray,
    const QHash<QString, QVariant> &listValues);

// `field` of the row last written to `table`.
QVariant storedValue(QSqlDatabase db, const QString &table, const QString &field);

// Opens the seeded row for editing as the operator would ("修改").
bool openForEdit(QWidget *window, BrowseEditController *c);

// Saves as the operator would ("确定"); true when the edit closed.
bool save(QWidget *window, BrowseEditController *c);

} // namespace lectora::test
