#pragma once

#include "shell/feature_window.h"
#include "shell/menu_rights.h"

#include <QSqlDatabase>

class QLabel;
class QSqlQueryModel;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lectora {

struct AppState;

// "用户管理": the operators and the menu rights of the selected one. Super users add
// and delete operators, set passwords and grant or revoke the rights of ordinary
// operators; an ordinary operator sees only himself.
class OperatorsWindow : public FeatureWindow
{
    Q_OBJECT
public:
    OperatorsWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    QToolButton *btnew = nullptr;
    QToolButton *btdele = nullptr;
    QToolButton *btkl = nullptr;
    QToolButton *btyhsq = nullptr;
    QToolButton *btyhunsq = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTableView *DBGridyh = nullptr;
    QTreeWidget *TreeViewyh = nullptr;
    QLabel *StatusPanel3 = nullptr;

    QString selectedCode() const { return m_code; }

    // Shows the selected operator in the status bar and rebuilds his rights tree.
    void ShowOperatorRights();
    bool CanToggleRight(const QString &wanted) const;
    bool ToggleRight();
    void SyncRightButtons(QTreeWidgetItem *node);

    // Moves the grid to the operator with this code and selects him.
    void selectOperator(const QString &code);
    // The tree node of a rights row shown in the tree (nullptr when not loaded).
    QTreeWidgetItem *findNode(const QString &bm) const;
    // Loads the children of a node still holding its placeholder.
    void expandNode(QTreeWidgetItem *node);

    void addOperatorCommand();
    void deleteOperatorCommand();
    void passwordCommand();
    void grantCommand(const QString &wanted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void reloadAccounts(const QString &selectCode);
    void followGrid();
    void toggleAndSync();
    void addRightsNode(QTreeWidgetItem *parent, const RightsRow &row);
    void MarkSubtreeImages(QTreeWidgetItem *node);
    bool selectedIsSuperUser() const;

    const AppState &m_state;
    QSqlDatabase m_db;
    QSqlQueryModel *m_accounts = nullptr;
    QString m_code;
    bool m_followingGrid = false;
    QString m_name;
    bool m_rebuilding = false;
};

} // namespace lectora
