#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

class QSqlQueryModel;

namespace lectora {
struct AppState;
}

namespace lectora::periodicals {

QString subscriptionDeleteQuestion(const QString &title);
QString subscriptionTransferQuestion(const QString &title);
inline const QString kAlreadyTransferred = QStringLiteral("  该记录已转入期刊登记库!     ");
inline const QString kTransferred = QStringLiteral("  该记录成功转入期刊登记库!   ");
// A copy count that is not a whole number of at least 1.
inline const QString kBadCopyCount = QStringLiteral("  订购份数应为不小于1的整数！  ");

// The 20 fields "复制前条记录" carries into a new subscription.
QStringList copiedSubscriptionFields();

struct SubscriptionTransfer
{
    bool ok = false;
    bool alreadyTransferred = false;
    QString message; // information icon
    QString DJSJH; // of the new arrival row
};

// Where the duplicate check found its rows.
enum class DuplicateSource { Holdings, Subscriptions };

class SubscriptionService
{
public:
    SubscriptionService(QSqlDatabase db, const AppState &state);

    // The fixed values of a new subscription: not transferred, ordered on the working
    // date, a new key.
    QVariantMap newRowDefaults() const;
    // A new subscription filled from a row the duplicate check found: every field the
    // subscription table has, then the fixed values of a new row.
    QVariantMap rowFromDuplicate(const QSqlRecord &found) const;

    // Makes the arrival record of a subscription and marks the subscription transferred,
    // in one transaction; a subscription already transferred, or deleted at another
    // station, is refused before anything is written. The arrival's subscription year
    // stays empty until the check-in sets it. A failure of the engine throws DbError
    // (nothing written).
    SubscriptionTransfer transfer(const QString &CGSJH);

    // The duplicate check: catalogued titles whose title, responsible party and ISSN
    // begin with the typed texts (empty boxes set no condition); when there are none,
    // the subscriptions. The rows go into `result`.
    DuplicateSource findDuplicates(const QString &title, const QString &responsible,
        const QString &issn, QSqlQueryModel *result) const;

private:
    QSqlDatabase m_db;
    const AppState &m_state;
};

} // namespace lectora::periodicals
