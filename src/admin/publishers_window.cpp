/*
 * Builds the publisher register on an EditWindowFrame: edits bound to CBS, CBD and ISBN, a grid
 * whose column design is kept under one section name, printing of that grid, and a delete question
 * naming the publisher. The frame calls checkBeforePost before each post, and that check refuses a
 * duplicate ISBN prefix or an empty name. Rows are sorted by ISBN and loaded once, when the window
 * is built.
 */
#include "publishers_window.h"

#include "publishers.h"
#include "shell/field_panel.h"
#include "shell/guarded_action.h"

#include "platform/interaction.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QToolButton>

namespace lectora {

namespace {
// The same section names both the kept grid layout and the printed list, so the printout uses the
// grid's columns.
const QString kPublishersSection = QStringLiteral("TSGCBS");
} // namespace

PublishersWindow::PublishersWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgcbs"), QStringLiteral("出版社"), parent)
    , frame(this, db, state, QStringLiteral("TSG_D_CBS"),
          EditWindowFrame::Options { .print = true, .confirmEnterMovesOn = true },
          { .postCheck = [this] { return checkBeforePost(); } })
{
    setHelpContext(95006);
    QFormLayout *form = frame.addFormPanel(QStringLiteral("Panel3"));
    Panel3 = form->parentWidget();
    FieldPanel(frame.controller, Panel3, form)
        .add({
            { .caption = "出版社", .field = "CBS", .edit = &DBEdit1, .name = "DBEdit1" },
            { .caption = "出版地", .field = "CBD", .edit = &DBEdit2, .name = "DBEdit2" },
            { .caption = "ISBN号", .field = "ISBN", .edit = &DBEdit3, .name = "DBEdit3" },
        });
    const QList<GridColumn> design { { QStringLiteral("CBS"), QStringLiteral("出版社"), 220 },
        { QStringLiteral("CBD"), QStringLiteral("出版地"), 100 },
        { QStringLiteral("ISBN"), QStringLiteral("ISBN"), 100 } };
    frame.keepGridLayoutByPage(kPublishersSection, design);
    // This register's own names for its delete and print buttons.
    frame.SpeedButtondelet->setObjectName(QStringLiteral("SpeedButtondel"));
    frame.SpeedButtonPrint->setObjectName(QStringLiteral("SpeedButtonprint"));
    // The question's wording is the program's own, "部门" and all.
    frame.onRemoveAsking([this] {
        return QStringLiteral("确认删除部门\"")
            + controller()->value(QStringLiteral("CBS")).toString() + QStringLiteral("\"记录吗?");
    });
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this,
        [this] { frame.printGrid(kPublishersSection, QStringLiteral("出版社清单")); });

    // The sort is set before the first select, so the rows arrive ordered by prefix.
    frame.controller->setSort(QStringLiteral("ISBN"));
    frame.controller->select();
    applyGridColumns(frame.DBGrid1, design);
    resize(560, 400);
}

bool PublishersWindow::checkBeforePost()
{
    bool ok = true;
    // While a row is being edited, its own Mey is excepted, so saving an unchanged prefix does not
    // collide with itself. For a new row, 0 excepts none.
    const qint64 self = controller()->state() == BrowseEditController::State::Edit
        ? controller()->value(QStringLiteral("Mey")).toLongLong()
        : 0;
    // Both checks run even after one fails, so the operator may see two messages. When both fail,
    // the focus ends on the name field because its setFocus comes last.
    if (publisherPrefixTaken(controller()->database(), DBEdit3->text(), self)) {
        showMessage(this, QStringLiteral("ISBN号重复，请核实！"), MessageIcon::Information);
        DBEdit3->setFocus();
        ok = false;
    }
    if (DBEdit1->text().trimmed().isEmpty()) {
        showMessage(this, QStringLiteral("刊商名称为空，请核实！"), MessageIcon::Information);
        DBEdit1->setFocus();
        ok = false;
    }
    return ok;
}

} // namespace lectora
