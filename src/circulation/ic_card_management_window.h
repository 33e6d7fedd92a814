#pragma once

#include "circulation/ic_card.h"
#include "shell/feature_window.h"

#include <QSqlDatabase>

#include <memory>

class QSqlQueryModel;
class QStatusBar;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lectora {

struct AppState;

// "IC卡管理 ": the library's card codes, preparing blank cards, issuing a prepared card to
// the reader selected in the list, and reading whose a card is.
class IcCardManagementWindow : public FeatureWindow
{
    Q_OBJECT
public:
    IcCardManagementWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~IcCardManagementWindow() override;

    QToolButton *SpeedButtoncsh = nullptr; // "初始化"
    QToolButton *SpeedButtonkfx = nullptr; // "卡发行"
    QToolButton *SpeedButton1 = nullptr; // "读卡"
    QToolButton *SpeedButtonpass = nullptr; // "密码"
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    const CardReader &reader() const { return *m_reader; }

    void prepareCards(); // "初始化"
    void issueCard(); // "卡发行"
    void readCard(); // "读卡"
    void editCodes(); // "密码"
    void selectDepartment(QTreeWidgetItem *item);
    void activated() override;

private:
    void loadReaders();
    void selectReader(int row);

    const AppState &m_state;
    QSqlDatabase m_db;
    std::unique_ptr<CardReader> m_reader;
    QSqlQueryModel *m_readers = nullptr;
    // The list's filter: none until a first selection, then the readers without a card
    // (of one department, when one is selected).
    bool m_filtered = false;
    QString m_department;
};

} // namespace lectora
