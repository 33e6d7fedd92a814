#pragma once

// The print-settings dialogs of the acquisition lists.

#include "acquisition/vouchers.h"
#include "shell/list_family_print_dialog.h"

namespace lectora {

// The acquisition lists are members of the shell's list print family.
using AcquisitionListMember = ListPrintMember;
using AcquisitionListPrintDialog = ListFamilyPrintDialog;

// The order list of the ordering window and the registration list of the acceptance
// window.
AcquisitionListMember orderListMember();
AcquisitionListMember registrationListMember();
// The distribution list of the distribution window.
AcquisitionListMember distributionListMember();
// The funds list of the purchase accounting window, for the kind its tab shows.
AcquisitionListMember fundsListMember(VoucherKind kind);

// The distribution rows entered in the date range.
BuiltStatement distributionListStatement(QSqlDatabase db, const ListFilter &filter);
// The vouchers of `kind` entered in the date range.
BuiltStatement fundsListStatement(VoucherKind kind, const ListFilter &filter);

// The totals the funds list prints under its amount, copies and titles columns, summed in
// fen over the vouchers of the range.
struct FundsTotals
{
    qint64 CGJE = 0; // fen
    qint64 FBS = 0;
    qint64 QKCS = 0;
};
FundsTotals fundsTotals(QSqlDatabase db, VoucherKind kind, const ListFilter &filter);
// The total of a column as printed: the amount "￥" with two decimals, counts as numbers;
// empty for other fields.
QString fundsTotalText(const FundsTotals &totals, const QString &field);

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
class OrderListPrintDialog : public AcquisitionListPrintDialog
{
    Q_OBJECT
public:
    OrderListPrintDialog(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr)
        : AcquisitionListPrintDialog(orderListMember(), state, db, parent)
    { }
};

// The registration list dialog of the acceptance window; `currentRegisterNumber` presets
// the upper summary register number.
class AcceptanceListPrintDialog : public AcquisitionListPrintDialog
{
    Q_OBJECT
public:
    AcceptanceListPrintDialog(const AppState &state, QSqlDatabase db,
        const QString &currentRegisterNumber, QWidget *parent = nullptr);
};

// The distribution list dialog of the distribution window.
class DistributionListPrintDialog : public AcquisitionListPrintDialog
{
    Q_OBJECT
public:
    DistributionListPrintDialog(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr)
        : AcquisitionListPrintDialog(distributionListMember(), state, db, parent)
    { }
};

// "经费打印设置": the funds list of the purchase accounting window's books or periodicals.
class FundListPrintDialog : public AcquisitionListPrintDialog
{
    Q_OBJECT
public:
    FundListPrintDialog(
        const AppState &state, QSqlDatabase db, VoucherKind kind, QWidget *parent = nullptr)
        : AcquisitionListPrintDialog(fundsListMember(kind), state, db, parent)
    { }
};

} // namespace lectora
