#pragma once

#include "catalog/cnmarc_template.h"

#include <QDateTime>
#include <QStringList>

class QScrollArea;

namespace lectora {

// Replaces whatever the scroll box shows with the catalogue row in CNMARC form: the
// leader line, 001, 005 and one line per template entry with content, tags in blue.
// The cataloguing window calls it after every move of its catalogue table.
void ShowMarcRecord(const CatalogRow &row, const QStringList &tags, const QStringList &subfields,
    QScrollArea *panel, const QDateTime &now);

} // namespace lectora
