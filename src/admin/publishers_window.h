#pragma once

#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

namespace lectora {

// "出版社": the publishers with their ISBN prefixes, looked up by cataloguing.
class PublishersWindow : public FeatureWindow
{
    Q_OBJECT
public:
    PublishersWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    BrowseEditController *controller() const { return frame.controller; }

    EditWindowFrame frame;
    QWidget *Panel3 = nullptr;
    QLineEdit *DBEdit1 = nullptr; // CBS
    QLineEdit *DBEdit2 = nullptr; // CBD
    QLineEdit *DBEdit3 = nullptr; // ISBN

private:
    bool checkBeforePost();
};

} // namespace lectora
