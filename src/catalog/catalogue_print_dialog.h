#pragma once

#include "shell/date_range_print_dialog.h"
#include "shell/print_settings_dialog.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

class QDateEdit;

namespace lectora {

struct AppState;

// The catalogue list print: the catalogue records catalogued in a date range, with the
// amount (price times copies) and a sum line, as a CatalogueListForm report. Columns, widths
// and page settings are kept in the section "TSGTSBM" and written only by "关闭".
class CataloguePrintDialog : public PrintSettingsDialog
{
    Q_OBJECT
public:
    CataloguePrintDialog(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    // Creates the dialog, runs it modally and frees it.
    static void run(const AppState &state, QSqlDatabase db, QWidget *parent);

    void setRange(const QDate &from, const QDate &to);

    // The printed rows: every offered field and JINE of the records catalogued in the
    // range, both ends included.
    QSqlQuery selectRows() const;
    // The catalogue's rows catalogued from `from` to `to`, both included.
    QSqlQuery selectRows(const QDate &from, const QDate &to) const;
    ListReportRequest reportRequest() const;
    report::Document buildDocument() const;
    void exportToExcel();

    QDateEdit *DateTimePicker1 = nullptr; // "起始日期"
    QDateEdit *DateTimePicker2 = nullptr; // "结束日期"

protected:
    int newColumnWidth(const OfferedColumn &column) const override;
    void selectAll() override;
    void clearAll() override;
    void preview() override;
    void print() override;
    void closeAndSave() override;
    void exportRows() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tickAll(bool ticked);
    ListColumnType typeOf(const QString &field) const;

    const AppState &m_state;
    QSqlDatabase m_db;
    QList<RangePrintField> m_fields;
    // The offered columns measured over every row of the catalogue, read once.
    mutable std::optional<QList<OfferedColumn>> m_measured;
};

} // namespace lectora
