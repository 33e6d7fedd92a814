#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace lectora {

// "新增条形码": batch, prefix and the number range of a new series. OK checks the range
// and stays open on a failure.
class NewBarcodeSeriesDialog : public QDialog
{
    Q_OBJECT
public:
    NewBarcodeSeriesDialog(int codeLength, QWidget *parent = nullptr);

    QLineEdit *Editph = nullptr;
    QLineEdit *Editqz = nullptr;
    QLineEdit *Editb = nullptr;
    QLineEdit *Edite = nullptr;
    QPushButton *BitBtnok = nullptr;
    QPushButton *BitBtncancel = nullptr;

    void confirm();

private:
    int m_codeLength;
};

// "导入条形码文件": batch and the text file to read.
class BarcodeImportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BarcodeImportDialog(QWidget *parent = nullptr);

    QLineEdit *Editph = nullptr;
    QLineEdit *Editwj = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *BitBtnok = nullptr;
    QPushButton *BitBtncancel = nullptr;

    void chooseFile();
    void confirm();
};

} // namespace lectora
