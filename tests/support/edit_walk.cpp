/*
 * Test helpers that find a window's data-bound editors and prepare one table row so that an edit
 * through the window can be tried. boundFields pairs each field name with its mapped editor and
 * its BrowseEditController, and walkBoundFields, bindingOf and listValuesOf build on it. seedRow
 * empties a table and inserts one row whose values follow the field types listed in fsysdata.
 * openForEdit and save then drive the edit through the window's buttons, and storedValue reads the
 * result back from the newest row.
 */
#include "edit_walk.h"

#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "shell/browse_edit_controller.h"
#include "shell/paged_table_model.h"
#include "shell/window_registry.h"
#include "test_tree.h"
#include "window_walk.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace lectora::test {

namespace {

// Only an enabled button counts, so a missing or disabled one makes callers fall back to the
// controller itself.
QAbstractButton *button(QWidget *window, const char *name)
{
    auto *b = window->findChild<QAbstractButton *>(QLatin1String(name));
    return b && b->isEnabled() ? b : nullptr;
}

// The condition on the rows of the grid of `c`'s table, its bound values written in as
// literals.
QString filterText(QWidget *window, const BrowseEditController *c)
{
    // When several grids show c's table, the last one found wins; with none, the condition is
    // empty.
    const PagedTableModel *rows = nullptr;
    for (const QTableView *grid : window->findChildren<QTableView *>())
        if (auto *paged = qobject_cast<const PagedTableModel *>(grid->model());
            paged && paged->source().table == c->table())
            rows = paged;
    if (!rows)
        return {};
    const PagedTableModel::Source &source = rows->source();
    QString text = source.where;
    // Each value replaces the first '?' still left, so values fill the placeholders in order; ints
    // and long longs go in bare and the rest in single quotes. For example, "A = ? AND B = ?" with
    // {3, "x"} gives "A = 3 AND B = 'x'".
    for (const QVariant &value : source.values) {
        const bool number
            = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
        text.replace(text.indexOf(QLatin1Char('?')), 1,
            number ? value.toString() : QLatin1Char('\'') + value.toString() + QLatin1Char('\''));
    }
    return text;
}

} // namespace

// Table and field names match case-insensitively, and the type code comes back upper-cased.
QString fieldType(QSqlDatabase db, const QString &table, const QString &field)
{
    return scalar(db,
        QStringLiteral("SELECT UPPER(Ftype) FROM fsysdata WHERE UPPER(Ftable) = UPPER(?) AND "
                       "UPPER(Ffield) = UPPER(?)"),
        { table, field })
        .toString();
}

QList<std::pair<QString, Binding>> boundFields(QWidget *window)
{
    QList<std::pair<QString, Binding>> fields;
    for (BrowseEditController *c : window->findChildren<BrowseEditController *>()) {
        if (!c->mapper())
            continue; // the window shows and writes its own fields
        // Only the column names are used here; the mapper's widget at column i is the editor for
        // field i, and columns without a widget are skipped.
        const QSqlRecord record = c->rowRecord(-1);
        for (int column = 0; column < record.count(); ++column)
            if (QWidget *editor = c->mapper()->mappedWidgetAt(column))
                fields.append({ record.fieldName(column), Binding { c, editor } });
    }
    return fields;
}

// One row in the window's table with every field holding a plain value of its type (a
// list's field its first item), so that the window's own checks pass when it is edited;
// `stray` goes into `field`.
void walkBoundFields(const WindowRegistry &registry, AppState &state,
    const std::function<void(const QString &key, const QString &field, const Binding &)> &visit)
{
    // ui lives for the whole loop, so what it answers covers every window created below.
    ScriptedInteraction ui;
    answerEverything(ui);
    QStringList keys = registry.keys();
    // Sorted keys give a fixed visiting order; each window is destroyed after its fields are
    // visited, and a key whose create returns null is skipped.
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        std::unique_ptr<QWidget> window(registry.create(key, state, nullptr));
        if (window)
            for (const auto &[field, binding] : boundFields(window.get()))
                visit(key, field, binding);
    }
}

// Names match exactly, case included; with no match an empty Binding comes back.
Binding bindingOf(QWidget *window, const QString &field)
{
    for (const auto &[name, binding] : boundFields(window))
        if (name == field)
            return binding;
    return {};
}

// Keys are upper-cased, and each field takes the first non-empty item of its list, as item data
// when the list has lectoraCodeList set and as text otherwise; the first list seen for a field
// wins.
QHash<QString, QVariant> listValuesOf(QWidget *window)
{
    QHash<QString, QVariant> values;
    for (const auto &[name, b] : boundFields(window))
        if (auto *list = qobject_cast<QComboBox *>(b.editor))
            for (int i = 0; i < list->count() && !values.contains(name.toUpper()); ++i)
                if (!list->itemText(i).isEmpty())
                    values.insert(name.toUpper(),
                        list->property("lectoraCodeList").toBool() ? list->itemData(i)
                                                                   : QVariant(list->itemText(i)));
    return values;
}

