#include "browse_edit_controller.h"
#include "browse_row_source.h"
#include "date_mask.h"
#include "enter_moves_focus.h"
#include "field_validators.h"
#include "gbk_length_validator.h"
#include "library_table_model.h"
#include "paged_table_model.h"
#include "typed_values.h"

#include "platform/database_error.h"
#include "platform/gbk.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/guarded_action.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDialog>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QIntValidator>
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

    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The window lost the activation, not the field its focus: the field stays the
        // window's focus and takes the keys again when the operator comes back. Qt's own
        // delegate hands the focus to the field's parent here (where the parent is a view,
        // the view takes it back), which would leave the operator typing into a panel.
        if (event->type() == QEvent::FocusOut
            && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason)
            return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<QString(int)> m_typeOf;
};

} // namespace

BrowseEditController::BrowseEditController(
    std::unique_ptr<BrowseRowSource> rows, QWidget *window, Hooks hooks)
    : QObject(window)
    , m_source(std::move(rows))
    , m_window(window)
    , m_enter(new EnterMovesFocus(this))
    , m_hooks(std::move(hooks))
{
    if (QDataWidgetMapper *fields = mapper())
        fields->setItemDelegate(new FieldDelegate(
            [this](int column) {
                return m_source->fieldInfo(modelFields(mapper()->model()).fieldName(column)).type;
            },
            fields));
    if (auto *paged = qobject_cast<PagedTableModel *>(m_source->rows()))
        connect(paged, &PagedTableModel::pagesUnreadable, this,
            [this](const QString &message) { showMessage(m_window, message, MessageIcon::Error); });
    setUpKeys();
}

BrowseEditController::BrowseEditController(std::unique_ptr<BrowseRowSource> rows, QWidget *window)
    : BrowseEditController(std::move(rows), window, Hooks {})
{ }

BrowseEditController::~BrowseEditController() = default;

QSqlDatabase BrowseEditController::database() const
{
    return m_source->database();
}

QString BrowseEditController::table() const
{
    return m_source->table();
}

QDataWidgetMapper *BrowseEditController::mapper() const
{
    return m_source->mapper();
}

int BrowseEditController::rowCount() const
{
    return m_source->rows()->rowCount();
}

QSqlRecord BrowseEditController::rowRecord(int row) const
{
    return m_source->record(row);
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
    // A key whose command is off (nothing to delete, no row to edit) is refused with a
    // beep, as every key a window will not take.
    m_insertKey = shortcut(QKeySequence(Qt::Key_Insert), [this] {
        if (m_add && m_add->isEnabled())
            m_add->click();
        else if (!m_add)
            add();
        else
            beep();
    });
    m_deleteKey = shortcut(QKeySequence(Qt::Key_Delete), [this] {
        if (m_remove && m_remove->isEnabled())
            m_remove->click();
        else
            beep();
    });
    m_f12Key = shortcut(QKeySequence(Qt::Key_F12), [this] {
        if (m_edit && m_edit->isEnabled())
            m_edit->click();
        else if (!m_edit)
            edit();
        else
            beep();
    });
    // Esc has two paths that never both run: in the active window this shortcut takes the
    // key before any field sees it (a line edit, a list, a date alike), pressing the cancel
    // button; the bound fields' filter (eventFilter()) takes it where no shortcut matches.
    m_escKey = shortcut(QKeySequence(Qt::Key_Escape), [this] {
        if (m_cancel && m_cancel->isEnabled())
            m_cancel->click();
        else if (!m_cancel)
            cancel();
        else
            beep();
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
    if (m_source->setFilterEquals(field, value))
        select();
}

void BrowseEditController::setFilter(const QString &condition)
{
    if (m_source->setFilter(condition))
        reselectIfRead();
}

void BrowseEditController::setSort(const QString &field, Qt::SortOrder order)
{
    if (m_source->setSort(field, order))
        reselectIfRead();
}

void BrowseEditController::reselectIfRead()
{
    if (m_read)
        select();
}

void BrowseEditController::select()
{
    if (isEditing())
        cancel();
    readAndGoTo({}, {});
}

void BrowseEditController::readAndGoTo(const QString &field, const QVariant &key)
{
    m_current = -1;
    m_read = true;
    int row = -1;
    try {
        m_source->read();
        if (!key.isNull())
            row = m_source->find(field, key, m_grid);
    } catch (const DbError &) {
        // The grid is empty, or read without the row looked for: the fields and commands
        // follow it, and the failure is told.
        goToAfterReading(-1);
        throw;
    }
    goToAfterReading(row);
}

void BrowseEditController::goToAfterReading(int row)
{
    if (row < 0)
        row = currentRow(); // where the reading left the grid
    if (row < 0)
        row = firstShownRow();
    goToRow(row);
    showCurrent();
    updateCommands();
}

int BrowseEditController::firstShownRow() const
{
    for (int row = 0; row < rowCount(); ++row)
        if (!m_grid || !m_grid->isRowHidden(row))
            return row;
    return -1;
}

void BrowseEditController::attachGrid(QTableView *grid)
{
    m_grid = grid;
    if (grid->model() != m_source->rows())
        grid->setModel(m_source->rows());
    m_source->setUpGrid(grid);
    onAction(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!isEditing())
            showCurrent();
        updateCommands();
    });
}

