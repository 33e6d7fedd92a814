/*
 * Counts the TSG_FXDW rows holding a given DH to tell whether an issuing unit's code is already
 * taken.
 */
#include "issuing_units.h"

#include "platform/sql_query.h"

namespace lectora {

bool issuingUnitCodeDuplicate(QSqlDatabase db, const QString &code, bool adding)
{
    const int count
        = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_FXDW WHERE DH = ?"), { code })
              .toInt();
    return count > (adding ? 0 : 1);
}

} // namespace lectora
