#pragma once

#include "shell/code_field.h"
#include "statistics/holdings_search.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;
class QTableView;

namespace lectora {

// "查询": the boxes of a holdings search. Confirming builds the condition afresh from the
// boxes; cancelling leaves the caller's previous condition.
class HoldingsSearchConditionsDialog : public QDialog
{
    Q_OBJECT
public:
    HoldingsSearchConditionsDialog(const CopyCodeRule &barcodes, QWidget *parent = nullptr);

    HoldingsConditions conditions() const;

    QLineEdit *Editsm = nullptr; // "书名"
    QLineEdit *Editzz = nullptr; // "作者"
    QLineEdit *Editisbn = nullptr;
    QLineEdit *Editflh = nullptr; // "分类号", compared with the call number
    QLineEdit *Edittxm = nullptr; // "条码号"
    QRadioButton *RadioExact = nullptr; // "精确"
    QRadioButton *RadioFuzzy = nullptr; // "模糊"
    QPushButton *ButtonOk = nullptr; // "确认"
    QPushButton *ButtonCancel = nullptr; // "放弃"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void padBarcode();

    int m_barcodeLength;
};

// "复本明细": the copies of one title, read-only.
class HoldingsCopiesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HoldingsCopiesDialog(QWidget *parent = nullptr);

    QSqlQueryModel *model() const { return m_model; }
    // Lists the copies of `sjhrk`. Throws DbError.
    void showCopies(QSqlDatabase db, const QString &sjhrk);

    QTableView *DBGrid1 = nullptr;
    QPushButton *ButtonReturn = nullptr; // "返回"

private:
    QSqlQueryModel *m_model = nullptr;
};

} // namespace lectora
