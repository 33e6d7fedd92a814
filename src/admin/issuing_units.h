#pragma once

#include <QSqlDatabase>
#include <QString>

namespace lectora {

// Whether the code of an issuing unit (TSG_FXDW.DH) is taken: any stored row with it
// while adding; more than the row itself while modifying. A code changed to another
// unit's is left to the table's unique code.
bool issuingUnitCodeDuplicate(QSqlDatabase db, const QString &code, bool adding);

} // namespace lectora
