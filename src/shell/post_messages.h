#pragma once

#include <QString>

namespace lectora {

// The texts an edit window shows when a post fails. A window whose texts are empty gets
// the engine's own text in an error box.
struct PostMessages
{
    QString duplicate; // engine error 9729, warning icon
    QString required; // engine error 9732, information icon
    QString otherEngine; // any other engine error, warning icon; the engine's text follows it
    QString otherFailure; // a failure that is no engine error, warning icon
    QString saved = QStringLiteral("写数据成功。");
    QString failed = QStringLiteral("写数据失败。");

    // The general texts most edit windows use with their own 9729 and 9732 texts.
    static PostMessages standard(const QString &duplicate, const QString &required);
};

inline const QString kMsgEditedRowGone
    = QStringLiteral("这条记录已在别处被删除，不能保存修改；列表已刷新。");
// Asked when a window is closed while a record is being edited.
inline const QString kMsgCloseWhileEditing = QStringLiteral("记录正在编辑，是否保存修改？");

} // namespace lectora
