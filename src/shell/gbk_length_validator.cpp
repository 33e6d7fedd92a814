#include "shell/gbk_length_validator.h"

#include "platform/gbk.h"

namespace lectora {

GbkLengthValidator::GbkLengthValidator(int maxBytes, QObject *parent)
    : QValidator(parent)
    , m_maxBytes(maxBytes)
{ }

QValidator::State GbkLengthValidator::validate(QString &input, int &) const
{
    return gbkLength(input) <= m_maxBytes ? Acceptable : Invalid;
}

void GbkLengthValidator::fixup(QString &input) const
{
    input = gbkLeft(input, m_maxBytes);
}

} // namespace lectora
