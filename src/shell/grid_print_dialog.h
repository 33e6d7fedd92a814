#pragma once

#include "shell/print_settings_dialog.h"

#include <QString>

#include <optional>

class QSqlQueryModel;
class QTableView;

namespace lectora {

struct AppState;

// What a list window hands the grid print dialog.
struct GridPrintParams
{
    QString GridPrintKey; // section of the settings file
    QTableView *GridPrintGrid = nullptr; // its columns are offered
    QSqlQueryModel *GridPrintQuery = nullptr; // the rows printed and exported
    QString GridPrintTitle; // the report title
    // The table the rows were read from, when it declares their types ("TMP..." in TSGTMP).
    QString GridPrintTable {};
    // The report form printed on; its no-sums form for results that carry their own
    // totals.
    ListReportStyle style = WrittenOffListForm::style();
};

// The slimmer list print dialog: the caller's title, the report form of its caller
// (WrittenOffListForm unless told), settings read each time the dialog becomes active and written
// before every preview or print and on "关闭".
class GridPrintDialog : public PrintSettingsDialog
{
    Q_OBJECT
public:
    GridPrintDialog(const GridPrintParams &params, const AppState &state, QSqlDatabase db,
        QWidget *parent = nullptr);

    // Refills the field list from the grid and the choices from the settings.
    void FormActivate();

    report::Document buildDocument() const;
    ListReportRequest reportRequest() const;
    void saveSettings();
    void exportToExcel();

protected:
    int newColumnWidth(const OfferedColumn &column) const override;
    void selectAll() override;
    void clearAll() override;
    void preview() override;
    void print() override;
    void closeAndSave() override;
    void exportRows() override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QList<OfferedColumn> gridOffered() const;
    void tickAll(bool ticked);

    GridPrintParams m_params;
    const AppState &m_state;
    ListFieldTypes m_types;
    std::optional<QList<OfferedColumn>> m_listed; // the grid's columns, measured once
};

} // namespace lectora
