#pragma once

#include "periodical_cataloguing.h"

#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QSqlQueryModel;
class QTableView;
class QToolButton;

namespace lectora::periodicals {

// "期刊预编" and "期刊编目": the twin windows describing periodical titles, one class
// configured by the table it keeps. A title starts from an arrival record picked in
// "选择新刊"; the pre-catalogue also adds titles by hand and transfers finished ones into
// the catalogue.
class PeriodicalCatalogueWindow : public FeatureWindow
{
    Q_OBJECT
public:
    PeriodicalCatalogueWindow(
        CatalogueKind kind, QSqlDatabase db, const AppState &state, QWidget *parent = nullptr);
    ~PeriodicalCatalogueWindow() override;

    BrowseEditController *controller() const { return frame.controller; }
    CatalogueKind kind() const { return m_service.kind(); }

    EditWindowFrame frame;
    QToolButton *SpeedButtonxz = nullptr; // 选择期刊
    QToolButton *SpeedButtonzk = nullptr; // 转库, pre-catalogue only
    QToolButton *SpeedButtonhd = nullptr; // 合订登到
    QLineEdit *DBEditTITLE = nullptr;
    QLineEdit *DBEditFTITLE = nullptr;
    QLineEdit *DBEditZRZ = nullptr;
    QLineEdit *DBEditCN = nullptr;
    QLineEdit *DBEditISSN = nullptr;
    QLineEdit *DBEditYFDH = nullptr;
    QComboBox *DBComboBoxQKLX = nullptr;
    QLineEdit *DBEditBBBC = nullptr;
    QLineEdit *DBEditKB = nullptr;
    QLineEdit *DBEditWXZS = nullptr;
    QLineEdit *DBEditCKN = nullptr;
    QLineEdit *DBEditTKN = nullptr;
    QLineEdit *DBEditFLH = nullptr;
    QLineEdit *DBEditPJH = nullptr;
    QLineEdit *DBEditSKH = nullptr;
    QLineEdit *DBEditHDCS = nullptr;
    QLineEdit *DBEditBMRQ = nullptr;
    QPlainTextEdit *DBMemoFZ = nullptr;
    QGroupBox *GroupBox1 = nullptr; // 馆藏信息
    QTableView *DBGrid2 = nullptr; // bound volumes of the current title

    void pickTitle();
    void addTitle();
    void editTitle();
    void deleteTitle();
    void transferToCatalogue();
    void queryTitles();
    void bindVolumes(); // 合订登到

private:
    void buildControls();
    void buildTools();
    void buildFields();
    void wireCommands();
    void showRows();
    bool checkBeforePost();
    BrowseEditController::WriteOutcome writeTitle();
    void showVolumes();
    void startRow(const QVariantMap &values);

    QSqlDatabase m_db;
    const AppState &m_state;
    PeriodicalCatalogueService m_service;
    QList<GridColumn> m_columns;
    QSqlQueryModel *m_volumes;
};

} // namespace lectora::periodicals
