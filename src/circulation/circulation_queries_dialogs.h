#pragma once

#include "circulation/circulation_records.h"
#include "shell/grid_columns.h"

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace lectora {

// Lays out a detail grid from a saved "CAPTION~FIELD;WIDTH^" layout: its entries first,
// in order, then the design columns it does not name; every column 100 wide when
// nothing was saved.
void applyDetailLayout(QTableView *grid, const QString &spec, const QList<GridColumn> &design);

// The base of the detail dialogs: a read-only grid over a query that Enter or Esc closes.
class DetailGridDialog : public QDialog
{
    Q_OBJECT
public:
    QTableView *DBGrid1 = nullptr;
    QSqlQueryModel *model() const { return m_model; }

protected:
    DetailGridDialog(const QString &formName, const QString &caption, QWidget *parent);
    void keyPressEvent(QKeyEvent *event) override;

    QSqlQueryModel *m_model = nullptr;
};

// "读者借书情况": the open loans of one reader with their overdue mark.
class ReaderLoansDialog : public DetailGridDialog
{
    Q_OBJECT
public:
    explicit ReaderLoansDialog(QWidget *parent = nullptr);
    static QList<GridColumn> designColumns();
};

// "书名信息明细": the copies of one title from the work table; a double click on a lent
// copy shows its borrower.
class TitleCopiesDialog : public DetailGridDialog
{
    Q_OBJECT
public:
    TitleCopiesDialog(QSqlDatabase db, QWidget *parent = nullptr);
    static QList<GridColumn> designColumns();

    QPushButton *Buttonclose = nullptr;
    // The borrower dialog for the copy of `row`, when it is lent.
    void showBorrower(int row);

private:
    QSqlDatabase m_db;
};

// "借书读者": the reader who holds a copy.
class CopyBorrowerDialog : public QDialog
{
    Q_OBJECT
public:
    CopyBorrowerDialog(const ReaderRecord &reader, QWidget *parent = nullptr);

    QLineEdit *DBEditZJNO = nullptr;
    QLineEdit *DBEditREADNAME = nullptr;
    QLineEdit *DBEditBMNAME = nullptr;
    QLineEdit *DBEditREADLX = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *BitBtnOK = nullptr;
};

// Shows the borrower of `barcode`; nothing when the copy is on no open loan.
void showBorrowerOf(QWidget *parent, QSqlDatabase db, const QString &barcode);

} // namespace lectora
