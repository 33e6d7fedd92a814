#pragma once

#include "sort_order.h"

#include <QDialog>
#include <QSqlDatabase>

class QListWidget;
class QPushButton;
class QTableView;
class QToolButton;

class QLabel;
class QTableView;

namespace lectora {

// What a caller hands to the sort dialog.
struct SortRequest
{
    QString table; // the fsysdata table whose fields are offered
    // Only these fields are offered when set (the caller's grid columns).
    std::optional<QStringList> gridFields;
    SortOrder current; // the caller's clause and text
};

// The fields a grid shows, for SortRequest::gridFields.
QStringList gridFieldNames(const QTableView *grid);

// "输出排序": the operator picks the columns of a sort order and their directions.
class SortDialog : public QDialog
{
    Q_OBJECT
public:
    // Offers the fields of the request's table as the dictionary of `db` (the library the
    // calling window has open) describes them.
    SortDialog(QSqlDatabase db, const SortRequest &request, QWidget *parent = nullptr);

    QListWidget *ListBoxFldSource = nullptr;
    QListWidget *ListBoxFldOrder = nullptr;
    QPushButton *BitBtnAaa = nullptr; // 增加
    QPushButton *BitBtnDel = nullptr; // 移去
    QToolButton *SpeedButtonAsc = nullptr;
    QToolButton *SpeedButtonDesc = nullptr;
    QToolButton *SpeedButtonUp = nullptr;
    QToolButton *SpeedButtonDown = nullptr;
    QPushButton *BitBtnOK = nullptr; // 确认
    QPushButton *BitBtnCancel = nullptr; // 放弃

    // The order after the dialog: the new one after "确认", else the caller's.
    SortOrder order() const { return m_result; }
    QList<SortEntry> entries() const;

    void addSelected(bool moveSelection);
    void removeSelected();
    void setDirection(bool descending);
    void moveSelected(int step);
    void confirm();

private:
    void buildControls();
    void layOutControls();
    void showFields(QSqlDatabase db, const SortRequest &request);
    void updateButtons();

    QList<SortField> m_fields;
    SortOrder m_result;
};

// The typed call: shows the dialog modally and returns the order the caller should keep
// (its own when the operator gave up). A caller whose shown text differs from the
// returned text takes the returned clause.
SortOrder runSortDialog(QWidget *parent, QSqlDatabase db, const SortRequest &request);

// The sort command of a list window over `table`: offers the fields of `grid`, keeps the
// chosen order in `order` and shows its text in `panel` (the new order takes effect at
// the next search).
void chooseSortOrder(QWidget *parent, QSqlDatabase db, const QString &table, QTableView *grid,
    SortOrder &order, QLabel *panel);

} // namespace lectora
