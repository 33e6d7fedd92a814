#include "acquisition/order_fields_panel.h"

#include "acquisition/order_dialogs.h"
#include "platform/sql_query.h"
#include "shell/browse_edit_controller.h"
#include "shell/code_table_picker.h"
#include "shell/guarded_action.h"

#include <QComboBox>
#include <QDataWidgetMapper>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace lectora {

OrderFieldsPanel::OrderFieldsPanel(const QList<OrderFieldSpec> &fields, int columns,
    BrowseEditController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_grid(new QGridLayout(this))
{
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(4);
    const int rows = (int(fields.size()) + columns - 1) / columns;
    for (int i = 0; i < fields.size(); ++i) {
        const OrderFieldSpec &spec = fields.at(i);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("DBEdit") + spec.field);
        controller->bindField(edit, spec.field);
        if (spec.maxLength > 0)
            edit->setMaxLength(spec.maxLength);
        if (spec.upperCase)
            onAction(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
                const int cursor = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(cursor);
            });
        m_edits.insert(spec.field.toUpper(), edit);
        QWidget *cell = edit;
        if (spec.picker) {
            cell = new QWidget(this);
            auto *row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(2);
            edit->setParent(cell);
            row->addWidget(edit, 1);
            QToolButton *button = newPickerButton(cell, QStringLiteral("SpeedButton") + spec.field);
            row->addWidget(button);
            m_pickers.insert(spec.field.toUpper(), button);
        }
        const int row = i % rows;
        const int column = (i / rows) * 2;
        auto *label = new QLabel(spec.label, this);
        label->setBuddy(edit); // names the field in the messages about its typing
        m_grid->addWidget(label, row, column);
        m_grid->addWidget(cell, row, column + 1);
        m_grid->setColumnStretch(column + 1, 1);
    }
    controller->enableWhileEditing(this);
}

void OrderFieldsPanel::focusField(const QString &field) const
{
    if (field.compare(QLatin1String("FXDW"), Qt::CaseInsensitive) == 0 && m_units)
        m_units->setFocus();
    else if (QLineEdit *e = edit(field))
        e->setFocus();
}

QComboBox *OrderFieldsPanel::addUnitList(QSqlDatabase db)
{
    m_units = new QComboBox(this);
    m_units->setObjectName(QStringLiteral("DBComboBoxFXDW"));
    m_units->setEditable(true);
    QSqlQuery units = execSql(db, QStringLiteral("SELECT MC FROM TSG_FXDW ORDER BY DH"));
    while (units.next())
        m_units->addItem(units.value(QStringLiteral("MC")).toString());
    m_controller->bindField(m_units, QStringLiteral("FXDW"));
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(QStringLiteral("发行单位"), this), row, 0);
    m_grid->addWidget(m_units, row, 1);
    return m_units;
}

void OrderFieldsPanel::setValues(const QList<std::pair<QString, QString>> &values)
{
    for (const auto &[field, value] : values)
        m_controller->setValue(field, value);
    m_controller->mapper()->revert();
}

void OrderFieldsPanel::wirePublisherPicker(QSqlDatabase db, const QString &focusAfter)
{
    onAction(pickerButton("CBS"), &QToolButton::clicked, this, [this, db, focusAfter] {
        if (const auto chosen = pickPublisher(this, db))
            setValues({ { QStringLiteral("CBS"), chosen->first },
                { QStringLiteral("CBD"), chosen->second } });
        focusField(focusAfter);
    });
}

void OrderFieldsPanel::wireCodePicker(const QString &field, const QString &caption,
    const QString &category, bool code, std::function<QString()> focusAfter)
{
    onAction(pickerButton(field), &QToolButton::clicked, this,
        [this, field, caption, category, code, focusAfter] {
            const auto chosen
                = code ? pickCode(this, caption, category) : pickName(this, caption, category);
            if (chosen)
                setValues({ { field, *chosen } });
            focusField(focusAfter());
        });
}

} // namespace lectora
