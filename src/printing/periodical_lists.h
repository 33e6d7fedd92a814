#pragma once

// The periodical lists and the fund list: what each selects from the periodical and fund
// tables, with the settings and print parameters its window uses.

#include "shell/query_builder.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace lectora::printing {

// The year-driven periodical lists.
enum class PeriodicalList {
    Current, // subscriptions of a year with their arrived issues
    Bound, // bound volumes of a year
    General, // general catalogue of the bound volumes of a year
    Missing, // bound volumes of a year with missing issues
    Arrived, // subscriptions of a year whose paid issues have all arrived
};

// How one list window is configured.
struct PeriodicalListSetup
{
    QString formName; // object name; the menu key is this upper-cased
    QString caption;
    int helpContext = 0;
    QString layoutSection; // where the grid layout "LLNAME" is kept
    bool captionedLayout = false; // the layout holds captions too
    bool appliesSavedLayout = true; // else the columns are rebuilt from the list's fields
    // Dictionaries titling the columns, in order; an empty field list takes every field of
    // the table, and a later source overrides an earlier one.
    QList<std::pair<QString, QStringList>> captionSources;
    QHash<QString, QString> extraCaptions; // computed columns
    QStringList moneyFields; // shown as ",0.00"
    int countPanel = 2; // status panel of "记录数:", from 0
    int openingYear = 0; // 0: the current year
    bool waitBox = false; // the query runs behind the wait box
    bool showsTodayFirst = false; // "当前日期:" in the count panel until the list is made
    QString printKey;
    QString printTitle;
    QString printTable;
    QString messageTitle;
    // The statement of the list of a year.
    std::function<BuiltStatement(int year)> statement;
};

PeriodicalListSetup periodicalListSetup(PeriodicalList list);

// The subscriptions of `year`, each joined to each of its arrived issues (a subscription
// without issues once, with empty issue columns), DGZJ being copies times unit price.
BuiltStatement currentPeriodicalsStatement(int year);
// The bound volumes of `year` with their title's call number and title.
BuiltStatement boundListStatement(int year);
BuiltStatement generalCatalogueStatement(int year);
// Only volumes whose missing-issue field holds more than blanks.
BuiltStatement missingIssuesStatement(int year);
// The subscriptions of `year` whose number of arrived issues equals the number paid for
// (total price over unit price, the fraction dropped, counted in fen). A subscription
// without a unit price has no number of paid issues and is never listed.
BuiltStatement fullyArrivedStatement(int year);

// The fund list's kinds, in the order of its kind list.
enum class FundKind { Books = 0, Periodicals = 1, Both = 2 };

QStringList fundListColumns();
// The vouchers booked from `from` to `to` (both included) of the kind.
BuiltStatement fundListStatement(const QDate &from, const QDate &to, FundKind kind);

} // namespace lectora::printing
