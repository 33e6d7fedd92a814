#pragma once

#include <QString>
#include <QStringList>

namespace lectora {

// The 23 loan classes in which reader types hold their limits and loan days, in the
// order the circulation parameters list them.
const QStringList &loanClasses();

// The loan class of a copy from its title's class number: "KT" for class numbers
// beginning with "KT", else the first character when it is one of the 22 class letters,
// else "KT" (digits, other letters and an empty class number alike).
QString loanClassOf(const QString &classNumber);

// The same rule as an SQL expression over a class-number column, so that open loans can
// be counted per class where they are stored. Kept beside loanClassOf so both change
// together.
QString loanClassSql(const QString &column);

// The circulation-parameter fields of a class: the copy limit "LT_<class>" and the loan
// days "LT_<class>_DAY".
QString classLimitField(const QString &loanClass);
QString classDaysField(const QString &loanClass);

} // namespace lectora
