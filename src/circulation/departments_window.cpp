/*
 * Builds the department editor on an EditWindowFrame: four controls bound to BMDH, BMMC, LXBH and
 * BZ, a grid without the LXBH column, and write and remove hooks. m_original follows the
 * controller's state: it takes the current code on entering Edit and is cleared on Insert. Both
 * the code check on leaving the field and the save compare against it. write() assembles a
 * Department from the controller's values, hands it to saveDepartment(), shows its messages and
 * moves the focus to the named field on refusal.
 */
#include "circulation/departments_window.h"

#include "shell/fresh_list.h"

#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/guarded_action.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTableView>

namespace lectora {

DepartmentsWindow::DepartmentsWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgdzbm"), QStringLiteral("读者部门登记"), parent)
    , frame(this, db, state, QStringLiteral("TSG_DZBM"),
          EditWindowFrame::Options { .lockEditPage = false, .confirmEnterMovesOn = true },
          // A failed save is told by the engine's text after the status bar's own.
          { .messages = { .failed = QStringLiteral("写数据失败！") },
              .writerKey = QStringLiteral("BMDH"),
              .writer = [this] { return write(); } })
    , m_db(db)
{
    setHelpContext(95003);
    QFormLayout *form = frame.addFormPanel(QStringLiteral("Panel3"));
    Panel3 = form->parentWidget();
    DBEdit1 = new QLineEdit(Panel3);
    DBEdit2 = new QLineEdit(Panel3);
    // Read again each time it opens: a type added in 流通参数设置 meanwhile is offered.
    DBLookupComboBox1 = new FreshList(
        [this](QComboBox &list) {
            QSqlQuery types
                = execSql(m_db, QStringLiteral("SELECT LXBH, LXMC FROM TSG_LTCS ORDER BY LXBH"));
            while (types.next())
                list.addItem(types.value(QStringLiteral("LXMC")).toString(),
                    types.value(QStringLiteral("LXBH")).toString());
        },
        Panel3);
    DBEdit3 = new QLineEdit(Panel3);
    form->addRow(QStringLiteral("部门编号"), DBEdit1);
    form->addRow(QStringLiteral("部门名称"), DBEdit2);
    form->addRow(QStringLiteral("默认读者类型"), DBLookupComboBox1);
    form->addRow(QStringLiteral("备注"), DBEdit3);
    fillTypes();

    BrowseEditController *c = frame.controller;
    c->bindField(DBEdit1, QStringLiteral("BMDH"));
    c->bindField(DBEdit2, QStringLiteral("BMMC"));
    c->bindCodeList(DBLookupComboBox1, QStringLiteral("LXBH"));
    c->bindField(DBEdit3, QStringLiteral("BZ"));
    c->onFieldLeft(DBEdit1, [this] { leaveCode(); });
    // m_original must hold the stored code before the operator edits it: the check in leaveCode()
    // and the save both compare against it.
    onAction(c, &BrowseEditController::stateChanged, this, [this](auto state) {
        if (state == BrowseEditController::State::Edit)
            m_original = frame.controller->value(QStringLiteral("BMDH")).toString();
        else if (state == BrowseEditController::State::Insert)
            m_original.clear();
    });
    frame.onRemove([this] { deleteDepartment(); });

    c->setSort(QStringLiteral("BMDH"));
    c->select();
    resize(560, 400);
    // The grid never shows the default type's code.
    applyGridColumns(frame.DBGrid1,
        dictionaryGridColumns(
            m_db, QStringLiteral("TSG_DZBM"), { QStringLiteral("LXBH") }, frame.DBGrid1->width()));
}

void DepartmentsWindow::fillTypes()
{
    DBLookupComboBox1->refill();
}

void DepartmentsWindow::leaveCode()
{
    const QString message = checkDepartmentCode(m_db, DBEdit1->text(), m_original);
    // An empty box is left as it is: padding it would turn "" into "0000". The check above runs on
    // the unpadded text, and checkDepartmentCode() pads it itself.
    if (!DBEdit1->text().trimmed().isEmpty())
        DBEdit1->setText(padDepartmentCode(DBEdit1->text()));
    if (!message.isEmpty()) {
        showMessage(this, message, MessageIcon::Information);
        DBEdit1->setFocus();
    }
}

BrowseEditController::WriteOutcome DepartmentsWindow::write()
{
    const BrowseEditController *c = frame.controller;
    // Only the name is trimmed here; the code is padded inside saveDepartment() and again for the
    // returned key.
    const Department d { c->value(QStringLiteral("BMDH")).toString(),
        c->value(QStringLiteral("BMMC")).toString().trimmed(),
        c->value(QStringLiteral("LXBH")).toString(), c->value(QStringLiteral("BZ")).toString() };
    DepartmentSaveOutcome out;
    try {
        out = saveDepartment(m_db, d, m_original);
    } catch (const DbError &) {
        // Three beeps with the failure; the controller tells it and keeps the edit open.
        for (int i = 0; i < 3; ++i)
            beep();
        throw;
    }
    for (const QString &message : out.messages)
        showMessage(this, message, MessageIcon::Information);
    // Any focusField other than BMDH or BMMC, LXBH included, puts the focus on the type list.
    if (!out.ok) {
        if (out.focusField == QLatin1String("BMDH"))
            DBEdit1->setFocus();
        else if (out.focusField == QLatin1String("BMMC"))
            DBEdit2->setFocus();
        else
            DBLookupComboBox1->setFocus();
    }
    // The padded code is returned as the key, the same form saveDepartment() wrote.
    return { out.ok, padDepartmentCode(d.BMDH), out.statusText };
}

void DepartmentsWindow::deleteDepartment()
{
    // Nothing is deleted without a current row.
    if (!frame.controller->hasRows() || frame.controller->currentRow() < 0)
        return;
    // The row is read again from the database, so the question names the stored name.
    const Department d
        = readDepartment(m_db, frame.controller->value(QStringLiteral("BMDH")).toString());
    if (!askYesNo(this, departmentDeleteQuestion(d.BMMC)))
        return;
    const DeleteOutcome out = lectora::deleteDepartment(m_db, d.BMDH);
    if (!out.ok)
        showMessage(this, out.message, MessageIcon::Warning);
    // The list is reselected whether or not the delete succeeded.
    frame.controller->reselect(QStringLiteral("BMDH"), d.BMDH);
}

} // namespace lectora
