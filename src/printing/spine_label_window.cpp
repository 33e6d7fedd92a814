/*
 * Gives SelectionWindow the settings of the spine label window and, on print, opens the spine
 * label dialog on the current selection.
 */
#include "printing/spine_label_window.h"

#include "platform/interaction.h"
#include "printing/spine_label_dialog.h"

namespace lectora::printing {

namespace {

// The simple search orders by SSH, SJHRK, the same order the labels print in. The query builder
// gets no saved order, and FYZ and SJHRK are not offered in it.
SelectionWindowSetup labelWindowSetup()
{
    SelectionWindowSetup setup;
    setup.formName = QStringLiteral("Formtsgbqdy");
    setup.caption = QStringLiteral("书标");
    setup.helpContext = 92003;
    setup.searchDialogName = QStringLiteral("tformbqdy1");
    setup.queryExcludeFields = QStringLiteral("^FYZ^SJHRK^");
    setup.noConditionText = QStringLiteral("没有给定检索条件.");
    setup.simpleOrder = QStringLiteral("ORDER BY SSH, SJHRK");
    setup.builderUsesSavedOrder = false;
    setup.refusalTitle = QStringLiteral("提示框");
    return setup;
}

} // namespace

SpineLabelWindow::SpineLabelWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : SelectionWindow(labelWindowSetup(), state, db, parent)
{ }

void SpineLabelWindow::printSelection()
{
    // The dialog gets the selection's statement with its bound values, not the grid's model, and
    // runs modally.
    SpineLabelPrintDialog dialog(state(), db(), selection(), this);
    Interaction::current().exec(dialog);
}

} // namespace lectora::printing
