/*
 * Condition query of the write-off window: a query-builder dialog over the catalogue dictionary
 * whose statement joins catalogue records (TSG_TSGC) with their copies (TSG_TXM), one row per
 * copy. Each field pick raises that field's use count in fsysdata at once. Each activation first
 * compacts the counts when one has reached the limit, then reloads the offered fields. A field
 * without a TSG dictionary row switches to an extra barcode page, whose typed code is padded to 20
 * characters and bound as text.
 */
#include "catalog/write_off_condition_dialog.h"

#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/code_field.h"
#include "shell/guarded_action.h"
#include "shell/text_routines.h"

#include <QEvent>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QStackedWidget>
#include <QTableView>

namespace lectora {

namespace {

constexpr int kBarcodePage = 3; // after the three pages of ValuePage
constexpr int kBarcodeWidth = 20;
// A use count at or above this makes compactQueryUseCounts renumber.
constexpr int kUseCountLimit = 32767;

} // namespace

BuiltStatement copyQueryStatement(
    QSqlDatabase db, const QList<QueryCondition> &conditions, const QStringList &allowedFields)
{
    const QString head
        = QStringLiteral("SELECT A.*,B.* FROM tsg_tsgc A,tsg_txm B WHERE (A.SJHRK=B.SJHRK)");
    // With no condition the statement is the join alone, with nothing bound.
    if (conditions.isEmpty())
        return { head, {} };
    // The shared builder checks the fields and binds the values; its conditions are
    // bracketed here so an "or" never loosens the join.
    BuiltStatement built
        = buildQueryStatement(db, QStringLiteral("TSG_TSGC"), conditions, {}, allowedFields);
    const QString marker = QStringLiteral(" WHERE ");
    const qsizetype at = built.sql.indexOf(marker);
    if (at < 0)
        throw QueryBuildError { QStringLiteral("没有查询条件") };
    // Example: a built statement ending in "WHERE TITLE = ? OR ISBN = ?" becomes head + " AND
    // (TITLE = ? OR ISBN = ?)", with its bound values kept as they are.
    built.sql
        = head + QStringLiteral(" AND (") + built.sql.mid(at + marker.size()) + QLatin1Char(')');
    return built;
}

void countCopyQueryPick(QSqlDatabase db, const QString &dictTable, const QString &field)
{
    // Ffrequence is stored as text: it is cast to an integer, a null taken as 0, raised by one and
    // written back as text.
    execSql(db,
        QStringLiteral("UPDATE fsysdata SET Ffrequence = CAST(CAST(IFNULL(Ffrequence, '0') AS "
                       "INTEGER) + 1 AS TEXT) WHERE Fsystem = 'TSG' AND Ftable = ? AND Ffield = ?"),
        { dictTable, field });
}

bool compactQueryUseCounts(QSqlDatabase db, const QString &dictTable)
{
    const QString count = QStringLiteral("CAST(IFNULL(Ffrequence, '0') AS INTEGER)");
    // Below the limit nothing changes and no transaction is opened.
    if (scalar(db, QStringLiteral("SELECT MAX(%1) FROM fsysdata WHERE Ftable = ?").arg(count),
            { dictTable })
            .toLongLong()
        < kUseCountLimit)
        return false;
    QList<qlonglong> values;
    {
        // The distinct counts are read in ascending order, in their own scope, so this query is
        // finished before the transaction starts.
        QSqlQuery q = execSql(db,
            QStringLiteral("SELECT DISTINCT %1 AS C FROM fsysdata WHERE Ftable = ? ORDER BY C")
                .arg(count),
            { dictTable });
        while (q.next())
            values << q.value(QStringLiteral("C")).toLongLong();
    }
    Transaction transaction(db);
    qlonglong running = 0;
    for (const qlonglong value : std::as_const(values)) {
        // Each count that leaves a gap above the running value is lowered to running + 1. Example:
        // counts 0, 5 and 40000 become 0, 1 and 2, while 1, 2 and 3 stay. Later counts are larger,
        // so a lowered row is never matched by a later update.
        if (value > running + 1) {
            ++running;
            execSql(db,
                QStringLiteral("UPDATE fsysdata SET Ffrequence = ? WHERE Ftable = ? AND %1 = ?")
                    .arg(count),
                { QString::number(running), dictTable, value });
        } else {
            running = value;
        }
    }
    transaction.commit();
    return true;
}

QString copyQueryBarcode(const QString &typed)
{
    return PadNumber(typed.trimmed(), kBarcodeWidth);
}

WriteOffConditionDialog::WriteOffConditionDialog(
    const AppState &state, QSqlDatabase db, const CopyQueryRequest &request, QWidget *parent)
    : QueryBuilderDialog(QueryDialogLook { .objectName = QStringLiteral("Formtsg_sjzx"),
                             .pubDir = state.PubDir,
                             .okFromStart = true,
                             .centredTitles = false,
                             .pickOnActivation = true },
        QueryRequest { .dictTable = request.CopyQueryDictTable,
            .excludeFields = request.CopyQueryExcludeFields },
        request.CopyQueryTarget, db, parent)
{
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Edit1 goes onto nottime after the three value pages, at index kBarcodePage.
    nottime->addWidget(Edit1);
    m_enterMoves->watch(Edit1);
    // A label scanned is read back to its copy's code, or refused; a code typed keeps
    // its length (padded to 20 on leaving).
    setUpCopyCodeField(Edit1, copyCodeRule(state));
    onAction(Edit1, &QLineEdit::editingFinished, this,
        [this] { Edit1->setText(copyQueryBarcode(Edit1->text())); });
    // The fields are read once the barcode page exists, since picking a field may switch to it.
    reloadFields();
}

bool WriteOffConditionDialog::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        reloadFields();
    return QueryBuilderDialog::event(event);
}

