#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace lectora::maintenance {

// The question asked before returned loans up to `upTo` are deleted.
QString loanCleanupQuestion(const QDate &upTo);

// Deletes every returned loan (HSBJ true) of TSG_TSLT whose return date HSDATE is on or
// before `upTo`, in one transaction; open loans are never touched. Returns the number of
// rows deleted. Throws DbError; nothing is deleted then.
int deleteReturnedLoans(QSqlDatabase db, const QDate &upTo);

} // namespace lectora::maintenance
