#pragma once

// The print-settings dialogs of the list windows: one dialog configured per list (its
// settings section, the table whose dictionary fields it offers, the computed column,
// the filter, the sums and the title).

#include "shell/print_settings_dialog.h"
#include "shell/query_builder.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>

#include <functional>

#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QSqlQueryModel;

namespace lectora {

struct AppState;

// What the operator chose as the rows of a list.
struct ListFilter
{
    QDate from;
    QDate to;
    QString registerFrom; // summary register numbers; the upper one is excluded
    QString registerTo;
    int year = 0; // lists filtered by a year

    bool operator==(const ListFilter &) const = default;
};

// One list of the family.
struct ListPrintMember
{
    enum class Filter { DateRange, Year };
    enum class Escape { Cancels, PressesClose, Ignored };

    QString objectName;
    QString caption = QStringLiteral("打印设置");
    QString section; // of the settings file
    QString dictTable; // whose dictionary fields are offered
    QStringList excluded; // fields not offered
    OfferedColumn computed; // the computed column offered last; none without a field
    QString computedType = QStringLiteral("$"); // its dictionary type code
    QHash<QString, QString> typeCodes; // fields printed with another type than the table's
    QHash<QString, QString> captions; // offered fields captioned otherwise than the dictionary
    QString title;
    bool titleEdit = false; // "标题", read from RPTTITLE and never written back
    Filter filter = Filter::DateRange;
    QString dateCaption; // before the date range, or before the year
    int rangeDaysBack = 0; // the date range starts this many days before its end
    bool registerRange = false; // also a range of summary register numbers
    bool exportable = true; // "导出"
    Escape escape = Escape::Cancels;
    ListReportStyle style;
    // Prepares the rows of `filter` (a work table, when the list has one) and returns
    // the statement that reads them. Throws DbError.
    std::function<BuiltStatement(QSqlDatabase, const ListFilter &)> rows;
    // Drops what rows() made, after a preview or print.
    std::function<void(QSqlDatabase)> release;
    // Adds what the list prints beyond the ruled table (a range line, totals of its own).
    // Throws DbError.
    std::function<void(report::Report &, QSqlDatabase, const ListFilter &)> finish;
};

// The print settings as read, a damaged rows-per-page or margin taking its default.
PrintPageSettings readListSettings(const AppState &state, const QString &section);

class ListFamilyPrintDialog : public PrintSettingsDialog
{
    Q_OBJECT
public:
    ListFamilyPrintDialog(const ListPrintMember &member, const AppState &state, QSqlDatabase db,
        QWidget *parent = nullptr);

    ListFilter filter() const;
    void setFilter(const ListFilter &filter);

    ListReportRequest reportRequest() const;
    // Lays the list out over its rows (the work table is dropped again).
    report::Document buildDocument();
    void exportTo(ExportTarget target);

    QDateEdit *DateTimePicker1 = nullptr; // only with a date range
    QDateEdit *DateTimePicker2 = nullptr;
    QSpinBox *SpinEditYear = nullptr; // only with a year
    QLineEdit *Editzdh1 = nullptr; // only with a register range
    QLineEdit *Editzdh2 = nullptr;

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
    // `column` with the width of its widest value among the rows of the current filter.
    OfferedColumn measured(const OfferedColumn &column) const;

    ListPrintMember m_member;
    const AppState &m_state;
    QSqlDatabase m_db;
    ListFieldTypes m_types;
    // The offered columns measured over the rows of m_measuredFor, read once per year.
    mutable QList<OfferedColumn> m_measured;
    mutable std::optional<ListFilter> m_measuredFor;
};

} // namespace lectora