void WriteOffConditionDialog::reloadFields()
{
    QList<QueryField> fields;
    QList<bool> hasRow;
    // Runs on every activation, so a failure is only logged (a message box would activate
    // the dialog again): the list stays as it was and a search still works.
    if (!runLoggingFailure(QStringLiteral("注销条件的字段表没有重读"), [&] {
            compactQueryUseCounts(m_db, m_request.dictTable);
            fields = loadQueryFields(m_db, m_request.dictTable, m_request.excludeFields);
            for (const QueryField &f : std::as_const(fields))
                hasRow << scalar(m_db,
                    QStringLiteral("SELECT 1 FROM fsysdata WHERE Fsystem = 'TSG' AND Ftable = ? "
                                   "AND Ffield = ?"),
                    { m_request.dictTable, f.field })
                              .isValid();
        }))
        return;
    // The flags and the offered list change together, so m_hasRow stays matched with m_fields by
    // index; on a failure both keep their old values.
    m_hasRow = hasRow;
    offerFields(fields);
}

void WriteOffConditionDialog::pickField(int index)
{
    if (index < 0 || index >= m_fields.size())
        return;
    const QueryField &field = m_fields.at(index);
    // A field without a dictionary row takes a typed barcode and its pick is not counted.
    if (!m_hasRow.value(index)) {
        nottime->setCurrentIndex(kBarcodePage);
        return;
    }
    const QString type = field.type.trimmed().toUpper();
    // The size check keeps out an empty or multi-letter type, which contains alone would accept as
    // a substring. Any other type leaves the page as it was, but its pick is still counted.
    if (QStringLiteral("ACDIN").contains(type) && type.size() == 1) {
        nottime->setCurrentIndex(int(valuePageOf(type)));
        // A field with no stored length gets the largest limit.
        editstr->setMaxLength(field.length > 0 ? field.length : 32767);
    }
    // A use count only orders the list; the pick itself stands.
    runLoggingFailure(
        kUseCountsNotKept, [&] { countCopyQueryPick(m_db, m_request.dictTable, field.field); });
}

QueryBuilderDialog::TypedValue WriteOffConditionDialog::typedValue() const
{
    if (nottime->currentIndex() == kBarcodePage)
        return { ValuePage::Str, copyQueryBarcode(Edit1->text()) }; // a text value
    return QueryBuilderDialog::typedValue();
}

BuiltStatement WriteOffConditionDialog::buildStatement(const QStringList &allowedFields)
{
    return copyQueryStatement(m_db, conditions().conditions(), allowedFields);
}

} // namespace lectora
