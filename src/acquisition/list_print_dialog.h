#pragma once

// The print-settings dialogs of the acquisition lists.

#include "shell/list_family_print_dialog.h"

namespace lectora {

// The acquisition lists are members of the shell's list print family.
using AcquisitionListMember = ListPrintMember;
using AcquisitionListPrintDialog = ListFamilyPrintDialog;

// The order list of the ordering window and the registration list of the acceptance
// window.
AcquisitionListMember orderListMember();
AcquisitionListMember registrationListMember();

// The statement of the orders placed in the date range, with the amount FBS*YDJG,
// rounded to the fen, as SUMHJJE.
BuiltStatement orderListStatement(QSqlDatabase db, const ListFilter &filter);
// Makes the work table tsg_print anew in TSGTMP and fills it from the register rows that
// arrived in the date range and, when a first number is given, whose summary register
// number is at least the first and below the second (as numbers when both are digits,
// else as text; no upper bound when the second is empty). Returns the statement that
// reads it.
BuiltStatement fillRegistrationList(QSqlDatabase db, const ListFilter &filter);
void dropRegistrationList(QSqlDatabase db);

// The order list dialog of the ordering window.
class TFormtsgtszdsz : public AcquisitionListPrintDialog
{
    Q_OBJECT
public:
    TFormtsgtszdsz(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr)
        : AcquisitionListPrintDialog(orderListMember(), state, db, parent)
    { }
};

// The registration list dialog of the acceptance window; `currentRegisterNumber` presets
// the upper summary register number.
class TFormtsgxsdjsz : public AcquisitionListPrintDialog
{
    Q_OBJECT
public:
    TFormtsgxsdjsz(const AppState &state, QSqlDatabase db, const QString &currentRegisterNumber,
        QWidget *parent = nullptr);
};

} // namespace lectora
