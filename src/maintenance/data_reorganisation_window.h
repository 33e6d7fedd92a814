#pragma once

#include "shell/feature_window.h"

#include <QSqlDatabase>

class QPlainTextEdit;
class QPushButton;

namespace lectora {

class WaitAnimation;

// "整理数据": rebuilds the library tables from the data dictionary with a running log.
class DataReorganisationWindow : public FeatureWindow
{
    Q_OBJECT
public:
    explicit DataReorganisationWindow(QSqlDatabase db, QWidget *parent = nullptr);

    QPlainTextEdit *Memo1 = nullptr;
    WaitAnimation *Animate1 = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnClose = nullptr;
    QPushButton *BitBtnHelp = nullptr;

    // "确定": runs the reorganisation; when every table was rebuilt the operator is told
    // how many and the window closes itself, otherwise it stays open with its log.
    void reorganise();

private:
    QSqlDatabase m_db;
};

} // namespace lectora
