#include "browse_edit_controller.h"
#include "field_validators.h"
#include "typed_values.h"

#include "platform/database.h"
#include "platform/gbk.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/guarded_action.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QShortcut>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>

namespace lectora {

namespace {

constexpr char kCodeList[] = "lectoraCodeList";

bool isWholeNumberType(const QString &type)
{
    return type == QLatin1String("I") || type == QLatin1String("S");
}

// Moves values between the edit fields and the model as the library tables keep them:
// drop-down lists by name or by code, money with two decimals rounded to the fen, dates
// as "YYYY-MM-DD" and whole numbers as numbers, blanks as NULL. Values that are no date
// or no number never get here: the controller refuses them before the save.
class FieldDelegate : public QStyledItemDelegate
{
public:
    FieldDelegate(std::function<QString(int)> typeOf, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_typeOf(std::move(typeOf))
    { }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QVariant value = index.data(Qt::EditRole);
        const QString text = value.isNull() ? QString() : value.toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            showListValue(combo, text, combo->property(kCodeList).toBool());
            return;
        }
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            if (m_typeOf(index.column()) == QLatin1String("$") && !text.isEmpty())
                line->setText(moneyFieldText(value));
            else
                line->setText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            if (!combo->property(kCodeList).toBool())
                model->setData(index, combo->currentText());
            else
                model->setData(index,
                    combo->currentIndex() < 0 ? QVariant(QMetaType::fromType<QString>())
                                              : QVariant(combo->currentData().toString()));
            return;
        }
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            const QString type = m_typeOf(index.column());
            const QString text = line->text();
            std::optional<QVariant> stored;
            if (type == QLatin1String("$")) {
                const auto fen = parseMoneyFen(text.trimmed());
                stored = fen ? fenToField(*fen) : QVariant(QMetaType::fromType<double>());
            } else if (type == QLatin1String("D")) {
                stored = storedDate(text);
            } else if (isWholeNumberType(type)) {
                stored = storedWholeNumber(text);
            }
            if (stored) {
                model->setData(index, *stored);
                return;
            }
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    std::function<QString(int)> m_typeOf;
};

// A key the window holds as text finds the row whose key the engine gives as a number.
bool sameKey(const QVariant &stored, const QVariant &wanted)
{
    return stored == wanted
        || (!stored.isNull() && !wanted.isNull() && stored.toString() == wanted.toString());
}

} // namespace

BrowseEditController::BrowseEditController(QSqlDatabase db, const QString &table, QWidget *window)
    : QObject(window)
    , m_db(db)
    , m_table(table)
    , m_window(window)
    , m_model(new LibraryTableModel(db, this))
    , m_paged(new PagedTableModel(db, this))
    , m_rows(m_paged)
    , m_mapper(new QDataWidgetMapper(this))
    , m_enter(new EnterMovesFocus(this))
{
    m_model->setTable(table);
    // Nothing is read before select(); the grid knows its columns already.
    m_model->restrictToRow({});
    m_paged->setSource({ table, m_model->record(), {}, {}, {}, {}, Qt::AscendingOrder });
    m_mapper->setModel(m_model);
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_mapper->setItemDelegate(new FieldDelegate(
        [this](int column) {
            return m_dictionary.value(m_model->record().fieldName(column).toUpper()).type;
        },
        this));

    QSqlQuery fields = execSql(db,
        QStringLiteral("SELECT Ffield, Ftype, Flength, Fcname FROM fsysdata WHERE UPPER(Ftable) "
                       "= UPPER(?)"),
        { table });
    while (fields.next())
        m_dictionary.insert(fields.value(QStringLiteral("Ffield")).toString().toUpper(),
            { fields.value(QStringLiteral("Ftype")).toString().toUpper(),
                fields.value(QStringLiteral("Flength")).toInt(),
                fields.value(QStringLiteral("Fcname")).toString().trimmed() });
    setUpKeys();
}

BrowseEditController::BrowseEditController(QSqlDatabase db, QSqlQueryModel *rows,
    const QString &keyField, const QString &homeTable, QWidget *window)
    : BrowseEditController(db, rows, rows, nullptr, keyField, homeTable, window)
{ }

BrowseEditController::BrowseEditController(QSqlDatabase db, PagedTableModel *rows,
    const QString &keyField, const QString &homeTable, QWidget *window)
    : BrowseEditController(db, rows, nullptr, rows, keyField, homeTable, window)
{ }

