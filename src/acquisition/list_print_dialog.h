#pragma once

// The print-settings dialogs of the acquisition lists: one dialog configured per list
// (its settings section, the table whose dictionary fields it offers, the computed
// column, the filter, the sums and the title).

#include "shell/print_settings_dialog.h"
#include "shell/query_builder.h"

#include <QDate>
#include <QSqlDatabase>

#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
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
};

// One list of the family.
struct AcquisitionListMember
{
    QString objectName;
    QString caption = QStringLiteral("打印设置");
    QString section; // of the settings file
    QString dictTable; // whose dictionary fields are offered
    QStringList excluded; // fields not offered
    OfferedColumn computed; // the computed column offered last
    QString computedType = QStringLiteral("$"); // its dictionary type code
    QHash<QString, QString> typeCodes; // fields printed with another type than the table's
    QString title;
    QString dateCaption; // before the date range
    bool registerRange = false; // also a range of summary register numbers
    ListReportStyle style;
    // Prepares the rows of `filter` (a work table, when the list has one) and returns
    // the statement that reads them. Throws DbError.
    std::function<BuiltStatement(QSqlDatabase, const ListFilter &)> rows;
    // Drops what rows() made, after a preview or print.
    std::function<void(QSqlDatabase)> release;
};

// The order list of the ordering window and the registration list of the acceptance
// window.
AcquisitionListMember orderListMember();
AcquisitionListMember registrationListMember();

// The statement of the orders placed in the date range, with the amount FBS*YDJG,
// rounded to the fen, as SUMHJJE.
BuiltStatement orderListStatement(QSqlDatabase db, const ListFilter &filter);
// Makes the work table tsg_print anew in TSGTMP and fills it from the register rows that
// arrived in the date range and, when a first number is given, whose summary register
// number is at least the first and below the second (as numbers when both are digits,
// else as text; no upper bound when the second is empty). Returns the statement that
// reads it.
BuiltStatement fillRegistrationList(QSqlDatabase db, const ListFilter &filter);
void dropRegistrationList(QSqlDatabase db);

// The print settings as read, a damaged rows-per-page or margin taking its default.
PrintPageSettings readListSettings(const AppState &state, const QString &section);

class AcquisitionListPrintDialog : public PrintSettingsDialog
{
    Q_OBJECT
public:
    AcquisitionListPrintDialog(const AcquisitionListMember &member, const AppState &state,
        QSqlDatabase db, QWidget *parent = nullptr);

    const AcquisitionListMember &member() const { return m_member; }
    ListFilter filter() const;
    void setFilter(const ListFilter &filter);

    ListReportRequest reportRequest() const;
    // Lays the list out over its rows (the work table is dropped again).
    report::Document buildDocument();
    void exportTo(ExportTarget target);

    QDateEdit *DateTimePicker1 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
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

private:
    AcquisitionListMember m_member;
    const AppState &m_state;
    QSqlDatabase m_db;
    ListFieldTypes m_types;
};

// The order list dialog of the ordering window.
class TFormtsgtszdsz : public AcquisitionListPrintDialog
{
    Q_OBJECT
public:
    TFormtsgtszdsz(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr)
        : AcquisitionListPrintDialog(orderListMember(), state, db, parent)
    { }
};

// The registration list dialog of the acceptance window; `currentRegisterNumber` presets
// the upper summary register number.
class TFormtsgxsdjsz : public AcquisitionListPrintDialog
{
    Q_OBJECT
public:
    TFormtsgxsdjsz(const AppState &state, QSqlDatabase db, const QString &currentRegisterNumber,
        QWidget *parent = nullptr);
};

} // namespace lectora
