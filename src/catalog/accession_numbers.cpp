#include "accession_numbers.h"

#include "catalog/unsaved_titles.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/text_routines.h"

#include <QSet>
#include <QSqlError>

#include <optional>

namespace lectora {

namespace {

const QString kDuplicate = QStringLiteral("登记号重复，请重新输入！");

bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

// Accession numbers have at most 20 digits, which fit in 128 bits.
unsigned __int128 digitValue(const QString &digits)
{
    unsigned __int128 value = 0;
    for (const QChar ch : digits)
        value = value * 10 + unsigned(ch.unicode() - u'0');
    return value;
}

AccessionInput malformed(const QString &text)
{
    AccessionInput input;
    input.status = AccessionInput::Status::Malformed;
    input.message = QStringLiteral("登记号“%1”不是有效的数字，请重新输入！").arg(text);
    return input;
}

// The staged copies of the retrospective conversion share the accession numbers; their
// tables are there once that conversion has been set up.
bool hasStagedCopies(QSqlDatabase db)
{
    return tableExists(db, QStringLiteral("TSG_SMYB"))
        && tableExists(db, QStringLiteral("TSG_YBTXM"));
}

QSqlQuery prepared(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw queryFailure(query);
    return query;
}

void run(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        throw queryFailure(query);
}

} // namespace

QString padAccessionNumber(const AppState &state, const QString &typed)
{
    const QString text = typed.trimmed();
    return text.isEmpty() ? text : PadNumber(text, state.BarcodeLength);
}

AccessionInput parseAccessionInput(
    const AppState &state, const QString &text, bool largeRangeConfirmed)
{
    const QString typed = text.trimmed();
    AccessionInput input;
    if (typed.isEmpty())
        return input;
    const qsizetype dash = typed.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        if (!isDigits(typed))
            return malformed(typed);
        input.status = AccessionInput::Status::Single;
        input.numbers << padAccessionNumber(state, typed);
        input.count = 1;
        return input;
    }
    const QString first = typed.left(dash).trimmed();
    const QString tail = typed.mid(dash + 1).trimmed();
    if (!isDigits(first) || !isDigits(tail) || tail.size() > first.size())
        return malformed(typed);
    const QString last = first.left(first.size() - tail.size()) + tail;
    input.status = AccessionInput::Status::Range;
    const unsigned __int128 from = digitValue(first);
    const unsigned __int128 to = digitValue(last);
    if (to < from)
        return input;
    const unsigned __int128 span = to - from + 1;
    input.count = span > ~quint64(0) ? ~quint64(0) : quint64(span);
    if (input.count > kLargeRange && !largeRangeConfirmed) {
        input.status = AccessionInput::Status::NeedsConfirmation;
        input.message = QStringLiteral("登记号范围%1至%2共%3个登记号，确实要全部加入吗？")
                            .arg(padAccessionNumber(state, first), padAccessionNumber(state, last))
                            .arg(input.count);
        return input;
    }
    input.numbers.reserve(qsizetype(input.count));
    QString number = first;
    for (quint64 i = 0; i < input.count; ++i) {
        input.numbers << padAccessionNumber(state, number);
        if (i + 1 < input.count)
            number = IncNumberString(number);
    }
    return input;
}

QStringList copyLocations(QSqlDatabase db)
{
    return stringColumn(db, QStringLiteral("SELECT MC FROM TSG_DMB WHERE LB = 'CFD' ORDER BY Mey"));
}