BrowseEditController::BrowseEditController(QSqlDatabase db, QAbstractItemModel *rows,
    QSqlQueryModel *query, PagedTableModel *paged, const QString &keyField,
    const QString &homeTable, QWidget *window)
    : QObject(window)
    , m_db(db)
    , m_table(homeTable)
    , m_window(window)
    , m_paged(paged)
    , m_query(query)
    , m_rows(rows)
    , m_mapper(new QDataWidgetMapper(this))
    , m_enter(new EnterMovesFocus(this))
    , m_writerKey(keyField)
{
    setUpKeys();
}

void BrowseEditController::setUpKeys()
{
    QWidget *window = m_window;
    window->installEventFilter(this); // closing while editing
    auto shortcut = [&](const QKeySequence &key, auto slot) {
        auto *s = new QShortcut(key, window);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        s->setEnabled(false);
        onAction(s, &QShortcut::activated, this, slot);
        return s;
    };
    m_insertKey = shortcut(QKeySequence(Qt::Key_Insert), [this] {
        if (m_add && m_add->isEnabled())
            m_add->click();
        else if (!m_add)
            add();
    });
    m_deleteKey = shortcut(QKeySequence(Qt::Key_Delete), [this] {
        if (m_remove && m_remove->isEnabled())
            m_remove->click();
    });
    m_f12Key = shortcut(QKeySequence(Qt::Key_F12), [this] {
        if (m_edit && m_edit->isEnabled())
            m_edit->click();
        else if (!m_edit)
            edit();
    });
    m_escKey = shortcut(QKeySequence(Qt::Key_Escape), [this] {
        if (m_cancel && m_cancel->isEnabled())
            m_cancel->click();
        else if (!m_cancel)
            cancel();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const auto check = m_leaveChecks.constFind(old);
        if (check == m_leaveChecks.constEnd() || !isEditing() || m_checkingLeave || !now
            || now == old || now->window() != m_window->window() || !m_window->isAncestorOf(now)
            || now == m_cancel || now == m_post)
            return;
        m_checkingLeave = true;
        const auto done = qScopeGuard([this] { m_checkingLeave = false; });
        runAction(m_window, *check);
    });
}

void BrowseEditController::setFilterEquals(const QString &field, const QVariant &value)
{
    if (!m_model)
        return;
    if (m_model->record().indexOf(field) < 0 && !m_dictionary.contains(field.toUpper()))
        throw DbError(
            EngineError::General, QStringLiteral("no field %1 in %2").arg(field, m_table));
    // The grid binds the value; the edit model keeps the same filter as text, which is
    // what a window reads back (and what tells a later setFilter() of its own apart).
    QSqlField literal(field, value.metaType());
    literal.setValue(value);
    QSqlDriver *driver = m_db.driver();
    const QString column = driver->escapeIdentifier(field, QSqlDriver::FieldName);
    m_filterText = column + QStringLiteral(" = ") + driver->formatValue(literal);
    m_filterBound = column + QStringLiteral(" = ?");
    m_filterValue = value;
    m_model->setFilter(m_filterText);
    select();
}

bool BrowseEditController::select()
{
    if (isEditing())
        cancel();
    if (!m_model) {
        readRows({});
        return true;
    }
    const bool ok = refreshGrid();
    goToRow(m_paged->rowCount() > 0 ? 0 : -1);
    updateCommands();
    return ok;
}

bool BrowseEditController::refreshGrid()
{
    m_shownValid = false;
    const QSqlRecord fields = m_model->record();
    PagedTableModel::Source source { m_table, fields, m_model->fieldsNotRead(), m_model->filter(),
        {}, m_model->sortColumn() >= 0 ? fields.fieldName(m_model->sortColumn()) : QString(),
        m_model->sortOrder() };
    if (!m_filterBound.isEmpty() && m_model->filter() == m_filterText) {
        source.where = m_filterBound;
        source.values = { m_filterValue };
    }
    m_paged->setSource(source);
    try {
        m_paged->refresh();
        return true;
    } catch (const DbError &error) {
        m_lastEngineCode = error.engineCode();
        m_lastEngineText = error.text();
        return false;
    }
}

void BrowseEditController::showGridRow(int row)
{
    const QVariant rowId = m_paged->rowId(row);
    if (m_shownValid && rowId == m_shownRowId && !rowId.isNull())
        return;
    m_shownRowId = rowId;
    m_shownValid = true;
    m_model->restrictToRow(rowId);
    m_model->select();
    if (m_model->rowCount() > 0)
        m_mapper->setCurrentIndex(0);
}

