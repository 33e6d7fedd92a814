/*
 * Validators for amount and count fields, built on whole-string regular-expression matches.
 */
#include "shell/field_validators.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace lectora {

QValidator *newMoneyValidator(QObject *parent)
{
    // "25.5" and "25." pass; "25.505" and a second point do not.
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*(\\.[0-9]{0,2})?")), parent);
}

QValidator *newDigitsValidator(QObject *parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

} // namespace lectora
