#pragma once

// Claims for orders not delivered: which orders are late, the statement that lists
// them, and the claim letter printed to their issuing units.

#include "platform/report/report.h"
#include "shell/query_builder.h"

#include <QDate>
#include <QSqlDatabase>
#include <QStringList>

namespace lectora {

struct AppState;

// Settings section of the claims window; it also keeps the two claim periods.
inline const QString kClaimsSection = QStringLiteral("Formtsgwdcs");

// How many days back an order must have been placed to stand on the list the window
// opens with ("CLAIMDAYS", 365) and to be found by a query ("QUERYDAYS", 16). A value
// that is no whole number from 0 to 36500 gives the default.
int claimListDays(const AppState &state);
int claimQueryDays(const AppState &state);
// The last order date on the opening list: the working date `days` back. A whole number
// of 365 days counts calendar years, so that an order placed on the same day a year
// before is listed in a leap year too; 29 February falls on 28 February in a year
// without it.
QDate claimCutoff(const QDate &workDate, int days = 365);
// The last order date a query finds: earlier than the working date less `days`.
QDate claimQueryCutoff(const QDate &workDate, int days = 16);

// The fields the claims list selects: `gridFields` (from the window's saved layout) that
// are columns of TSG_TSZD, then the fields of the edit page and of the claim letter not
// among them. Names that are no column of the table are dropped, so a damaged setting
// never reaches a statement.
QStringList claimSelectFields(QSqlDatabase db, const QStringList &gridFields);

// The late orders: not accepted, ordered on or before `cutoff`, with the ordered amount
// FBS * YDJG, rounded to the fen, as YDJE; `orderClause` is used when it orders by
// fields of the table only. `conditions` narrow it as the query dialog builds them.
BuiltStatement claimListStatement(QSqlDatabase db, const QStringList &fields, const QDate &cutoff,
    const QList<QueryCondition> &conditions = {}, const QStringList &allowedFields = {},
    const QString &orderClause = {});

// The time since an order was placed as the letter prints it: whole months between the
// order date and the working date, "Y年M个月" from a year on, "M个月" below it, and
// "不足1个月" within the first month.
QString claimElapsedText(const QDate &ordered, const QDate &workDate);

// The claim-letter table in TSGTMP ("T" and a new record key) holding `rows` (records
// with the letter's seven fields). Returns its name. Throws DbError.
QString makeClaimListTable(QSqlDatabase db, const QList<QSqlRecord> &rows);

// What a claim letter is printed with.
struct ClaimLetterRequest
{
    QDate workDate; // elapsed time is reckoned up to it
    QString libraryName;
    QString telephone;
    int lettersPerPage = 30;
    int leftMarginMm = 10;
    int paperIndex = 13;
    QSizeF customPaperMm;
    report::Orientation orientation = report::Orientation::Portrait;
};

// The letter form "未到催书单": one letter per row of FXDW, TITLE, DYZRZ, YDJG, FBS, DGH
// and YDRQ, each in its frame and signed with the library's name and telephone.
struct ClaimLetterForm
{
    // The letter is as wide as the paper's printable width, at most its own width.
    static report::Report report(const ClaimLetterRequest &request);
    // Why the chosen paper cannot hold these letters whole, naming the width (or height)
    // they need; empty when it can.
    static QString paperRefusal(const ClaimLetterRequest &request, const report::RowSource &rows);
    // The letters of `rows`; throws report::ReportError with paperRefusal's text when the
    // paper cannot hold them.
    static report::Document letters(
        const ClaimLetterRequest &request, const report::RowSource &rows);
};

} // namespace lectora
