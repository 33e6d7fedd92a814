/*
 * Keeps the shelf-number register TSG_ZCHK, whose rows hold a numbering key in FLH, a number in XH
 * and the numbering mode in ZCBZ, so each mode keeps its own sequences. shelfNumberingKey picks
 * the key for the mode, and NextSequenceNo offers one past the highest number registered under it.
 * shelfNumberOnLeave decides, while a title is edited, whether a new shelf number is due.
 * registerShelfNumber and releaseShelfNumber add and remove a title's row as it is saved or
 * deleted, and givenNumberBrowse builds the query that lists numbers already given.
 */
#include "call_numbers.h"

#include "platform/sql_query.h"
#include "shell/app_state.h"

namespace lectora {

namespace {

const QString kRunningKey = QStringLiteral("LSH");

// Null and empty keys are one key (an anonymous work has no first author).
const QString kSameKey = QStringLiteral("IFNULL(FLH, '') = ?");

// The number part as the register's integer, when it is one.
std::optional<int> registerNumber(const QString &numberPart)
{
    if (numberPart.isEmpty())
        return std::nullopt;
    for (const QChar ch : numberPart)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int value = numberPart.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString shelfNumberingKey(
    const QString &shelfNoMode, const QString &classNumber, const QString &firstAuthor)
{
    if (shelfNoMode == QLatin1String("1"))
        return classNumber.trimmed();
    if (shelfNoMode == QLatin1String("2"))
        return firstAuthor.trimmed();
    return kRunningKey;
}

QString shelfNumberPart(const QString &shelfNumber)
{
    // For example "15-2" gives "15" and " 7 " gives "7".
    const qsizetype dash = shelfNumber.indexOf(QLatin1Char('-'));
    return (dash < 0 ? shelfNumber : shelfNumber.left(dash)).trimmed();
}

QString NextSequenceNo(QSqlDatabase db, const AppState &state, const QString &key)
{
    const QVariant highest = scalar(db,
        QStringLiteral("SELECT MAX(XH) FROM TSG_ZCHK WHERE ") + kSameKey
            + QStringLiteral(" AND ZCBZ = ?"),
        { key.trimmed(), state.ShelfNoMode });
    // MAX over no rows is NULL, so the first number under a new key is "1"; a highest of 41 gives
    // "42".
    if (!highest.isValid() || highest.isNull())
        return QStringLiteral("1");
    return QString::number(highest.toLongLong() + 1);
}

QString formCallNumber(const QString &classNumber, const QString &shelfNumber,
    const QString &volume, const QString &currentCallNumber)
{
    const QString flh = classNumber.trimmed();
    const QString pjh = shelfNumber.trimmed();
    const QString js = volume.trimmed();
    // Without a shelf number, the stored call number is kept untouched.
    if (pjh.isEmpty())
        return currentCallNumber;
    // With class "TP312", shelf "15" and volume "2" this gives "TP312/15/2"; with no volume it
    // gives "TP312/15".
    if (js.isEmpty())
        return flh + QLatin1Char('/') + pjh;
    return flh + QLatin1Char('/') + pjh + QLatin1Char('/') + js;
}

ShelfNumberOnLeave shelfNumberOnLeave(QSqlDatabase db, const AppState &state,
    ShelfNumberField field, const QString &rememberedKey, const QString &classNumber,
    const QString &firstAuthor, const QString &shelfNumber)
{
    const QString mode = state.ShelfNoMode;
    const bool emptyShelf = shelfNumber.trimmed().isEmpty();
    ShelfNumberOnLeave result;
    auto give = [&](const QString &key) {
        result.changed = true;
        result.shelfNumber = NextSequenceNo(db, state, key);
    };
    // The class-number field gives numbers only in mode "1", when the class changed since the
    // field was entered or the shelf number is empty. It also gives them in mode "3", but only to
    // fill an empty shelf number from the running key. The first-author field gives them only in
    // mode "2". Every other case leaves changed false.
    if (field == ShelfNumberField::ClassNumber) {
        if (mode == QLatin1String("1")) {
            const QString key = classNumber.trimmed();
            if (key != rememberedKey.trimmed() || emptyShelf)
                give(key);
        } else if (mode == QLatin1String("3")) {
            if (emptyShelf)
                give(kRunningKey);
        }
    } else if (mode == QLatin1String("2")) {
        const QString key = firstAuthor.trimmed();
        if (key != rememberedKey.trimmed() || emptyShelf)
            give(key);
    }
    return result;
}

ShelfRegisterOutcome registerShelfNumber(QSqlDatabase db, const AppState &state,
    const ShelfRegistration &now, const std::optional<ShelfRegistration> &before)
{
    ShelfRegisterOutcome outcome;
    const QString numberPart = now.numberPart.trimmed();
    // A title without a shelf number holds nothing in the register.
    const std::optional<int> number = registerNumber(numberPart);
    // A non-integer part stops before anything is touched, so the title's earlier row is not
    // released either.
    if (!numberPart.isEmpty() && !number) {
        outcome.ok = false;
        outcome.message = QStringLiteral("排架号“%1”不是整数，不能登记种次号！").arg(numberPart);
        return outcome;
    }
    // A changed key frees the number held under the old key before the new one is taken.
    if (before && before->key.trimmed() != now.key.trimmed())
        releaseShelfNumber(db, state, *before);
    // An empty number part ends here, after any release, with ok still true.
    if (!number)
        return outcome;
    const QVariant held = scalar(db,
        QStringLiteral("SELECT 1 FROM TSG_ZCHK WHERE ") + kSameKey
            + QStringLiteral(" AND XH = ? AND ZCBZ = ?"),
        { now.key.trimmed(), *number, state.ShelfNoMode });
    // The row is inserted only when no row matches, so saving a title again with the same key and
    // number adds nothing.
    if (!held.isValid())
        execSql(db, QStringLiteral("INSERT INTO TSG_ZCHK (FLH, XH, ZCBZ) VALUES (?, ?, ?)"),
            { textValue(now.key.trimmed()), *number, state.ShelfNoMode });
    return outcome;
}

void releaseShelfNumber(QSqlDatabase db, const AppState &state, const ShelfRegistration &held)
{
    const std::optional<int> number = registerNumber(held.numberPart.trimmed());
    if (!number)
        return;
    execSql(db,
        QStringLiteral("DELETE FROM TSG_ZCHK WHERE ") + kSameKey
            + QStringLiteral(" AND XH = ? AND ZCBZ = ?"),
        { held.key.trimmed(), *number, state.ShelfNoMode });
}

GivenNumberBrowse givenNumberBrowse(
    const AppState &state, const QString &classNumber, const QString &firstAuthor)
{
    GivenNumberBrowse browse;
    const QString mode = state.ShelfNoMode;
    browse.key = shelfNumberingKey(mode, classNumber, firstAuthor);
    const QString columns = QStringLiteral(
        "ISBN, TITLE, DYZRZ, HDFS, IFNULL(CBZ, '') || '/' || IFNULL(CBD, '') AS CBZ FROM TSG_TSGC");
    // Mode "1" lists the call numbers of titles with the same class number. Mode "2" matches the
    // first author, reading NULL as empty. Other modes list every title and bind no values.
    if (mode == QLatin1String("1")) {
        browse.numberCaption = QStringLiteral("索书号");
        browse.sql = QStringLiteral("SELECT SSH, ") + columns
            + QStringLiteral(" WHERE FLH = ? ORDER BY SSH DESC");
        browse.values = { browse.key };
    } else if (mode == QLatin1String("2")) {
        browse.numberCaption = QStringLiteral("排架号");
        browse.sql = QStringLiteral("SELECT PJH, ") + columns
            + QStringLiteral(" WHERE IFNULL(DYZRZ, '') = ? ORDER BY PJH DESC");
        browse.values = { browse.key };
    } else {
        browse.numberCaption = QStringLiteral("排架号");
        browse.sql
            = QStringLiteral("SELECT PJH, ") + columns + QStringLiteral(" ORDER BY PJH DESC");
    }
    return browse;
}

QString givenNumberCountText(int titles)
{
    return QStringLiteral("共 ") + QString::number(titles) + QStringLiteral(" 种");
}

} // namespace lectora