int BrowseEditController::fieldLength(const QString &field) const
{
    const BrowseRowSource::FieldInfo info = m_source->fieldInfo(field);
    return (info.type == QLatin1String("A") || info.type == QLatin1String("C")) ? info.length : 0;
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
    // Rows read by a query bind no field: the window shows and edits them itself.
    // Every window binds the fields of its own table: a name it lacks is a slip in the
    // window's code, caught in a debug build; a release build leaves that control unbound.
    const int column = mapper() ? modelFields(mapper()->model()).indexOf(field) : -1;
    Q_ASSERT_X(column >= 0, "BrowseEditController::bindField", qUtf8Printable(field));
    if (column < 0)
        return;
    mapper()->addMapping(editor, column);
    const QString type = m_source->fieldInfo(field).type;
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && fieldLength(field) > 0)
        line->setValidator(new GbkLengthValidator(fieldLength(field), line));
    else if (line && type == QLatin1String("$"))
        line->setValidator(newMoneyValidator(line));
    else if (line && type == QLatin1String("D") && line->inputMask().isEmpty()
        && !line->isReadOnly())
        // Every date typed in an edit is typed by the one rule of a date field.
        useDateMask(line, QLatin1Char(' '));
    m_enter->watch(editor);
    editor->installEventFilter(this); // Esc, where the shortcut cannot take it
    m_editors << editor;
    if (!m_tabs)
        editor->setEnabled(isEditing());
}

void BrowseEditController::clearBindings()
{
    if (mapper())
        mapper()->clearMapping();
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
    return m_current < rowCount() ? m_current : -1;
}
int BrowseEditController::columnOf(const QString &field) const
{
    return modelFields(m_source->rows()).indexOf(field);
}
QVariant BrowseEditController::value(const QString &field) const
{
    return isEditing() ? m_source->editedValue(m_editRow, field)
                       : m_source->rowValue(currentRow(), field);
}
void BrowseEditController::setValue(const QString &field, const QVariant &value)
{
    if (isEditing())
        m_source->setEditedValue(field, value);
}

void BrowseEditController::setValues(const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setValue(it.key(), it.value());
}

QVariant BrowseEditController::currentKey() const
{
    return m_hooks.writerKey.isEmpty() ? QVariant() : value(m_hooks.writerKey);
}

void BrowseEditController::goToRow(int row)
{
    m_current = row;
    // The current cell sits on a shown column, where the grid's keys work.
    if (m_grid && row >= 0)
        m_grid->selectRow(row);
}

void BrowseEditController::showCurrent()
{
    m_source->show(currentRow());
}

bool BrowseEditController::add()
{
    if (isEditing())
        return false;
    if (!m_source->startInsert()) {
        showCurrent();
        return false;
    }
    m_editRow = -1;
    setState(State::Insert);
    if (m_hooks.newRowDefaults)
        m_hooks.newRowDefaults();
    if (mapper())
        mapper()->setCurrentIndex(0); // the new row with its fixed values
    focusFirstEditor();
    return true;
}
void BrowseEditController::placeCommandsAfterFields()
{
    // Enter walks the fields in their tab order and then comes to the confirm and cancel
    // buttons, wherever the window made them.
    if (!m_post || m_editors.isEmpty() || !m_editors.constFirst())
        return;
    QWidget *first = m_editors.constFirst();
    QWidget *last = first;
    for (QWidget *w = first->nextInFocusChain(); w && w != first; w = w->nextInFocusChain())
        if (m_editors.contains(w))
            last = w;
    QWidget::setTabOrder(last, m_post);
    if (m_cancel)
        QWidget::setTabOrder(m_post, m_cancel);
}

void BrowseEditController::focusFirstEditor()
{
    placeCommandsAfterFields();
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
    if (row < 0 || row >= rowCount() || (m_hooks.editAllowed && !m_hooks.editAllowed()))
        return false;
    if (!m_source->startEdit(row))
        return false;
    if (m_hooks.beforeEdit && !m_hooks.beforeEdit())
        return false;
    m_editRow = row;
    setState(State::Edit);
    focusFirstEditor();
    return true;
}