QSqlRecord BrowseEditController::rowRecord(int row) const
{
    if (m_query)
        return m_query->record(row);
    return m_paged->record(row);
}
void BrowseEditController::attachGrid(QTableView *grid)
{
    m_grid = grid;
    if (!m_model) {
        // The window has set the grid up over its rows; the controller follows its rows.
        if (grid->model() != m_rows)
            grid->setModel(m_rows);
        onAction(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
            if (!isEditing())
                showCurrent();
            updateCommands();
        });
        return;
    }
    grid->setModel(m_paged);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    installGridEnterRule(grid);
    onAction(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) {
            if (!isEditing() && current.isValid())
                showGridRow(current.row());
            updateCommands();
        });
    if (m_model->primaryKey().count() > 0) // the row key means nothing to the operator
        grid->hideColumn(m_model->fieldIndex(m_model->primaryKey().fieldName(0)));
}

void BrowseEditController::attachPages(QStackedWidget *pages, QWidget *gridPage, QWidget *editPage)
{
    m_pages = pages;
    m_gridPage = gridPage;
    m_editPage = editPage;
    pages->setCurrentWidget(isEditing() ? editPage : gridPage);
}

int BrowseEditController::fieldLength(const QString &field) const
{
    const auto it = m_dictionary.constFind(field.toUpper());
    if (it == m_dictionary.constEnd())
        return 0;
    const QString type = it->type;
    return (type == QLatin1String("A") || type == QLatin1String("C")) ? it->length : 0;
}

void BrowseEditController::attachTabs(QTabWidget *tabs, QWidget *editPage, bool lockWhileEditing)
{
    m_tabs = tabs;
    m_editPage = editPage;
    for (const QPointer<QWidget> &editor : std::as_const(m_editors))
        if (editor)
            editor->setEnabled(true);
    if (lockWhileEditing)
        onAction(tabs, &QTabWidget::currentChanged, this, [this] {
            if (isEditing() && m_tabs->currentWidget() != m_editPage)
                m_tabs->setCurrentWidget(m_editPage);
        });
}

void BrowseEditController::enableWhileEditing(QWidget *widget)
{
    m_editOnly << widget;
    widget->setEnabled(isEditing());
}

void BrowseEditController::enableWhileBrowsing(QWidget *widget, bool needsRows)
{
    m_browseOnly << qMakePair(QPointer<QWidget>(widget), needsRows);
    updateCommands();
}

void BrowseEditController::onFieldLeft(QWidget *field, std::function<void()> check)
{
    m_leaveChecks.insert(field, std::move(check));
    connect(field, &QObject::destroyed, this, [this, field] { m_leaveChecks.remove(field); });
}

void BrowseEditController::bindCodeList(QComboBox *list, const QString &field)
{
    list->setProperty(kCodeList, true);
    bindField(list, field);
}

void BrowseEditController::bindField(QWidget *editor, const QString &field)
{
    if (!m_model)
        throw DbError(EngineError::General,
            QStringLiteral("field %1 bound to rows read by a query").arg(field));
    const int column = m_model->fieldIndex(field);
    if (column < 0)
        throw DbError(
            EngineError::General, QStringLiteral("no field %1 in %2").arg(field, m_table));
    m_mapper->addMapping(editor, column);
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && fieldLength(field) > 0)
        line->setValidator(new GbkLengthValidator(fieldLength(field), line));
    else if (line && m_dictionary.value(field.toUpper()).type == QLatin1String("$"))
        line->setValidator(newMoneyValidator(line));
    m_enter->watch(editor);
    editor->installEventFilter(this);
    m_editors << editor;
    if (!m_pages && !m_tabs)
        editor->setEnabled(isEditing());
}

void BrowseEditController::clearBindings()
{
    m_mapper->clearMapping();
    m_editors.clear();
}

void BrowseEditController::attachCommands(QAbstractButton *add, QAbstractButton *edit,
    QAbstractButton *remove, QAbstractButton *post, QAbstractButton *cancel)
{
    m_add = add;
    m_edit = edit;
    m_remove = remove;
    m_post = post;
    m_cancel = cancel;
    updateCommands();
}

