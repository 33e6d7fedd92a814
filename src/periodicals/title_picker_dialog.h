#pragma once

#include "periodical_cataloguing.h"

#include "shell/grid_columns.h"

#include <QDialog>
#include <QSqlRecord>

#include <functional>

class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace lectora::periodicals {

// Fills `result` with the rows whose title, responsible party and ISSN contain the typed
// texts. Throws DbError.
using TitlePickSearch = std::function<void(
    const QString &title, const QString &responsible, const QString &issn, QSqlQueryModel *result)>;

// "选择新刊": finds the arrival records a title can be described from (and, configured with
// its own search, the catalogued titles an article is indexed from).
class PeriodicalTitlePickerDialog : public QDialog
{
    Q_OBJECT
public:
    // `columns` are the columns of the calling window's grid.
    PeriodicalTitlePickerDialog(const PeriodicalCatalogueService &service,
        const QList<GridColumn> &columns, QWidget *parent = nullptr);
    PeriodicalTitlePickerDialog(const QString &objectName, TitlePickSearch search,
        const QList<GridColumn> &columns, QWidget *parent = nullptr);

    // After "确定(&Y)": whether a search was made, and its current row (empty when the
    // search found nothing).
    bool searched() const { return m_searched; }
    QSqlRecord chosen() const { return m_chosen; }

    QLineEdit *Edittitle = nullptr;
    QLineEdit *Editzrz = nullptr;
    QLineEdit *Editissn = nullptr;
    QPushButton *Buttonxz = nullptr; // 选择(&C)
    QPushButton *Buttonclear = nullptr; // 清除(&D)
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QTableView *DBGrid1 = nullptr;
    QSqlQueryModel *TitlePickQuery = nullptr;

    void search();
    void accept() override;

private:
    TitlePickSearch m_search;
    QList<GridColumn> m_columns;
    bool m_searched = false;
    QSqlRecord m_chosen;
};

} // namespace lectora::periodicals
