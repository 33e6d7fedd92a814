/*
 * Builds the edit panel of the ordering and acceptance windows: a FieldPanel lays captioned
 * editors out in a grid, each bound to the BrowseEditController, and the controller enables the
 * whole panel only while a row is edited. The stage constructor picks that stage's fields and then
 * appends the issuing unit's combo box in the row below them. The picker wirings are called after
 * construction; each writes its choice through the controller and then moves the focus on.
 */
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

namespace {

// The two windows show one list: what ordering asks before the book comes (the expected
// date of publication, the price and copies ordered, the language, the order date) stands
// where acceptance asks what came (the date of publication, the price, the copies arrived,
// the arrival date, the summary register number).
QList<PanelField> orderFields(OrderStage stage)
{
    // The stage changes captions and also which field sits at three positions: for example, the
    // eleventh entry is FBS limited to 12 characters when ordering but SDSL when accepting. The
    // ISBN gets a length of 13 only while ordering.
    const bool ordering = stage == OrderStage::Ordering;
    return {
        { .caption = "正题名", .field = "TITLE" },
        { .caption = "副题名", .field = "FTITLE" },
        { .caption = "责任者", .field = "DYZRZ" },
        { .caption = "ISBN号", .field = "ISBN", .upperCase = true, .maxLength = ordering ? 13 : 0 },
        { .caption = "出版者", .field = "CBS", .withPicker = true },
        { .caption = "出版地", .field = "CBD" },
        { .caption = ordering ? "预版时间" : "出版时间", .field = "CBRQ" },
        { .caption = "尺寸", .field = "KB" },
        { .caption = "页数", .field = "YSJS" },
        { .caption = ordering ? "预订价格" : "价格", .field = "YDJG" },
        ordering ? PanelField { .caption = "预订册数", .field = "FBS", .maxLength = 12 }
                 : PanelField { .caption = "实到册数", .field = "SDSL" },
        { .caption = "版本版次", .field = "BBBC" },
        { .caption = "文献类型", .field = "WXLX", .withPicker = true },
        ordering ? PanelField { .caption = "作品语种", .field = "ZPYZ", .withPicker = true }
                 : PanelField { .caption = "到馆时间", .field = "DGRQ" },
        ordering ? PanelField { .caption = "预订日期", .field = "YDRQ" }
                 : PanelField { .caption = "总括登记号", .field = "ZDH" },
        { .caption = "丛编名", .field = "CBM" },
        { .caption = "丛编编者", .field = "CBBZ" },
        { .caption = "分类号", .field = "FLH", .upperCase = true },
        { .caption = "订购号", .field = "DGH" },
        { .caption = "征订人", .field = "ZDRY" },
    };
}

} // namespace

OrderFieldsPanel::OrderFieldsPanel(
    OrderStage stage, BrowseEditController *controller, QSqlDatabase db, QWidget *parent)
    : OrderFieldsPanel(orderFields(stage), 2, controller, parent)
{
    // Runs after the delegated constructor has laid out every field, so the unit list lands in the
    // first free row below them.
    addUnitList(db);
}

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
    setObjectName(QStringLiteral("Panel1"));
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(4);
    // The stage constructor passes 2 for `columns`.
    m_fields.addInColumns(fields, columns);
    controller->enableWhileEditing(this);
}

void OrderFieldsPanel::focusField(const QString &field) const
{
    // FXDW has no line edit in the FieldPanel, only the combo box, so it is matched first and
    // case-insensitively; any other name without an editor is ignored.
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
    // The names come in DH order and are read once, at construction. Because the box is editable,
    // text that is not one of the listed names can still be kept.
    QSqlQuery units = execSql(db, QStringLiteral("SELECT MC FROM TSG_FXDW ORDER BY DH"));
    while (units.next())
        m_units->addItem(units.value(QStringLiteral("MC")).toString());
    m_controller->bindField(m_units, QStringLiteral("FXDW"));
    // rowCount() after addInColumns is the first row below the fields; the label goes in column 0
    // and the list in column 1.
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(QStringLiteral("发行单位"), this), row, 0);
    m_grid->addWidget(m_units, row, 1);
    return m_units;
}

void OrderFieldsPanel::setValues(const QList<std::pair<QString, QString>> &values)
{
    for (const auto &[field, value] : values)
        m_controller->setValue(field, value);
    // Reverting the mapper refills the bound editors from the model, so they show the values just
    // set rather than what they showed before.
    m_controller->mapper()->revert();
}

void OrderFieldsPanel::wirePublisherPicker(QSqlDatabase db, const QString &focusAfter)
{
    // db and focusAfter are captured by value because the handler runs long after this call. The
    // focus moves on even when the picker is cancelled.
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
        // `code` decides whether the field receives the chosen code or the chosen name. focusAfter
        // is a function, so the target is decided when the pick happens and can follow window
        // state, such as the accounting window's kind.
        const auto chosen = code ? pickCode(this, m_controller->database(), caption, category)
                                 : pickName(this, m_controller->database(), caption, category);
        if (chosen)
            setValues({ { field, *chosen } });
        focusField(focusAfter());
    });
}

} // namespace lectora
