#pragma once

#include "shell/query_builder_dialog.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QSqlQueryModel;

namespace lectora {

struct AppState;

// What the write-off window hands its condition query.
struct CopyQueryRequest
{
    QString CopyQueryExcludeFields; // "^F1^F2^": fields not offered
    QString CopyQueryDictTable = QStringLiteral("TSG_TSGC"); // whose dictionary rows are offered
    QSqlQueryModel *CopyQueryTarget = nullptr; // the caller's list
};

// The catalogue fields the write-off window leaves out of its condition query.
inline const QString kWriteoffQueryExcludeFields = QStringLiteral(
    "^BBBC^BLCBM^BLTITLE^BMR^BMRQ^CBBZ^CBD^CBM^CBRQ^DGRQ^FBS^FCBM^FJ^FLMC^FYZ^HDFS^JS^KB^PH^PJH^"
    "SJHRK^TB^WXLX^XSZR^YJCS^ZD^ZPYZ^ZTC^");

// The catalogue records joined with their copies, one row per copy, under `conditions`
// (every typed value bound; fields only from `allowedFields`); all copies when there is
// no condition. No sort. Throws QueryBuildError.
BuiltStatement copyQueryStatement(
    QSqlDatabase db, const QList<QueryCondition> &conditions, const QStringList &allowedFields);

// One pick of a field: its use count in the dictionary goes up by one at once.
void countCopyQueryPick(QSqlDatabase db, const QString &dictTable, const QString &field);
// When a use count of the table's fields has reached 32767, renumbers the counts into a
// sequence without gaps in the same order. True when it renumbered.
bool compactQueryUseCounts(QSqlDatabase db, const QString &dictTable);

// A typed barcode as the barcode page gives it: left-padded with "0" to 20 characters.
QString copyQueryBarcode(const QString &typed);

// "数据查询" of the write-off window: conditions on catalogue fields, copies joined.
class WriteOffConditionDialog : public QueryBuilderDialog
{
    Q_OBJECT
public:
    WriteOffConditionDialog(const AppState &state, QSqlDatabase db, const CopyQueryRequest &request,
        QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // barcode, the fourth value page

    // Reads the offered fields again, most used first (every activation does).
    void reloadFields();

protected:
    bool event(QEvent *event) override;
    void pickField(int index) override;
    TypedValue typedValue() const override;
    BuiltStatement buildStatement(const QStringList &allowedFields) override;
    void storeUseCounts() override { } // every pick is stored at once

private:
    QList<bool> m_hasRow; // per offered field: a dictionary row of system "TSG"
};

} // namespace lectora
