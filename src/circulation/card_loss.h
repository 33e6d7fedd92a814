#pragma once

#include "circulation/circulation_records.h"

#include <QSqlDatabase>
#include <QString>

namespace lectora {

struct AppState;

enum class CardAction { Loss, Recovery };

// The reader whose card is to be blocked or freed.
using CardCheck = ReaderByCard;

// Blocking a lost library card and lifting the block: the reader's LOSEBJ flag.
class CardLossService
{
public:
    CardLossService(QSqlDatabase db, const AppState &state);

    CardCheck checkCard(const QString &typedCard, CardAction action) const;
    // Writes the flag (and the identity-document number typed with it) in one
    // transaction; answers the message of a good write, or kReaderGoneElsewhere when the
    // reader was deleted at another station (nothing written). A failure of the engine
    // throws, told after "  挂失失败!".
    QString writeFlag(const QString &card, CardAction action, const QString &yxno) const;

private:
    QSqlDatabase m_db;
    const AppState &m_state;
};

} // namespace lectora
