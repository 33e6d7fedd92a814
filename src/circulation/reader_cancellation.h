#pragma once

#include "platform/database_error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace lectora {

// A reader of the cancellation selection.
struct SelectedReader
{
    QString ZJNO;
    QString READNAME;
};

inline const QString kCancelSelectionQuestion = QStringLiteral("  要取消当前的选择吗？");
inline const QString kCancelAllQuestion = QStringLiteral("真的要全部注销吗？");
QString cancelOneQuestion(const QString &name);

struct CancelOneOutcome
{
    bool ok = false;
    QString message; // "  注销成功！" or why the reader stays
};
// Deletes one reader unless he has a book out or an unpaid fee; throws DbError naming him
// when the engine refuses.
CancelOneOutcome cancelReader(QSqlDatabase db, const SelectedReader &reader);

struct CancelAllOutcome
{
    QStringList refusals; // one message per reader kept, in selection order
    QList<SelectedReader> kept; // the selection afterwards
    int deleted = 0;
    QString closingMessage; // "注销成功！" or the message naming the readers kept
    // The engine failure that stopped the walk, told after the refusals before it
    // (then there is no closing message).
    std::optional<DbError> failure;
    bool selectionEmpty() const { return kept.isEmpty(); }
};
// Walks the selection: deletes every reader without a book out or an unpaid fee and
// keeps the others; stops at the first failure of the engine.
CancelAllOutcome cancelReaders(QSqlDatabase db, const QList<SelectedReader> &selection);

} // namespace lectora
