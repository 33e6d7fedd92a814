#pragma once

// The periodical lists as members of the list print family: subscriptions, arrivals,
// the (pre-)catalogue and the article index.

#include "periodical_cataloguing.h"

#include "shell/list_family_print_dialog.h"

namespace lectora::periodicals {

ListPrintMember subscriptionListMember();
ListPrintMember checkinListMember();
ListPrintMember catalogueListMember(CatalogueKind kind);
ListPrintMember subjectListMember();

// "期刊征订打印设置": the subscriptions placed in a date range, with sums.
class SubscriptionListPrintDialog : public ListFamilyPrintDialog
{
    Q_OBJECT
public:
    SubscriptionListPrintDialog(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr)
        : ListFamilyPrintDialog(subscriptionListMember(), state, db, parent)
    { }
};

// "期刊登到打印设置": the arrival records of a subscription year.
class CheckinListPrintDialog : public ListFamilyPrintDialog
{
    Q_OBJECT
public:
    CheckinListPrintDialog(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr)
        : ListFamilyPrintDialog(checkinListMember(), state, db, parent)
    { }
};

// "打印设置" of the pre-catalogue and the catalogue: the titles described in a date range,
// each window with its own settings.
class PeriodicalCatalogueListPrintDialog : public ListFamilyPrintDialog
{
    Q_OBJECT
public:
    PeriodicalCatalogueListPrintDialog(
        CatalogueKind kind, const AppState &state, QSqlDatabase db, QWidget *parent = nullptr)
        : ListFamilyPrintDialog(catalogueListMember(kind), state, db, parent)
    { }
};

// "期刊主题词打印设置": the articles of a publication year.
class ArticleListPrintDialog : public ListFamilyPrintDialog
{
    Q_OBJECT
public:
    ArticleListPrintDialog(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr)
        : ListFamilyPrintDialog(subjectListMember(), state, db, parent)
    { }
};

} // namespace lectora::periodicals
