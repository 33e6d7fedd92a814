#pragma once

#include "shell/print_settings_dialog.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

class QDateEdit;

namespace lectora {

struct AppState;

// What a window printing its rows of a date range hands the dialog.
struct RangePrintParams
{
    QString RangePrintKey; // settings section: the caller's form name
    QString RangePrintTable; // the table printed
    QString RangePrintFromField; // date field compared with the start date
    QString RangePrintToField; // date field compared with the end date
};

// The fields of a table the dialog can print: its dictionary rows in dictionary order.
struct RangePrintField
{
    QString field;
    QString caption;
    QString typeCode;
    int length = 0;
};
QList<RangePrintField> rangePrintFields(QSqlDatabase db, const QString &table);

// The statement, run, that selects the rows of `table` whose `fromField` is on or after `from` and
// whose `toField` is on or before `to`, with every printable field. Table and field names are
// checked against the dictionary; throws DbError when one is not there.
QSqlQuery selectRangeQuery(QSqlDatabase db, const QString &table,
    const QList<RangePrintField> &fields, const QString &fromField, const QString &toField,
    const QDate &from, const QDate &to);
// Those rows read into memory for a report.
report::TableRows selectRangeRows(QSqlDatabase db, const QString &table,
    const QList<RangePrintField> &fields, const QString &fromField, const QString &toField,
    const QDate &from, const QDate &to);

// The date-range list print dialog: columns, widths, title and page settings of a list,
// kept per caller and written only by "关闭"; previews, prints or exports the rows of a
// date range as a CatalogueListForm report with sums of the numeric columns.
class DateRangePrintDialog : public PrintSettingsDialog
{
    Q_OBJECT
public:
    DateRangePrintDialog(const RangePrintParams &params, const AppState &state, QSqlDatabase db,
        QWidget *parent = nullptr);

    void setRange(const QDate &from, const QDate &to);

    report::TableRows selection() const;
    ListReportRequest reportRequest() const;
    report::Document buildDocument() const;
    void exportToExcel();

    QDateEdit *DateTimePicker3 = nullptr;
    QDateEdit *DateTimePicker4 = nullptr;

protected:
    int newColumnWidth(const OfferedColumn &column) const override;
    void selectAll() override;
    void clearAll() override;
    void preview() override;
    void print() override;
    void closeAndSave() override;
    void exportRows() override;

private:
    const RangePrintField *fieldOf(const QString &name) const;
    void tickAll(bool ticked);

    RangePrintParams m_params;
    const AppState &m_state;
    QSqlDatabase m_db;
    QList<RangePrintField> m_fields;
};

} // namespace lectora
