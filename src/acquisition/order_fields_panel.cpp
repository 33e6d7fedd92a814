#include "acquisition/order_fields_panel.h"

#include "acquisition/order_dialogs.h"
#include "platform/sql_query.h"
#include "shell/browse_edit_controller.h"
#include "shell/code_table_picker.h"
#include "shell/guarded_action.h"

#include <QComboBox>
#include <QDataWidgetMapper>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace lectora {

OrderFieldsPanel::OrderFieldsPanel(
    const QList<PanelField> &fields, int columns, BrowseEditController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_grid(new QGridLayout(this))
    , m_fields(controller, this, m_grid,
          { .captionAlignment = Qt::AlignLeft | Qt::AlignVCenter,
              .pickerSpacing = 2,
              .stretchEditors = true })
{
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(4);
    m_fields.addInColumns(fields, columns);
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
    m_fields.onPick(QStringLiteral("CBS"), [this, db, focusAfter] {
        if (const auto chosen = pickPublisher(this, db))
            setValues({ { QStringLiteral("CBS"), chosen->first },
                { QStringLiteral("CBD"), chosen->second } });
        focusField(focusAfter);
    });
}

void OrderFieldsPanel::wireCodePicker(const QString &field, const QString &caption,
    const QString &category, bool code, std::function<QString()> focusAfter)
{
    m_fields.onPick(field, [this, field, caption, category, code, focusAfter] {
        const auto chosen
            = code ? pickCode(this, caption, category) : pickName(this, caption, category);
        if (chosen)
            setValues({ { field, *chosen } });
        focusField(focusAfter());
    });
}

} // namespace lectora