namespace {

// The two kinds of copy list: a catalogued title's copies and a staged record's. They
// share the accession numbers (TSG_TXMCK), so each checks the other's copies too.
struct CopyTables
{
    QString copies; // the record's copy rows
    QString records; // the table whose FBS counts them
    QString others; // the other kind's copy rows, or empty when that table is missing
    // Copies written before their record are noted, so that a crash before the record is
    // stored leaves nothing the counter could lend nor a number held for ever.
    CopiesOf kind = CopiesOf::Title;
};

CopyTables catalogueTables(QSqlDatabase db)
{
    return { .copies = QStringLiteral("TSG_TXM"),
        .records = QStringLiteral("TSG_TSGC"),
        .others = hasStagedCopies(db) ? QStringLiteral("TSG_YBTXM") : QString(),
        .kind = CopiesOf::Title };
}

CopyTables stagedTables()
{
    return { .copies = QStringLiteral("TSG_YBTXM"),
        .records = QStringLiteral("TSG_SMYB"),
        .others = QStringLiteral("TSG_TXM"),
        .kind = CopiesOf::StagedRecord };
}

QList<CopyEntry> readCopyList(QSqlDatabase db, const QString &sql, const QString &key)
{
    QList<CopyEntry> copies;
    QSqlQuery query = execSql(db, sql, { key });
    while (query.next())
        copies << CopyEntry { query.value(QStringLiteral("TXMBH")).toString(),
            query.value(QStringLiteral("CFD")).toString(),
            query.value(QStringLiteral("JCYES")).toInt() != 0 };
    return copies;
}

namespace {

// A number of the list held by another record: the number and the holder's key.
struct NumberHolder
{
    QString number;
    QString key;
};

// The first number of the list held by another record: the check list says who holds it,
// and a copy row of either kind left behind without a check-list row still holds it.
std::optional<NumberHolder> heldElsewhere(QSqlDatabase db, const CopyTables &tables,
    const QString &titleKey, const QList<CopyEntry> &copies)
{
    QList<QSqlQuery> holders;
    QStringList holderStatements { QStringLiteral(
        "SELECT SJHRK FROM TSG_TXMCK WHERE TXMBH = ? AND IFNULL(SJHRK, '') <> ? LIMIT 1") };
    for (const QString &table : { tables.copies, tables.others })
        if (!table.isEmpty())
            holderStatements << QStringLiteral(
                "SELECT SJHRK FROM %1 WHERE TXMBH = ? AND IFNULL(SJHRK, '') <> ? LIMIT 1")
                                    .arg(table);
    for (const QString &sql : std::as_const(holderStatements))
        holders << prepared(db, sql);
    std::optional<NumberHolder> found;
    for (const CopyEntry &copy : copies) {
        for (QSqlQuery &holder : holders) {
            run(holder, { copy.number, titleKey });
            if (holder.next()) {
                found = NumberHolder { copy.number,
                    holder.value(QStringLiteral("SJHRK")).toString() };
                break;
            }
        }
        if (found)
            break;
    }
    for (QSqlQuery &holder : holders)
        holder.finish();
    return found;
}

// The duplicate's message with the record that holds the number, so the operator knows
// where to look: a catalogue title, a staged record, or a record never saved, whose copies
// go the next time its window opens.
QString heldNumberMessage(QSqlDatabase db, const NumberHolder &holder)
{
    QString by;
    const std::pair<QString, QString> records[] = {
        { QStringLiteral("TSG_TSGC"), QStringLiteral("图书编目") },
        { QStringLiteral("TSG_SMYB"), QStringLiteral("回溯建库") },
    };
    for (const auto &[table, window] : records) {
        if (!by.isEmpty() || !tableExists(db, table))
            continue;
        const QVariant title = scalar(db,
            QStringLiteral("SELECT IFNULL(TITLE, '') FROM %1 WHERE SJHRK = ?").arg(table),
            { holder.key });
        if (title.isValid())
            by = QStringLiteral("%1中的书目《%2》（%3）").arg(window, title.toString(), holder.key);
    }
    if (by.isEmpty())
        return kDuplicate
            + QStringLiteral("\n登记号%1已由一条未保存的新书目（%2）的复本占用，"
                             "重新打开图书编目或回溯建库窗口即可清除。")
                  .arg(holder.number, holder.key);
    return kDuplicate + QStringLiteral("\n登记号%1已由%2使用。").arg(holder.number, by);
}

// The record's copies as stored: their numbers, those the list drops, and the first
// dropped one that is lent.
struct StoredCopies
{
    QSet<QString> stored;
    QStringList dropped;
    QString lentDropped;
};

StoredCopies storedCopies(
    QSqlDatabase db, const CopyTables &tables, const QString &titleKey, const QSet<QString> &listed)
{
    StoredCopies result;
    QSqlQuery current = execSql(db,
        QStringLiteral("SELECT TXMBH, JCYES FROM %1 WHERE SJHRK = ?").arg(tables.copies),
        { titleKey });
    while (current.next()) {
        const QString number = current.value(QStringLiteral("TXMBH")).toString();
        result.stored.insert(number);
        if (listed.contains(number))
            continue;
        if (current.value(QStringLiteral("JCYES")).toInt() != 0) {
            result.lentDropped = number;
            return result;
        }
        result.dropped << number;
    }
    current.finish();
    return result;
}

// A transferred record shares its key with its catalogue title: the numbers the other
// kind of copy holds under that key stay registered.
void releaseNumbers(QSqlDatabase db, const CopyTables &tables, const QString &titleKey)
{
    if (tables.others.isEmpty())
        execSql(db, QStringLiteral("DELETE FROM TSG_TXMCK WHERE SJHRK = ?"), { titleKey });
    else
        execSql(db,
            QStringLiteral("DELETE FROM TSG_TXMCK WHERE SJHRK = ? AND NOT EXISTS (SELECT 1 "
                           "FROM %1 O WHERE O.SJHRK = TSG_TXMCK.SJHRK AND O.TXMBH = "
                           "TSG_TXMCK.TXMBH)")
                .arg(tables.others),
            { titleKey });
}

// Drops what the list drops, writes the list in its order to the copies and the check
// list, and the count to the record.
void writeCopyList(QSqlDatabase db, const CopyTables &tables, const QString &titleKey,
    const QList<CopyEntry> &copies, const StoredCopies &current)
{
    QSqlQuery drop = prepared(
        db, QStringLiteral("DELETE FROM %1 WHERE SJHRK = ? AND TXMBH = ?").arg(tables.copies));
    for (const QString &number : current.dropped)
        run(drop, { titleKey, number });

    releaseNumbers(db, tables, titleKey);
    QSqlQuery check = prepared(db,
        QStringLiteral("INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) SELECT ?, ?, ? WHERE NOT "
                       "EXISTS (SELECT 1 FROM TSG_TXMCK WHERE SJHRK = ? AND TXMBH = ?)"));
    QSqlQuery update = prepared(db,
        QStringLiteral("UPDATE %1 SET XH = ?, CFD = ? WHERE SJHRK = ? AND TXMBH = ?")
            .arg(tables.copies));
    QSqlQuery insert = prepared(db,
        QStringLiteral("INSERT INTO %1 (CFD, SJHRK, XH, TXMBH, JCYES) VALUES (?, ?, ?, ?, ?)")
            .arg(tables.copies));
    for (int i = 0; i < copies.size(); ++i) {
        const CopyEntry &copy = copies.at(i);
        run(check, { titleKey, i + 1, copy.number, titleKey, copy.number });
        // The lent flag of a stored copy belongs to lending and returning.
        if (current.stored.contains(copy.number))
            run(update, { i + 1, textValue(copy.location), titleKey, copy.number });
        else
            run(insert,
                { textValue(copy.location), titleKey, i + 1, copy.number, copy.lent ? 1 : 0 });
    }
    execSql(db, QStringLiteral("UPDATE %1 SET FBS = ? WHERE SJHRK = ?").arg(tables.records),
        { int(copies.size()), titleKey });
}

} // namespace

SaveCopiesOutcome saveCopyList(QSqlDatabase db, const CopyTables &tables, const QString &titleKey,
    const QList<CopyEntry> &copies)
{
    SaveCopiesOutcome outcome;
    if (copies.isEmpty())
        return outcome;

    QSet<QString> listed;
    for (const CopyEntry &copy : copies) {
        if (listed.contains(copy.number)) {
            outcome.status = SaveCopiesOutcome::Status::Duplicate;
            outcome.message = kDuplicate;
            return outcome;
        }
        listed.insert(copy.number);
    }

    Transaction transaction(db);

    if (const std::optional<NumberHolder> holder = heldElsewhere(db, tables, titleKey, copies)) {
        outcome.status = SaveCopiesOutcome::Status::Duplicate;
        outcome.message = heldNumberMessage(db, *holder);
        return outcome;
    }

    const StoredCopies current = storedCopies(db, tables, titleKey, listed);
    if (!current.lentDropped.isEmpty()) {
        outcome.status = SaveCopiesOutcome::Status::LentCopyRemoved;
        outcome.message
            = QStringLiteral("登记号%1的图书已经借出，不能删除！").arg(current.lentDropped);
        return outcome;
    }
    if (!scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE SJHRK = ?").arg(tables.records),
            { titleKey })
             .isValid())
        noteUnsavedTitle(db, titleKey, tables.kind);
    writeCopyList(db, tables, titleKey, copies, current);
    transaction.commit();
    outcome.status = SaveCopiesOutcome::Status::Saved;
    outcome.copies = int(copies.size());
    return outcome;
}

} // namespace

