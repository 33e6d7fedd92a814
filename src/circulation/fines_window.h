#pragma once

#include "circulation/fines.h"
#include "shell/browse_edit_controller.h"
#include "shell/feature_window.h"
#include "shell/grid_columns.h"
#include "shell/paged_table_model.h"
#include "shell/scan_gate.h"

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

struct AppState;
class RecordNavigator;
class ShownRecordGuard;

// "选择超期图书": the open loans whose title or reader name begins with a text.
class OverdueLoanPickerDialog : public QDialog
{
    Q_OBJECT
public:
    OverdueLoanPickerDialog(const QList<FinePick> &loans, QWidget *parent = nullptr);
    QTableView *DBGrid1 = nullptr;
    QPushButton *BitBtnOK = nullptr;
    QPushButton *BitBtnNO = nullptr;
    int chosenRow() const;
};

// "读者罚款登记": the register of reader fines and fees.
class FinesWindow : public FeatureWindow
{
    Q_OBJECT
public:
    FinesWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~FinesWindow() override;

    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondelet = nullptr;
    QToolButton *SpeedButtoncx = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *Panel2 = nullptr;
    QLineEdit *DBEditZJNO = nullptr;
    QLineEdit *DBEditDZXM = nullptr;
    QLabel *Image1 = nullptr;
    QLineEdit *DBEditTXMBH = nullptr;
    QLineEdit *DBEditBMNAME = nullptr;
    QLineEdit *DBEditTITLE = nullptr;
    QLineEdit *DBEditDYZRZ = nullptr;
    QLineEdit *DBEditHDFS = nullptr;
    QLineEdit *DBEditJSRQ = nullptr;
    QLineEdit *DBEditCBZ = nullptr;
    QLineEdit *DBEditYHRQ = nullptr;
    QLineEdit *DBEditCQTS = nullptr;
    QLineEdit *DBEditFKJE = nullptr;
    QLineEdit *DBEditFKRQ = nullptr;
    QLineEdit *DBEditFKYY = nullptr;
    QLabel *PanelMoney = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QTableView *DBGrid1 = nullptr;
    RecordNavigator *DBNavigator1 = nullptr;
    QLabel *statusPanels[3] = {};

    void addRow(); // "增加"
    void editRow(); // "修改"
    void deleteRow(); // "删除"
    void query(); // "查询"
    void print(); // "打印"
    void save(); // "确定(&Y)"
    void cancel(); // "取消"
    void leaveBarcode();
    void leaveName();
    void leaveTitle();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // What checking the card number did: nothing (unchanged or empty), found its reader,
    // or told or asked the operator, whose answer moved the focus.
    enum class CardCheck { Unchanged, Found, Asked };
    CardCheck checkCard();
    void showReaderFound(bool found);
    void buildControls();
    // Parts of buildControls(): the tool buttons, and the edit page.
    void buildTools();
    void buildEditPage();
    void wireCommands();
    void showRows();
    void readRows();
    // The controller's writer: saves the fine being edited.
    BrowseEditController::WriteOutcome writeFine();
    void loadRow(int row);
    void showRow();
    void readEdits();
    void computeFine();
    // A card or copy code that is none: told, and the field emptied for the next scan.
    void refuseCode(QLineEdit *field, const QString &refusal);
    void correct(QLineEdit *field);
    void pick(const QString &title, const QString &name);
    bool editing() const;

    const AppState &m_state;
    QSqlDatabase m_db;
    FinesService m_service;
    PagedTableModel *m_model = nullptr; // the register, read a page at a time
    BrowseEditController *m_controller = nullptr;
    // The browse grid's columns, kept across reloads (a new query resets the header).
    QList<GridColumn> m_columns;
    bool m_columnsSet = false;
    FineRow m_row;
    // An added row may be saved once its fine is computed.
    bool m_fineReady = false;
    bool m_readerFound = false; // the card on screen names a reader of the reader table
    QWidget *m_editPage = nullptr;
    ScanGate *m_scanGate = nullptr;
    ShownRecordGuard *m_shown = nullptr;
    // A copy or a card scanned where the fine's other fields are: its field, with its Enter.
    ScanGate::Route routeScan(QLineEdit *typedInto, const QString &scan) const;
    void takeScan(const QString &scan);
};

} // namespace lectora
