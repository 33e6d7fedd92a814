/*
 * Prints a laid-out document through the Qt print dialog on a printer set to the document's page
 * layout, and tells the operator when printing fails.
 */
#include "platform/report/print_dialog.h"

#include "platform/interaction.h"

#include <QPrintDialog>
#include <QPrinter>

namespace lectora {

bool printReport(QWidget *parent, const report::Document &document, int copies)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(document.page.pageLayout());
    printer.setCopyCount(qMax(1, copies));
    // No range chosen at first, so every page prints unless the operator picks one.
    printer.setFromTo(0, 0);
    QPrintDialog dialog(&printer, parent);
    // At least 1 even for a document without pages.
    dialog.setMinMax(1, qMax(1, document.pageCount()));
    if (Interaction::current().exec(dialog) != QDialog::Accepted)
        return false;
    if (QString why; !report::printDocument(document, printer, &why)) {
        // Printed to a file, the file is named with why it was not written.
        showMessage(parent,
            why.isEmpty() ? QStringLiteral("打印失败！") : QStringLiteral("打印失败！\n") + why,
            MessageIcon::Error);
        return false;
    }
    return true;
}

} // namespace lectora