void releaseAccessionNumbers(QSqlDatabase db, CopiesOf kind, const QString &titleKey)
{
    releaseNumbers(db, kind == CopiesOf::Title ? catalogueTables(db) : stagedTables(), titleKey);
}

QList<CopyEntry> readCopies(QSqlDatabase db, const QString &titleKey)
{
    return readCopyList(db,
        QStringLiteral("SELECT TXMBH, CFD, JCYES FROM TSG_TXM WHERE SJHRK = ? ORDER BY XH, Mey"),
        titleKey);
}

SaveCopiesOutcome saveCopies(
    QSqlDatabase db, const QString &titleKey, const QList<CopyEntry> &copies)
{
    return saveCopyList(db, catalogueTables(db), titleKey, copies);
}

QList<CopyEntry> readStagedCopies(QSqlDatabase db, const QString &recordKey)
{
    // Only the staged copies that have a number; a staged copy is never lent.
    return readCopyList(db,
        QStringLiteral("SELECT TXMBH, CFD, 0 AS JCYES FROM TSG_YBTXM WHERE SJHRK = ? AND "
                       "IFNULL(TXMBH, '') <> '' ORDER BY XH, Mey"),
        recordKey);
}

SaveCopiesOutcome saveStagedCopies(
    QSqlDatabase db, const QString &recordKey, const QList<CopyEntry> &copies)
{
    QList<CopyEntry> unlent = copies;
    for (CopyEntry &copy : unlent)
        copy.lent = false;
    return saveCopyList(db, stagedTables(), recordKey, unlent);
}

