/*
 * Sets up the paged edit window over TSG_FXDW: five text fields bound to its columns, the grid's
 * default columns and the messages for a failed write. Before a record is posted the name must not
 * be empty and the code must not be a duplicate.
 */
#include "issuing_units_window.h"

#include "app_state.h"
#include "browse_edit_controller.h"
#include "data_module.h"
#include "issuing_units.h"

#include "platform/database.h"
#include "platform/interaction.h"

#include <QLineEdit>

namespace lectora {

namespace {
PagedEditWindow::Options issuingUnitOptions()
{
    PagedEditWindow::Options o;
    o.table = QStringLiteral("TSG_FXDW");
    o.settingsSection = QStringLiteral("TSGQKKS");
    o.printSection = QStringLiteral("Formtsgqkks"); // the form name
    o.printTitle = QStringLiteral("发行单位清单");
    o.helpContext = 95005;
    o.saveLayoutOnlyByTab = true;
    return o;
}
} // namespace

// Delegates with the data module's database and the program's state.
Tformtsgqkks::Tformtsgqkks(QWidget *parent)
    : Tformtsgqkks(TDtsgData::instance().tsg(), appState(), parent)
{ }

Tformtsgqkks::Tformtsgqkks(QSqlDatabase db, const AppState &state, QWidget *parent)
    : PagedEditWindow(QStringLiteral("Formtsgqkks"), QStringLiteral("发行单位"),
        issuingUnitOptions(), db, state, parent)
{
    // The returned edits are kept so checkBeforePost can read the name and the code and put the
    // focus back.
    DBEdit1 = addField(QStringLiteral("DBEdit1"), QStringLiteral("名称"), QStringLiteral("MC"));
    DBEdit2 = addField(QStringLiteral("DBEdit2"), QStringLiteral("联系人"), QStringLiteral("LXR"));
    DBEdit3 = addField(QStringLiteral("DBEdit3"), QStringLiteral("电话"), QStringLiteral("TEL"));
    DBEdit4 = addField(QStringLiteral("DBEdit4"), QStringLiteral("代号"), QStringLiteral("DH"));
    DBEdit5 = addField(QStringLiteral("DBEdit5"), QStringLiteral("地址"), QStringLiteral("DZ"));
    // Each entry is field, title and width, in the order the grid shows them.
    setDesignColumns({ { QStringLiteral("MC"), QStringLiteral("名称"), 160 },
        { QStringLiteral("LXR"), QStringLiteral("联系人"), 80 },
        { QStringLiteral("TEL"), QStringLiteral("电话"), 100 },
        { QStringLiteral("DH"), QStringLiteral("代号"), 80 },
        { QStringLiteral("DZ"), QStringLiteral("地址"), 200 } });
    // Messages for a write that fails on a repeated code or on an empty value.
    controller()->setMessages(
        PostMessages::standard(QStringLiteral("  代号重复以至系统写数据失败，请重新输入。"),
            QStringLiteral("  数据有空值以至系统写数据失败，请输入。 ")));
    finishSetup();
}

bool Tformtsgqkks::checkBeforePost()
{
    bool ok = true;
    // The duplicate check is told whether the record being posted is new, from the controller's
    // Insert state.
    const bool adding = controller()->state() == BrowseEditController::State::Insert;
    bool duplicate = false;
    // The lookup runs before any other check: a database failure shows its own message and refuses
    // the post at once, without the name check.
    try {
        duplicate = issuingUnitCodeDuplicate(database(), DBEdit4->text(), adding);
    } catch (const DbError &error) {
        showMessage(this, error.text(), MessageIcon::Error);
        return false;
    }
    // The name and code checks both run, so an empty name and a repeated code give two messages in
    // turn.
    if (DBEdit1->text().trimmed().isEmpty()) {
        showMessage(this, QStringLiteral("名称为空，请核实！"), MessageIcon::Information);
        ok = false;
    }
    if (duplicate) {
        showMessage(this, QStringLiteral("代号重复，请核实！"), MessageIcon::Information);
        ok = false;
    }
    // The focus goes to the code field even when only the name was empty.
    if (!ok)
        DBEdit4->setFocus();
    return ok;
}

QString Tformtsgqkks::deleteQuestion() const
{
    // The name comes from the controller's MC value, not from the edit field.
    return QStringLiteral("确认删除单位\"") + controller()->value(QStringLiteral("MC")).toString()
        + QStringLiteral("\"记录吗?");
}

} // namespace lectora
