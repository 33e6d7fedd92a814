/*
 * Shows the TSG_FXDW register in a browse-and-edit window. EditWindowFrame supplies the grid, edit
 * page, tool buttons and posting. This code adds the five fields, the grid columns, the delete
 * prompt, printing and a check run before each post. The controller selects its rows only after
 * everything is wired, and the column design is then applied to the grid.
 */
#include "issuing_units_window.h"

#include "issuing_units.h"
#include "shell/field_panel.h"
#include "shell/guarded_action.h"

#include "platform/interaction.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QToolButton>

namespace lectora {

IssuingUnitsWindow::IssuingUnitsWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgqkks"), QStringLiteral("发行单位"), parent)
    , frame(this, db, state, QStringLiteral("TSG_FXDW"),
          EditWindowFrame::Options { .print = true,
              .buttonsOnlyOnEditPage = false,
              .editKeys = false,
              .confirmEnterMovesOn = true },
          { .messages
              = PostMessages::standard(QStringLiteral("  代号重复以至系统写数据失败，请重新输入。"),
                  QStringLiteral("  数据有空值以至系统写数据失败，请输入。 ")),
              .postCheck = [this] { return checkBeforePost(); } })
{
    setHelpContext(95005);
    QFormLayout *form = frame.addFormPanel(QStringLiteral("Panel3"));
    Panel3 = form->parentWidget();
    FieldPanel(frame.controller, Panel3, form)
        .add({
            { .caption = "名称", .field = "MC", .edit = &DBEdit1, .name = "DBEdit1" },
            { .caption = "联系人", .field = "LXR", .edit = &DBEdit2, .name = "DBEdit2" },
            { .caption = "电话", .field = "TEL", .edit = &DBEdit3, .name = "DBEdit3" },
            { .caption = "代号", .field = "DH", .edit = &DBEdit4, .name = "DBEdit4" },
            { .caption = "地址", .field = "DZ", .edit = &DBEdit5, .name = "DBEdit5" },
        });
    const QList<GridColumn> design { { QStringLiteral("MC"), QStringLiteral("名称"), 160 },
        { QStringLiteral("LXR"), QStringLiteral("联系人"), 80 },
        { QStringLiteral("TEL"), QStringLiteral("电话"), 100 },
        { QStringLiteral("DH"), QStringLiteral("代号"), 80 },
        { QStringLiteral("DZ"), QStringLiteral("地址"), 200 } };
    // Only the tab saves the layout; an edit taking the page back does not.
    frame.keepGridLayoutByPage(QStringLiteral("TSGQKKS"), design, false);
    // This register's own names for its delete and print buttons.
    frame.SpeedButtondelet->setObjectName(QStringLiteral("SpeedButtondel"));
    frame.SpeedButtonPrint->setObjectName(QStringLiteral("SpeedButtonprint"));
    // The delete prompt names the unit from the MC value of the current row.
    frame.onRemoveAsking([this] {
        return QStringLiteral("确认删除单位\"")
            + controller()->value(QStringLiteral("MC")).toString() + QStringLiteral("\"记录吗?");
    });
    // The print settings live under the form name.
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this,
        [this] { frame.printGrid(objectName(), QStringLiteral("发行单位清单")); });

    frame.controller->select();
    applyGridColumns(frame.DBGrid1, design);
    resize(560, 400);
}

bool IssuingUnitsWindow::checkBeforePost()
{
    bool ok = true;
    // While inserting, any stored row with the code is a duplicate. While editing, the edited row
    // itself holds the code, so only a second row counts. Editing a unit whose code one other row
    // also has gives a count of 2, which is a duplicate.
    const bool adding = controller()->state() == BrowseEditController::State::Insert;
    bool duplicate = false;
    duplicate = issuingUnitCodeDuplicate(controller()->database(), DBEdit4->text(), adding);
    // Both checks run, and each failure shows its own message. An empty name together with a taken
    // code gives two messages, and false stops the post.
    if (DBEdit1->text().trimmed().isEmpty()) {
        showMessage(this, QStringLiteral("名称为空，请核实！"), MessageIcon::Information);
        ok = false;
    }
    if (duplicate) {
        showMessage(this, QStringLiteral("代号重复，请核实！"), MessageIcon::Information);
        ok = false;
    }
    if (!ok)
        DBEdit4->setFocus();
    return ok;
}

} // namespace lectora
