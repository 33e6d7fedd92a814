#pragma once

#include "circulation/departments.h"
#include "shell/feature_window.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

// "读者部门登记": departments with their default reader types.
class Tformtsgdzbm : public FeatureWindow
{
    Q_OBJECT
public:
    explicit Tformtsgdzbm(QWidget *parent = nullptr);

    void addDepartment();
    void editDepartment();
    void deleteDepartment();
    bool saveDepartment();
    void cancelEdit();

    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondelet = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *Panel3 = nullptr;
    QLineEdit *DBEdit1 = nullptr; // BMDH
    QLineEdit *DBEdit2 = nullptr; // BMMC
    QComboBox *DBLookupComboBox1 = nullptr; // LXBH, showing LXMC
    QLineEdit *DBEdit3 = nullptr; // BZ
    QTableView *DBGrid1 = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QStatusBar *StatusBar1 = nullptr;

private:
    void reload(const QString &code = {});
    void show(const Department &d);
    void setEditing(bool editing);
    QString currentCode() const;

    QSqlQueryModel *m_model = nullptr;
    bool m_editing = false;
    QString m_original;
};

} // namespace lectora
