/*
 * Builds the usual failure texts: the caller's own duplicate and required texts, plus the two
 * general texts that edit windows share.
 */
#include "shell/post_messages.h"

namespace lectora {

PostMessages PostMessages::standard(const QString &duplicate, const QString &required)
{
    PostMessages m;
    m.duplicate = duplicate;
    m.required = required;
    m.otherEngine = QStringLiteral("  输入数据有误， 请仔细核实。");
    m.otherFailure = QStringLiteral("  输入数据有误，导致其它类别错误，请仔细核实。");
    return m;
}

} // namespace lectora
