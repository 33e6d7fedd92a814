#include "circulation/lent_copies_condition_dialog.h"

#include "circulation/computed_grid_model.h"
#include "platform/database_error.h"
#include "platform/interaction.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/wait_box.h"

#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>

#include <memory>

namespace lectora {

LentCopiesConditionDialog::LentCopiesConditionDialog(const LentCopiesRequest &request,
    QSqlQueryModel *target, QSqlDatabase db, const QString &pubDir, QWidget *parent)
    : QueryBuilderDialog(QueryDialogLook { .objectName = QStringLiteral("Formtsgjcsjquery"),
                             .pubDir = pubDir,
                             .doubleClickAccepts = false },
        QueryRequest { .dictTable = request.dictTable, .excludeFields = request.excludeFields },
        target, db, parent)
{
    // Counts that reached the shared builder's ceiling are closed up first, so the
    // dictionary keeps its order and room to count on; the list is then read afresh so
    // the counts written back at the end are the renumbered ones.
    QList<QueryField> fields = loadQueryFields(db, request.dictTable, request.excludeFields);
    if (highestUseCount(fields) >= 32767) {
        // The counts only order the field list; the search works without them.
        runLoggingFailure(kUseCountsNotKept, [&] {
            if (renumberUseCounts(db, request.dictTable))
                fields = loadQueryFields(db, request.dictTable, request.excludeFields);
        });
    }
    offerFields(fields);

    // Going back to the conditions shows the wait box for a moment, as the search does.
    onAction(PageControl1, &QTabWidget::currentChanged, this, [pubDir](int page) {
        if (page == 1)
            return;
        std::unique_ptr<WaitBox> wait(ShowWaitBox(
            QStringLiteral("FINDCOMPUTER"), QStringLiteral("正在进行查询,请稍侯..."), pubDir));
    });
}

void LentCopiesConditionDialog::pickField(int index)
{
    // The pick is counted only when its condition is added.
    if (index >= 0 && index < m_fields.size())
        showValuePageOf(m_fields.at(index));
}

void LentCopiesConditionDialog::conditionAdded(int index)
{
    countLentCopyFieldPick(m_fields[index]);
}

BuiltStatement LentCopiesConditionDialog::buildStatement(const QStringList &allowedFields)
{
    return lentCopiesStatement(m_db, m_request.dictTable, conditions().conditions(), allowedFields);
}

void LentCopiesConditionDialog::showResultColumns()
{
    const GridDictionary dict = GridDictionary::load(m_db, m_request.dictTable);
    const int gridWidth = DBGridcxjg->viewport()->width();
    QList<GridColumn> columns;
    for (const QString &field : lentCopyColumns()) {
        const auto row = dict.find(field);
        int width = qBound(64, (row ? row->length : 10) * 6, 240);
        if (width > gridWidth - 5)
            width = gridWidth / 3 * 2;
        const QString title
            = field == QLatin1String("TXMBH") ? QStringLiteral("条形码") : dict.captionOf(field);
        columns << GridColumn { field, title, width };
    }
    applyGridColumns(DBGridcxjg, columns);
}

void LentCopiesConditionDialog::storeUseCounts()
{
    // The counts only order the field list; the search is never lost for them.
    runLoggingFailure(
        kUseCountsNotKept, [this] { saveQueryUseCounts(m_db, m_request.dictTable, m_fields); });
}

std::optional<BuiltStatement> runLentCopiesQuery(QWidget *parent, const LentCopiesRequest &request,
    QSqlQueryModel *target, QSqlDatabase db, const QString &pubDir)
{
    LentCopiesConditionDialog dialog(request, target, db, pubDir, parent);
    Interaction::current().exec(dialog);
    if (!dialog.isOpen())
        target->clear();
    return dialog.statement();
}

} // namespace lectora
