#pragma once

#include "shell/menu_rights.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace lectora {

struct AppState;

// The template operator: his rights rows are the full menu tree that new operators copy.
// Nobody logs in as him and his code cannot be given to an operator.
inline const QString kTemplateOperatorCode = QStringLiteral("TREL");

// The rights rows of `operatorCode` at MENULEVEL `depth` whose BM begins with
// `parentBm`, in BM order. Top-level rows named "CZLINE" are left out.
QList<RightsRow> childRights(
    QSqlDatabase db, const QString &operatorCode, int depth, const QString &parentBm);

// Grants one node (its children keep their state). False when the row is missing.
bool grantRight(
    QSqlDatabase db, const QString &operatorCode, const QString &level, const QString &bm);
// Revokes a node and every row below it, at any depth. False when the node's row is
// missing, in which case nothing changes.
bool revokeRight(
    QSqlDatabase db, const QString &operatorCode, const QString &level, const QString &bm);

// Why the selected operator may not be deleted by the logged-in one (empty: he may).
QString operatorDeleteRefusal(
    QSqlDatabase db, const AppState &state, const QString &code, bool superUser);
// The question asked before an operator is deleted.
QString operatorDeleteQuestion(const QString &code, const QString &name);
// Deletes the account row and every rights row of the operator.
void deleteOperator(QSqlDatabase db, const QString &code);

// The first problem with a new operator's code and name (empty when there is none).
QString checkNewOperator(QSqlDatabase db, const QString &code, const QString &name);
// Adds the account row (empty password) and a copy of the template's rights rows, in
// one transaction. Throws DbError.
void addOperator(QSqlDatabase db, const QString &code, const QString &name, bool superUser);

// True when `typed` is the stored password of the operator's account row.
bool checkOperatorPassword(QSqlDatabase db, const QString &code, const QString &typed);
// Stores a new password for the operator's account row; false when there is none.
bool setOperatorPassword(QSqlDatabase db, const QString &code, const QString &password);

} // namespace lectora
