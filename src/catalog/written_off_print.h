#pragma once

#include "shell/print_settings_dialog.h"

#include <QDate>
#include <QSqlDatabase>

#include <optional>

class QDateEdit;

namespace lectora {

struct AppState;

// The settings section of the write-off window and its list print.
inline const QString kWriteoffSection = QStringLiteral("TSGTSZX");

// The columns of the written-off list the operator can print, in dictionary order.
QList<OfferedColumn> writtenOffOfferedColumns(QSqlDatabase db);

// The report of the copies written off between `from` and `to`: the printed columns, a
// price column and the total price under them.
report::Report writtenOffReport(const ListReportRequest &request, qint64 totalFen);

// "打印设置" of the written-off copies: columns, page settings and a date range; prints,
// previews or exports the copies written off in the range with their total price.
class WrittenOffPrintDialog : public PrintSettingsDialog
{
    Q_OBJECT
public:
    WrittenOffPrintDialog(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    void setRange(const QDate &from, const QDate &to);
    ListReportRequest reportRequest() const;
    report::Document buildDocument() const;

    QDateEdit *DateTimePicker1 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;

    // Every way of closing keeps the settings.
    void done(int result) override;

protected:
    int newColumnWidth(const OfferedColumn &column) const override;
    void selectAll() override;
    void clearAll() override;
    void preview() override;
    void print() override;
    void closeAndSave() override;
    void exportRows() override;
    qreal extraTableWidth() const override;

private:
    void tickAll(bool ticked);

    const AppState &m_state;
    QSqlDatabase m_db;
    // The offered columns measured over every written-off copy, read once.
    mutable std::optional<QList<OfferedColumn>> m_measured;
};

} // namespace lectora
