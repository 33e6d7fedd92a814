/*
 * Reads, checks, saves and deletes rows of TSG_DZBM. selectDepartments() is the one query behind
 * both readers, taking an optional WHERE and its bound values and always ordering by BMMC.
 * saveDepartment() checks the code through checkDepartmentCode(), pads it, and gathers a message
 * for each empty required field. It writes through writeGroupRow() only when no message was
 * gathered; deletion goes to deleteGroupRow() for kDepartmentGroup.
 */
#include "circulation/departments.h"

#include "platform/database_error.h"
#include "platform/sql_query.h"

#include <QSqlRecord>

namespace lectora {

namespace {

QList<Department> selectDepartments(
    QSqlDatabase db, const QString &where, const QVariantList &values)
{
    // `where` is spliced into the statement text while the values are bound; the callers here pass
    // either nothing or a fixed clause with one placeholder.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT BMDH, BMMC, LXBH, BZ FROM TSG_DZBM %1 ORDER BY BMMC").arg(where),
        values);
    QList<Department> list;
    while (q.next())
        list << Department { q.value(QStringLiteral("BMDH")).toString(),
            q.value(QStringLiteral("BMMC")).toString(), q.value(QStringLiteral("LXBH")).toString(),
            q.value(QStringLiteral("BZ")).toString() };
    return list;
}

} // namespace

QString padDepartmentCode(const QString &typed)
{
    const QString t = typed.trimmed();
    // The code is trimmed before padding, so " 7 " becomes "0007"; a code of four or more
    // characters is kept as typed.
    return t.size() < 4 ? t.rightJustified(4, QLatin1Char('0')) : t;
}

QList<Department> readDepartments(QSqlDatabase db)
{
    return selectDepartments(db, {}, {});
}

Department readDepartment(QSqlDatabase db, const QString &code)
{
    const auto list = selectDepartments(db, QStringLiteral("WHERE BMDH = ?"), { code });
    // No match yields a default Department, whose empty BMDH tells the caller that none was found.
    return list.isEmpty() ? Department {} : list.first();
}

QString checkDepartmentCode(QSqlDatabase db, const QString &code, const QString &originalCode)
{
    if (code.trimmed().isEmpty())
        return QStringLiteral("部门编号为空，请核实！,按ESC取消");
    const QString padded = padDepartmentCode(code);
    // The duplicate count is skipped when the padded code equals the edited row's own code, so
    // saving a row under its unchanged code is not refused.
    if (padded != originalCode
        && scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_DZBM WHERE BMDH = ?"), { padded })
                .toInt()
            > 0)
        return QStringLiteral("部门编号重复，请核实！,按ESC取消");
    return {};
}

DepartmentSaveOutcome saveDepartment(QSqlDatabase db, Department d, const QString &originalCode)
{
    // A failure of the engine is told after the window's own status text.
    return withLeadOnFailure(QStringLiteral("写数据失败！"), [&] {
        DepartmentSaveOutcome out;
        // A bad code returns at once with its single message. The name and type checks below both
        // run and add their messages, and the focus goes to the first field that failed.
        const QString codeMessage = checkDepartmentCode(db, d.BMDH, originalCode);
        if (!codeMessage.isEmpty()) {
            out.messages << codeMessage;
            out.focusField = QStringLiteral("BMDH");
            return out;
        }
        d.BMDH = padDepartmentCode(d.BMDH);
        if (d.BMMC.trimmed().isEmpty()) {
            out.messages << QStringLiteral("部门名称为空，请核实,按ESC取消！");
            out.focusField = QStringLiteral("BMMC");
        }
        if (d.LXBH.trimmed().isEmpty()) {
            // On the first day there is none to choose: the operator learns where to begin.
            out.messages << QStringLiteral("默认读者类型为空，请核实,按ESC取消！")
                    + (scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_LTCS")).toInt() == 0
                            ? kNoReaderTypesYet
                            : QString());
            if (out.focusField.isEmpty())
                out.focusField = QStringLiteral("LXBH");
        }
        if (!out.messages.isEmpty())
            return out;

        // Passing originalCode lets writeGroupRow() update the stored row, or add a new one when
        // it is empty.
        writeGroupRow(db, kDepartmentGroup, { "BMDH", "BMMC", "LXBH", "BZ" },
            { textValue(d.BMDH), textValue(d.BMMC), textValue(d.LXBH), textValue(d.BZ) },
            originalCode, out);
        return out;
    });
}

QString departmentDeleteQuestion(const QString &name)
{
    return QStringLiteral("确认删除部门\"%1\"记录吗?").arg(name);
}

DeleteOutcome deleteDepartment(QSqlDatabase db, const QString &code)
{
    return deleteGroupRow(db, kDepartmentGroup, code);
}

} // namespace lectora
