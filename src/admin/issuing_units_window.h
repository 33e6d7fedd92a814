#pragma once

#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

namespace lectora {

// "发行单位": booksellers, suppliers and the units books are distributed to.
class IssuingUnitsWindow : public FeatureWindow
{
    Q_OBJECT
public:
    IssuingUnitsWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    BrowseEditController *controller() const { return frame.controller; }

    EditWindowFrame frame;
    QWidget *Panel3 = nullptr;
    QLineEdit *DBEdit1 = nullptr; // MC
    QLineEdit *DBEdit2 = nullptr; // LXR
    QLineEdit *DBEdit3 = nullptr; // TEL
    QLineEdit *DBEdit4 = nullptr; // DH
    QLineEdit *DBEdit5 = nullptr; // DZ

private:
    bool checkBeforePost();
};

} // namespace lectora
