#pragma once

#include "paged_edit_window.h"

namespace lectora {

// "发行单位": booksellers, suppliers and the units books are distributed to.
class Tformtsgqkks : public PagedEditWindow
{
    Q_OBJECT
public:
    explicit Tformtsgqkks(QWidget *parent = nullptr);
    Tformtsgqkks(QSqlDatabase db, const AppState &state, QWidget *parent = nullptr);

    QLineEdit *DBEdit1 = nullptr; // MC
    QLineEdit *DBEdit2 = nullptr; // LXR
    QLineEdit *DBEdit3 = nullptr; // TEL
    QLineEdit *DBEdit4 = nullptr; // DH
    QLineEdit *DBEdit5 = nullptr; // DZ

protected:
    bool checkBeforePost() override;
    QString deleteQuestion() const override;
};

} // namespace lectora
