#pragma once

#include "catalog/barcode_pool.h"
#include "shell/feature_window.h"

#include <QSqlDatabase>
#include <QSqlTableModel>

class QCheckBox;
class QComboBox;
class QDataWidgetMapper;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;

namespace lectora {

struct AppState;
class TPrintBarcode;

// The pool in its order: by batch, then code as text.
class BarcodePoolModel : public QSqlTableModel
{
    Q_OBJECT
public:
    BarcodePoolModel(QSqlDatabase db, QObject *parent = nullptr);

protected:
    QString orderByClause() const override;
};

// "制作条码": the pool of label codes, their series, imports and deletions, the symbology
// and label geometry, and the sheet print dialog.
class BarcodeMakingWindow : public FeatureWindow
{
    Q_OBJECT
public:
    BarcodeMakingWindow(AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    BarcodePoolModel *Tabletmgl = nullptr;
    QDataWidgetMapper *DataSourcetmgl = nullptr;
    QTableView *DBGridtm = nullptr;
    TPrintBarcode *PrintBarcode = nullptr;
    QLabel *DBTexttxm = nullptr;
    // Why the current code cannot make a label that scans in the chosen symbology at the
    // chosen size; hidden when it can.
    QLabel *LabelBarcodeProblem = nullptr;
    QComboBox *ComboBoxbz = nullptr;
    QSpinBox *MaskEditgd = nullptr;
    QSpinBox *MaskEditkd = nullptr;
    QSpinBox *MaskEditbl = nullptr;
    QSpinBox *MaskEditcd = nullptr;
    QCheckBox *CheckBoxdybm = nullptr;
    QPushButton *BitBtnok = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QToolButton *SpeedButtondr = nullptr;
    QToolButton *btnew = nullptr;
    QToolButton *btdele = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QMenu *PopupMenudele = nullptr;

    BarcodeMakingSettings settings() const;
    void setSettings(const BarcodeMakingSettings &settings);
    // "保存": applies the setting controls to the barcode control.
    void applySettings();
    // A symbology chosen in the list: the current code is shown in it at once, with its
    // note, so the box never speaks of the symbology left.
    void showChosenSymbology();
    void showBarcodeProblem();
    // What the operator is told of a label that scans as more than its code: whether the
    // counters read it back to the code; empty for a label that scans as the code.
    QString scannedFormNote(const QString &code) const;

    int currentRow() const;
    void setCurrentRow(int row);
    QString currentValue(const QString &field) const;

    void importFile();
    void addSeries();
    void openDeleteMenu();
    void deleteCurrentBatch();
    void deleteSelectedCodes();
    void print();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildTools();
    void buildGrid();
    QGroupBox *buildCurrentBarcode();
    QGroupBox *buildSettingsBox();
    // The symbology of the list goes to the barcode control, and the code is read again
    // for it.
    void takeChosenSymbology();
    // Reads the pool again and makes the row holding `code` current (else `row`).
    void refresh(int row, const QString &code = {});

    AppState &m_state;
    QSqlDatabase m_db;
    bool m_opened = false;
};

} // namespace lectora