void BrowseEditController::reportFailure(const DbError &error)
{
    const bool hasTexts = !m_hooks.messages.otherEngine.isEmpty();
    if (error.engineCode() == EngineError::KeyViolation && !m_hooks.messages.duplicate.isEmpty())
        showMessage(m_window, m_hooks.messages.duplicate, MessageIcon::Warning);
    else if (error.engineCode() == EngineError::RequiredField
        && !m_hooks.messages.required.isEmpty())
        showMessage(m_window, m_hooks.messages.required, MessageIcon::Information);
    else if (hasTexts && !error.text().isEmpty())
        // The window's words say a save failed; the engine's say why (a full disk, say).
        showMessage(
            m_window, error.withLead(m_hooks.messages.otherEngine).text(), MessageIcon::Warning);
    else if (hasTexts)
        showMessage(m_window, m_hooks.messages.otherFailure, MessageIcon::Warning);
    else
        showMessage(m_window, error.text(), MessageIcon::Error);
}

bool BrowseEditController::post()
{
    if (!isEditing())
        return false;
    // The window's own checks come first: where a field has a message of its own, that
    // message is the one the operator sees.
    if (m_hooks.postCheck && !m_hooks.postCheck())
        return false;
    if (!checkTypedFields())
        return false;
    bool stillThere = true;
    try {
        stillThere = m_state != State::Edit || m_source->editedRowExists(m_editRow);
    } catch (const DbError &error) {
        // A row that cannot be looked for is told as a failed save; the edit stays open.
        reportFailure(error);
        emit statusText(m_hooks.messages.failed);
        return false;
    }
    if (!stillThere) {
        // Deleted in another window since this one read it: saving would write nothing.
        showMessage(m_window, kMsgEditedRowGone, MessageIcon::Warning);
        select();
        emit statusText(m_hooks.messages.failed);
        return false;
    }
    if (mapper())
        mapper()->submit();
    if (m_hooks.writer)
        return writeWithWriter();
    std::optional<BrowseRowSource::RowKey> written;
    try {
        written = m_source->write(m_state == State::Insert);
    } catch (const DbError &error) {
        reportFailure(error);
        emit statusText(m_hooks.messages.failed);
        return false;
    }
    if (!written)
        return false;
    setState(State::Browse);
    readAndGoTo(written->field, written->value);
    emit statusText(m_hooks.messages.saved);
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
    if (!mapper())
        return true; // the window's own fields: its post check and writer judge them
    const QSqlRecord fields = modelFields(mapper()->model());
    for (const QPointer<QWidget> &editor : std::as_const(m_editors)) {
        auto *line = qobject_cast<QLineEdit *>(editor.data());
        // A read-only field shows what the window put there; the operator cannot mend it.
        if (!line || line->isReadOnly())
            continue;
        const int column = mapper()->mappedSection(line);
        if (column < 0)
            continue;
        const QString field = fields.fieldName(column);
        const BrowseRowSource::FieldInfo info = m_source->fieldInfo(field);
        const QString caption = fieldCaption(line, info.caption.isEmpty() ? field : info.caption);
        const QString text = line->text();
        // A number its field's range leaves unfinished (two digits of a year, a count
        // below its least): stored, it would be another number than the one meant.
        if (const auto *range = qobject_cast<const QIntValidator *>(line->validator());
            range && !text.trimmed().isEmpty()) {
            QString probe = text;
            int position = 0;
            if (range->validate(probe, position) != QValidator::Acceptable)
                return refuseTyped(line, invalidNumberMessage(caption, text));
        }
        if (info.type == QLatin1String("D") && !storedDate(text))
            return refuseTyped(line, invalidDateMessage(caption, text));
        if ((isWholeNumberType(info.type) && !storedWholeNumber(text))
            || (info.type == QLatin1String("$") && !text.trimmed().isEmpty()
                && !parseMoneyFen(text.trimmed())))
            return refuseTyped(line, invalidNumberMessage(caption, text));
    }
    return true;
}

bool BrowseEditController::writeWithWriter()
{
    WriteOutcome out;
    try {
        out = m_hooks.writer();
    } catch (const DbError &error) {
        // A writer's engine error is told like a failed post; the edit stays open.
        emit statusText(m_hooks.messages.failed);
        reportFailure(error);
        return false;
    }
    if (!out.statusText.isEmpty())
        emit statusText(out.statusText);
    if (!out.ok)
        return false;
    m_source->discardEdit();
    setState(State::Browse);
    readAndGoTo(m_hooks.writerKey, out.key);
    return true;
}

