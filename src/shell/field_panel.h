#pragma once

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
// `picker` is given) unless `make` builds another one.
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
};

// Lays captioned fields out on a grid from a list that describes them, rather than a
// call with positions per field. The editors are made in the list's order, which is the
// order Tab visits them.
class FieldPanel
{
public:
    // `owner` parents the captions and editors; `grid` is its layout or one inside it.
    FieldPanel(BrowseEditController *controller, QWidget *owner, QGridLayout *grid);

    void add(std::initializer_list<PanelField> fields);
    // A caption, right-aligned and the buddy of `editor`, and the editor after it.
    void place(const PanelField &at, QWidget *editor);

private:
    QWidget *lineEditor(const PanelField &field);

    BrowseEditController *m_controller;
    QWidget *m_owner;
    QGridLayout *m_grid;
};

} // namespace lectora
