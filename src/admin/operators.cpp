/*
 * Keeps operator accounts and their menu rights in the one tsgyh table, told apart by BJ: '1' rows
 * are accounts (MENUCODE holds the name, BM the password hash, USEBJ the super-user flag) and '0'
 * rows are rights (MENULEVEL, BM tree code, USEBJ granted). New operators get a copy of the
 * template operator's '0' rows. Rights are granted one node at a time and revoked for a whole
 * subtree. Passwords are found and rewritten through the first account row in Mey order.
 */
#include "operators.h"

#include "platform/database_error.h"
#include "platform/operator_error.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/passwords.h"

#include <QSqlQuery>

namespace lectora {

namespace {
// Counts only rights rows ('0'), matching code, level and tree code exactly.
bool rightsRowExists(QSqlDatabase db, const QString &code, const QString &level, const QString &bm)
{
    return scalar(db,
               QStringLiteral("SELECT COUNT(*) FROM tsgyh WHERE BJ = '0' AND USERNAME = ? "
                              "AND MENULEVEL = ? AND BM = ?"),
               { code, level, bm })
               .toInt()
        > 0;
}
} // namespace

QList<RightsRow> childRights(
    QSqlDatabase db, const QString &operatorCode, int depth, const QString &parentBm)
{
    // MENULEVEL is stored as text, so the depth is turned into its digit for the comparison.
    const QString level = QString::number(depth);
    QList<RightsRow> rows;
    // Filters the operator's loaded rows in memory; an empty parentBm matches every row of the
    // level.
    for (const RightsRow &row : loadRightsRows(db, operatorCode)) {
        // A tree code is compared exactly: the first characters of a child's code are
        // its parent's.
        if (row.level != level || !row.bm.startsWith(parentBm))
            continue;
        if (depth == 0 && row.caption == QLatin1String("CZLINE"))
            continue;
        rows << row;
    }
    return rows;
}

bool grantRight(
    QSqlDatabase db, const QString &operatorCode, const QString &level, const QString &bm)
{
    // Sets only this row; granted or revoked children keep their USEBJ.
    QSqlQuery q = execSql(db,
        QStringLiteral("UPDATE tsgyh SET USEBJ = 1 WHERE BJ = '0' AND USERNAME = ? "
                       "AND MENULEVEL = ? AND BM = ?"),
        { operatorCode, level, bm });
    return q.numRowsAffected() > 0;
}

bool revokeRight(
    QSqlDatabase db, const QString &operatorCode, const QString &level, const QString &bm)
{
    Transaction transaction(db);
    // Returns before commit when the node is missing, so the UPDATE never runs on a gone row.
    if (!rightsRowExists(db, operatorCode, level, bm))
        return false;
    // Levels are single digits kept as text, so they compare as text; every deeper row
    // of the subtree starts with the node's code.
    execSql(db,
        QStringLiteral("UPDATE tsgyh SET USEBJ = 0 WHERE BJ = '0' AND USERNAME = ? "
                       "AND MENULEVEL >= ? AND MENULEVEL <= '5' "
                       "AND substr(IFNULL(BM, ''), 1, ?) = ?"),
        { operatorCode, level, bm.size(), bm });
    transaction.commit();
    return true;
}

QString operatorDeleteRefusal(
    QSqlDatabase db, const AppState &state, const QString &code, bool superUser)
{
    // Compared without case, as the other code lookups here are.
    if (code.compare(state.OperatorCode, Qt::CaseInsensitive) == 0)
        return QStringLiteral("不能删除当前登录用户!");
    // Counts granted account rows; a super user may go only while at least one other stays.
    if (superUser
        && scalar(db, QStringLiteral("SELECT COUNT(*) FROM tsgyh WHERE BJ = '1' AND USEBJ = 1"))
                .toInt()
            <= 1)
        return QStringLiteral("只有一个超级用户不允许删除!");
    return {};
}

QString operatorDeleteQuestion(const QString &code, const QString &name)
{
    return QStringLiteral("确认删除当前用户\"") + code + QLatin1Char(' ') + name
        + QStringLiteral("\"吗?");
}

void deleteOperator(QSqlDatabase db, const QString &code)
{
    // Matches on USERNAME alone, so account and rights rows go together.
    execSql(db, QStringLiteral("DELETE FROM tsgyh WHERE USERNAME = ?"), { code });
}

QString checkNewOperator(QSqlDatabase db, const QString &code, const QString &name)
{
    const QString trimmed = code.trimmed();
    // Checks run in this order and the first failure is returned: duplicate code, template code,
    // empty name, empty code.
    if (scalar(db,
            QStringLiteral("SELECT COUNT(*) FROM tsgyh WHERE BJ = '1' AND UPPER(USERNAME) = "
                           "UPPER(?)"),
            { trimmed })
            .toInt()
        > 0)
        return QStringLiteral("用户代号重复!");
    if (trimmed.toUpper() == kTemplateOperatorCode)
        return QStringLiteral("不允许使用\"") + code + QStringLiteral("\"!");
    if (name.trimmed().isEmpty())
        return QStringLiteral("未输入用户名称!");
    if (trimmed.isEmpty())
        return QStringLiteral("未输入用户代号!");
    return {};
}

void addOperator(QSqlDatabase db, const QString &code, const QString &name, bool superUser)
{
    // The empty password's hash; an empty hash throws before anything is written.
    const QString hash = EncodePassword(QString());
    if (hash.isEmpty())
        throw OperatorError(QStringLiteral("口令不能加密，用户%1没有增加。").arg(code.trimmed()));
    // The account and its rights go in together, so a failure never leaves an operator
    // without menus.
    Transaction transaction(db);
    execSql(db,
        QStringLiteral("INSERT INTO tsgyh (BJ, USERNAME, MENUCODE, BM, USEBJ, HASSUB) "
                       "VALUES ('1', ?, ?, ?, ?, 0)"),
        { code.trimmed(), textValue(name), hash, superUser ? 1 : 0 });
    // Copies the template's '0' rows under the new code, keeping each row's USEBJ and HASSUB.
    execSql(db,
        QStringLiteral("INSERT INTO tsgyh (BJ, USERNAME, MENULEVEL, BM, MENUNAME, HASSUB, USEBJ, "
                       "MENUCODE) SELECT '0', ?, MENULEVEL, BM, MENUNAME, HASSUB, USEBJ, MENUCODE "
                       "FROM tsgyh WHERE BJ = '0' AND USERNAME = ? ORDER BY MENULEVEL, BM"),
        { code.trimmed(), kTemplateOperatorCode });
    transaction.commit();
}

bool checkOperatorPassword(QSqlDatabase db, const QString &code, const QString &typed)
{
    // The lowest Mey row decides when several account rows match the code without case.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT BM FROM tsgyh WHERE BJ = '1' AND UPPER(USERNAME) = UPPER(?) "
                       "ORDER BY Mey LIMIT 1"),
        { code });
    if (!q.next())
        return false;
    return PasswordMatches(q.value(QStringLiteral("BM")).toString(), typed);
}

bool setOperatorPassword(QSqlDatabase db, const QString &code, const QString &password)
{
    const QVariant mey = scalar(db,
        QStringLiteral("SELECT Mey FROM tsgyh WHERE BJ = '1' AND UPPER(USERNAME) = UPPER(?) "
                       "ORDER BY Mey LIMIT 1"),
        { code });
    if (!mey.isValid())
        return false;
    const QString hash = EncodePassword(password);
    if (hash.isEmpty())
        throw OperatorError(QStringLiteral("口令不能加密，用户%1的口令没有改动。").arg(code));
    // Writes through Mey, so only the one row found above changes.
    execSql(db, QStringLiteral("UPDATE tsgyh SET BM = ? WHERE Mey = ?"), { hash, mey });
    return true;
}

} // namespace lectora
