/*
 * Builds the confirmation text asked before a suggested title's row is deleted.
 */
#include "circulation/recommendations.h"

namespace lectora {

QString recommendationDeleteQuestion(const QString &title)
{
    return QStringLiteral("确认删除\"预约%1记录\"吗?").arg(title);
}

} // namespace lectora
