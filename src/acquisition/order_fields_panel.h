#pragma once

#include "shell/field_panel.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QToolButton;

namespace lectora {

class BrowseEditController;

// The windows that edit an order: the ordering desk, and the acceptance of what arrived.
enum class OrderStage { Ordering, Acceptance };

// The edit panel "Panel1" of the acquisition windows: labelled fields in `columns` columns,
// bound to the controller, enabled only while editing.
class OrderFieldsPanel : public QWidget
{
    Q_OBJECT
public:
    OrderFieldsPanel(const QList<PanelField> &fields, int columns, BrowseEditController *controller,
        QWidget *parent = nullptr);
    // An order's fields as the window of `stage` shows them, in two columns, the issuing
    // unit's list below.
    OrderFieldsPanel(
        OrderStage stage, BrowseEditController *controller, QSqlDatabase db, QWidget *parent);

    QLineEdit *edit(const QString &field) const { return m_fields.edit(field); }
    QToolButton *pickerButton(const QString &field) const { return m_fields.pickerButton(field); }
    // Puts the focus on the field's editor.
    void focusField(const QString &field) const;

    // The issuing unit (FXDW) as a list of the units' names that takes other text too,
    // in the next row of the first column.
    QComboBox *addUnitList(QSqlDatabase db);
    QComboBox *unitList() const { return m_units; }
    // The "..." of the publisher (CBS): a chosen publisher fills CBS and CBD; the focus
    // then goes to `focusAfter`.
    void wirePublisherPicker(QSqlDatabase db, const QString &focusAfter);
    // The "..." of a code-table field: the chosen name (or code) of `category` goes into
    // the field; the focus then goes to `focusAfter`.
    void wireCodePicker(const QString &field, const QString &caption, const QString &category,
        bool code, std::function<QString()> focusAfter);
    QGridLayout *grid() const { return m_grid; }

private:
    void setValues(const QList<std::pair<QString, QString>> &values);

    BrowseEditController *m_controller;
    QGridLayout *m_grid;
    FieldPanel m_fields;
    QComboBox *m_units = nullptr;
};

} // namespace lectora
