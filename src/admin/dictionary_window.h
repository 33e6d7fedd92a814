#pragma once

#include "shell/feature_window.h"

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolButton;

namespace lectora {

class BrowseEditController;

// The entry dialog of the system dictionaries: a code and a name. Tag 0 adds, 1 modifies.
class DictionaryEntryDialog : public QDialog
{
    Q_OBJECT
public:
    // `codeTaken` tells whether a code is already used in the category (add mode only).
    DictionaryEntryDialog(
        int mode, std::function<bool(const QString &)> codeTaken, QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // code
    QLineEdit *Edit3 = nullptr; // name
    QPushButton *BitBtn1 = nullptr; // 确定
    QPushButton *BitBtn2 = nullptr; // 关闭

    void accept() override;

private:
    int m_mode;
    std::function<bool(const QString &)> m_codeTaken;
};

// "系统字典维护": the code table TSG_DMB, one category at a time.
class DictionaryWindow : public FeatureWindow
{
    Q_OBJECT
public:
    explicit DictionaryWindow(QSqlDatabase db, QWidget *parent = nullptr);

    struct Category
    {
        QString caption;
        QString code;
    };
    static const QList<Category> &categories();

    QComboBox *ComboBoxzd = nullptr;
    QTableView *DBGridzd = nullptr;
    QStatusBar *StatusBar = nullptr;
    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondel = nullptr;
    QToolButton *SpeedButtonhelp = nullptr;
    QToolButton *SpeedButtonexit = nullptr;

    BrowseEditController *controller() const { return m_controller; }
    QString categoryCode() const;

    void chooseCategory(int index);
    void addEntry();
    void modifyEntry();
    void deleteEntry();

private:
    bool codeTaken(const QString &code) const;
    bool runEntryDialog(int mode);

    BrowseEditController *m_controller = nullptr;
};

} // namespace lectora