void BrowseEditController::wireCommands(std::function<QString()> deleteQuestion)
{
    if (m_add)
        onAction(m_add, &QAbstractButton::clicked, this, [this] { add(); });
    if (m_edit)
        onAction(m_edit, &QAbstractButton::clicked, this, [this] { edit(); });
    if (m_remove)
        onAction(m_remove, &QAbstractButton::clicked, this,
            [this, deleteQuestion] { remove(deleteQuestion ? deleteQuestion() : QString()); });
    if (m_post)
        onAction(m_post, &QAbstractButton::clicked, this, [this] { post(); });
    if (m_cancel)
        onAction(m_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
}

void BrowseEditController::setEditKeys(bool insertDeleteF12, bool escCancels)
{
    m_keys = insertDeleteF12;
    m_escCancels = escCancels;
    updateCommands();
}

int BrowseEditController::currentRow() const
{
    if (m_grid) {
        const QModelIndex current = m_grid->currentIndex();
        return current.isValid() && !m_grid->isRowHidden(current.row()) ? current.row() : -1;
    }
    if (m_query)
        return m_mapper->currentIndex();
    return m_current < m_rows->rowCount() ? m_current : -1;
}
int BrowseEditController::columnOf(const QString &field) const
{
    return modelFields(m_rows).indexOf(field);
}
QVariant BrowseEditController::value(const QString &field) const
{
    if (m_model && isEditing())
        return m_model->data(m_model->index(0, m_model->fieldIndex(field)));
    const int row = isEditing() ? m_editRow : currentRow();
    if (row < 0)
        return {};
    return m_rows->data(m_rows->index(row, columnOf(field)));
}
void BrowseEditController::setValue(const QString &field, const QVariant &value)
{
    if (isEditing() && m_model)
        m_model->setData(m_model->index(0, m_model->fieldIndex(field)), value);
}

QVariant BrowseEditController::currentKey() const
{
    return m_writerKey.isEmpty() ? QVariant() : value(m_writerKey);
}

void BrowseEditController::readRows(const QVariant &key)
{
    if (m_reader)
        m_reader();
    int found = -1;
    if (m_paged) {
        try {
            if (!key.isNull())
                found = m_paged->findRow(m_writerKey, key);
        } catch (const DbError &) {
            found = -1; // the grid stays where the reader left it
        }
    } else {
        fetchAllRows(*m_query);
        const int column = columnOf(m_writerKey);
        if (!key.isNull() && column >= 0)
            for (int row = 0; row < m_rows->rowCount() && found < 0; ++row)
                if ((!m_grid || !m_grid->isRowHidden(row))
                    && sameKey(m_rows->data(m_rows->index(row, column)), key))
                    found = row;
    }
    if (found < 0)
        found = currentRow();
    for (int row = 0; row < m_rows->rowCount() && found < 0; ++row)
        if (!m_grid || !m_grid->isRowHidden(row))
            found = row;
    goToRow(found);
    showCurrent();
    updateCommands();
}
void BrowseEditController::goToRow(int row)
{
    if (m_model) {
        m_current = row;
        if (m_grid && row >= 0)
            m_grid->selectRow(row);
        showGridRow(row);
        return;
    }
    if (row < 0 || !m_grid)
        return;
    // The current cell sits on a shown column, where the grid's keys work.
    const int column = qMax(0, m_grid->horizontalHeader()->logicalIndex(0));
    m_grid->setCurrentIndex(m_rows->index(row, column));
}

void BrowseEditController::goToRowId(const QVariant &rowId)
{
    int row = -1;
    try {
        row = m_paged->rowOfRowId(rowId);
    } catch (const DbError &) {
        row = -1;
    }
    if (row < 0 && m_paged->rowCount() > 0)
        row = 0;
    goToRow(row);
}
void BrowseEditController::showCurrent()
{
    if (m_shower)
        m_shower(currentRow());
}

bool BrowseEditController::add()
{
    if (isEditing())
        return false;
    if (!m_model) {
        m_editRow = -1;
        setState(State::Insert);
        if (m_defaults)
            m_defaults();
        return true;
    }
    // The new row is the edit model's only row; the grid stays on the current one.
    m_shownValid = false;
    m_model->restrictToRow({});
    m_model->select();
    if (!m_model->insertRow(0)) {
        showGridRow(currentRow());
        return false;
    }
    m_editRow = 0;
    m_editRowId = QVariant();
    setState(State::Insert);
    if (m_defaults)
        m_defaults();
    m_mapper->setCurrentIndex(0);
    focusFirstEditor();
    return true;
}
void BrowseEditController::focusFirstEditor()
{
    for (const QPointer<QWidget> &editor : std::as_const(m_editors))
        if (editor && editor->isEnabled()) {
            editor->setFocus();
            break;
        }
}

bool BrowseEditController::edit()
{
    if (isEditing())
        return false;
    const int row = currentRow();
    if (row < 0 || row >= m_rows->rowCount() || (m_editAllowed && !m_editAllowed()))
        return false;
    m_editRow = row;
    if (m_model) {
        showGridRow(row);
        if (m_model->rowCount() == 0)
            return false;
        m_editRowId = m_shownRowId;
        m_mapper->setCurrentIndex(0);
    }
    if (m_beforeEdit && !m_beforeEdit()) {
        m_editRow = -1;
        m_editRowId.clear();
        return false;
    }
    setState(State::Edit);
    focusFirstEditor();
    return true;
}
bool BrowseEditController::submitInTransaction()
{
    m_lastEngineCode = 0;
    m_lastEngineText.clear();
    try {
        Transaction transaction(m_db);
        if (!m_model->submitAll()) {
            const QSqlError error = m_model->lastError();
            m_lastEngineCode = engineCodeOf(error);
            m_lastEngineText = error.text();
            if (m_lastEngineText.trimmed().isEmpty())
                m_lastEngineText = QStringLiteral("?");
            return false;
        }
        transaction.commit();
        return true;
    } catch (const DbError &error) {
        m_lastEngineCode = error.engineCode();
        m_lastEngineText = error.text();
        return false;
    }
}

void BrowseEditController::reportFailure()
{
    const bool hasTexts = !m_messages.otherEngine.isEmpty();
    if (m_lastEngineCode == EngineError::KeyViolation && !m_messages.duplicate.isEmpty())
        showMessage(m_window, m_messages.duplicate, MessageIcon::Warning);
    else if (m_lastEngineCode == EngineError::RequiredField && !m_messages.required.isEmpty())
        showMessage(m_window, m_messages.required, MessageIcon::Information);
    else if (hasTexts && !m_lastEngineText.isEmpty())
        showMessage(m_window, m_messages.otherEngine, MessageIcon::Warning);
    else if (hasTexts)
        showMessage(m_window, m_messages.otherFailure, MessageIcon::Warning);
    else
        showMessage(m_window, m_lastEngineText, MessageIcon::Error);
}

bool BrowseEditController::post()
{
    if (!isEditing())
        return false;
    // The window's own checks come first: where a field has a message of its own, that
    // message is the one the operator sees.
    if (m_postCheck && !m_postCheck())
        return false;
    if (m_model && !checkTypedFields())
        return false;
    if (m_state == State::Edit && editedRowIsGone()) {
        // Deleted in another window since this one read it: saving would write nothing.
        showMessage(m_window, kMsgEditedRowGone, MessageIcon::Warning);
        select();
        emit statusText(m_messages.failed);
        return false;
    }
    if (m_model)
        m_mapper->submit();
    if (m_writer || !m_model)
        return writeWithWriter();
    const bool inserting = m_state == State::Insert;
    QVariant rowId = m_editRowId;
    if (!submitInTransaction()) {
        reportFailure();
        emit statusText(m_messages.failed);
        return false;
    }
    if (inserting)
        rowId = scalar(m_db, QStringLiteral("SELECT last_insert_rowid()"));
    setState(State::Browse);
    refreshGrid();
    goToRowId(rowId);
    emit statusText(m_messages.saved);
    return true;
}

QString BrowseEditController::fieldCaption(QWidget *editor, const QString &fallback) const
{
    // The field as the window labels it, which is how the operator knows it.
    QString label;
    for (QLabel *candidate : m_window->findChildren<QLabel *>())
        if (candidate->buddy() == editor)
            label = candidate->text();
    if (label.isEmpty())
        if (auto *form = qobject_cast<QFormLayout *>(
                editor->parentWidget() ? editor->parentWidget()->layout() : nullptr))
            if (auto *formLabel = qobject_cast<QLabel *>(form->labelForField(editor)))
                label = formLabel->text();
    label.remove(QLatin1Char('&'));
    label = label.trimmed();
    while (label.endsWith(QLatin1Char(':')) || label.endsWith(QChar(0xFF1A)))
        label.chop(1);
    label = label.simplified();
    return label.isEmpty() ? fallback : label;
}

bool BrowseEditController::checkTypedFields()
{
    const QSqlRecord fields = m_model->record();
    for (const QPointer<QWidget> &editor : std::as_const(m_editors)) {
        auto *line = qobject_cast<QLineEdit *>(editor.data());
        // A read-only field shows what the window put there; the operator cannot mend it.
        if (!line || line->isReadOnly())
            continue;
        const int column = m_mapper->mappedSection(line);
        if (column < 0)
            continue;
        const QString field = fields.fieldName(column);
        const FieldInfo info = m_dictionary.value(field.toUpper());
        const QString caption = fieldCaption(line, info.caption.isEmpty() ? field : info.caption);
        const QString text = line->text();
        if (info.type == QLatin1String("D") && !storedDate(text))
            return refuseTyped(line, invalidDateMessage(caption, text));
        if ((isWholeNumberType(info.type) && !storedWholeNumber(text))
            || (info.type == QLatin1String("$") && !text.trimmed().isEmpty()
                && !parseMoneyFen(text.trimmed())))
            return refuseTyped(line, invalidNumberMessage(caption, text));
    }
    return true;
}

bool BrowseEditController::editedRowIsGone() const
{
    QString keyField = m_writerKey;
    QVariant key;
    if (m_model) {
        keyField = QStringLiteral("rowid");
        key = m_editRowId;
    } else if (!keyField.isEmpty() && m_editRow >= 0) {
        key = m_rows->data(m_rows->index(m_editRow, columnOf(keyField)));
    }
    if (keyField.isEmpty() || m_table.isEmpty() || key.isNull())
        return false;
    const QSqlDriver *driver = m_db.driver();
    const QString keyName
        = m_model ? keyField : driver->escapeIdentifier(keyField, QSqlDriver::FieldName);
    try {
        return !scalar(m_db,
            QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                .arg(driver->escapeIdentifier(m_table, QSqlDriver::TableName), keyName),
            { key })
                    .isValid();
    } catch (const DbError &) {
        // The save itself then meets the engine's error and reports it.
        return false;
    }
}
void BrowseEditController::setRowWriter(
    const QString &keyField, std::function<WriteOutcome()> writer)
{
    m_writerKey = keyField;
    m_writer = std::move(writer);
}

bool BrowseEditController::writeWithWriter()
{
    WriteOutcome out;
    try {
        if (m_writer)
            out = m_writer();
    } catch (const DbError &error) {
        // A writer's engine error is told like a failed post; the edit stays open.
        m_lastEngineCode = error.engineCode();
        m_lastEngineText = error.text();
        emit statusText(m_messages.failed);
        reportFailure();
        return false;
    }
    if (!out.statusText.isEmpty())
        emit statusText(out.statusText);
    if (!out.ok)
        return false;
    if (!m_model) {
        setState(State::Browse);
        readRows(out.key);
        return true;
    }
    m_model->revertAll();
    setState(State::Browse);
    refreshGrid();
    if (!locate(m_writerKey, out.key))
        goToRow(m_paged->rowCount() > 0 ? 0 : -1);
    updateCommands();
    return true;
}

bool BrowseEditController::locate(const QString &field, const QVariant &value)
{
    const int column = columnOf(field);
    if (column < 0 || isEditing())
        return false;
    if (m_paged) {
        // Found through the index: the row's place is counted, no row is walked.
        int row = -1;
        try {
            row = m_paged->findRow(field, value);
        } catch (const DbError &) {
            return false;
        }
        if (row < 0)
            return false;
        goToRow(row);
        if (!m_model)
            showCurrent();
        updateCommands();
        return true;
    }
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        if (m_grid && m_grid->isRowHidden(row))
            continue;
        if (sameKey(m_rows->data(m_rows->index(row, column)), value)) {
            goToRow(row);
            showCurrent();
            updateCommands();
            return true;
        }
    }
    return false;
}
void BrowseEditController::reselect(const QString &field, const QVariant &value)
{
    if (!m_model && field == m_writerKey) {
        // The edit's fields are the window's own: an open edit stays open.
        readRows(value);
        return;
    }
    select();
    locate(field, value);
}

