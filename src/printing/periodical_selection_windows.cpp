/*
 * Two SelectionWindow variants over the periodical catalogue table TSG_QKBM. periodicalSetup gives
 * both the shared table, the excluded fields, the order and a condition callback that replaces the
 * holdings search dialog with the periodical title search dialog. Each constructor then adds its
 * names, help context, columns and search rules. SelectionWindow::print calls printSelection only
 * when rows are shown: the card window opens the card print dialog, and the catalogue window opens
 * the list print dialog.
 */
#include "printing/periodical_selection_windows.h"

#include "periodicals/periodical_title_search_dialog.h"
#include "platform/interaction.h"
#include "printing/card_print_dialog.h"
#include "shell/list_print_dialog.h"

namespace lectora::printing {

namespace {

const QString kPeriodicalSelectionVantry = QStringLiteral("Vantry科技");

// The catalogue list's columns; the card also needs the issuing body and the record key.
QStringList catalogueListColumns()
{
    return QStringLiteral("TITLE,FTITLE,ZRZ,QKLX,DGYEAR,YFDH,FLH,SKH,ISSN,HDCS,BBBC,KB,WXZS,CN,"
                          "CKN,TKN,BMRQ,FZ,BJB")
        .split(QLatin1Char(','));
}

SelectionWindowSetup periodicalSetup(TitleSearchVariant variant)
{
    SelectionWindowSetup setup;
    setup.table = QStringLiteral("TSG_QKBM");
    // Fields kept out of the combined search, written as a caret-delimited list.
    setup.queryExcludeFields = QStringLiteral("^CGSJH^RKSJH^");
    setup.simpleOrder = QStringLiteral("ORDER BY SKH");
    setup.refusalTitle = kPeriodicalSelectionVantry;
    // The variant is captured by value. search calls this instead of the holdings dialog and turns
    // the title dialog's where text and values into the selection condition.
    setup.askCondition = [variant](QWidget *parent) {
        const TitleSearchCondition condition = PeriodicalTitleSearchDialog::run(variant, parent);
        return SelectionCondition { condition.where, condition.values };
    };
    return setup;
}

} // namespace

PeriodicalCardPrintingWindow::PeriodicalCardPrintingWindow(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : SelectionWindow(
        [] {
            SelectionWindowSetup setup = periodicalSetup(TitleSearchVariant::Card);
            setup.formName = QStringLiteral("Formtsgdyqkkp");
            setup.caption = QStringLiteral("打印期刊卡片");
            setup.helpContext = 92004;
            setup.searchDialogName = QStringLiteral("TFormTSGdyqkkp1");
            // With an empty condition the card window reads nothing and shows this text in the
            // count panel.
            setup.noConditionText = QStringLiteral("没有给定条件.");
            // The card window hides the sort button, and its combined search ignores the saved
            // order.
            setup.builderUsesSavedOrder = false;
            setup.sortButton = false;
            // The card also reads the issuing-body and record-key fields.
            setup.columns = catalogueListColumns()
                + QStringList { QStringLiteral("ZRZDW"), QStringLiteral("RKSJH") };
            return setup;
        }(),
        state, db, parent)
{ }

void PeriodicalCardPrintingWindow::printSelection()
{
    // The dialog prints from the window's current selection model.
    CardPrintDialog dialog(periodicalCardPrintSetup(), state(), db(), Queryty1(), this);
    Interaction::current().exec(dialog);
}

PeriodicalCataloguePrintingWindow::PeriodicalCataloguePrintingWindow(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : SelectionWindow(
        [] {
            SelectionWindowSetup setup = periodicalSetup(TitleSearchVariant::CatalogueList);
            setup.formName = QStringLiteral("Formtsgdyqkml");
            setup.caption = QStringLiteral("打印期刊目录");
            setup.helpContext = 92005;
            setup.searchDialogName = QStringLiteral("TFormdyqkml1");
            // The catalogue list reads the whole table when the search gives no condition.
            setup.emptyConditionSelectsAll = true;
            setup.columns = catalogueListColumns();
            setup.countPrefix = QStringLiteral("共有记录：");
            return setup;
        }(),
        state, db, parent)
{ }

void PeriodicalCataloguePrintingWindow::printSelection()
{
    ListPrintParams params;
    params.ListPrintTable = QStringLiteral("TSG_QKBM");
    params.ListPrintKey = QStringLiteral("TSGQKML");
    params.ListPrintQuery = Queryty1();
    params.ListPrintGrid = DBGrid1;
    params.ListPrintTitle = QStringLiteral("期刊目录");
    params.ListPrintSums = false;
    ListPrintDialog::run(params, state(), db(), this);
}

} // namespace lectora::printing
