#pragma once

#include "circulation/ic_card_codes.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

class QWidget;

namespace lectora {

// Prepared card numbers (table CARDNO): "0" and a five-digit running number.
constexpr int kLastCardNumber = 99999;
QString cardNumberText(int number);
// The highest recorded number plus one, or 1 when none is recorded.
int nextCardNumber(QSqlDatabase db);
bool isCardNumberUsed(QSqlDatabase db, const QString &cardNumber);

// How one wait for a card ended.
enum class CardWait { Ready, NotYet, Cancelled };

// Preparing blank cards in a numbered run: each card gets the library's issue record and
// a security code taken from the card key, and its number is recorded.
class IcCardPreparation
{
public:
    // `waitForCard` shows the wait-for-card prompt once.
    IcCardPreparation(QSqlDatabase db, int handle, int readerType, const IcCardCodes &codes,
        std::function<CardWait()> waitForCard);

    // Why no card may be prepared with the codes as set; empty when they allow it.
    QString setupRefusal() const;
    // Prepares card after card from number `start` until one fails (the operator is told
    // why); returns the number the next run would start at. A number that cannot be
    // recorded as used ends the run with the engine's failure, before its card is written.
    int run(int start, QWidget *parent = nullptr);
    // One card; false (after a message) when it could not be prepared.
    bool prepareOne(const QString &cardNumber, QWidget *parent = nullptr);

private:
    QSqlDatabase m_db;
    int m_handle;
    int m_type;
    IcCardCodes m_codes;
    std::function<CardWait()> m_waitForCard;
};

struct IcIssueOutcome
{
    bool ok = false;
    QString message;
};
// Gives the card `cardNumber` to the reader `readerCard` (his ZJNO); refused when another
// reader already holds that card.
IcIssueOutcome issueIcCard(QSqlDatabase db, const QString &readerCard, const QString &cardNumber);

} // namespace lectora
