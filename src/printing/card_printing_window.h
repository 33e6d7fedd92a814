#pragma once

#include "printing/selection_window.h"

namespace lectora::printing {

class TFormtsgdytsksz;

// "图书卡片打印": chooses catalogue records and prints their catalogue cards.
class TFormtsgdytsk : public SelectionWindow
{
    Q_OBJECT
public:
    TFormtsgdytsk(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

protected:
    void printSelection() override;
};

} // namespace lectora::printing
