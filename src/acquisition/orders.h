#pragma once

#include "acquisition/entry_checks.h"
#include "shell/query_builder.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>

namespace lectora {

struct AppState;

// Fields of a book order (TSG_TSZD) that the ordering and acceptance windows write.
const QStringList &orderFields();
// What "复制前条记录" carries from the current order into a new one.
const QStringList &orderCopiedFields();
// What a new order takes from a title found by the duplicate check.
const QStringList &orderFoundFields();

// A new order as "增加" starts it: the working date, a new key, not accepted, the
// operator as the person ordering; with `copyPrevious` the previous order's
// bibliographic data and summary number.
AcquisitionRecord newOrder(
    const AppState &state, const AcquisitionRecord &previous, bool copyPrevious);
// A new order started from a row the duplicate check found.
AcquisitionRecord orderFromFound(const AppState &state, const QSqlRecord &found);

// The checks of "确认(&Y)" in the ordering window, in their order: the four required
// fields, then the copies (a whole number of at least 1) and the price (a number not
// below 0).
EntryCheck checkOrder(const AcquisitionRecord &order);
// The checks shared with the acceptance: the copies, the price and the row's key
// (kOrderWithoutKey).
EntryCheck checkOrderNumbers(const AcquisitionRecord &order);
inline const QString kOrderWithoutKey = QStringLiteral("征订记录没有记录号（SJH），不能保存。");

// The order as stored: the price rounded to the fen, counts as whole numbers, the ISBN
// and class number upper-cased, empty texts as NULL.
AcquisitionRecord normalisedOrder(const AcquisitionRecord &order);

// Writes the order by its SJH (checkOrderNumbers() refuses an order without one): updates
// the row that has it, or appends one. Throws DbError.
void writeOrder(QSqlDatabase db, const AcquisitionRecord &order);
// Posts an order in one transaction. Throws DbError.
void saveOrder(QSqlDatabase db, const AcquisitionRecord &order);

bool orderIsAccepted(QSqlDatabase db, const QString &sjh);
// Questions asked before an order is changed or deleted; an accepted order says so.
QString orderEditQuestion(QSqlDatabase db, const QString &sjh); // empty: no question
QString orderDeleteQuestion(QSqlDatabase db, const QString &sjh);
// Deletes the order; its register row stays. Throws DbError.
void deleteOrder(QSqlDatabase db, const QString &sjh);

// The duplicate check of an order: first the orders, then the holdings.
enum class DuplicateSource { Orders, Holdings };
struct DuplicateSearch
{
    QString title;
    QString author;
    QString isbn;
    QString series;
};
// The statement of one source: every row whose title is not "0" and whose title,
// author, ISBN and series contain what was typed; the holdings give their publisher and
// pages under the names of the order's fields.
BuiltStatement duplicateStatement(DuplicateSource source, const DuplicateSearch &search);

} // namespace lectora
