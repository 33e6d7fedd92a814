#pragma once

#include "acquisition/entry_checks.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>

namespace lectora {

struct AppState;

// The order fields copied into the new-book register row at acceptance.
const QStringList &registerCopiedFields();

// An arrival that was never ordered, as "增加" of the acceptance window starts it: an
// "RK" key, the working date as arrival date, the operator, no order date.
AcquisitionRecord newArrival(const AppState &state);
// "修改" of an order: the arrival date is the working date unless one is set.
AcquisitionRecord orderForAcceptance(const AppState &state, AcquisitionRecord order);

// The checks of "验收(&Y)": the summary register number first, then the copies that
// arrived (a whole number of at least 1), then the price and copies ordered.
EntryCheck checkAcceptance(const AcquisitionRecord &order);
// More copies arrived than were ordered: the operator is asked first.
bool arrivedExceedsOrdered(const AcquisitionRecord &order);
QString arrivedExceedsQuestion(const AcquisitionRecord &order);
QString transferQuestion(const AcquisitionRecord &order);

// The status text of a transfer that was rolled back.
inline const QString kTransferFailed = QStringLiteral("验收转库失败..");

// Accepts the order: writes its edited fields with ZKYF set and appends its register
// row, in one transaction, and returns the register row's key SJHRK. `beforeCommit` runs
// inside the transaction after both writes (tests make it throw). Throws DbError; nothing
// reaches the tables then.
QString acceptOrder(QSqlDatabase db, const AcquisitionRecord &order,
    const std::function<void()> &beforeCommit = {});

} // namespace lectora
