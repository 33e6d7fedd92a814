#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

class QFormLayout;
class QGridLayout;
class QLineEdit;
class QToolButton;
class QWidget;

namespace lectora {

class BrowseEditController;

// One captioned field of a FieldPanel. The editor is a line edit bound to `field` (with a
// "..." button beside it when `picker` or `withPicker` is given) unless `make` builds
// another one. A line bound to no field (`field` empty) is one the window fills or reads
// itself; `name` names it.
struct PanelField
{
    const char *caption = ""; // UTF-8
    const char *field = ""; // the field of the controller's row the line edit edits
    // Where it goes on a grid (a form takes the fields one row after another):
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
    // A box that only shows what the window puts in it: read-only, and passed by Tab and
    // Enter.
    bool shown = false;
};

// How a panel's captions and "..." buttons sit.
struct FieldPanelLook
{
    Qt::Alignment captionAlignment = Qt::AlignRight | Qt::AlignVCenter;
    int pickerSpacing = -1; // between a line and its "..."; the style's when negative
    bool stretchEditors = false; // the editors, not the captions, take the spare width
};

// Lays captioned fields out from a list that describes them, rather than a call with
// positions per field: on a grid of caption / editor pairs side by side, or down a form
// (one field a row, in the form's own look). The editors are made in the list's order,
// which is the order Tab visits them.
class FieldPanel
{
public:
    // `owner` parents the captions and editors; `grid` or `form` is its layout or one
    // inside it. `controller` binds the fields; null when every field is bound to none.
    FieldPanel(BrowseEditController *controller, QWidget *owner, QGridLayout *grid,
        FieldPanelLook look = {});
    FieldPanel(BrowseEditController *controller, QWidget *owner, QFormLayout *form);

    void add(std::initializer_list<PanelField> fields);
    // Places the fields down `columns` pair columns, filling one before the next, rather
    // than at their own rows and columns.
    void addInColumns(QList<PanelField> fields, int columns);
    // A caption, the buddy of `editor`, and the editor after it.
    void place(const PanelField &at, QWidget *editor);
    // The line edit a field describes, not placed: for a row its caller lays out itself.
    QLineEdit *line(const PanelField &field);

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
    QGridLayout *m_grid = nullptr;
    QFormLayout *m_form = nullptr;
    FieldPanelLook m_look;
    QHash<QString, QLineEdit *> m_edits;
    QHash<QString, QToolButton *> m_pickers;
};

} // namespace lectora
