/*
 * Maps a title's class number to one of the loan classes, either in C++ or as an SQL CASE
 * expression, and names the circulation-parameter fields that hold each class's copy limit and
 * loan days.
 */
#include "circulation/loan_class.h"

namespace lectora {

namespace {
// The 22 single letters that are loan classes of their own; a class number starting with any other
// character falls to "KT".
const QString kClassLetters = QStringLiteral("ABCDEFGHIJKNOPQRSTUVXZ");
const QString kKt = QStringLiteral("KT");
} // namespace

const QStringList &loanClasses()
{
    static const QStringList classes { QStringLiteral("A"), QStringLiteral("B"),
        QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
        QStringLiteral("G"), QStringLiteral("H"), QStringLiteral("I"), QStringLiteral("J"),
        QStringLiteral("K"), kKt, QStringLiteral("N"), QStringLiteral("O"), QStringLiteral("P"),
        QStringLiteral("Q"), QStringLiteral("R"), QStringLiteral("S"), QStringLiteral("T"),
        QStringLiteral("U"), QStringLiteral("V"), QStringLiteral("X"), QStringLiteral("Z") };
    return classes;
}

QString loanClassOf(const QString &classNumber)
{
    // Checked before the letter test, so "KT5" gives "KT" while "K81" gives "K"; "L1" and an empty
    // class number both give "KT".
    if (classNumber.startsWith(kKt))
        return kKt;
    if (classNumber.isEmpty() || !kClassLetters.contains(classNumber.at(0)))
        return kKt;
    return classNumber.left(1);
}

QString loanClassSql(const QString &column)
{
    QStringList letters;
    for (const QChar c : kClassLetters)
        letters << QStringLiteral("'%1'").arg(c);
    // substr compares exactly (LIKE would be case-blind), as the rule above does.
    return QStringLiteral("(CASE WHEN substr(IFNULL(%1, ''), 1, 2) = 'KT' THEN 'KT' "
                          "WHEN substr(IFNULL(%1, ''), 1, 1) IN (%2) THEN substr(%1, 1, 1) "
                          "ELSE 'KT' END)")
        .arg(column, letters.join(QLatin1Char(',')));
}

// For class "T" this gives "LT_T", and classDaysField gives "LT_T_DAY".
QString classLimitField(const QString &loanClass)
{
    return QStringLiteral("LT_") + loanClass;
}

QString classDaysField(const QString &loanClass)
{
    return QStringLiteral("LT_") + loanClass + QStringLiteral("_DAY");
}

} // namespace lectora
