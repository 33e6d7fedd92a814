/*
 * Reads and writes the issues received for an arrival record (rows of TSG_QKFQ keyed by FQSJH and
 * grouped under DJSJH), and deletes whole arrivals. CheckinService holds a database handle and a
 * reference to AppState, whose WorkDate seeds new arrival rows. Prices travel in fen inside
 * IssueRecord and are converted only at the column boundary through fenFromField and fenToField.
 * checkIssue is a separate static check that callers run before saveIssue; saveIssue itself
 * validates nothing and picks update or insert by whether the key is already stored.
 */
#include "checkin.h"

#include "periodical_tables.h"

#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"

namespace lectora::periodicals {

QString arrivalDeleteQuestion(const QString &title)
{
    return QStringLiteral("确认删除期刊《") + title
        + QStringLiteral("》的记录吗(每本明细登记将被删除)?");
}

QString issueDeleteQuestion(const QString &issueNumber)
{
    return QStringLiteral("确认删除期刊分期《") + issueNumber + QStringLiteral("》的记录吗?");
}

CheckinService::CheckinService(QSqlDatabase db, const AppState &state)
    : m_db(db)
    , m_state(state)
{ }

QVariantMap CheckinService::newArrivalDefaults() const
{
    // ZKBJ starts at 0, DGYEAR and YDRQ come from the work date (YDRQ as ISO text), and the two
    // keys are fresh: CGSJH from NewRecordKey, DJSJH from newArrivalKey.
    return { { QStringLiteral("ZKBJ"), 0 }, { QStringLiteral("DGYEAR"), m_state.WorkDate.year() },
        { QStringLiteral("YDRQ"), m_state.WorkDate.toString(Qt::ISODate) },
        { QStringLiteral("CGSJH"), NewRecordKey() }, { QStringLiteral("DJSJH"), newArrivalKey() } };
}

IssueRecord CheckinService::newIssue(const QString &DJSJH) const
{
    IssueRecord issue;
    issue.DJSJH = DJSJH;
    issue.FQSJH = NewRecordKey();
    // The price is copied from the arrival's DGDJ and converted to fen; nothing is written until
    // saveIssue.
    issue.DGDJ = fenFromField(
        scalar(m_db, QStringLiteral("SELECT DGDJ FROM TSG_QKDL WHERE DJSJH = ?"), { DJSJH }));
    return issue;
}

IssueRecord CheckinService::issue(const QString &FQSJH) const
{
    IssueRecord issue;
    QSqlQuery q
        = execSql(m_db, QStringLiteral("SELECT * FROM TSG_QKFQ WHERE FQSJH = ?"), { FQSJH });
    // An unknown key yields a default record: empty strings and price 0.
    if (!q.next())
        return issue;
    // Each column is read by name as text, so FBS comes back as a string just like a typed value.
    auto text = [&q](const char *field) { return q.value(QLatin1String(field)).toString(); };
    issue.FQSJH = text("FQSJH");
    issue.DJSJH = text("DJSJH");
    issue.ZQH = text("ZQH");
    issue.QH = text("QH");
    issue.JH = text("JH");
    issue.CBSJ = text("CBSJ");
    issue.FBS = text("FBS");
    issue.DGDJ = fenFromField(q.value(QStringLiteral("DGDJ")));
    return issue;
}

// Only the first failure is reported, in this order: QH, then empty FBS, then a non-count FBS. For
// example, QH "  " with FBS "" reports IssueNumber, because trimming turns blanks into empty.
IssueCheck CheckinService::checkIssue(const IssueRecord &issue)
{
    if (issue.QH.trimmed().isEmpty())
        return { IssueField::IssueNumber, kIssueNumberEmpty };
    if (issue.FBS.trimmed().isEmpty())
        return { IssueField::Copies, kIssueCopiesEmpty };
    if (!isCopyCount(issue.FBS))
        return { IssueField::Copies, kIssueCopiesNotWhole };
    return {};
}

void CheckinService::saveIssue(const IssueRecord &issue)
{
    // The order of this list matches the placeholders of both statements below: six fields, then
    // the key (plus DJSJH on insert). FBS is stored as an integer from trimmed text, so " 3 "
    // stores 3.
    const QVariantList values { textValue(issue.ZQH), textValue(issue.QH), textValue(issue.JH),
        textValue(issue.CBSJ), issue.FBS.trimmed().toInt(), fenToField(issue.DGDJ) };
    const bool stored
        = scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKFQ WHERE FQSJH = ?"),
              { issue.FQSJH })
              .toInt()
        > 0;
    // On update DJSJH stays unchanged; only an insert writes it.
    if (stored) {
        execSql(m_db,
            QStringLiteral(
                "UPDATE TSG_QKFQ SET ZQH = ?, QH = ?, JH = ?, CBSJ = ?, FBS = ?, DGDJ = ? "
                "WHERE FQSJH = ?"),
            values + QVariantList { issue.FQSJH });
        return;
    }
    execSql(m_db,
        QStringLiteral("INSERT INTO TSG_QKFQ (ZQH, QH, JH, CBSJ, FBS, DGDJ, FQSJH, DJSJH) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        values + QVariantList { issue.FQSJH, issue.DJSJH });
}

void CheckinService::deleteIssue(const QString &FQSJH)
{
    execSql(m_db, QStringLiteral("DELETE FROM TSG_QKFQ WHERE FQSJH = ?"), { FQSJH });
}

int CheckinService::issueCount(const QString &DJSJH) const
{
    return scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKFQ WHERE DJSJH = ?"), { DJSJH })
        .toInt();
}

void CheckinService::deleteArrival(const QString &DJSJH)
{
    // The issues go before their arrival row, and both deletions are committed together only once
    // both have run.
    Transaction transaction(m_db);
    execSql(m_db, QStringLiteral("DELETE FROM TSG_QKFQ WHERE DJSJH = ?"), { DJSJH });
    execSql(m_db, QStringLiteral("DELETE FROM TSG_QKDL WHERE DJSJH = ?"), { DJSJH });
    transaction.commit();
}

} // namespace lectora::periodicals
