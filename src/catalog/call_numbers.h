#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

namespace lectora {

struct AppState;

// The numbering key a title's shelf number is given under: its class number ("1"), its
// first author ("2"), or one running sequence "LSH" (any other mode). Taken trimmed.
QString shelfNumberingKey(
    const QString &shelfNoMode, const QString &classNumber, const QString &firstAuthor);

// The part of a shelf number before its first "-" (the whole text without one), trimmed.
QString shelfNumberPart(const QString &shelfNumber);

// The next number under `key` for the current ShelfNoMode: one more than the highest
// registered, "1" when none is.
QString NextSequenceNo(QSqlDatabase db, const AppState &state, const QString &key);

// The call number of a title when it is saved: class/shelf[/volume]; with no shelf
// number the call number stays `currentCallNumber`.
QString formCallNumber(const QString &classNumber, const QString &shelfNumber,
    const QString &volume, const QString &currentCallNumber);

// Giving a shelf number while a title is edited: the window remembers the key when the
// operator enters the class-number or first-author field and asks on leaving it.
enum class ShelfNumberField { ClassNumber, FirstAuthor };
struct ShelfNumberOnLeave
{
    bool changed = false;
    QString shelfNumber; // the new PJH when changed
};
ShelfNumberOnLeave shelfNumberOnLeave(QSqlDatabase db, const AppState &state,
    ShelfNumberField field, const QString &rememberedKey, const QString &classNumber,
    const QString &firstAuthor, const QString &shelfNumber);

// What a title holds in the shelf-number register.
struct ShelfRegistration
{
    QString key;
    QString numberPart;
};

struct ShelfRegisterOutcome
{
    bool ok = true;
    QString message; // set when the number part is not a whole number
};

// Records a saved title's shelf number in the register (runs inside the caller's
// transaction). `before` is what the title held when its edit began, for a title that
// was already stored. Throws DbError when a row cannot be stored.
ShelfRegisterOutcome registerShelfNumber(QSqlDatabase db, const AppState &state,
    const ShelfRegistration &now, const std::optional<ShelfRegistration> &before);

// Gives a deleted title's number back (inside the deletion's transaction).
void releaseShelfNumber(QSqlDatabase db, const AppState &state, const ShelfRegistration &held);

// The titles that already hold numbers under a key ("图书馆种次信息浏览").
struct GivenNumberBrowse
{
    QString key;
    QString sql;
    QVariantList values;
    QString numberCaption; // "索书号" or "排架号"
};
GivenNumberBrowse givenNumberBrowse(
    const AppState &state, const QString &classNumber, const QString &firstAuthor);
QString givenNumberCountText(int titles);

} // namespace lectora
