#include "shell/field_panel.h"

#include "shell/browse_edit_controller.h"
#include "shell/enter_moves_focus.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace lectora {

FieldPanel::FieldPanel(BrowseEditController *controller, QWidget *owner, QGridLayout *grid)
    : m_controller(controller)
    , m_owner(owner)
    , m_grid(grid)
{ }

void FieldPanel::add(std::initializer_list<PanelField> fields)
{
    for (const PanelField &field : fields)
        place(field, field.make ? field.make(m_owner) : lineEditor(field));
}

void FieldPanel::place(const PanelField &at, QWidget *editor)
{
    auto *label = new QLabel(QString::fromUtf8(at.caption), m_grid->parentWidget());
    label->setBuddy(editor);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(label, at.row, at.column * 2);
    m_grid->addWidget(editor, at.row, at.column * 2 + 1, 1, at.span * 2 - 1);
}

QWidget *FieldPanel::lineEditor(const PanelField &field)
{
    auto *edit = new QLineEdit(m_owner);
    const QString name = QLatin1String(field.field);
    edit->setObjectName(
        field.name ? QString::fromLatin1(field.name) : QStringLiteral("DBEdit") + name);
    m_controller->bindField(edit, name);
    if (field.edit)
        *field.edit = edit;
    if (!field.picker)
        return edit;
    // The line and its button share one cell.
    auto *box = new QWidget(m_owner);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit);
    *field.picker = newPickerButton(box, QStringLiteral("SpeedButton") + name);
    row->addWidget(*field.picker);
    return box;
}

} // namespace lectora
