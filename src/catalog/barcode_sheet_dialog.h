#pragma once

#include "catalog/barcode_sheet_report.h"
#include "shell/report_preview.h"

#include <QDialog>
#include <QSqlDatabase>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace lectora {

// What the sheet dialog takes from the barcode making window.
struct BarcodeSheetSource
{
    TBarCodeType type = TBarCodeType::Interleaved2Of5;
    double heightMm = 25;
    double widthMm = 40;
    bool printCode = true;
    int codeLength = 8;
    int barcodeLength = 15; // the library's, which the labels must scan back at
    // The library's settings file: a sheet printed declares its kind there, the kind every
    // field that takes a copy's code reads labels back in. Empty: not declared.
    QString settingsFile;
    QString currentBatch;
    QString currentCode;
};

// "打印": the sheet layout kept in "tsgprint.cfg", the print condition (a batch, the
// current code or a range), preview and print.
class BarcodeSheetDialog : public QDialog
{
    Q_OBJECT
public:
    BarcodeSheetDialog(QSqlDatabase db, const QString &pubDir, const BarcodeSheetSource &source,
        QWidget *parent = nullptr);

    QSpinBox *MaskEdittmhgs = nullptr; // labels per row
    QSpinBox *MaskEdittmljj = nullptr; // column gap
    QSpinBox *MaskEdithjj = nullptr; // row gap
    QSpinBox *MaskEdittop = nullptr;
    QSpinBox *MaskEditLeft = nullptr;
    QComboBox *ComboBoxpage = nullptr;
    QButtonGroup *RadioGroupfx = nullptr; // 0 portrait, 1 landscape
    QButtonGroup *RadioGroupdytj = nullptr; // 0 batch, 1 current code, 2 range
    QComboBox *ComboBoxph = nullptr;
    QLineEdit *Edittmh = nullptr;
    QLineEdit *Edittmscl = nullptr;
    QLabel *LabelFitWarning = nullptr; // in red: what of the sheet the page would cut
    QPushButton *BitBtnPreview = nullptr;
    QPushButton *BitBtnPrint = nullptr;
    QPushButton *BitBtnClose = nullptr;

    BarcodeSheetLayout sheetLayout() const;
    BarcodeSheetRequest request() const;
    // Writes the layout of the controls to "tsgprint.cfg" (when the dialog is closed).
    void saveLayout();

    void EdittmsclExit();
    void showPreview();
    void print();
    PreviewHandle &preview() { return m_preview; }

private:
    QGroupBox *buildDirectionBox();
    QGroupBox *buildConditionBox();
    void showSavedLayout();
    void conditionChanged();
    void updateFitWarning();
    // The sheet for the current choices; an error is told to the operator.
    bool buildSheet(report::Document *document);

    QSqlDatabase m_db;
    QString m_pubDir;
    BarcodeSheetSource m_source;
    PreviewHandle m_preview;
};

} // namespace lectora
