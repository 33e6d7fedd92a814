#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

class QGridLayout;
class QLineEdit;
class QToolButton;
class QWidget;

namespace lectora {

class BrowseEditController;

// One captioned field of a FieldPanel, in the panel's grid of caption / editor pairs side
// by side. The editor is a line edit bound to `field` (with a "..." button beside it when
// `picker` or `withPicker` is given) unless `make` builds another one.
struct PanelField
{
    const char *caption = ""; // UTF-8
    const char *field = ""; // the field of the controller's row the line edit edits
    int row = 0;
    int column = 0; // the pair column: its caption goes to grid column 2 × column
    int span = 1; // pair columns the editor reaches over
    QLineEdit **edit = nullptr; // receives the line edit
    QToolButton **picker = nullptr; // receives the "..." button, named "SpeedButton" + field
    // Builds an editor of another kind on the given parent, bound by the caller.
    std::function<QWidget *(QWidget *parent)> make;
    const char *name = nullptr; // the line edit's object name; "DBEdit" + field if none
    bool withPicker = false; // a "..." button, found later by pickerButton()
    bool upperCase = false; // typed letters become capitals as they are typed
    int maxLength = 0; // characters the line edit takes, beyond the dictionary's bytes
};

// How a panel's captions and "..." buttons sit.
struct FieldPanelLook
{
    Qt::Alignment captionAlignment = Qt::AlignRight | Qt::AlignVCenter;
    int pickerSpacing = -1; // between a line and its "..."; the style's when negative
    bool stretchEditors = false; // the editors, not the captions, take the spare width
};

// Lays captioned fields out on a grid from a list that describes them, rather than a
// call with positions per field. The editors are made in the list's order, which is the
// order Tab visits them.
class FieldPanel
{
public:
    // `owner` parents the captions and editors; `grid` is its layout or one inside it.
    FieldPanel(BrowseEditController *controller, QWidget *owner, QGridLayout *grid,
        FieldPanelLook look = {});

    void add(std::initializer_list<PanelField> fields);
    // Places the fields down `columns` pair columns, filling one before the next, rather
    // than at their own rows and columns.
    void addInColumns(QList<PanelField> fields, int columns);
    // A caption, the buddy of `editor`, and the editor after it.
    void place(const PanelField &at, QWidget *editor);

    // The line edit and the "..." button made for a field; null if there is none.
    QLineEdit *edit(const QString &field) const { return m_edits.value(field.toUpper()); }
    QToolButton *pickerButton(const QString &field) const
    {
        return m_pickers.value(field.toUpper());
    }
    // Runs `pick` when the field's "..." is pressed, through the guarded action path.
    void onPick(const QString &field, std::function<void()> pick) const;

private:
    QWidget *editor(const PanelField &field);
    QWidget *lineEditor(const PanelField &field);

    BrowseEditController *m_controller;
    QWidget *m_owner;
    QGridLayout *m_grid;
    FieldPanelLook m_look;
    QHash<QString, QLineEdit *> m_edits;
    QHash<QString, QToolButton *> m_pickers;
};

} // namespace lectora
