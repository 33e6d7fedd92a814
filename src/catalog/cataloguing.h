#pragma once

#include "catalog/call_numbers.h"
#include "catalog/unsaved_titles.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace lectora {

struct AppState;

// A catalogue record being edited: field name (upper case) to value.
using CatalogueRecord = QVariantMap;

// --- Checks ------------------------------------------------------------------------

// A class number starts with a main class letter: "A" to "Z" but not "L", "M", "W", "Y".
bool isValidClassNumber(const QString &classNumber);

struct CatalogueCheck
{
    bool ok = true;
    QString message;
    QString focusField; // "FBS" (the copies button), "TITLE" or "FLH"
};
// The checks of a save, in their order, on the texts of the edit controls.
CatalogueCheck checkCatalogueRecord(const CatalogueRecord &record);

// ISBN check: ISBN-10 (check character 0-9 or X, weights 10..1, modulo 11) and ISBN-13
// (prefix 978 or 979, weights 1 and 3, modulo 10), with or without hyphens.
struct IsbnCheck
{
    bool valid = false;
    // The key of the publisher table's ISBN column ("7-04"): from the hyphens as typed, or
    // by the group's publisher ranges for an ISBN without them; empty when the group's
    // ranges are unknown.
    QString publisherPrefix;
};
IsbnCheck checkIsbn(const QString &isbn);
inline const QString kTitleKeyTaken = QStringLiteral("该记录的关键字已被其他图书使用，不能保存！");
inline const QString kIsbnWrongQuestion = QStringLiteral("  ISBN号错误，是否保存？    ");

// --- Duplicate check and new-book pick ---------------------------------------------

struct CatalogueSearch
{
    QString title; // TITLE contains
    QString author; // DYZRZ contains
    QString isbn; // ISBN contains
    QString series; // CBM contains
};

struct SearchStatement
{
    QString sql;
    QVariantList values;
};

// Every field of the catalogue for the titles like the one about to be catalogued.
SearchStatement duplicateCheckStatement(const CatalogueSearch &search);
// Every field of the new-book register rows not yet catalogued.
SearchStatement newBookStatement(const CatalogueSearch &search);

// --- Starting a record -------------------------------------------------------------

// A title added with "增加"; with `copyPrevious` the previous record's descriptive
// fields are carried over.
CatalogueRecord newTitleRecord(
    const AppState &state, const CatalogueRecord &previous, bool copyPrevious);
// A title typed into a search dialog that found nothing.
CatalogueRecord typedTitleRecord(const AppState &state, const CatalogueSearch &search);
// A title taken over from a new-book register row; its save marks the row catalogued.
CatalogueRecord recordFromNewBook(const AppState &state, const QSqlRecord &registerRow);
// A new title copied from a catalogued one found by the duplicate check.
CatalogueRecord recordFromDuplicate(const AppState &state, const QSqlRecord &found);

// --- Saving, cancelling, deleting --------------------------------------------------

// Where a title record window keeps its records. The catalogue holds its titles in
// TSG_TSGC and their copies in TSG_TXM; the retrospective conversion stages its records in
// TSG_SMYB and their copies in TSG_YBTXM. Both share one layout, one way of being saved and
// cancelled, one call number and the accession numbers of TSG_TXMCK; only a catalogued
// title holds its shelf number in the register.
struct TitleTables
{
    QString records;
    QString copies;
    CopiesOf kind = CopiesOf::Title;
    bool registersShelfNumbers = true;

    static TitleTables catalogue();
    static TitleTables staged();
};

// What a record's value is stored as: empty text as NULL, dates as "YYYY-MM-DD",
// booleans as 0/1, money rounded to the fen.
QVariant storedValue(const QString &field, const QVariant &value);
// True when `table` holds a row with this key.
bool titleRowStored(QSqlDatabase db, const QString &table, const QString &key);
// Updates the stored row of the record's SJHRK, or inserts it naming `operatorName` as its
// cataloguer (BMR). Only the table's own columns are written, never its row number.
void writeTitleRow(QSqlDatabase db, const QString &table, CatalogueRecord &record, bool stored,
    const QString &operatorName);

// The numbering key and shelf-number part a record holds in the shelf-number register.
ShelfRegistration shelfRegistrationOf(const AppState &state, const CatalogueRecord &record);

struct CatalogueSaveRequest
{
    CatalogueRecord record;
    // The numbering key and shelf-number part the title had when its edit began.
    std::optional<ShelfRegistration> before;
    // The title was taken from the new-book register: its row becomes catalogued.
    bool markNewBook = false;
    // The record is a new title: a stored title with the same key is never overwritten.
    bool adding = false;
};

struct CatalogueSaveOutcome
{
    enum class Status { Saved, Refused }; // a failure of the engine throws
    Status status = Status::Saved;
    QString message; // a check's message or the shelf-number message
    QString focusField;
    bool newBookMarked = false;
    CatalogueRecord record; // as stored, with its call number
};

// Checks the record, forms its call number, registers its shelf number (where `tables`
// keep a register), stores it and marks its new-book row, all in one transaction: nothing
// is stored unless all succeed. A new record whose key another record took meanwhile is
// refused with kTitleKeyTaken. The cataloguer (BMR) is the operator on every insert.
CatalogueSaveOutcome saveTitleRecord(QSqlDatabase db, const AppState &state,
    const TitleTables &tables, const CatalogueSaveRequest &request);

// Cancelling a record that was never stored removes the copies and accession numbers
// entered for it. A failure throws and changes nothing: the copies stay noted, and the
// next opening of the window removes them.
void discardUnsavedTitle(QSqlDatabase db, const TitleTables &tables, const QString &key);

QString deleteTitleQuestion(const QString &title);

struct DeleteTitleOutcome
{
    enum class Status { Deleted, Lent };
    Status status = Status::Deleted;
    QString message;
};
// Deletes a title with its copies, accession numbers and shelf number, in one
// transaction; refused while a copy is lent. A failure of the engine throws, told after
// "    馆藏数据删除失败！  ".
DeleteTitleOutcome deleteCatalogueRecord(
    QSqlDatabase db, const AppState &state, const QString &titleKey);

// --- Locate ------------------------------------------------------------------------

struct LocateTarget
{
    QString field;
    QString value;
};
// The row a typed barcode leads to: the copy's title (field "SJHRK") when the padded
// barcode is a copy's, else the padded text as a value of the caller's field.
LocateTarget locateByBarcode(
    QSqlDatabase db, const AppState &state, const QString &typed, const QString &callerField);

} // namespace lectora
