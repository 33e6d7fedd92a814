#pragma once

// The common body of the printing windows that choose catalogue records: a simple search
// through the holdings search dialog, the query builder, the sort dialog, a read-only
// grid with a navigator and four status panels. The windows differ in their orders and in
// what "打印" does.

#include "printing/holdings_search.h"
#include "shell/feature_window.h"
#include "shell/query_builder.h"
#include "shell/sort_order.h"

#include <QSqlDatabase>

#include <functional>

class QLabel;
class QSqlQueryModel;
class QTableView;
class QToolButton;

namespace lectora {
struct AppState;
class RecordNavigator;
} // namespace lectora

namespace lectora::printing {

// How one selection window behaves.
struct SelectionWindowSetup
{
    QString formName; // also the settings section
    QString caption;
    int helpContext = 0;
    QString searchDialogName; // the holdings search dialog's object name
    QString queryExcludeFields; // fields the query builder does not offer
    // Status text of a search with no field filled; empty: such a search does nothing.
    QString noConditionText;
    // The simple search's order: fixed, or the saved order when one is kept.
    QString simpleOrder;
    bool simpleUsesSavedOrder = false;
    // The query builder gets the saved order.
    bool builderUsesSavedOrder = true;
    bool moneyColumn = false; // HDFS shown as an amount
    QString refusalTitle; // of "nothing to print"
    // The table searched, ordered and titled from; its columns shown before a search.
    QString table = QStringLiteral("TSG_TSGC");
    QStringList columns; // empty: those of the holdings selection
    bool sortButton = true;
    // The simple search's condition; empty: the holdings search dialog with the kept
    // condition.
    std::function<SelectionCondition(QWidget *parent)> askCondition;
    bool emptyConditionSelectsAll = false;
    QString countPrefix = QStringLiteral("共有记录");
};

class SelectionWindow : public FeatureWindow
{
    Q_OBJECT
public:
    SelectionWindow(const SelectionWindowSetup &setup, const AppState &state, QSqlDatabase db,
        QWidget *parent = nullptr);
    ~SelectionWindow() override;

    QToolButton *SpeedButtonFind = nullptr; // 查询
    QToolButton *SpeedButtonQuery = nullptr; // 组合查询
    QToolButton *SpeedButtonSetOrd = nullptr; // 排序
    QToolButton *SpeedButtonPrint = nullptr; // 打印
    QToolButton *SpeedButtonHelp = nullptr; // 帮助
    QToolButton *SpeedButtonClose = nullptr; // 退出
    QTableView *DBGrid1 = nullptr;
    RecordNavigator *DBNavigator1 = nullptr;
    QLabel *StatusBar1[4] = {};

    // The selection: its statement with the bound values, while it is open.
    QSqlQueryModel *Queryty1() const { return m_selection; }
    bool isSelectionOpen() const { return m_open; }
    BuiltStatement selection() const { return m_statement; }

    void search(); // "查询", F4
    void combinedSearch(); // "组合查询", F3
    void setOrder(); // "排序"
    void print(); // "打印"

protected:
    const AppState &state() const { return m_state; }
    QSqlDatabase db() const { return m_db; }
    // Prints the open, non-empty selection.
    virtual void printSelection() = 0;

private:
    void showSelection(const BuiltStatement &statement);
    void showEmptySelection();
    void showCount();

    SelectionWindowSetup m_setup;
    const AppState &m_state;
    QSqlDatabase m_db;
    SelectionCondition &m_kept;
    QSqlQueryModel *m_selection = nullptr;
    BuiltStatement m_statement;
    SortOrder m_order;
    bool m_open = false;
};

} // namespace lectora::printing