AccessionCheckOutcome checkAccessionNumber(
    QSqlDatabase db, const AppState &state, const QString &typed)
{
    AccessionCheckOutcome outcome;
    outcome.number = padAccessionNumber(state, typed);
    if (outcome.number.isEmpty())
        return outcome;
    const bool staged = hasStagedCopies(db);
    QSqlQuery holder(db);
    const auto heldBy = [&](const QString &sql) {
        holder = execSql(db, sql, { outcome.number });
        return holder.next();
    };
    const bool found
        = (staged
              && heldBy(QStringLiteral("SELECT S.TITLE, S.SSH FROM TSG_SMYB S JOIN TSG_YBTXM Y "
                                       "ON Y.SJHRK = S.SJHRK WHERE Y.TXMBH = ?")))
        || heldBy(QStringLiteral("SELECT C.TITLE, C.SSH FROM TSG_TSGC C JOIN TSG_TXM T "
                                 "ON T.SJHRK = C.SJHRK WHERE T.TXMBH = ?"));
    if (found) {
        outcome.status = AccessionCheckOutcome::Status::InUse;
        outcome.message = QStringLiteral("登记号") + outcome.number + QStringLiteral(",被“")
            + holder.value(QStringLiteral("TITLE")).toString() + QStringLiteral("”使用（索书号为")
            + holder.value(QStringLiteral("SSH")).toString()
            + QStringLiteral("），请修改其登记号，然后重新检测！");
        return outcome;
    }
    holder.finish();
    // A lent copy stays, even when its title record is gone: its loan points to it.
    if (scalar(db, QStringLiteral("SELECT 1 FROM TSG_TXM WHERE TXMBH = ? AND JCYES <> 0"),
            { outcome.number })
            .isValid()) {
        outcome.status = AccessionCheckOutcome::Status::Lent;
        outcome.message = QStringLiteral("登记号%1的图书已经借出，不能释放！").arg(outcome.number);
        return outcome;
    }
    Transaction transaction(db);
    if (staged)
        execSql(db, QStringLiteral("DELETE FROM TSG_YBTXM WHERE TXMBH = ?"), { outcome.number });
    execSql(db, QStringLiteral("DELETE FROM TSG_TXM WHERE TXMBH = ?"), { outcome.number });
    execSql(db, QStringLiteral("DELETE FROM TSG_TXMCK WHERE TXMBH = ?"), { outcome.number });
    transaction.commit();
    outcome.status = AccessionCheckOutcome::Status::Released;
    outcome.message = QStringLiteral("登记号没有被使用，现已释放，可以继续使用！");
    return outcome;
}

QString contentFileName(const QString &chosenPath)
{
    QString path = chosenPath.toUpper();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString folder = QStringLiteral("/HTML/CONTENT/");
    const qsizetype at = path.indexOf(folder);
    if (at >= 0)
        return path.mid(at + folder.size());
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace lectora
