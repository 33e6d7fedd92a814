#pragma once

#include "circulation/lent_copies_condition.h"
#include "shell/query_builder_dialog.h"

#include <QDialog>
#include <QSqlDatabase>

#include <optional>

class QSqlQueryModel;

namespace lectora {

// What the lent-copies tab hands its condition builder.
struct LentCopiesRequest
{
    QString dictTable; // the fsysdata table whose fields are offered ("TSG_TSGC")
    QString excludeFields; // fields not offered, each followed by "^"
};

// "数据查询" of the lent copies: conditions on the catalogue fields of the titles of the
// copies out on loan, run into the caller's query model.
class LentCopiesConditionDialog : public QueryBuilderDialog
{
    Q_OBJECT
public:
    // `target` is the caller's model: filled after a good search, cleared when the
    // operator cancels. `pubDir` is where the wait box finds its animation.
    LentCopiesConditionDialog(const LentCopiesRequest &request, QSqlQueryModel *target,
        QSqlDatabase db, const QString &pubDir, QWidget *parent = nullptr);

protected:
    void pickField(int index) override;
    void conditionAdded(int index) override;
    BuiltStatement buildStatement(const QStringList &allowedFields) override;
    QStringList rowKeys() const override { return lentCopyKeys(); }
    void showResultColumns() override;
    void storeUseCounts() override;
};

// Shows the builder modally. Returns the statement whose rows the caller's model holds,
// or nothing when the operator cancelled or never searched (the model is then cleared).
std::optional<BuiltStatement> runLentCopiesQuery(QWidget *parent, const LentCopiesRequest &request,
    QSqlQueryModel *target, QSqlDatabase db, const QString &pubDir);

} // namespace lectora