bool BrowseEditController::locate(const QString &field, const QVariant &value)
{
    if (columnOf(field) < 0 || isEditing())
        return false;
    const int row = m_source->find(field, value, m_grid);
    if (row < 0)
        return false;
    goToRow(row);
    showCurrent();
    updateCommands();
    return true;
}
void BrowseEditController::reselect(const QString &field, const QVariant &value)
{
    if (isEditing() && !m_source->keepsEditWhileReading(field))
        cancel();
    readAndGoTo(field, value);
}

void BrowseEditController::cancel()
{
    if (!isEditing())
        return;
    m_source->discardEdit();
    setState(State::Browse);
    if (m_hooks.afterCancel)
        m_hooks.afterCancel();
    if (currentRow() < 0)
        goToRow(firstShownRow());
    showCurrent();
    updateCommands(); // the shown row decides what may be done with it
}

bool BrowseEditController::remove(const QString &question)
{
    if (isEditing())
        return false;
    const int row = currentRow();
    if (row < 0 || row >= rowCount())
        return false;
    if (!question.isEmpty() && !askYesNo(m_window, question, MessageIcon::Warning))
        return false;
    BrowseRowSource::Removal out;
    try {
        if (!m_hooks.remover) {
            out = m_source->remove(row);
        } else if (m_hooks.remover()) {
            m_source->read();
            out = BrowseRowSource::Removal { true, true, qMin(row, rowCount() - 1) };
        }
    } catch (const DbError &error) {
        // Told with the window's texts of a failed post, as a refused save is.
        reportFailure(error);
        return false;
    }
    if (out.readAgain) {
        m_current = -1;
        goToAfterReading(out.nextRow);
    }
    return out.removed;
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
        // The answer may save or cancel the edit; a failure there is told, and the window
        // stays open on the edit.
        bool settled = false;
        runAction(m_window, [&] { settled = !isEditing() || closeWhileEditing(); });
        if (!settled) {
            event->ignore();
            return true;
        }
        return false;
    }
    if (watched == m_window) {
        // The window holding the keys itself (the grid out of sight behind the edit page):
        // the arrows move through the rows as they would in the grid.
        if (event->type() != QEvent::KeyPress || isEditing() || !m_grid
            || QApplication::focusWidget() != m_window)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const int step = key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
        if (step == 0 || key->modifiers() != Qt::NoModifier)
            return false;
        const int row = currentRow() + step;
        if (row >= 0 && row < rowCount())
            goToRow(row); // the grid's change of row shows it
        return true;
    }
    // Esc in a bound field of an entry dialog cancels the dialog, as everywhere in a
    // dialog; the field's own undo (the mapper's) would leave the dialog open. The dialog's
    // caller cancels the edit when it is rejected.
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        auto *field = qobject_cast<QWidget *>(watched);
        auto *dialog = field ? qobject_cast<QDialog *>(field->window()) : nullptr;
        if (dialog && dialog != m_window->window()) {
            dialog->reject();
            return true;
        }
    }
    // Esc in a field of a window that is not the active one: a shortcut matches only in the
    // active window, so a key sent there (by a script, a test) reaches the field itself.
    if (event->type() == QEvent::KeyPress && m_escCancels && isEditing()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        runAction(m_window, [this] { cancel(); }); // the row is read again to be shown
        return true;
    }
    return false;
}

void BrowseEditController::setState(State state)
{
    m_state = state;
    if (state == State::Browse)
        m_editRow = -1;
    if (m_tabs) {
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
        m_edit->setEnabled(rows && (!m_hooks.editAllowed || m_hooks.editAllowed()));
    if (m_remove)
        m_remove->setEnabled(rows);
    if (m_post)
        m_post->setEnabled(!browsing && (!m_hooks.postAllowed || m_hooks.postAllowed()));
    if (m_cancel)
        m_cancel->setEnabled(!browsing);
    for (const QPointer<QWidget> &widget : std::as_const(m_editOnly))
        if (widget)
            widget->setEnabled(!browsing);
    for (const auto &[widget, needsRows] : std::as_const(m_browseOnly))
        if (widget)
            widget->setEnabled(browsing && (!needsRows || rowCount() > 0));
    m_insertKey->setEnabled(m_keys && browsing);
    m_deleteKey->setEnabled(m_keys && browsing);
    m_f12Key->setEnabled(m_keys && browsing);
    m_escKey->setEnabled(m_escCancels && !browsing);
}

} // namespace lectora
