#pragma once

#include "acquisition/entry_checks.h"

#include <QSqlDatabase>
#include <QStringList>

namespace lectora {

struct AppState;

// The two kinds of purchase the voucher table keeps apart by SJLB.
enum class VoucherKind { Books, Periodicals };
QString voucherKindCode(VoucherKind kind); // "0" / "1"

// Fields of a voucher (TSG_TSJF) the accounting window writes.
const QStringList &voucherFields();

// A new voucher: a new key and the working date as entry date.
AcquisitionRecord newVoucher(const AppState &state, VoucherKind kind);

// The checks of "确定(&Y)", the same on both tabs: voucher number, copies (a whole number
// of at least 1) and amount (a number not below 0) are required; the titles, when
// given, a whole number not below 0.
EntryCheck checkVoucher(VoucherKind kind, const AcquisitionRecord &voucher);

// Posts a checked voucher with the kind's SJLB in one transaction, updating the row with
// its SJH or appending one. Both tabs save through here. Throws DbError.
void saveVoucher(QSqlDatabase db, VoucherKind kind, const AcquisitionRecord &voucher);

QString voucherDeleteQuestion(const QString &voucherNumber);

} // namespace lectora
