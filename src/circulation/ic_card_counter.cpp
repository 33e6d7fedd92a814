/*
 * Decides whether the lending counter may lend to the holder of an IC card number by filling a
 * LendingReader and returning at the first refusal with its kind and message. The checks run in
 * order: the reader is found and not lost, his reader type exists, and his open loans are below
 * the type's total.
 */
#include "circulation/ic_card_counter.h"

#include "circulation/ic_card.h"

namespace lectora {

LendingReader lendingReaderByIcCard(QSqlDatabase db, const QString &cardNumber)
{
    LendingReader result;
    result.reader = findReaderByIcCard(db, cardNumber);
    if (!result.reader.found || result.reader.LOSEBJ) {
        result.refusal
            = result.reader.found ? LendingReader::Refusal::Lost : LendingReader::Refusal::NotFound;
        result.message = QStringLiteral("证件号错误或没有此读者或图书证已挂失！");
        return result;
    }
    result.card = result.reader.ZJNO;
    // Without its type a reader has no limits and no loan days to lend by.
    result.type = findReaderType(db, result.reader.READLX);
    if (!result.type.found) {
        result.refusal = LendingReader::Refusal::NoType;
        result.message = QStringLiteral("该读者的读者类型不存在，不能借书！");
        return result;
    }
    result.openLoanCount = openLoanCount(db, result.card);
    // With LT_SUM 5, a reader holding 5 open loans is refused here and returns before ok is set;
    // with 4 he passes.
    if (result.openLoanCount >= result.type.LT_SUM) {
        result.refusal = LendingReader::Refusal::OverLimit;
        result.message = QStringLiteral("读者借书已超过允许借书册数，不能借书!");
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace lectora
