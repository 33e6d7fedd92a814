#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace lectora {

// A table whose rows readers belong to by name: a reader carries the row's name in a field
// of his own, not its key, so a new name must reach him and a row he names must stay.
struct ReaderGroup
{
    const char *table; // the group's table
    const char *key; // its key field
    const char *name; // its name field
    const char *readerField; // the field of TSG_READER that carries the name
    const char *deletedElsewhere; // UTF-8: the row changed here is gone
    const char *inUse; // UTF-8: the refusal of a delete, "%1" the readers
};

// Departments: TSG_DZBM by code, named in a reader's BMNAME.
inline constexpr ReaderGroup kDepartmentGroup { .table = "TSG_DZBM",
    .key = "BMDH",
    .name = "BMMC",
    .readerField = "BMNAME",
    .deletedElsewhere = "这个部门已在别处被删除。",
    .inUse = "此部门还有%1个读者，不能删除。" };
// Reader types: TSG_LTCS by number, named in a reader's READLX.
inline constexpr ReaderGroup kReaderTypeGroup { .table = "TSG_LTCS",
    .key = "LXBH",
    .name = "LXMC",
    .readerField = "READLX",
    .deletedElsewhere = "这个读者类型已在别处被删除。",
    .inUse = "已经有%1个此类型的读者，不能删除此读者类型。" };

// What a save of a department or a reader type did.
struct GroupSaveOutcome
{
    bool ok = false; // written; else refused with `messages`
    QStringList messages; // validation messages, in the order they are shown
    QString focusField; // where the focus goes after a refusal
    QString statusText; // "写数据成功。"
    int readersUpdated = 0; // readers carried along by a change of name
};

// Writes `fields` (the key and the name among them) with `values` in one transaction: a
// new row when `originalKey` is empty, else over the row of that key, whose readers then
// follow a new name; `carry` runs after such a change for whatever else follows the row,
// in the same transaction. A row deleted at another station since it was read is refused
// with the group's message. Fills `out`; a failure of the engine throws and writes nothing.
void writeGroupRow(QSqlDatabase db, const ReaderGroup &group, const QStringList &fields,
    const QVariantList &values, const QString &originalKey, GroupSaveOutcome &out,
    const std::function<void()> &carry = {});

struct DeleteOutcome
{
    bool ok = false;
    int readers = 0; // readers that still use the row
    QString message; // why it was refused
};

// The readers of a row, counted by the name they carry.
int readersNaming(QSqlDatabase db, const ReaderGroup &group, const QString &name);
// Deletes the row of `key` when no reader names it; refuses, naming the count, otherwise.
// A failure of the engine throws.
DeleteOutcome deleteGroupRow(QSqlDatabase db, const ReaderGroup &group, const QString &key);

} // namespace lectora
