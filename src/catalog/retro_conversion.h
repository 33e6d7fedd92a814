#pragma once

#include "catalog/cataloguing.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lectora {

struct AppState;

// Staged records of the retrospective conversion live in TSG_SMYB (the catalogue's
// fields; XSZR means "transferred") and their copies in TSG_YBTXM; their accession numbers
// share TSG_TXMCK with the catalogue.

// --- Starting a staged record ------------------------------------------------------

// A record added with "增加": as in cataloguing, but the arrival date is always WorkDate.
CatalogueRecord newStagedRecord(
    const AppState &state, const CatalogueRecord &previous, bool copyPrevious);
// A record taken from the new-book register: not yet transferred.
CatalogueRecord stagedRecordFromNewBook(const AppState &state, const QSqlRecord &registerRow);

// --- Saving, cancelling, deleting --------------------------------------------------

// A staged record is saved and cancelled as a catalogued title is: saveTitleRecord and
// discardUnsavedTitle over TitleTables::staged(), which registers no shelf number.

inline const QString kStagedDeleteFailed = QStringLiteral("    预编数据删除失败！  ");

// Deletes a staged record with its staged copies and their accession numbers in one
// transaction. Numbers that a catalogued copy holds (after a transfer) stay registered.
// A failure of the engine throws, told after kStagedDeleteFailed, and deletes nothing.
void deleteStagedRecord(QSqlDatabase db, const QString &key);

// --- Transfer ----------------------------------------------------------------------

inline const QString kTransferDone = QStringLiteral("转库成功!");
inline const QString kTransferRepeatQuestion = QStringLiteral("该书已转库，是否重复转库？");
inline const QString kTransferNoCataloguingDate
    = QStringLiteral("  当前记录的编目日期为空，系统无法转库，请补上！");
inline const QString kTransferNoArrivalDate
    = QStringLiteral("  当前记录的到馆日期为空，系统无法转库，请补上！");
// The title of the two date messages.
inline const QString kTransferDateTitle = QStringLiteral("Vantry软件");

struct TransferOutcome
{
    enum class Status {
        Transferred,
        Refused, // a date is missing (message and focus field) or unreadable (no message)
        NeedsConfirmation, // already transferred: ask, then call again with repeat set
    }; // a failure of the engine throws, and nothing was written
    Status status = Status::Transferred;
    QString message;
    QString focusField; // "BMRQ" or "DGRQ"
    int copiesAdded = 0;
};

// Moves a staged record with its copies into the catalogue in one transaction. The first
// transfer inserts the catalogue record (every field the catalogue has, XSZR false) and
// the copies with their locations, and marks the staged record transferred. A record
// already transferred, or whose key the catalogue already holds, needs `repeat`: then
// only the copies not yet catalogued are added and the catalogue's copy count follows.
TransferOutcome transferStagedRecord(QSqlDatabase db, const QString &key, bool repeat);

// --- Cataloguers -------------------------------------------------------------------

// The operators' names (account rows of tsgyh) in table order.
QStringList cataloguerNames(QSqlDatabase db);

// The condition on TSG_SMYB of the staged records shown: all (empty), or one
// cataloguer's, or only his untransferred ones.
SearchStatement stagedRecordsCondition(const QString &cataloguer, bool untransferredOnly);

struct CataloguerCount
{
    QString cataloguer; // BMR
    int records = 0; // GS
};
// Staged records with a title catalogued between the two dates (both included), per
// cataloguer who is one of the operators.
QList<CataloguerCount> countByCataloguer(QSqlDatabase db, const QDate &from, const QDate &to);

} // namespace lectora
