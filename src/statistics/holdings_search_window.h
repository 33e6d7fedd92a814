#pragma once

#include "shell/feature_window.h"
#include "shell/grid_columns.h"
#include "shell/keyed_list_model.h"
#include "shell/query_builder.h"
#include "shell/sort_order.h"

#include <QSqlDatabase>
#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

struct AppState;

class RecordNavigator;

// The condition of the last confirmed conditions dialog; it lives as long as the program,
// so a new search window repeats it when its dialog is cancelled.
struct HoldingsSearchMemory
{
    std::optional<BuiltStatement> condition;
};

// "馆藏图书检索": finds titles of the holdings by the boxes of the conditions dialog or by
// the query builder, and shows them as a list, one record and CNMARC, with the copies
// on the shelf and the copy list of the current title. It only reads.
class HoldingsSearchWindow : public FeatureWindow
{
    Q_OBJECT
public:
    enum Tab { Browse = 0, Record = 1, Marc = 2 };

    HoldingsSearchWindow(const AppState &state, QSqlDatabase db, HoldingsSearchMemory &memory,
        QWidget *parent = nullptr);
    ~HoldingsSearchWindow() override;

    QToolButton *SpeedButtonSearch = nullptr; // "查询", F3
    QToolButton *SpeedButtonQuery = nullptr; // "组合查询", F4
    QToolButton *SpeedButtonCopies = nullptr; // "复本明细", F8
    QToolButton *SpeedButtonOrder = nullptr; // "排序", F5
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLineEdit *EditShelf = nullptr; // "剩余数" of the record form
    QScrollArea *ScrollBoxMarc = nullptr;
    RecordNavigator *Navigator = nullptr;
    QLabel *StatusBar1[4] = {};

    KeyedListModel *browseModel() const { return m_model; }
    bool isOpen() const { return m_open; }
    // The record form's box of a field.
    QLineEdit *recordBox(const QString &field) const;

    void search(); // "查询"
    void combinedQuery(); // "组合查询"
    void showCopies(); // "复本明细"
    void setOrder(); // "排序"
    void print(); // "打印"

    void activated() override;

private:
    void buildTools();
    void buildPages();
    void showSavedLayout();
    // Lists `statement`, whose rows `keys` tell apart, and goes to row `row`.
    void open(const BuiltStatement &statement, const QStringList &keys, int row = 0);
    void showEmptyList();
    void currentChanged();
    void afterSearch();

    const AppState &m_state;
    QSqlDatabase m_db;
    HoldingsSearchMemory &m_memory;
    KeyedListModel *m_model = nullptr;
    std::optional<BuiltStatement> m_statement;
    QList<GridColumn> m_columns;
    QList<std::pair<QString, QLineEdit *>> m_boxes;
    QStringList m_marcTags;
    QStringList m_marcSubfields;
    SortOrder m_order;
    bool m_open = false;
};

} // namespace lectora
