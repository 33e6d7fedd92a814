#pragma once

#include "printing/selection_window.h"

namespace lectora::printing {

// "书标": chooses catalogue records and prints a spine label for each of their copies.
class SpineLabelWindow : public SelectionWindow
{
    Q_OBJECT
public:
    SpineLabelWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

protected:
    void printSelection() override;
};

} // namespace lectora::printing
