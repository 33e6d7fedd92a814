#pragma once

// The printing windows that choose catalogued periodical titles: the periodical card
// printing window and the periodical catalogue list.

#include "printing/selection_window.h"

namespace lectora::printing {

// "打印期刊卡片": chooses periodical titles and prints their catalogue cards.
class PeriodicalCardPrintingWindow : public SelectionWindow
{
    Q_OBJECT
public:
    PeriodicalCardPrintingWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

protected:
    void printSelection() override;
};

// "打印期刊目录": the catalogue of periodical titles chosen by a search, printed through the
// list print dialog.
class PeriodicalCataloguePrintingWindow : public SelectionWindow
{
    Q_OBJECT
public:
    PeriodicalCataloguePrintingWindow(
        const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

protected:
    void printSelection() override;
};

} // namespace lectora::printing
