#pragma once

// Books handed out to receiving units (TSG_TSFF): the rows the distribution window
// writes, the new-book search it starts them from, and the two statistics over them.

#include "acquisition/entry_checks.h"
#include "shell/query_builder.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>

namespace lectora {

struct AppState;

// Fields of a distribution row the window writes.
const QStringList &distributionFields();

// A row "增加" starts: "RK" and a new key, the working date; with `copyCurrent` the
// current row's title, price, summary number, unit, payment method, address fields,
// copies and amount.
AcquisitionRecord newDistribution(
    const AppState &state, const AcquisitionRecord &current, bool copyCurrent);
// A row started from a new-book register row (or, without one, from the typed title and
// summary number): a key without prefix, the arrived copies and their amount.
AcquisitionRecord distributionFromRegister(const AppState &state, const QSqlRecord &registerRow,
    const QString &typedTitle, const QString &typedRegisterNumber);

// Copies times unit price in fen; nothing when the copies are no whole number or the
// price no amount.
std::optional<qint64> distributionAmountFen(const QVariant &copies, const QVariant &price);

// The checks of "确定": title, summary register number and unit are required.
EntryCheck checkDistribution(const AcquisitionRecord &row);

// Posts the row by its FFSJH in one transaction: the amount computed in fen from copies
// and price, the entry date as the row holds it (a new row's is the working date, an
// edited row keeps its own). Throws DbError.
void saveDistribution(QSqlDatabase db, const AcquisitionRecord &row);
QString distributionDeleteQuestion(const QString &title);

// How many copies of a title under a summary register number arrived (the register
// rows) and were handed out already (other distribution rows than `exceptKey`).
struct DistributedCopies
{
    bool registered = false; // the register has the title under that number
    qint64 arrived = 0;
    qint64 distributed = 0;
};
DistributedCopies distributedCopies(
    QSqlDatabase db, const QString &title, const QString &registerNumber, const QString &exceptKey);
// The line the window shows, and the question asked when `copies` more would hand out
// more than arrived (empty when they do not).
QString distributedCopiesText(const DistributedCopies &copies);
QString overDistributionQuestion(const DistributedCopies &copies, qint64 copiesNow);

// "选择新书": register rows whose title, summary number or place contain what was typed,
// newest arrivals first.
BuiltStatement newBookSearchStatement(
    const QString &title, const QString &registerNumber, const QString &place);

// The field the list is ordered by for a column of "发放排序"; FFSJH for none.
QString distributionOrderField(const QString &column);

// A row of a distribution statistic: unit (or "小计", "合计"), title, copies, amount.
struct DistributionStatRow
{
    QString A1;
    QString A2;
    qint64 N1 = 0;
    qint64 N2 = 0; // fen

    bool operator==(const DistributionStatRow &) const = default;
};
// The caption of rows without a unit.
inline const QString kNoUnit = QStringLiteral("(无)");

// Per receiving unit, the copies and amount of one title (exactly that title) entered
// in the date range, then "合计".
QList<DistributionStatRow> titleStatistics(
    QSqlDatabase db, const QDate &from, const QDate &to, const QString &title);
// Per unit and title, the copies and amount paid by `method` in the date range, with
// "小计" after each unit and "合计" at the end.
QList<DistributionStatRow> paymentStatistics(
    QSqlDatabase db, const QDate &from, const QDate &to, const QString &method);

// The result tables in TSGTMP ("TMP" and a new record key); return their names.
QString makeTitleResultTable(QSqlDatabase db, const QList<DistributionStatRow> &rows);
QString makePaymentResultTable(QSqlDatabase db, const QList<DistributionStatRow> &rows);

} // namespace lectora
