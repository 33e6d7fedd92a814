/*
 * Sets up the publishers edit window on PagedEditWindow: its table and sections, three edit fields
 * bound to CBS, CBD and ISBN, the design columns and an ISBN sort. Before a record is posted, it
 * checks that the ISBN prefix is not taken and that the name is not empty. The delete question
 * names the record's CBS.
 */
#include "publishers_window.h"

#include "app_state.h"
#include "browse_edit_controller.h"
#include "data_module.h"
#include "publishers.h"

#include "platform/database.h"
#include "platform/interaction.h"

#include <QLineEdit>

namespace lectora {

namespace {
// Options used by both constructors; every field is passed to PagedEditWindow as set here.
PagedEditWindow::Options publisherOptions()
{
    PagedEditWindow::Options o;
    o.table = QStringLiteral("TSG_D_CBS");
    o.settingsSection = QStringLiteral("TSGCBS");
    o.printSection = QStringLiteral("TSGCBS");
    o.printTitle = QStringLiteral("出版社清单");
    o.helpContext = 95006;
    o.editKeys = true;
    o.hideButtonsOnBrowse = true;
    return o;
}
} // namespace

// Delegates with the library database from TDtsgData and the program's AppState.
Tformtsgcbs::Tformtsgcbs(QWidget *parent)
    : Tformtsgcbs(TDtsgData::instance().tsg(), appState(), parent)
{ }

Tformtsgcbs::Tformtsgcbs(QSqlDatabase db, const AppState &state, QWidget *parent)
    : PagedEditWindow(QStringLiteral("Formtsgcbs"), QStringLiteral("出版社"), publisherOptions(),
        db, state, parent)
{
    DBEdit1 = addField(QStringLiteral("DBEdit1"), QStringLiteral("出版社"), QStringLiteral("CBS"));
    DBEdit2 = addField(QStringLiteral("DBEdit2"), QStringLiteral("出版地"), QStringLiteral("CBD"));
    DBEdit3 = addField(QStringLiteral("DBEdit3"), QStringLiteral("ISBN号"), QStringLiteral("ISBN"));
    setDesignColumns({ { QStringLiteral("CBS"), QStringLiteral("出版社"), 220 },
        { QStringLiteral("CBD"), QStringLiteral("出版地"), 100 },
        { QStringLiteral("ISBN"), QStringLiteral("ISBN"), 100 } });
    LibraryTableModel *model = controller()->model();
    // The model lists publishers by ISBN, ascending.
    model->setSort(model->fieldIndex(QStringLiteral("ISBN")), Qt::AscendingOrder);
    finishSetup();
}

bool Tformtsgcbs::checkBeforePost()
{
    bool ok = true;
    // While editing, self is the edited record's Mey; a new record passes 0. It goes to
    // publisherPrefixTaken along with the typed ISBN.
    const qint64 self = controller()->state() == BrowseEditController::State::Edit
        ? controller()->value(QStringLiteral("Mey")).toLongLong()
        : 0;
    try {
        if (publisherPrefixTaken(database(), DBEdit3->text(), self)) {
            showMessage(this, QStringLiteral("ISBN号重复，请核实！"), MessageIcon::Information);
            DBEdit3->setFocus();
            ok = false;
        }
    } catch (const DbError &error) {
        showMessage(this, error.text(), MessageIcon::Error);
        return false;
    }
    // This check also runs after a duplicate ISBN, so both messages can show, and focus then ends
    // on DBEdit1.
    if (DBEdit1->text().trimmed().isEmpty()) {
        showMessage(this, QStringLiteral("刊商名称为空，请核实！"), MessageIcon::Information);
        DBEdit1->setFocus();
        ok = false;
    }
    return ok;
}

QString Tformtsgcbs::deleteQuestion() const
{
    // The question's wording is the program's own, "部门" and all.
    return QStringLiteral("确认删除部门\"") + controller()->value(QStringLiteral("CBS")).toString()
        + QStringLiteral("\"记录吗?");
}

} // namespace lectora
