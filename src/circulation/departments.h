#pragma once

#include "circulation/reader_groups.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lectora {

// After the missing default type while no reader type exists yet: the window to open first.
inline const QString kNoReaderTypesYet
    = QStringLiteral("\n还没有任何读者类型：请先在“流通参数设置”中登记读者类型。");

// One row of TSG_DZBM.
struct Department
{
    QString BMDH; // code
    QString BMMC; // name; readers carry it in BMNAME
    QString LXBH; // default reader type
    QString BZ;
};

// Codes shorter than 4 characters are left-padded with "0" ("7" is "0007").
QString padDepartmentCode(const QString &typed);

QList<Department> readDepartments(QSqlDatabase db); // in name order
Department readDepartment(QSqlDatabase db, const QString &code); // empty BMDH when none

// The check on leaving the code field: an empty message when the code may be used.
// `originalCode` is the code of the row being edited (empty for a new row).
QString checkDepartmentCode(QSqlDatabase db, const QString &code, const QString &originalCode);

using DepartmentSaveOutcome = GroupSaveOutcome;

// Validates and writes a department (new when `originalCode` is empty). A new name is
// carried to the department's readers in the same transaction. A department deleted at
// another station since it was read is refused with a message. A failure of the engine
// throws, told after "写数据失败！".
DepartmentSaveOutcome saveDepartment(
    QSqlDatabase db, Department department, const QString &originalCode = {});

QString departmentDeleteQuestion(const QString &name);
// Deletes a department no reader belongs to; refuses, naming the count, otherwise. A
// failure of the engine throws.
DeleteOutcome deleteDepartment(QSqlDatabase db, const QString &code);

} // namespace lectora
