#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace lectora {

struct AppState;

// "图书馆种次信息浏览": the titles that already hold shelf numbers under the numbering key
// of the title being edited, newest number first. Nothing is handed back.
class GivenNumberBrowseDialog : public QDialog
{
    Q_OBJECT
public:
    GivenNumberBrowseDialog(const AppState &state, QSqlDatabase db, const QString &classNumber,
        const QString &firstAuthor, QWidget *parent = nullptr);

    QTableView *DBGrid1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr; // 关闭

private:
    QSqlQueryModel *m_query = nullptr;
};

} // namespace lectora
