#pragma once

#include "catalog/write_off.h"
#include "shell/browse_edit_controller.h"
#include "shell/feature_window.h"
#include "shell/query_builder.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSqlQueryModel;
class QTabBar;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

class RecordNavigator;
struct AppState;

// "排序": picks the list column the copies are ordered by.
class WriteOffSortDialog : public QDialog
{
    Q_OBJECT
public:
    WriteOffSortDialog(const QStringList &captions, QWidget *parent = nullptr);
    QComboBox *ComboBox1 = nullptr;
    QPushButton *Button1 = nullptr; // "排序"
    QPushButton *Button2 = nullptr; // "关闭"
};

// "图书注销": writes off copies of books and restores them, one at a time or in batches.
class WriteOffWindow : public FeatureWindow
{
    Q_OBJECT
public:
    WriteOffWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    QToolButton *SpeedButtoncx = nullptr;
    QToolButton *SpeedButtonzx = nullptr;
    QToolButton *SpeedButtonhf = nullptr;
    QToolButton *SpeedButtonpx = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QMenu *PopupMenuzx = nullptr;
    QAction *Nzxcurr = nullptr; // 注销当前图书
    QAction *Nzxselall = nullptr; // 批量注销图书
    QMenu *PopupMenuRv = nullptr;
    QAction *NRvcurr = nullptr; // 恢复当前图书
    QAction *NRvall = nullptr; // 批量图书恢复
    QTabBar *TabControlgczx = nullptr;
    QTabWidget *PageControlqpll = nullptr;
    QWidget *Panelbj = nullptr;
    QLineEdit *DBEditssh = nullptr;
    QLineEdit *DBEditisbn = nullptr;
    QLineEdit *DBEdittitle = nullptr;
    QLineEdit *DBEditdyzrz = nullptr;
    QLineEdit *DBEditzxrq = nullptr;
    QLineEdit *DBEdittxmbh = nullptr;
    QLineEdit *DBEditzxh = nullptr;
    QLineEdit *DBEditzxyy = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QTableView *DBGrid1 = nullptr;
    RecordNavigator *DBNavigator1 = nullptr;
    QLabel *StatusBar1 = nullptr;

    // The list: a statement with its bound values, re-read after every change.
    void setListStatement(const BuiltStatement &statement);
    QSqlQueryModel *list() const { return m_list; }
    // Barcodes of the rows the current tab shows, in list order.
    QStringList shownBarcodes() const;

    void query(); // "查询"
    void writeOffCurrent(); // "注销当前图书"
    void writeOffBatch(); // "批量注销图书"
    void restoreCurrent(); // "恢复当前图书"
    void restoreBatch(); // "批量图书恢复"
    void sort(); // "排序"
    void printList(); // "打印"
    void save(); // "确定(&Y)"
    void cancel(); // "取消"
    void tabChanged(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    // Parts of buildControls(): the tool buttons with their menus, and the edit page.
    void buildTools();
    void buildEditPage();
    void wireCommands();
    // The controller's writer: writes the shown copy off.
    BrowseEditController::WriteOutcome writeOff();
    void showInitialState();
    void reread();
    void readRows();
    void applyFilter();
    void updateButtons();
    void showCurrent();
    void showRow(int row);
    QString currentBarcode() const;
    // The current row's copy, when it is still there; shows the edit page.
    QString currentCopy();
    void tellFailure(const WriteoffOutcome &outcome);
    QStringList selectedBarcodes() const;
    int shownRows() const;
    void showSortCaption(const QString &caption);
    void pagesChanged(int page);

    const AppState &m_state;
    QSqlDatabase m_db;
    QSqlQueryModel *m_list = nullptr;
    BrowseEditController *m_controller = nullptr;
    std::optional<BuiltStatement> m_statement;
    int m_lastPage = 0;
    QString m_sortCaption; // WriteoffSortCaption: the last sort of this run
    QWidget *m_editPage = nullptr;
};

} // namespace lectora
