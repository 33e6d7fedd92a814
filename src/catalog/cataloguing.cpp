/*
 * Holds the rules behind the catalogue's title record windows: checks of a record and its ISBN,
 * the SQL of the duplicate check and the new-book pick, the starting values of new records, and
 * the saving, discarding and deleting of titles. A record is a map from upper-case field name to
 * value. The builders fill it, checkCatalogueRecord gates it, and saveTitleRecord forms its call
 * number, registers its shelf number and writes it through writeTitleRow, which passes each value
 * through storedValue. Saving, discarding and deleting each run their writes inside one
 * Transaction, and commit() is called only after the last step.
 */
#include "cataloguing.h"

#include "catalog/accession_numbers.h"
#include "catalog/unsaved_titles.h"
#include "platform/database_error.h"
#include "platform/money_dates.h"
#include "platform/sql_like.h"
#include "platform/sql_query.h"
#include "platform/sql_statement.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"

#include <QSqlField>

namespace lectora {

namespace {

// The binding (ZD) given to a title added without copying and to one copied from a duplicate; a
// title that copies the previous record takes that record's ZD instead.
const QString kBinding = QStringLiteral("平装本");

// A field's value as text; a field the record lacks yields an empty string, because the map
// returns an invalid QVariant for it.
QString text(const CatalogueRecord &record, const char *field)
{
    return record.value(QLatin1String(field)).toString();
}

QString workDateText(const AppState &state)
{
    return dateText(state.WorkDate);
}

// Pairs are (record field, row column), so a column can land under another name: the register's
// CBS becomes CBZ, YSJS becomes YJCS and YDJG becomes HDFS.
void copyFields(CatalogueRecord &record, const QSqlRecord &row,
    std::initializer_list<std::pair<const char *, const char *>> fields)
{
    for (const auto &[to, from] : fields)
        record.insert(QLatin1String(to), row.value(QLatin1String(from)));
}

} // namespace

// Only the first character is checked. For example "TP311" passes, while "L12", "a12" (lower case
// is not uppercased here) and an empty text all fail.
bool isValidClassNumber(const QString &classNumber)
{
    if (classNumber.isEmpty())
        return false;
    const QChar first = classNumber.at(0);
    if (first < QLatin1Char('A') || first > QLatin1Char('Z'))
        return false;
    return !QStringLiteral("LMWY").contains(first);
}

// Stops at the first failed check, in the order copies, title, class number; the focus field tells
// the window which control to select. The copies text must parse as a positive integer, so "0",
// "-2" and "abc" (toInt gives 0) are all refused. The class number is tested for validity
// untrimmed, so a leading space makes it invalid.
CatalogueCheck checkCatalogueRecord(const CatalogueRecord &record)
{
    const QString copies = text(record, "FBS").trimmed();
    if (copies.isEmpty() || copies.toInt() <= 0)
        return { false, QStringLiteral("复本数不能为空,请输入登记号!"), QStringLiteral("FBS") };
    if (text(record, "TITLE").trimmed().isEmpty())
        return { false, QStringLiteral("正题名不能为空!"), QStringLiteral("TITLE") };
    const QString classNumber = text(record, "FLH");
    if (classNumber.trimmed().isEmpty())
        return { false, QStringLiteral("分类号不能为空!"), QStringLiteral("FLH") };
    if (!isValidClassNumber(classNumber))
        return { false, QStringLiteral("分类号号错误，请重新输入。按ESC键取消！"),
            QStringLiteral("FLH") };
    // A default CatalogueCheck is ok and carries no message.
    return {};
}

namespace {

// The publisher ranges of registration group 7 (China), by the length of the publisher
// part: the part is as long as the range its leading digits fall in.
struct PublisherRange
{
    int length;
    int first; // of the part's leading `length` digits
    int last;
};
constexpr PublisherRange kGroup7Ranges[] = {
    { .length = 2, .first = 0, .last = 9 },
    { .length = 3, .first = 100, .last = 499 },
    { .length = 4, .first = 5000, .last = 7999 },
    { .length = 5, .first = 80000, .last = 89999 },
    { .length = 6, .first = 900000, .last = 999999 },
};

// "7-04" for the ten characters of an ISBN-10 (or of an ISBN-13 after its 978) in group
// 7; empty for another group, whose ranges are not known here, so that no publisher is
// looked up by a prefix that may be wrong.
QString rangedPublisherPrefix(const QString &ten)
{
    if (!ten.startsWith(QLatin1Char('7')))
        return {};
    // The eight characters after the group digit, leaving out the check character; any non-digit
    // among them gives no prefix.
    const QString part = ten.mid(1, 8); // publisher and title parts
    for (const QChar ch : part)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return {};
    // Each leading digit falls in exactly one range. Part "04012345": "04" = 4 lies in 0..9,
    // giving "7-04". Part "53012345": 53 > 9 and 530 > 499, but 5301 lies in 5000..7999, giving
    // "7-5301".
    for (const PublisherRange &range : kGroup7Ranges) {
        const int leading = part.left(range.length).toInt();
        if (leading >= range.first && leading <= range.last)
            return QStringLiteral("7-") + part.left(range.length);
    }
    return {};
}

} // namespace

// Hyphens and spaces are stripped to get the digits, and only a 10- or 13-character result is
// checked. Any other length stays invalid but can still yield a publisher prefix from typed
// hyphens.
IsbnCheck checkIsbn(const QString &isbn)
{
    IsbnCheck check;
    const QString typed = isbn.trimmed().toUpper();
    QString digits;
    for (const QChar ch : typed)
        if (ch != QLatin1Char('-') && ch != QLatin1Char(' '))
            digits += ch;

    // The part of an ISBN-13 after its 978/979 prefix is laid out as an ISBN-10.
    QString tenForm = typed;
    // Weights alternate 1, 3 from the left. For 9787040123456: 9+21+8+21+0+12+0+3+2+9+4+15+6 =
    // 110, a multiple of 10, so it is valid.
    if (digits.size() == 13) {
        int sum = 0;
        bool ok
            = digits.startsWith(QLatin1String("978")) || digits.startsWith(QLatin1String("979"));
        for (int i = 0; ok && i < 13; ++i) {
            const QChar ch = digits.at(i);
            // isDigit also accepts digits of other scripts; the < 128 test keeps only ASCII 0-9.
            ok = ch.isDigit() && ch.unicode() < 128;
            sum += (ch.unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
        }
        check.valid = ok && sum % 10 == 0;
        // The typed text, not the stripped digits, is cut here, so "978-7-04-012345-6" becomes
        // "7-04-012345-6" and keeps its hyphens for the prefix below.
        if (typed.startsWith(QLatin1String("978")) || typed.startsWith(QLatin1String("979"))) {
            tenForm = typed.mid(3);
            if (tenForm.startsWith(QLatin1Char('-')))
                tenForm.remove(0, 1);
        }
    } else if (digits.size() == 10) {
        // Weights run from 10 down to 1, and X counts as 10 only in the last place. For
        // 7-04-012345-2: 70+0+32+0+6+10+12+12+10+2 = 154 = 14·11, so it is valid.
        int sum = 0;
        bool ok = true;
        for (int i = 0; ok && i < 10; ++i) {
            const QChar ch = digits.at(i);
            int value = 0;
            if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
                value = ch.unicode() - u'0';
            else if (ch == QLatin1Char('X') && i == 9)
                value = 10;
            else
                ok = false;
            sum += value * (10 - i);
        }
        check.valid = ok && sum % 11 == 0;
    }

    // Typed with its hyphens: the first two characters (group digit and separator) and
    // the publisher part up to the next "-". Without them (as a scanner sends it) the
    // publisher part is told by the group's ranges.
    const QString rest = tenForm.mid(2);
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    if (tenForm.size() > 1 && tenForm.at(1) == QLatin1Char('-') && dash >= 0)
        check.publisherPrefix = tenForm.left(2) + rest.left(dash);
    else if (digits.size() == 10)
        check.publisherPrefix = rangedPublisherPrefix(digits);
    else if (digits.size() == 13 && digits.startsWith(QLatin1String("978")))
        check.publisherPrefix = rangedPublisherPrefix(digits.mid(3));
    return check;
}

namespace {

// Each non-empty box adds one condition and its value together, in the fixed order title, author,
// ISBN, series, so conditions and values stay in step. Conditions passed in come first and bind no
// value. With every box empty the whole base table is selected, ordered by Mey.
SearchStatement searchStatement(
    const QString &base, QStringList conditions, const CatalogueSearch &search)
{
    SearchStatement statement;
    const std::pair<const char *, QString> boxes[] = { { "TITLE", search.title },
        { "DYZRZ", search.author }, { "ISBN", search.isbn }, { "CBM", search.series } };
    for (const auto &[field, typed] : boxes) {
        if (typed.isEmpty())
            continue;
        conditions << likeCondition(QLatin1String(field));
        statement.values << likeContaining(typed);
    }
    statement.sql = base;
    if (!conditions.isEmpty())
        statement.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    statement.sql += QStringLiteral(" ORDER BY Mey");
    return statement;
}

} // namespace

SearchStatement duplicateCheckStatement(const CatalogueSearch &search)
{
    // Only the duplicate check uppercases the ISBN box; the new-book search uses it as typed.
    CatalogueSearch upper = search;
    upper.isbn = search.isbn.toUpper();
    return searchStatement(QStringLiteral("SELECT * FROM TSG_TSGC"), {}, upper);
}

SearchStatement newBookStatement(const CatalogueSearch &search)
{
    // BMYN that is NULL or 0 means the register row is not yet catalogued; saveTitleRecord sets it
    // to 1.
    return searchStatement(QStringLiteral("SELECT * FROM TSG_TSDJ"),
        { QStringLiteral("IFNULL(BMYN, 0) = 0") }, search);
}

// Every new title starts with the operator, the working date as cataloguing and order date, no
// price, the default binding and a fresh key prefixed "RK". With copyPrevious, the listed fields,
// including ZD, HDFS and DGRQ, overwrite those starting values from the previous record, and KB is
// set to "32". A field the previous record lacks is inserted as an invalid QVariant, which
// storedValue writes as NULL.
CatalogueRecord newTitleRecord(
    const AppState &state, const CatalogueRecord &previous, bool copyPrevious)
{
    CatalogueRecord record;
    record.insert(QStringLiteral("BMR"), state.OperatorName);
    record.insert(QStringLiteral("XSZR"), false);
    record.insert(QStringLiteral("BMRQ"), workDateText(state));
    record.insert(QStringLiteral("DGRQ"), workDateText(state));
    record.insert(QStringLiteral("HDFS"), 0.0);
    record.insert(QStringLiteral("ZD"), kBinding);
    record.insert(QStringLiteral("SJHRK"), QStringLiteral("RK") + NewRecordKey());
    if (copyPrevious) {
        for (const char *field : { "FLH", "PJH", "ISBN", "TITLE", "BLTITLE", "FTITLE", "DYZRZ",
                 "QTZRZ", "CBD", "CBZ", "CBRQ", "ZD", "YJCS", "TB", "FJ", "CBM", "CBBZ", "HDFS",
                 "FYZ", "FLMC", "BBBC", "DGRQ" })
            record.insert(QLatin1String(field), previous.value(QLatin1String(field)));
        record.insert(QStringLiteral("KB"), QStringLiteral("32"));
    }
    return record;
}

// Unlike the other builders, this key is NewRecordKey() without the "RK" prefix, and no order
// date, price or binding is set.
CatalogueRecord typedTitleRecord(const AppState &state, const CatalogueSearch &search)
{
    CatalogueRecord record;
    record.insert(QStringLiteral("BMR"), state.OperatorName);
    record.insert(QStringLiteral("SJHRK"), NewRecordKey());
    record.insert(QStringLiteral("BMRQ"), workDateText(state));
    record.insert(QStringLiteral("XSZR"), false);
    record.insert(QStringLiteral("TITLE"), search.title);
    record.insert(QStringLiteral("DYZRZ"), search.author);
    record.insert(QStringLiteral("ISBN"), search.isbn);
    record.insert(QStringLiteral("CBM"), search.series);
    return record;
}

// The register row's SJHRK is carried over, so the title shares its key with that row; this is how
// the save's UPDATE of TSG_TSDJ finds the row. Only this builder sets XSZR to true.
CatalogueRecord recordFromNewBook(const AppState &state, const QSqlRecord &registerRow)
{
    CatalogueRecord record;
    record.insert(QStringLiteral("BMR"), state.OperatorName);
    copyFields(record, registerRow,
        { { "CBD", "CBD" }, { "CBZ", "CBS" }, { "DGRQ", "DGRQ" }, { "ISBN", "ISBN" },
            { "TITLE", "TITLE" }, { "DYZRZ", "DYZRZ" }, { "CBRQ", "CBRQ" }, { "YJCS", "YSJS" },
            { "KB", "KB" }, { "BBBC", "BBBC" }, { "WXLX", "WXLX" }, { "FLH", "FLH" },
            { "CBM", "CBM" }, { "CBBZ", "CBBZ" }, { "FTITLE", "FTITLE" }, { "ZPYZ", "ZPYZ" },
            { "HDFS", "YDJG" }, { "SJHRK", "SJHRK" } });
    record.insert(QStringLiteral("BMRQ"), workDateText(state));
    record.insert(QStringLiteral("XSZR"), true);
    return record;
}

// Copies the found title's descriptive fields but gives a fresh "RK" key, the working date, no
// price and the default binding. The result is therefore a new title rather than the stored one.
CatalogueRecord recordFromDuplicate(const AppState &state, const QSqlRecord &found)
{
    CatalogueRecord record;
    record.insert(QStringLiteral("BMR"), state.OperatorName);
    for (const char *field : { "CBD", "CBZ", "DGRQ", "ISBN", "TITLE", "DYZRZ", "CBRQ", "YJCS", "KB",
             "BBBC", "WXLX", "ZPYZ", "BLCBM", "BLTITLE", "CBBZ", "CBM", "FCBM", "FJ", "FLH", "FLMC",
             "FTITLE", "PH", "PJH", "QTZRZ", "TB" })
        record.insert(QLatin1String(field), found.value(QLatin1String(field)));
    record.insert(QStringLiteral("SJHRK"), QStringLiteral("RK") + NewRecordKey());
    record.insert(QStringLiteral("BMRQ"), workDateText(state));
    record.insert(QStringLiteral("HDFS"), 0.0);
    record.insert(QStringLiteral("XSZR"), false);
    record.insert(QStringLiteral("ZD"), kBinding);
    return record;
}

// What a record's value is stored as: empty text as NULL, dates as "YYYY-MM-DD",
// booleans as 0/1, money rounded to the fen.
QVariant storedValue(const QString &field, const QVariant &value)
{
    // A missing or null value becomes a null string variant, bound as NULL.
    if (!value.isValid() || value.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    // HDFS is matched case-blind and always goes through moneyField, whatever type its value has.
    if (field.compare(QLatin1String("HDFS"), Qt::CaseInsensitive) == 0) {
        return moneyField(value);
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        return textValue(value.toString());
    case QMetaType::QDate:
        return dateText(value.toDate());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

// Valid only when the SELECT returns a row, so an absent key gives false.
bool titleRowStored(QSqlDatabase db, const QString &table, const QString &key)
{
    return scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE SJHRK = ?").arg(table), { key })
        .isValid();
}

// Only record keys that name a column of the table are written, under the table's own spelling of
// the name; other keys are left out without notice.
void writeTitleRow(QSqlDatabase db, const QString &table, CatalogueRecord &record, bool stored,
    const QString &operatorName)
{
    // A new row always names the operator as cataloguer, replacing any BMR the record held; an
    // update keeps the record's BMR.
    if (!stored)
        record.insert(QStringLiteral("BMR"), operatorName);
    // Only the table's own columns, never its row number.
    const QSqlRecord columns = db.record(table);
    QStringList names;
    QVariantList values;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        const int column = columns.indexOf(it.key());
        if (column < 0
            || columns.fieldName(column).compare(QLatin1String("Mey"), Qt::CaseInsensitive) == 0)
            continue;
        // In an update the key is left out of the SET list and bound last as the WHERE value, so
        // SJHRK itself is never changed.
        if (stored && it.key().compare(QLatin1String("SJHRK"), Qt::CaseInsensitive) == 0)
            continue;
        names << columns.fieldName(column);
        values << storedValue(it.key(), it.value());
    }
    if (stored) {
        QStringList sets;
        for (const QString &name : names)
            sets << name + QStringLiteral(" = ?");
        values << record.value(QStringLiteral("SJHRK"));
        execSql(db,
            QStringLiteral("UPDATE %1 SET ").arg(table) + sets.join(QStringLiteral(", "))
                + QStringLiteral(" WHERE SJHRK = ?"),
            values);
    } else {
        // One "?" is written per column name, so the values bind in the same order as the names.
        execSql(db,
            QStringLiteral("INSERT INTO %1 (").arg(table) + names.join(QStringLiteral(", "))
                + QStringLiteral(") VALUES (")
                + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))
                + QLatin1Char(')'),
            values);
    }
}

TitleTables TitleTables::catalogue()
{
    return { QStringLiteral("TSG_TSGC"), QStringLiteral("TSG_TXM"), CopiesOf::Title, true };
}

// The staged tables keep no shelf-number register, so a staged save skips registerShelfNumber.
TitleTables TitleTables::staged()
{
    return { QStringLiteral("TSG_SMYB"), QStringLiteral("TSG_YBTXM"), CopiesOf::StagedRecord,
        false };
}

// The numbering key depends on ShelfNoMode and is built from FLH and DYZRZ; the shelf-number part
// is read from PJH.
ShelfRegistration shelfRegistrationOf(const AppState &state, const CatalogueRecord &record)
{
    return { shelfNumberingKey(state.ShelfNoMode, text(record, "FLH"), text(record, "DYZRZ")),
        shelfNumberPart(text(record, "PJH")) };
}

namespace {

// The record is kept as given, so the window can show it again after a refusal.
CatalogueSaveOutcome refusedSave(
    CatalogueSaveOutcome outcome, const QString &message, const QString &focusField = {})
{
    outcome.status = CatalogueSaveOutcome::Status::Refused;
    outcome.message = message;
    outcome.focusField = focusField;
    return outcome;
}

} // namespace

CatalogueSaveOutcome saveTitleRecord(QSqlDatabase db, const AppState &state,
    const TitleTables &tables, const CatalogueSaveRequest &request)
{
    CatalogueSaveOutcome outcome;
    outcome.record = request.record;
    const CatalogueCheck check = checkCatalogueRecord(request.record);
    if (!check.ok)
        return refusedSave(std::move(outcome), check.message, check.focusField);
    // The call number is formed from FLH, PJH, JS and the current SSH before the transaction, and
    // the outcome carries it even when a later step refuses.
    CatalogueRecord &record = outcome.record;
    const QString key = text(record, "SJHRK");
    record.insert(QStringLiteral("SSH"),
        formCallNumber(
            text(record, "FLH"), text(record, "PJH"), text(record, "JS"), text(record, "SSH")));

    // Every step from the key lookup to the new-book mark runs in this transaction, and each early
    // return leaves before commit().
    Transaction transaction(db);
    // Whether the key is already stored chooses between update and insert, and decides whether the
    // starting shelf registration is passed on.
    const bool stored = titleRowStored(db, tables.records, key);
    // Another record took the key since this one was begun: nothing is written.
    if (stored && request.adding)
        return refusedSave(std::move(outcome), kTitleKeyTaken);
    if (tables.registersShelfNumbers) {
        // An update passes the shelf registration held when the edit began; a title not yet stored
        // passes none.
        const ShelfRegisterOutcome shelf = registerShelfNumber(
            db, state, shelfRegistrationOf(state, record), stored ? request.before : std::nullopt);
        if (!shelf.ok)
            return refusedSave(std::move(outcome), shelf.message, QStringLiteral("PJH"));
    }

    writeTitleRow(db, tables.records, record, stored, state.OperatorName);
    // Drops the key's unsaved note in the same transaction as the row write.
    forgetUnsavedTitle(db, key, tables.kind);
    // The register row is no longer offered once its title is stored: a mark that cannot
    // be written fails the save, told, rather than leaving the row offered again.
    if (request.markNewBook)
        execSql(db, QStringLiteral("UPDATE TSG_TSDJ SET BMYN = 1 WHERE SJHRK = ?"), { key });
    transaction.commit();
    // Set only after commit(), so it is true only when the mark was written with the title.
    outcome.newBookMarked = request.markNewBook;
    return outcome;
}

// A stored title is left untouched. An unsaved one loses its accession numbers, its copy rows and
// its unsaved note together in one transaction.
void discardUnsavedTitle(QSqlDatabase db, const TitleTables &tables, const QString &key)
{
    if (titleRowStored(db, tables.records, key))
        return;
    Transaction transaction(db);
    releaseAccessionNumbers(db, tables.kind, key);
    execSql(db, QStringLiteral("DELETE FROM %1 WHERE SJHRK = ?").arg(tables.copies), { key });
    forgetUnsavedTitle(db, key, tables.kind);
    transaction.commit();
}

QString deleteTitleQuestion(const QString &title)
{
    return QStringLiteral("确认删除图书《") + title + QStringLiteral("》的记录吗?");
}

DeleteTitleOutcome deleteCatalogueRecord(
    QSqlDatabase db, const AppState &state, const QString &titleKey)
{
    // A failure of the engine is told after the window's own words.
    return withLeadOnFailure(QStringLiteral("    馆藏数据删除失败！  "), [&] {
        DeleteTitleOutcome outcome;
        QSqlQuery title = execSql(db,
            QStringLiteral("SELECT TITLE, FLH, DYZRZ, PJH FROM TSG_TSGC WHERE SJHRK = ?"),
            { titleKey });
        // A missing title still has its copies deleted; the shelf number is released only when the
        // title row was found, since `held` is otherwise built from empty values.
        const bool found = title.next();
        const QString name = found ? title.value(QStringLiteral("TITLE")).toString() : QString();
        const ShelfRegistration held { shelfNumberingKey(state.ShelfNoMode,
                                           title.value(QStringLiteral("FLH")).toString(),
                                           title.value(QStringLiteral("DYZRZ")).toString()),
            shelfNumberPart(title.value(QStringLiteral("PJH")).toString()) };
        // The reading queries are finished before the transaction's writes begin.
        title.finish();

        QSqlQuery copies = execSql(db,
            QStringLiteral("SELECT TXMBH, JCYES FROM TSG_TXM WHERE SJHRK = ? ORDER BY Mey"),
            { titleKey });
        // The first lent copy in Mey order stops the delete before any write, and the message
        // names that copy's barcode.
        while (copies.next()) {
            if (copies.value(QStringLiteral("JCYES")).toInt() != 0) {
                outcome.status = DeleteTitleOutcome::Status::Lent;
                outcome.message = QStringLiteral("  图书《") + name + QStringLiteral("》")
                    + copies.value(QStringLiteral("TXMBH")).toString()
                    + QStringLiteral("已经借出， 不能删除！  ");
                return outcome;
            }
        }
        copies.finish();

        // Accession numbers are released before their copy rows are deleted, and the title row is
        // deleted last.
        Transaction transaction(db);
        releaseAccessionNumbers(db, CopiesOf::Title, titleKey);
        execSql(db, QStringLiteral("DELETE FROM TSG_TXM WHERE SJHRK = ?"), { titleKey });
        if (found)
            releaseShelfNumber(db, state, held);
        execSql(db, QStringLiteral("DELETE FROM TSG_TSGC WHERE SJHRK = ?"), { titleKey });
        transaction.commit();
        return outcome;
    });
}

LocateTarget locateByBarcode(
    QSqlDatabase db, const AppState &state, const QString &typed, const QString &callerField)
{
    // The typed text is padded to an accession number as the state's settings require before the
    // lookup.
    const QString barcode = padAccessionNumber(state, typed);
    // Case-blind on the barcode index; a copy whose barcode matches exactly comes first.
    CachedSql copy(db,
        QStringLiteral("SELECT SJHRK, TXMBH FROM TSG_TXM WHERE TXMBH = ? COLLATE NOCASE "
                       "ORDER BY TXMBH = ? DESC LIMIT 1"),
        { barcode, barcode });
    // A copy without a title key, or no matching copy at all, falls back to the padded text as a
    // value of the caller's field.
    if (copy.next() && !copy.value(QStringLiteral("SJHRK")).toString().isEmpty())
        return { QStringLiteral("SJHRK"), copy.value(QStringLiteral("SJHRK")).toString() };
    return { callerField, barcode };
}

} // namespace lectora
