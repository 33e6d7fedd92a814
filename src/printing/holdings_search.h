#pragma once

// The simple search of the printing windows over the catalogue, and the selection of
// catalogue records it gives: a condition with its bound values, which the card, label and
// catalogue printing reuse as it stands.

#include "shell/code_field.h"

#include <QDialog>
#include <QString>
#include <QVariantList>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lectora::printing {

// What the operator typed in the holdings search dialog.
struct HoldingsSearch
{
    QString title; // TITLE
    QString author; // DYZRZ
    QString isbn; // ISBN
    QString callNumber; // SSH
    QString barcode; // a copy's TXMBH, already padded
    bool contains = false; // "模糊": the column contains the text; else equal
};

// A condition on TSG_TSGC with the values it binds, in order.
struct SelectionCondition
{
    QString sql; // empty: no condition given
    QVariantList values;

    bool isEmpty() const { return sql.isEmpty(); }
};

// The condition of a search: one bracketed part per filled field joined with " and ".
// The barcode selects the titles holding a copy with that barcode (or, in contains mode,
// a barcode containing the digits); a barcode no copy has selects nothing.
SelectionCondition holdingsSearchCondition(const HoldingsSearch &search);

// The columns of a simple search's selection.
QStringList selectionColumns();

// "SELECT <columns> FROM TSG_TSGC WHERE <condition> <order>".
QString selectionStatement(const SelectionCondition &condition, const QString &orderClause);

// "查询": the holdings search dialog. "确认" replaces the kept condition with the one
// typed; "放弃" (or Esc) leaves it, so the caller repeats the last search.
class HoldingsSearchDialog : public QDialog
{
    Q_OBJECT
public:
    HoldingsSearchDialog(const QString &objectName, const CopyCodeRule &barcodes,
        SelectionCondition &kept, QWidget *parent = nullptr);

    QLineEdit *Editsm = nullptr; // 书名
    QLineEdit *Editzz = nullptr; // 作者
    QLineEdit *Editisbn = nullptr; // ISBN
    QLineEdit *Editssh = nullptr; // 索书号
    QLineEdit *Edittxm = nullptr; // 条码号
    QRadioButton *RadioExact = nullptr; // 精确
    QRadioButton *RadioContains = nullptr; // 模糊
    QPushButton *ButtonOk = nullptr; // 确认
    QPushButton *ButtonCancel = nullptr; // 放弃

    HoldingsSearch typed() const;
    void confirm();

private:
    void padBarcode();

    int m_barcodeLength;
    SelectionCondition &m_kept;
};

} // namespace lectora::printing
