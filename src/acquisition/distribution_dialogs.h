#pragma once

// The small dialogs of the distribution window: the new-book selection, the unit picker
// and the one-column sort.

#include <QDialog>
#include <QSqlDatabase>
#include <QSqlRecord>

class QLineEdit;
class QListWidget;
class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace lectora {

// "选择新书": finds register rows by title, summary number or place.
class DistributionBookPickerDialog : public QDialog
{
    Q_OBJECT
public:
    DistributionBookPickerDialog(QSqlDatabase db, QWidget *parent = nullptr);

    bool search(); // "选择"
    bool resultOpen() const { return m_open; }
    // The register row the operator stands on (empty when none).
    QSqlRecord currentRow() const;

    QLineEdit *Edittitle = nullptr; // 正题名
    QLineEdit *Editzdh = nullptr; // 总括登记号
    QLineEdit *Editcbd = nullptr; // 出版地
    QPushButton *Buttonxz = nullptr; // 选择
    QPushButton *Buttonok = nullptr; // 确定
    QPushButton *Buttoncancel = nullptr; // 取消
    QPushButton *Buttonclear = nullptr; // 清除
    QTableView *DBGrid1 = nullptr;

private:
    void keep();

    QSqlDatabase m_db;
    QSqlQueryModel *m_rows = nullptr;
    bool m_open = false;
};

// A unit chosen in "请选择单位名称".
struct ChosenUnit
{
    QString name;
    QString ChosenUnitAddress;
    QString ChosenUnitContact;
};

// "请选择单位名称": the issuing units with address and contact.
class IssuingUnitPickerDialog : public QDialog
{
    Q_OBJECT
public:
    IssuingUnitPickerDialog(QSqlDatabase db, QWidget *parent = nullptr);

    // The unit chosen, or nothing ("CANCEL").
    std::optional<ChosenUnit> chosen() const { return m_chosen; }
    void chooseRow(int row);

    QTableView *DBGrid1 = nullptr;
    QPushButton *Buttonok = nullptr;
    QPushButton *Buttoncancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    QSqlQueryModel *m_units = nullptr;
    std::optional<ChosenUnit> m_chosen;
};

// "发放排序": one of 购发单位, 总括登记号 and 正题名 orders the list.
class DistributionSortDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DistributionSortDialog(QWidget *parent = nullptr);

    void addSelected(); // 增加
    void removeSelected(); // 移去
    void confirm(); // 确认
    // The caption that orders the list after "确认" (empty: the key order), or nothing
    // after "放弃".
    std::optional<QString> chosen() const { return m_chosen; }

    QListWidget *ListBoxSource = nullptr;
    QListWidget *ListBoxOrder = nullptr;
    QPushButton *BitBtnAdd = nullptr;
    QPushButton *BitBtnDel = nullptr;
    QPushButton *BitBtnOK = nullptr;
    QPushButton *BitBtnCancel = nullptr;

private:
    std::optional<QString> m_chosen;
};

} // namespace lectora
