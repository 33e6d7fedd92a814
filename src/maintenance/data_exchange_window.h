#pragma once

#include "shell/feature_window.h"

#include <QSqlDatabase>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace lectora {

class WaitAnimation;

namespace maintenance {
class DataExchange;
}

// "图书馆通用数据转换": writes every library table to a fixed-width text file and refills
// tables from such files or from dBASE/FoxPro tables.
class DataExchangeWindow : public FeatureWindow
{
    Q_OBJECT
public:
    explicit DataExchangeWindow(QSqlDatabase db, QWidget *parent = nullptr);

    QToolButton *SpeedButtonzh = nullptr; // "转换"
    QToolButton *SpeedButtonText = nullptr; // "文本模板"
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QLineEdit *Editml = nullptr; // "源库目录"
    QPushButton *ButtonBrowse = nullptr; // "..."
    QRadioButton *RadioText = nullptr; // "文本文件"
    QRadioButton *RadioFox = nullptr; // "Foxpro文件"
    QRadioButton *RadioDbase = nullptr; // "DBase文件"
    QPlainTextEdit *Memo1 = nullptr;
    WaitAnimation *Animate1 = nullptr;

    // "文本模板": writes every table into the folder.
    void exportText();
    // "转换": refills the tables from the folder's files of the chosen type.
    void convert();
    // "...": the folder browser.
    void browse();

    // The folder of the field, with a trailing "/".
    QString folder() const;

private:
    bool folderExists();
    // Checks the folder, then runs `work` with the log and the animation.
    void runExchange(const std::function<void(maintenance::DataExchange &)> &work);
    void addLine(const QString &text);

    QSqlDatabase m_db;
};

} // namespace lectora
