#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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
// Deletes one reader unless he has a book out or an unpaid fee.
CancelOneOutcome cancelReader(QSqlDatabase db, const SelectedReader &reader);

struct CancelAllOutcome
{
    QStringList refusals; // one message per reader kept, in selection order
    QList<SelectedReader> kept; // the selection afterwards
    int deleted = 0;
    QString closingMessage; // "注销成功！" or the message naming the readers kept
    bool selectionEmpty() const { return kept.isEmpty(); }
};
// Walks the selection: deletes every reader without a book out or an unpaid fee and
// keeps the others.
CancelAllOutcome cancelReaders(QSqlDatabase db, const QList<SelectedReader> &selection);

} // namespace lectora
