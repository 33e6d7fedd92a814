#pragma once

// The print-settings dialogs of the acquisition lists: one dialog configured per list
// (its settings section, the table whose dictionary fields it offers, the computed
// column, the filter, the sums and the title).

#include "acquisition/vouchers.h"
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
    OfferedColumn computed; // the computed column offered last; none without a field
    QString computedType = QStringLiteral("$"); // its dictionary type code
    QHash<QString, QString> typeCodes; // fields printed with another type than the table's
    QHash<QString, QString> captions; // offered fields captioned otherwise than the dictionary
    QString title;
    QString dateCaption; // before the date range
    int rangeDaysBack = 0; // the range starts this many days before its end
    bool titleEdit = false; // "标题", read from RPTTITLE and never written back
    bool escCloses = false; // Esc presses "关闭"
    bool registerRange = false; // also a range of summary register numbers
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

// The order list of the ordering window and the registration list of the acceptance
// window.
AcquisitionListMember orderListMember();
AcquisitionListMember registrationListMember();
// The distribution list of the distribution window.
AcquisitionListMember distributionListMember();
// The funds list of the purchase accounting window, for the kind its tab shows.
AcquisitionListMember fundsListMember(VoucherKind kind);

// The distribution rows entered in the date range.
BuiltStatement distributionListStatement(QSqlDatabase db, const ListFilter &filter);
// The vouchers of `kind` entered in the date range.
BuiltStatement fundsListStatement(VoucherKind kind, const ListFilter &filter);

// The totals the funds list prints under its amount, copies and titles columns, summed in
// fen over the vouchers of the range.
struct FundsTotals
{
    qint64 CGJE = 0; // fen
    qint64 FBS = 0;
    qint64 QKCS = 0;
};
FundsTotals fundsTotals(QSqlDatabase db, VoucherKind kind, const ListFilter &filter);
// The total of a column as printed: the amount "￥" with two decimals, counts as numbers;
// empty for other fields.
QString fundsTotalText(const FundsTotals &totals, const QString &field);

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
    void reject() override;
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

// The distribution list dialog of the distribution window.
class TFormtsgtsffdysz : public AcquisitionListPrintDialog
{
    Q_OBJECT
public:
    TFormtsgtsffdysz(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr)
        : AcquisitionListPrintDialog(distributionListMember(), state, db, parent)
    { }
};

// "经费打印设置": the funds list of the purchase accounting window's books or periodicals.
class TFormtsgjfdysz : public AcquisitionListPrintDialog
{
    Q_OBJECT
public:
    TFormtsgjfdysz(
        const AppState &state, QSqlDatabase db, VoucherKind kind, QWidget *parent = nullptr)
        : AcquisitionListPrintDialog(fundsListMember(kind), state, db, parent)
    { }
};

} // namespace lectora
