#pragma once

#include "circulation/readers.h"
#include "shell/feature_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

// "读者登记": readers with their department, type, card, photo and deposit.
class TFormtsgdzdj : public FeatureWindow
{
    Q_OBJECT
public:
    explicit TFormtsgdzdj(QWidget *parent = nullptr);

    void addReader();
    void editReader();
    void deleteReader();
    bool saveReader();
    void cancelEdit();
    void queryReaders();
    void printReaders();
    void attachPhoto();
    void removePhoto();
    void departmentChosen(int index);
    void typeChosen(int index);
    bool isEditing() const { return m_editing; }
    QString currentCard() const;

    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondelet = nullptr;
    QToolButton *SpeedButtoncx = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *Panel1 = nullptr;
    QComboBox *DBLookupComboBox1 = nullptr; // BMNAME
    QLineEdit *DBEdit2 = nullptr; // READNAME
    QLineEdit *DBEdit3 = nullptr; // ZJNO
    QLineEdit *DBEdit4 = nullptr; // SENDDATE
    QComboBox *DBComboBox1 = nullptr; // READLX (LXBH as item data)
    QLineEdit *DBEdit1 = nullptr; // YXNO
    QCheckBox *DBCheckBox1 = nullptr; // ICTF
    QLabel *Image1 = nullptr;
    QLineEdit *DBEdit5 = nullptr; // YJYJ
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

private:
    void reload(const QString &card = {});
    void fillLists();
    void show(const Reader &r);
    Reader typed() const;
    void showPhoto(const QByteArray &jpeg);
    void setEditing(bool editing);

    QSqlQueryModel *m_model = nullptr;
    bool m_editing = false;
    QString m_original; // card number of the stored row being edited; empty for a new one
    Reader m_row; // the edited row's fields the edit page does not show
};

} // namespace lectora