void BrowseEditController::cancel()
{
    if (!isEditing())
        return;
    if (!m_model) {
        setState(State::Browse);
        if (m_cancelHook)
            m_cancelHook();
        showCurrent();
        updateCommands(); // the shown row decides what may be done with it
        return;
    }
    m_model->revertAll();
    setState(State::Browse);
    m_shownValid = false;
    const int row = currentRow();
    goToRow(row >= 0 ? row : (m_paged->rowCount() > 0 ? 0 : -1));
    updateCommands();
}

bool BrowseEditController::remove(const QString &question)
{
    if (isEditing())
        return false;
    const int row = currentRow();
    if (row < 0 || row >= m_rows->rowCount())
        return false;
    if (!question.isEmpty() && !askYesNo(m_window, question, MessageIcon::Warning))
        return false;
    if (!m_model) {
        if (!m_remover || !m_remover(currentKey()))
            return false;
        readRows({});
        return true;
    }
    showGridRow(row);
    if (m_model->rowCount() == 0 || !m_model->removeRow(0)) {
        refreshGrid(); // gone already: the grid shows what is there
        goToRow(qMin(row, m_paged->rowCount() - 1));
        updateCommands();
        return false;
    }
    if (!submitInTransaction()) {
        m_model->revertAll();
        m_shownValid = false;
        showGridRow(row);
        reportFailure();
        return false;
    }
    refreshGrid();
    goToRow(qMin(row, m_paged->rowCount() - 1));
    updateCommands();
    return true;
}

