#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;
class QTableView;

namespace lectora {

struct AppState;

// "统计细化类目设置": which first-level classes the holdings statistics subdivides, and
// the class level chosen; written to the settings file on "确定".
class SubdividedClassesDialog : public QDialog
{
    Q_OBJECT
public:
    SubdividedClassesDialog(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    QList<QCheckBox *> classBoxes; // the first-level classes, then "KT 科图法"
    QRadioButton *RadioLevel2 = nullptr; // "二级"
    QRadioButton *RadioLevel3 = nullptr; // "三级"
    QPushButton *ButtonOk = nullptr; // "确定"
    QPushButton *ButtonCancel = nullptr; // "取消"

    // "*" before the code of every checked class, in list order.
    QString secclass() const;
    void confirm();

private:
    const AppState &m_state;
};

// "财产登记号": the copies of one title.
class ClassCopiesDialog : public QDialog
{
    Q_OBJECT
public:
    ClassCopiesDialog(const QString &sjhrk, QSqlDatabase db, QWidget *parent = nullptr);

    QTableView *DBGrid1 = nullptr;
    QSqlQueryModel *model() const { return m_model; }

private:
    QSqlQueryModel *m_model = nullptr;
};

} // namespace lectora
