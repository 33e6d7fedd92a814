/*
 * Book card printing window: sets up a selection window with this form's names, caption, help
 * context, excluded query fields and default order, and on printing hands the selected records to
 * a modal card print dialog configured for book cards.
 */
#include "printing/card_printing_window.h"

#include "platform/interaction.h"
#include "printing/card_print_dialog.h"

namespace lectora::printing {

namespace {

SelectionWindowSetup cardWindowSetup()
{
    SelectionWindowSetup setup;
    setup.formName = QStringLiteral("Formtsgdytsk");
    setup.caption = QStringLiteral("图书卡片打印");
    setup.helpContext = 92001;
    setup.searchDialogName = QStringLiteral("TFormdytsk1");
    setup.queryExcludeFields = QStringLiteral("^FYZ^SJHRK^");
    setup.noConditionText = QStringLiteral("没有给定检索条件");
    setup.simpleOrder = QStringLiteral("ORDER BY SSH");
    setup.refusalTitle = kMessageTitle;
    return setup;
}

} // namespace

CardPrintingWindow::CardPrintingWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : SelectionWindow(cardWindowSetup(), state, db, parent)
{ }

void CardPrintingWindow::printSelection()
{
    // The dialog lives on the stack, so it and the work table it holds go away as soon as exec
    // returns.
    CardPrintDialog dialog(bookCardPrintSetup(), state(), db(), Queryty1(), this);
    Interaction::current().exec(dialog);
}

} // namespace lectora::printing
