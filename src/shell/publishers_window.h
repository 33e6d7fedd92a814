#pragma once

#include "paged_edit_window.h"

namespace lectora {

// "出版社": the publishers with their ISBN prefixes, looked up by cataloguing.
class Tformtsgcbs : public PagedEditWindow
{
    Q_OBJECT
public:
    explicit Tformtsgcbs(QWidget *parent = nullptr);
    Tformtsgcbs(QSqlDatabase db, const AppState &state, QWidget *parent = nullptr);

    QLineEdit *DBEdit1 = nullptr; // CBS
    QLineEdit *DBEdit2 = nullptr; // CBD
    QLineEdit *DBEdit3 = nullptr; // ISBN

protected:
    bool checkBeforePost() override;
    QString deleteQuestion() const override;
};

} // namespace lectora
