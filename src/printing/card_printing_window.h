#pragma once

#include "printing/selection_window.h"

namespace lectora::printing {

class CardPrintDialog;

// "图书卡片打印": chooses catalogue records and prints their catalogue cards.
class CardPrintingWindow : public SelectionWindow
{
    Q_OBJECT
public:
    CardPrintingWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

protected:
    void printSelection() override;
};

} // namespace lectora::printing
