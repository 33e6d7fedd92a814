#pragma once

#include "shell/feature_window.h"

#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeView;
class QFileSystemModel;
class QLabel;
class QProgressBar;

namespace lectora {

struct AppState;
class WaitAnimation;

// "请选择数据源路径": picks the folder of the old library.
class OldLibraryFolderDialog : public QDialog
{
    Q_OBJECT
public:
    // Opens on `folder`, or on the file system's root when it cannot be shown.
    explicit OldLibraryFolderDialog(const QString &folder, QWidget *parent = nullptr);

    QTreeView *DirectoryListBox1 = nullptr;
    QPushButton *BitBtnOk = nullptr; // "确定"
    QPushButton *BitBtnCancel = nullptr; // "取消"

    // The chosen folder, ending in "/".
    QString folder() const;

private:
    QFileSystemModel *m_model = nullptr;
};

// "旧系统（V3.0）数据转换": appends the tables of a version 3.0 library into this one.
class Version3ConversionWindow : public FeatureWindow
{
    Q_OBJECT
public:
    Version3ConversionWindow(AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    QToolButton *SpeedButtoncnvt = nullptr; // "转换"
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QLineEdit *Edittarget = nullptr; // "目标库目录"
    QLineEdit *Editsource = nullptr; // "源库目录"
    QPushButton *ButtonBrowse = nullptr; // "..."
    QPlainTextEdit *Memo1 = nullptr;
    WaitAnimation *Animate1 = nullptr;

    void convert();
    void browse();

private:
    void addLine(const QString &text);

    AppState &m_state;
    QSqlDatabase m_db;
};

// "旧系统（V1.0）数据转换": replaces the library's data by that of a version 1.0 library.
// The old program's converter, when it is installed, first turns the old files into
// dBASE tables in the work folder; without it the source folder's FoxPro tables are read.
class Version1ConversionWindow : public FeatureWindow
{
    Q_OBJECT
public:
    Version1ConversionWindow(AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    QToolButton *SpeedButton2 = nullptr; // "转换"
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QLineEdit *Edittarget = nullptr; // "目标库目录"
    QLineEdit *Editsource = nullptr; // "源库目录"
    QPushButton *ButtonBrowse = nullptr; // "..."
    QLabel *LabelStatus = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *ButtonCancelWait = nullptr; // "取消", while the converter runs

    // How long the converter may take to finish its folder.
    static constexpr int kConverterWaitMs = 10 * 60 * 1000;

    void convert();
    void browse();

private:
    // Runs the converter and waits, the window alive, until it made the folder
    // "TRELSOFT" in `source`; false when it did not in time or the operator cancelled.
    bool runConverter(const QString &program, const QString &source);
    QString oldTablesFolder(const QString &source);
    void step();

    AppState &m_state;
    QSqlDatabase m_db;
    bool m_cancelled = false;
};

} // namespace lectora
