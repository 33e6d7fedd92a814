#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace lectora {
struct AppState;
}

namespace lectora::periodicals {

QString arrivalDeleteQuestion(const QString &title);
QString issueDeleteQuestion(const QString &issueNumber);
inline const QString kIssueNumberEmpty = QStringLiteral("  期为空！    ");
inline const QString kIssueCopiesEmpty = QStringLiteral("  复本数为空！    ");
inline const QString kIssueCopiesNotWhole = QStringLiteral("  复本数应为不小于1的整数！    ");

// One received issue of a title (a row of TSG_QKFQ); the price in fen.
struct IssueRecord
{
    QString FQSJH;
    QString DJSJH;
    QString ZQH;
    QString QH;
    QString JH;
    QString CBSJ;
    QString FBS; // as typed: a whole number of at least 1
    qint64 DGDJ = 0; // fen
};

// Which field of the issue dialog a refusal is about.
enum class IssueField { None, IssueNumber, Copies };
struct IssueCheck
{
    IssueField field = IssueField::None;
    QString message; // information icon
    bool ok() const { return field == IssueField::None; }
};

class CheckinService
{
public:
    CheckinService(QSqlDatabase db, const AppState &state);

    // The fixed values of an arrival record made in the check-in window.
    QVariantMap newArrivalDefaults() const;

    // A new issue of the title `DJSJH`, priced at the title's unit price.
    IssueRecord newIssue(const QString &DJSJH) const;
    IssueRecord issue(const QString &FQSJH) const;
    static IssueCheck checkIssue(const IssueRecord &issue);
    // Writes the issue (adding or replacing the row of its key). Throws DbError.
    void saveIssue(const IssueRecord &issue);
    void deleteIssue(const QString &FQSJH);
    int issueCount(const QString &DJSJH) const;

    // Deletes the arrival record with all its issues, in one transaction.
    void deleteArrival(const QString &DJSJH);

private:
    QSqlDatabase m_db;
    const AppState &m_state;
};

} // namespace lectora::periodicals