bool BrowseEditController::closeWhileEditing()
{
    const QMessageBox::StandardButton answer = Interaction::current().message(m_window,
        kMessageTitle, kMsgCloseWhileEditing, MessageIcon::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // The window's own buttons, so a save runs every check the confirm button runs.
    if (answer == QMessageBox::Yes) {
        if (m_post && m_post->isEnabled())
            m_post->click();
        else if (!m_post)
            post();
    } else if (answer == QMessageBox::No) {
        if (m_cancel && m_cancel->isEnabled())
            m_cancel->click();
        else
            cancel();
    } else {
        return false;
    }
    return !isEditing();
}

bool BrowseEditController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        if (isEditing() && !closeWhileEditing()) {
            event->ignore();
            return true;
        }
        return false;
    }
    if (watched == m_window)
        return false;
    if (event->type() == QEvent::KeyPress && m_escCancels && isEditing()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    return false;
}

void BrowseEditController::setState(State state)
{
    m_state = state;
    if (state == State::Browse)
        m_editRow = -1;
    if (m_pages)
        m_pages->setCurrentWidget(state == State::Browse ? m_gridPage : m_editPage);
    else if (m_tabs) {
        if (state != State::Browse)
            m_tabs->setCurrentWidget(m_editPage);
    } else
        for (const QPointer<QWidget> &editor : std::as_const(m_editors))
            if (editor)
                editor->setEnabled(state != State::Browse);
    if (m_grid)
        m_grid->setEnabled(state == State::Browse);
    updateCommands();
    // The keys of the window keep working when the field that had the focus was disabled.
    QWidget *focus = QApplication::focusWidget();
    if (state == State::Browse && m_window->isActiveWindow()
        && (!focus || !m_window->isAncestorOf(focus))) {
        if (m_grid && m_grid->isVisible())
            m_grid->setFocus();
        else
            m_window->setFocus();
    }
    emit stateChanged(state);
}

void BrowseEditController::updateCommands()
{
    const bool browsing = !isEditing();
    const bool rows = browsing && currentRow() >= 0;
    if (m_add)
        m_add->setEnabled(browsing);
    if (m_edit)
        m_edit->setEnabled(rows && (!m_editAllowed || m_editAllowed()));
    if (m_remove)
        m_remove->setEnabled(rows);
    if (m_post)
        m_post->setEnabled(!browsing && (!m_postAllowed || m_postAllowed()));
    if (m_cancel)
        m_cancel->setEnabled(!browsing);
    for (const QPointer<QWidget> &widget : std::as_const(m_editOnly))
        if (widget)
            widget->setEnabled(!browsing);
    for (const auto &[widget, needsRows] : std::as_const(m_browseOnly))
        if (widget)
            widget->setEnabled(browsing && (!needsRows || m_rows->rowCount() > 0));
    m_insertKey->setEnabled(m_keys && browsing);
    m_deleteKey->setEnabled(m_keys && browsing);
    m_f12Key->setEnabled(m_keys && browsing);
    m_escKey->setEnabled(m_escCancels && !browsing);
}

} // namespace lectora
