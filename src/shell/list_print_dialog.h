#pragma once

#include "platform/interaction.h"
#include "shell/computed_columns.h"
#include "shell/print_settings_dialog.h"

#include <QSqlDatabase>
#include <QString>

class QSqlQueryModel;
class QTableView;

namespace lectora {

struct AppState;

// What a list window hands the list print dialog.
struct ListPrintParams
{
    QString ListPrintKey; // section of the settings file for this list
    QTableView *ListPrintGrid = nullptr; // its columns are offered
    QSqlQueryModel *ListPrintQuery = nullptr; // the rows printed and exported
    QString ListPrintTitle; // default report title
    QString ListPrintTable; // a table that must exist ("TMP..." in TSGTMP, else in TSG)
    bool ListPrintSums = true; // false: the report's no-sums form, without a summary band
    bool ListPrintExport = true; // false: no export button
};

// Told when "打印" finds no rows to print.
inline const QString kMsgNoPrintRows = QStringLiteral("当前无打印记录，请先选择打印记录");

// The list print dialog: columns, widths, page settings and title of a list, kept per
// list and written when the operator closes it with "关闭"; previews, prints or exports
// the rows as a ruled table on the RecommendationListForm report.
class ListPrintDialog : public PrintSettingsDialog
{
    Q_OBJECT
public:
    // Throws DbError when ListPrintTable names no table.
    ListPrintDialog(const ListPrintParams &params, const AppState &state, QSqlDatabase db,
        QWidget *parent = nullptr);

    // Creates the dialog, runs it modally and frees it; a missing table is told to the
    // operator and the dialog does not open.
    static int run(
        const ListPrintParams &params, const AppState &state, QSqlDatabase db, QWidget *parent);
    // "打印" of a list window: runs the dialog over the list of `params` when `open` and not
    // empty; else tells the operator so (kMsgNoPrintRows, under `refusalTitle`).
    static void printOrRefuse(QWidget *window, bool open, const ListPrintParams &params,
        const AppState &state, QSqlDatabase db, const QString &refusalTitle = kMessageTitle);

    // The report of the current choices over the printed rows.
    report::Document buildDocument() const;
    ListReportRequest reportRequest() const;

    void exportToExcel();
    void exportToWord();

protected:
    int newColumnWidth(const OfferedColumn &column) const override;
    void selectAll() override;
    void clearAll() override;
    void preview() override;
    void print() override;
    void closeAndSave() override;
    void exportRows() override;

private:
    QList<OfferedColumn> gridOffered() const;

    ListPrintParams m_params;
    // The grid's columns measured once, when the dialog opens: the list does not change
    // while it is up, and "全选" and "清除" start from them again.
    QList<OfferedColumn> m_listed;
    const AppState &m_state;
    QSqlDatabase m_db;
    ListFieldTypes m_types;
    ComputedColumns m_computed;
};

} // namespace lectora
