/*
 * Turns PanelField descriptions into captioned editors, either on a grid of caption/editor column
 * pairs or down a form, depending on which constructor built the panel. Each editor comes from the
 * field's make, or is a line edit boxed with a "..." button when one is asked for, and place()
 * then adds its caption. Line edits and buttons are kept under upper-case names so that edit(),
 * pickerButton() and onPick() can find them later.
 */
#include "shell/field_panel.h"

#include "shell/browse_edit_controller.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace lectora {

// m_form stays null here, which sends place() down its grid branch.
FieldPanel::FieldPanel(
    BrowseEditController *controller, QWidget *owner, QGridLayout *grid, FieldPanelLook look)
    : m_controller(controller)
    , m_owner(owner)
    , m_grid(grid)
    , m_look(look)
{ }

// m_grid stays null and m_look keeps its defaults, which lineEditor() still reads for picker
// spacing and stretch.
FieldPanel::FieldPanel(BrowseEditController *controller, QWidget *owner, QFormLayout *form)
    : m_controller(controller)
    , m_owner(owner)
    , m_form(form)
{ }

void FieldPanel::add(std::initializer_list<PanelField> fields)
{
    for (const PanelField &field : fields)
        place(field, editor(field));
}

void FieldPanel::addInColumns(QList<PanelField> fields, int columns)
{
    // Rows per pair column, rounded up: 7 fields in 3 columns give 3 rows, so field 4 lands at row
    // 1, column 1 and field 6 at row 0, column 2. An empty list places nothing.
    const int rows = (int(fields.size()) + columns - 1) / columns;
    for (int i = 0; i < fields.size(); ++i) {
        PanelField &field = fields[i];
        field.row = i % rows;
        field.column = i / rows;
        field.span = 1;
        place(field, editor(field));
    }
}

void FieldPanel::place(const PanelField &at, QWidget *editor)
{
    if (m_form) {
        // The caption takes the form's own alignment; a field without one stays in the
        // field column.
        QLabel *label = nullptr;
        // caption defaults to an empty string, so this tests for a non-empty one; the grid branch
        // below makes a label even for an empty caption.
        if (*at.caption) {
            label = new QLabel(QString::fromUtf8(at.caption), m_form->parentWidget());
            label->setBuddy(editor);
        }
        m_form->addRow(label, editor);
        return;
    }
    auto *label = new QLabel(QString::fromUtf8(at.caption), m_grid->parentWidget());
    label->setBuddy(editor);
    label->setAlignment(m_look.captionAlignment);
    m_grid->addWidget(label, at.row, at.column * 2);
    // The editor covers 2 × span − 1 grid columns, taking in the caption cells of the pair columns
    // it reaches over: column 1 with span 2 puts the caption at grid column 2 and the editor over
    // columns 3 to 5.
    m_grid->addWidget(editor, at.row, at.column * 2 + 1, 1, at.span * 2 - 1);
    if (m_look.stretchEditors)
        m_grid->setColumnStretch(at.column * 2 + 1, 1);
}

void FieldPanel::onPick(const QString &field, std::function<void()> pick) const
{
    onAction(pickerButton(field), &QToolButton::clicked, m_owner, [pick] { pick(); });
}

QWidget *FieldPanel::editor(const PanelField &field)
{
    return field.make ? field.make(m_owner) : lineEditor(field);
}

QLineEdit *FieldPanel::line(const PanelField &field)
{
    auto *edit = new QLineEdit(m_owner);
    const QString name = QLatin1String(field.field);
    edit->setObjectName(
        field.name ? QString::fromLatin1(field.name) : QStringLiteral("DBEdit") + name);
    if (field.shown) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
    }
    // Only lines bound to a field reach the controller, so unbound lines never touch it.
    if (!name.isEmpty())
        m_controller->bindField(edit, name);
    if (field.maxLength > 0)
        edit->setMaxLength(field.maxLength);
    if (field.upperCase)
        onAction(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            const int cursor = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(cursor);
        });
    // A line with no field is filed under its upper-case object name; a repeated key replaces the
    // earlier line in the lookup.
    m_edits.insert(name.isEmpty() ? edit->objectName().toUpper() : name.toUpper(), edit);
    if (field.edit)
        *field.edit = edit;
    return edit;
}

QWidget *FieldPanel::lineEditor(const PanelField &field)
{
    QLineEdit *edit = line(field);
    const QString name = QLatin1String(field.field);
    if (!field.picker && !field.withPicker)
        return edit;
    // The line and its button share one cell.
    auto *box = new QWidget(m_owner);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    if (m_look.pickerSpacing >= 0)
        row->setSpacing(m_look.pickerSpacing);
    row->addWidget(edit, m_look.stretchEditors ? 1 : 0);
    QToolButton *button = newPickerButton(box, QStringLiteral("SpeedButton") + name);
    row->addWidget(button);
    m_pickers.insert(name.toUpper(), button);
    if (field.picker)
        *field.picker = button;
    return box;
}

} // namespace lectora
