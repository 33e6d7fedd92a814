#pragma once

#include "platform/office_export.h"

#include <QHash>
#include <QString>

class QTableView;

namespace lectora {

// Kinds the caller knows better than the rows tell (by upper-case field name): a number
// column the engine declares with a type the driver reads as text (MONEY). They are
// taken only for columns the rows give as text.
using ExportKinds = QHash<QString, ExportKind>;

// Copies the shown columns of a grid over a query model into an .xlsx in `tempDir` and
// opens it with the desktop's spreadsheet program. Reports failures to the operator, also
// a launcher that gives up on the file after this returned; returns whether the sheet was
// written and handed to the launcher.
bool ExportGridToExcel(
    const QTableView *grid, const QString &tempDir, const ExportKinds &kinds = {});
// The same rows as aligned text in an .odt, opened with the desktop's word processor.
bool ExportGridToWord(
    const QTableView *grid, const QString &tempDir, const ExportKinds &kinds = {});

// Removes the exports an earlier run left in `tempDir`: an opened file belongs to the
// program showing it until this program starts again. Other files there stay.
void removeGridExports(const QString &tempDir);

} // namespace lectora
