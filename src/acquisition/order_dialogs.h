#pragma once

// The small dialogs of the ordering and acceptance windows: the publisher picker, the
// duplicate check of an order, the browse dialog of a list with its captioned layout,
// and the query of the orders not yet accepted.

#include "acquisition/orders.h"
#include "shell/grid_columns.h"
#include "shell/query_builder_dialog.h"

#include <QDialog>
#include <QSqlDatabase>

#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;
class QTableView;

namespace lectora {

struct Publisher;

// "出版单位": the publishers by name; a choice is made with "确定", a double click or
// Enter.
class PublisherPickerDialog : public QDialog
{
    Q_OBJECT
public:
    PublisherPickerDialog(QSqlDatabase db, QWidget *parent = nullptr);

    bool PublisherChosen = false;
    // The publisher of the current row (name and place).
    QString chosenName() const;
    QString chosenPlace() const;

    QTableView *DBGrid1 = nullptr;
    QPushButton *Buttonok = nullptr;
    QPushButton *Buttoncancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose();
    QSqlQueryModel *m_publishers = nullptr;
};

// Shows the publisher picker; the chosen publisher's name and place, or nothing.
std::optional<std::pair<QString, QString>> pickPublisher(QWidget *parent, QSqlDatabase db);

// "查重": finds titles like the one about to be ordered among the orders and, when none
// is there, among the holdings.
class OrderDuplicateCheckDialog : public QDialog
{
    Q_OBJECT
public:
    // `columns` are the result grid's columns (the ordering grid's bibliographic ones).
    OrderDuplicateCheckDialog(
        QSqlDatabase db, const QList<GridColumn> &columns, QWidget *parent = nullptr);

    DuplicateSearch search() const;
    // Runs the check ("查重(&C)"); returns the source that found rows, or the holdings.
    DuplicateSource runCheck();
    // The found row the operator stands on (empty when none).
    QSqlRecord currentFound() const;
    bool resultOpen() const { return m_open; }
    QSqlQueryModel *result() const { return m_result; }

    void reject() override; // "取消", Esc and the close box

    QLineEdit *Edittitle = nullptr;
    QLineEdit *Editauthor = nullptr;
    QLineEdit *Editisbn = nullptr;
    QLineEdit *Editseries = nullptr;
    QRadioButton *RadioOrders = nullptr; // "征订库"
    QRadioButton *RadioHoldings = nullptr; // "馆藏库"
    QTableView *DBGrid1 = nullptr;
    QPushButton *ButtonCheck = nullptr;
    QPushButton *ButtonClear = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

private:
    QSqlDatabase m_db;
    QList<GridColumn> m_columns;
    QSqlQueryModel *m_result = nullptr;
    bool m_open = false;
};

// A read-only browse of a list with its columns kept in the captioned form under
// `section` / `key` of the settings file: "图书登记浏览" and "经费浏览".
class ListBrowseDialog : public QDialog
{
    Q_OBJECT
public:
    ListBrowseDialog(const QString &objectName, const QString &caption, QSqlQueryModel *rows,
        const QList<GridColumn> &design, const QString &settingsFile, const QString &section,
        const QString &key, QWidget *parent = nullptr);

    QTableView *DBGrid1 = nullptr;
    QPushButton *Buttonclose = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_settingsFile;
    QString m_section;
    QString m_key;
};

// The browse dialog of the acceptance window's tabs.
QList<GridColumn> registerBrowseColumns();

// "数据查询" of the orders not yet accepted.
class PendingOrdersQueryDialog : public QueryBuilderDialog
{
    Q_OBJECT
public:
    PendingOrdersQueryDialog(const QueryRequest &request, QSqlQueryModel *target, QSqlDatabase db,
        const QString &pubDir, QWidget *parent = nullptr);

protected:
    BuiltStatement buildStatement(const QStringList &allowedFields) override;
};

// The statement of a search over orders: only the ones not accepted.
BuiltStatement unacceptedOrdersStatement(QSqlDatabase db, const QString &table,
    const QList<QueryCondition> &conditions, const QStringList &allowedFields);

} // namespace lectora
