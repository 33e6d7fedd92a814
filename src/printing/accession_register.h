#pragma once

// The individual accession register: the copies whose barcodes lie in a range, each with
// the bibliographic data of its title.

#include "shell/query_builder.h"

#include <QStringList>

namespace lectora::printing {

// The register's columns, in order.
QStringList accessionRegisterColumns();

// The copies from `first` to `last` (barcodes compared as texts, both included; the ends
// swapped when reversed), a copy without a title row included with empty title columns,
// ordered by `orderClause` when it names only register columns, else by barcode.
BuiltStatement accessionRegisterStatement(
    const QString &first, const QString &last, const QString &orderClause);

} // namespace lectora::printing
