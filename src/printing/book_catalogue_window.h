#pragma once

#include "printing/selection_window.h"

namespace lectora::printing {

// "书本式目录（图书）": chooses catalogue records and prints them as a list through the
// shared list print dialog.
class BookCatalogueWindow : public SelectionWindow
{
    Q_OBJECT
public:
    BookCatalogueWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

protected:
    void printSelection() override;
};

} // namespace lectora::printing
