/*
 * Sets up the shared selection window for the book catalogue, and prints the records chosen in it
 * through the list print dialog.
 */
#include "printing/book_catalogue_window.h"

#include "platform/interaction.h"
#include "shell/list_print_dialog.h"

namespace lectora::printing {

namespace {

SelectionWindowSetup catalogueWindowSetup()
{
    SelectionWindowSetup setup;
    setup.formName = QStringLiteral("formtsgdytsml");
    setup.caption = QStringLiteral("书本式目录（图书）");
    setup.helpContext = 92002;
    setup.searchDialogName = QStringLiteral("TFormdytsml1");
    setup.queryExcludeFields = QStringLiteral("^FBS^RKSJH^");
    setup.simpleOrder = QStringLiteral("ORDER BY SSH");
    setup.simpleUsesSavedOrder = true;
    setup.moneyColumn = true;
    setup.refusalTitle = kMessageTitle;
    return setup;
}

} // namespace

BookCatalogueWindow::BookCatalogueWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : SelectionWindow(catalogueWindowSetup(), state, db, parent)
{ }

// Prints the selection window's query model as shown in its grid, using TSG_TSGC as the print
// table.
void BookCatalogueWindow::printSelection()
{
    ListPrintParams params;
    // This key differs from the window's form name, so the print settings are kept apart from the
    // window's own settings.
    params.ListPrintKey = QStringLiteral("TSGTSMLDZQK");
    params.ListPrintQuery = Queryty1();
    params.ListPrintGrid = DBGrid1;
    params.ListPrintTitle = QStringLiteral("图书目录");
    params.ListPrintTable = QStringLiteral("TSG_TSGC");
    ListPrintDialog::run(params, state(), db(), this);
}

} // namespace lectora::printing
