/*
 * Runs consistency checks over the copy register (TSG_TXM), the holdings (TSG_TSGC) and the loans
 * (TSG_TSLT). Each check fills an IntegrityList with a SELECT, column captions and a status line.
 * The two loan checks first copy their rows into a new work table in the TSGTMP schema. invertFlag
 * then toggles flags there row by row, and save writes the chosen flags back to the live tables in
 * one transaction. The expected order is run, any number of invertFlag calls, then save with the
 * same list. Every work table made is remembered and dropped when the checker is destroyed.
 */
#include "maintenance/integrity_check.h"

#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/record_keys.h"

namespace lectora::maintenance {

namespace {

// A flag as the grid shows it.
QString flagText(const QString &expression, const QString &alias)
{
    // A null flag counts as false, and any non-zero value shows as 'True'.
    return QStringLiteral("CASE WHEN IFNULL(%1, 0) THEN 'True' ELSE 'False' END AS %2")
        .arg(expression, alias);
}

QString statusText(int count, const QString &tail)
{
    return QStringLiteral("共有记录") + QString::number(count) + tail;
}

int countRows(QSqlDatabase db, const QString &select)
{
    // The check's own SELECT is wrapped as a subquery, so any query, ORDER BY included, can be
    // counted as it stands.
    return scalar(db, QStringLiteral("SELECT COUNT(*) AS N FROM (") + select + QLatin1Char(')'))
        .toInt();
}

// The list's rows shown once, their number and the status text taken from what was shown.
void shown(IntegrityList &list, const IntegrityCheck::ShowRows &show, const QString &tail)
{
    // The count is whatever the show callback returns, so the status line matches what was
    // actually shown.
    list.count = show(list);
    list.status = statusText(list.count, tail);
}

// The row key of a work table, shown in a hidden column (its caption is a field name).
const QString kRowKey = QStringLiteral("KEYROW");

// How many fresh names newWorkTable tries before it lets the database error through.
constexpr int kWorkTableTries = 3;

} // namespace

IntegrityCheck::IntegrityCheck(QSqlDatabase db)
    : m_db(std::move(db))
{ }

IntegrityCheck::~IntegrityCheck()
{
    // Errors are swallowed because a destructor must not throw.
    for (const QString &table : std::as_const(m_workTables)) {
        try {
            execSql(m_db, QStringLiteral("DROP TABLE IF EXISTS TSGTMP.\"%1\"").arg(table));
        } catch (const DbError &) {
            // A work table that cannot be dropped now is an empty leftover in the work
            // database; it harms nothing.
        }
    }
}

QString IntegrityCheck::newWorkTable(const QString &columns)
{
    for (int attempt = 0;; ++attempt) {
        // Each attempt uses a new record key for the name. After a failure, any table left under
        // that name is dropped and another name is tried; the third failure is rethrown.
        const QString name = QStringLiteral("T") + NewRecordKey();
        try {
            execSql(m_db, QStringLiteral("CREATE TABLE TSGTMP.\"%1\" (%2)").arg(name, columns));
            // A name is recorded only after CREATE succeeds, so the destructor drops only tables
            // this checker made.
            m_workTables << name;
            return name;
        } catch (const DbError &) {
            if (attempt + 1 >= kWorkTableTries)
                throw;
            execSql(m_db, QStringLiteral("DROP TABLE IF EXISTS TSGTMP.\"%1\"").arg(name));
        }
    }
}

IntegrityList IntegrityCheck::run(IntegrityCheckKind kind, const ShowRows &shower)
{
    // With no callback, the rows are only counted and not shown.
    const ShowRows show = shower ? shower : [this](const IntegrityList &list) {
        return countRows(m_db, list.select);
    };
    IntegrityList list;
    list.kind = kind;
    switch (kind) {
    case IntegrityCheckKind::Orphans:
        listOrphans(list, show);
        break;
    case IntegrityCheckKind::DuplicateBarcodes:
        listDuplicateBarcodes(list, show);
        break;
    case IntegrityCheckKind::CopyCounts:
        listWrongCopyCounts(list, show);
        break;
    case IntegrityCheckKind::LoansOfCopiesNotLent:
        listLoansOfCopiesNotLent(list, show);
        break;
    case IntegrityCheckKind::LentCopiesWithoutLoan:
        listLentCopiesWithoutLoan(list, show);
        break;
    }
    return list;
}

// Copies whose title is gone; when there are none, titles without copies.
void IntegrityCheck::listOrphans(IntegrityList &list, const ShowRows &show)
{
    list.select
        = QStringLiteral("SELECT %1, t.TXMBH AS TXMBH, t.SJHRK AS SJHRK FROM TSG_TXM t "
                         "WHERE NOT EXISTS (SELECT 1 FROM TSG_TSGC c WHERE c.SJHRK = t.SJHRK) "
                         "ORDER BY t.TXMBH")
              .arg(flagText(QStringLiteral("t.JCYES"), QStringLiteral("JCYES")));
    list.columns = { { QStringLiteral("借出标志"), QStringLiteral("JCYES") },
        { QStringLiteral("条形码"), QStringLiteral("TXMBH") },
        { QStringLiteral("sjhrk"), QStringLiteral("SJHRK") } };
    shown(list, show, QStringLiteral("条财产登记库中存在，管藏库没有"));
    // The titles without copies are listed only when no copy lacks its title. select and columns
    // are replaced, and titlesWithoutCopies tells the caller which list it holds.
    if (list.count > 0)
        return;
    list.titlesWithoutCopies = true;
    list.select
        = QStringLiteral("SELECT c.TITLE AS TITLE, c.ISBN AS ISBN, c.PJH AS PJH, c.SSH AS SSH, "
                         "c.FBS AS FBS, c.SJHRK AS SJHRK FROM TSG_TSGC c "
                         "WHERE NOT EXISTS (SELECT 1 FROM TSG_TXM t WHERE t.SJHRK = c.SJHRK) "
                         "ORDER BY c.SSH, c.SJHRK");
    list.columns = { { QStringLiteral("正题名"), QStringLiteral("TITLE") },
        { QStringLiteral("ＩＳＢＮ"), QStringLiteral("ISBN") },
        { QStringLiteral("排架号"), QStringLiteral("PJH") },
        { QStringLiteral("索书号"), QStringLiteral("SSH") },
        { QStringLiteral("管藏库复本数"), QStringLiteral("FBS") },
        { QStringLiteral("sjhrk"), QStringLiteral("SJHRK") } };
    shown(list, show, QStringLiteral("条管藏库中存在，财产登记库没有"));
}

void IntegrityCheck::listDuplicateBarcodes(IntegrityList &list, const ShowRows &show)
{
    // Null barcodes are never counted as duplicates. The LEFT JOIN keeps a duplicate copy even
    // when its title row is gone.
    list.select
        = QStringLiteral("SELECT t.TXMBH AS TXMBH, c.PJH AS PJH, c.SSH AS SSH, c.TITLE AS TITLE "
                         "FROM TSG_TXM t LEFT JOIN TSG_TSGC c ON c.SJHRK = t.SJHRK "
                         "WHERE t.TXMBH IN (SELECT TXMBH FROM TSG_TXM WHERE TXMBH IS NOT NULL "
                         "GROUP BY TXMBH HAVING COUNT(*) > 1) ORDER BY t.TXMBH, t.SJHRK");
    list.columns = { { QStringLiteral("财产登记库中重复的条形码"), QStringLiteral("TXMBH") },
        { QStringLiteral("排架号"), QStringLiteral("PJH") },
        { QStringLiteral("索书号"), QStringLiteral("SSH") },
        { QStringLiteral("正题名"), QStringLiteral("TITLE") } };
    shown(list, show, QStringLiteral("条"));
}

// Titles whose count of copies differs from the copies registered.
void IntegrityCheck::listWrongCopyCounts(IntegrityList &list, const ShowRows &show)
{
    // Titles without any copy row have no count and are not listed here.
    list.select = QStringLiteral(
        "SELECT c.FBS AS FBS, n.AA AS AA, c.ISBN AS ISBN, c.PJH AS PJH, c.SSH AS SSH, "
        "c.TITLE AS TITLE FROM TSG_TSGC c JOIN (SELECT SJHRK, COUNT(*) AS AA "
        "FROM TSG_TXM GROUP BY SJHRK) n ON n.SJHRK = c.SJHRK "
        "WHERE c.FBS IS NULL OR c.FBS <> n.AA ORDER BY c.SSH, c.SJHRK");
    list.columns = { { QStringLiteral("管藏库复本数"), QStringLiteral("FBS") },
        { QStringLiteral("财产登记库复本数"), QStringLiteral("AA") },
        { QStringLiteral("ＩＳＢＮ"), QStringLiteral("ISBN") },
        { QStringLiteral("排架号"), QStringLiteral("PJH") },
        { QStringLiteral("索书号"), QStringLiteral("SSH") },
        { QStringLiteral("正题名"), QStringLiteral("TITLE") } };
    shown(list, show, QStringLiteral("条复本数与条码号对应错误"));
}

// Open loans of copies that are not marked lent.
void IntegrityCheck::listLoansOfCopiesNotLent(IntegrityList &list, const ShowRows &show)
{
    list.workTable = newWorkTable(
        QStringLiteral("TXMBH TEXT, TITLE TEXT, ZJNO TEXT, SSH TEXT, JSDATE TEXT, HSDATE TEXT, "
                       "JCYES INTEGER, HSBJ INTEGER"));
    // The open loans (HSBJ null or 0) of copies not marked lent are copied into the work table.
    // Later edits change only this copy until save runs.
    execSql(m_db,
        QStringLiteral(
            "INSERT INTO TSGTMP.\"%1\" (TXMBH, TITLE, ZJNO, SSH, JSDATE, HSDATE, JCYES, HSBJ) "
            "SELECT l.TXMBH, l.TITLE, l.ZJNO, l.SSH, l.JSDATE, l.HSDATE, IFNULL(t.JCYES, 0), "
            "IFNULL(l.HSBJ, 0) FROM TSG_TSLT l JOIN TSG_TXM t ON t.TXMBH = l.TXMBH "
            "WHERE IFNULL(l.HSBJ, 0) = 0 AND IFNULL(t.JCYES, 0) = 0 ORDER BY l.TXMBH, l.JSDATE")
            .arg(list.workTable));
    // rowid is exposed as KEYROW so invertFlag can address one work row; %1 is the work table and
    // %2 and %3 are the two flag columns.
    list.select
        = QStringLiteral("SELECT rowid AS KEYROW, %2, %3, TXMBH, SSH, ZJNO, JSDATE, "
                         "HSDATE, TITLE FROM TSGTMP.\"%1\" ORDER BY rowid")
              .arg(list.workTable, flagText(QStringLiteral("JCYES"), QStringLiteral("JCYES")),
                  flagText(QStringLiteral("HSBJ"), QStringLiteral("HSBJ")));
    list.columns = { { kRowKey.toLower(), kRowKey }, { kCopyLentCaption, QStringLiteral("JCYES") },
        { kLoanReturnedCaption, QStringLiteral("HSBJ") },
        { QStringLiteral("条形码"), QStringLiteral("TXMBH") },
        { QStringLiteral("索书号"), QStringLiteral("SSH") },
        { QStringLiteral("证件号码"), QStringLiteral("ZJNO") },
        { QStringLiteral("借书时间"), QStringLiteral("JSDATE") },
        { QStringLiteral("还书时间"), QStringLiteral("HSDATE") },
        { QStringLiteral("正题名"), QStringLiteral("TITLE") } };
    shown(list, show, QStringLiteral("条借还书对应有误"));
}

// Copies marked lent with no open loan.
void IntegrityCheck::listLentCopiesWithoutLoan(IntegrityList &list, const ShowRows &show)
{
    // One statement, each lent copy's open loans looked up by the loans' barcode index: no
    // work table of the open loans first. The window is served from inside a statement
    // once it has run a while, not between statements, so a check made of several
    // statements of a fraction of a second each would hold the window for their sum.
    list.workTable = newWorkTable(
        QStringLiteral("TXMBH TEXT, TITLE TEXT, SSH TEXT, ISBN TEXT, PJH TEXT, JCYES INTEGER"));
    // Copies marked lent with no open loan under the same barcode are copied, with the title's
    // fields when a title row exists.
    execSql(m_db,
        QStringLiteral("INSERT INTO TSGTMP.\"%1\" (TXMBH, TITLE, SSH, ISBN, PJH, JCYES) "
                       "SELECT t.TXMBH, c.TITLE, c.SSH, c.ISBN, c.PJH, t.JCYES FROM TSG_TXM t "
                       "LEFT JOIN TSG_TSGC c ON c.SJHRK = t.SJHRK WHERE IFNULL(t.JCYES, 0) <> 0 "
                       "AND NOT EXISTS (SELECT 1 FROM TSG_TSLT l WHERE l.TXMBH = t.TXMBH "
                       "AND IFNULL(l.HSBJ, 0) = 0) ORDER BY t.TXMBH")
            .arg(list.workTable));
    list.select
        = QStringLiteral(
            "SELECT rowid AS KEYROW, TXMBH, %2, SSH, ISBN, PJH, TITLE FROM TSGTMP.\"%1\" "
            "ORDER BY rowid")
              .arg(list.workTable, flagText(QStringLiteral("JCYES"), QStringLiteral("JCYES")));
    list.columns
        = { { kRowKey.toLower(), kRowKey }, { QStringLiteral("条形码"), QStringLiteral("TXMBH") },
              { kCopyLentCaption, QStringLiteral("JCYES") },
              { QStringLiteral("索书号"), QStringLiteral("SSH") },
              { QStringLiteral("ＩＳＢＮ"), QStringLiteral("ISBN") },
              { QStringLiteral("排架号"), QStringLiteral("PJH") },
              { QStringLiteral("正题名"), QStringLiteral("TITLE") } };
    shown(list, show, QStringLiteral("条借还书对应有误"));
}

bool IntegrityCheck::invertFlag(const IntegrityList &list, qint64 rowId, const QString &caption)
{
    // The three checks without a work table cannot be edited.
    if (list.workTable.isEmpty())
        return false;
    QString field;
    // The lent flag can be toggled in both loan lists. The returned flag can be toggled only in
    // the loans list, because only its work table has an HSBJ column.
    if (caption == kCopyLentCaption)
        field = QStringLiteral("JCYES");
    else if (caption == kLoanReturnedCaption
        && list.kind == IntegrityCheckKind::LoansOfCopiesNotLent)
        field = QStringLiteral("HSBJ");
    else
        return false;
    // 1 - IFNULL(flag, 0) turns 0 into 1, 1 into 0, and null into 1.
    execSql(m_db,
        QStringLiteral("UPDATE TSGTMP.\"%1\" SET %2 = 1 - IFNULL(%2, 0) WHERE rowid = ?")
            .arg(list.workTable, field),
        { rowId });
    return true;
}

IntegritySave IntegrityCheck::save(const IntegrityList &list)
{
    IntegritySave outcome;
    // For a list without a work table, save does nothing and returns an empty outcome.
    if (list.workTable.isEmpty())
        return outcome;
    const QString work = QStringLiteral("TSGTMP.\"%1\"").arg(list.workTable);
    Transaction transaction(m_db);
    if (list.kind == IntegrityCheckKind::LoansOfCopiesNotLent) {
        // A row with both flags set (copy lent and loan returned) matches neither update below, so
        // it is only reported back as refused.
        outcome.refused = stringColumn(m_db,
            QStringLiteral("SELECT DISTINCT TXMBH FROM %1 WHERE JCYES <> 0 AND HSBJ <> 0 "
                           "ORDER BY TXMBH")
                .arg(work));
        // A row whose lent flag was set and whose loan is still open marks that barcode's copies
        // as lent. The IFNULL guard counts only copies that really change.
        outcome.copiesCorrected = execSql(m_db,
            QStringLiteral("UPDATE TSG_TXM SET JCYES = 1 WHERE IFNULL(JCYES, 0) = 0 AND TXMBH IN "
                           "(SELECT TXMBH FROM %1 WHERE JCYES <> 0 AND HSBJ = 0)")
                .arg(work))
                                      .numRowsAffected();
        // A row marked returned whose copy stays not lent closes every open loan of that barcode,
        // not only the listed loan.
        outcome.loansClosed = execSql(m_db,
            QStringLiteral("UPDATE TSG_TSLT SET HSBJ = 1 WHERE IFNULL(HSBJ, 0) = 0 AND TXMBH IN "
                           "(SELECT TXMBH FROM %1 WHERE HSBJ <> 0 AND JCYES = 0)")
                .arg(work))
                                  .numRowsAffected();
    } else if (list.kind == IntegrityCheckKind::LentCopiesWithoutLoan) {
        // Here only the lent flag can change: a copy whose flag was cleared in the work table is
        // marked not lent.
        outcome.copiesCorrected = execSql(m_db,
            QStringLiteral("UPDATE TSG_TXM SET JCYES = 0 WHERE IFNULL(JCYES, 0) <> 0 AND TXMBH IN "
                           "(SELECT TXMBH FROM %1 WHERE JCYES = 0)")
                .arg(work))
                                      .numRowsAffected();
    }
    // The commit runs only after every update has succeeded; an exception from any statement
    // leaves it unreached.
    transaction.commit();
    return outcome;
}

} // namespace lectora::maintenance
