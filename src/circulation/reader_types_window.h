#pragma once

#include "circulation/reader_types.h"
#include "shell/feature_window.h"

#include <QMap>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;

namespace lectora {

// "流通参数设置": reader types and their circulation parameters.
class Tformtsgltcs : public FeatureWindow
{
    Q_OBJECT
public:
    explicit Tformtsgltcs(QWidget *parent = nullptr);

    void addType();
    void editType();
    void deleteType();
    bool saveType();
    void cancelEdit();
    bool isEditing() const { return m_editing; }

    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondelet = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *Panel3 = nullptr;
    QWidget *Panel4 = nullptr;
    QLineEdit *DBEditLXBH = nullptr;
    QLineEdit *DBEdit1 = nullptr; // LXMC
    QLineEdit *DBEdit2 = nullptr; // LT_LIMT
    QLineEdit *DBEdit3 = nullptr; // LT_SUM
    QComboBox *DBComboBox1 = nullptr; // LT_ICTF
    QLineEdit *SystemDate = nullptr;
    QMap<QString, QLineEdit *> counts;
    QMap<QString, QLineEdit *> days;
    QTableView *DBGrid1 = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    void activated() override;

private:
    void reload(const QString &number = {});
    void showType(const ReaderTypeParams &type);
    ReaderTypeParams typedType() const;
    void setEditing(bool editing);
    QString currentNumber() const;

    QSqlQueryModel *m_model = nullptr;
    bool m_editing = false;
    bool m_adding = false;
    QString m_original;
};

} // namespace lectora