// Each insert runs only when its table is empty, so repeated calls add nothing.
void seedReaderCodes(QSqlDatabase db)
{
    execSql(db,
        QStringLiteral("INSERT INTO TSG_DZBM (BMDH, BMMC) SELECT '01', '办公室' WHERE NOT EXISTS "
                       "(SELECT 1 FROM TSG_DZBM)"));
    execSql(db,
        QStringLiteral("INSERT INTO TSG_LTCS (LXBH, LXMC) SELECT '01', '教师' WHERE NOT EXISTS "
                       "(SELECT 1 FROM TSG_LTCS)"));
}

void seedRow(QSqlDatabase db, const QString &table, const QString &field, const QVariant &stray,
    const QHash<QString, QVariant> &listValues)
{
    const QString quotedTable = quotedName(table);
    // The table is emptied first, so the inserted row is its only row.
    execSql(db, QStringLiteral("DELETE FROM %1").arg(quotedTable));
    QStringList names, marks;
    QVariantList values;
    QSqlQuery fields = execSql(db,
        QStringLiteral("SELECT Ffield, UPPER(Ftype) AS t FROM fsysdata WHERE UPPER(Ftable) = "
                       "UPPER(?)"),
        { table });
    const QSqlRecord columns = db.record(table);
    while (fields.next()) {
        const QString name = fields.value(0).toString();
        const QString type = fields.value(1).toString();
        // Mey is never written, nor is any fsysdata field missing from the real table.
        if (name.compare(QLatin1String("Mey"), Qt::CaseInsensitive) == 0
            || columns.indexOf(name) < 0)
            continue;
        QVariant value;
        // The field under test takes `stray` whatever its type; other fields take a list value,
        // then a plain value chosen by type letter, and fields with unknown types are left out of
        // the insert.
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            value = stray;
        else if (listValues.contains(name.toUpper()))
            value = listValues.value(name.toUpper());
        else if (type == QLatin1String("D"))
            value = QStringLiteral("2026-01-05");
        else if (type == QLatin1String("T"))
            value = QStringLiteral("08:00:00");
        else if (type == QLatin1String("I") || type == QLatin1String("S"))
            value = 20;
        else if (type == QLatin1String("N") || type == QLatin1String("$"))
            value = 1.0;
        else if (type == QLatin1String("L"))
            value = 0;
        else if (type == QLatin1String("A") || type == QLatin1String("C")
            || type == QLatin1String("M"))
            value = QStringLiteral("1");
        else
            continue;
        names << quotedName(name);
        marks << QStringLiteral("?");
        values << value;
    }
    execSql(db,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quotedTable, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
        values);
}

// The row with the highest rowid is the newest, which after seedRow is the seeded row.
QVariant storedValue(QSqlDatabase db, const QString &table, const QString &field)
{
    return scalar(db,
        QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1")
            .arg(quotedName(field), quotedName(table)));
}

// Opens the seeded row for editing as the operator would ("修改").
bool openForEdit(QWidget *window, BrowseEditController *c)
{
    // Selecting first makes rowCount reflect the window's own filter.
    c->select();
    // A window showing one kind of row (`F = v`, `IFNULL(F, d) = v`): the seeded row
    // becomes one of that kind.
    static const QRegularExpression equality(
        QStringLiteral("^(?:IFNULL\\()?\"?(\\w+)\"?(?:, *[^)]*\\))? *= *('[^']*'|\\d+)$"));
    const QRegularExpressionMatch match = equality.match(filterText(window, c));
    // If the filter hides the seeded row, every row gets the filtered value; for example,
    // "IFNULL(ZT, 0) = 1" gives "UPDATE t SET ZT = 1", and the select is run again.
    if (c->rowCount() == 0 && match.hasMatch()) {
        execSql(c->database(),
            QStringLiteral("UPDATE %1 SET %2 = %3")
                .arg(c->table(), match.captured(1), match.captured(2)));
        c->select();
    }
    if (c->rowCount() == 0)
        return false;
    // The window's edit button is clicked when it is enabled, otherwise the controller's edit is
    // called; success means the controller is now editing.
    if (QAbstractButton *edit = button(window, "SpeedButtonedit"))
        QTest::mouseClick(edit, Qt::LeftButton);
    else
        c->edit();
    return c->isEditing();
}

// Saves as the operator would ("确定"); true when the edit closed.
bool save(QWidget *window, BrowseEditController *c)
{
    // The confirm button is clicked when it is enabled, otherwise the controller posts the row
    // itself.
    if (QAbstractButton *yes = button(window, "Buttonyes"))
        QTest::mouseClick(yes, Qt::LeftButton);
    else
        c->post();
    return !c->isEditing();
}

} // namespace lectora::test
