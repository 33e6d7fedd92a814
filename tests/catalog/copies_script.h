#pragma once

// Scripts the copies dialog of a title window for the tests.

#include "catalog/accession_number_dialogs.h"
#include "catalog/copies_dialog.h"
#include "test_tree.h"

#include <QLineEdit>

namespace lectora::test {

// Queues the copies dialog adding `typed` through its number dialog, then its "确定". A
// single number keeps the adding loop going, which a cancelled number dialog ends.
inline void scriptCopies(ScriptedInteraction &ui, const QString &typed)
{
    ui.onDialog([](QDialog &dialog) {
        auto &copies = dynamic_cast<TFormtsgtsbmtxm &>(dialog);
        copies.BitBtn3->click();
        copies.BitBtn1->click();
        return int(QDialog::Accepted);
    });
    ui.onDialog([typed](QDialog &dialog) {
        auto &number = dynamic_cast<TFormtsgtsbmtxmdlg &>(dialog);
        number.Edit1->setText(typed);
        number.BitBtn1->click();
        return int(QDialog::Accepted);
    });
    if (!typed.contains(QLatin1Char('-'))) {
        ui.onDialog([](QDialog &dialog) {
            dynamic_cast<TFormtsgtsbmtxmdlg &>(dialog).BitBtn2->click();
            return int(QDialog::Rejected);
        });
    }
}

} // namespace lectora::test
