#pragma once

// The read-only grids of the lists, pickers and registers: whole rows selected, never
// edited in place.

#include <QAbstractItemView>
#include <QString>

class QTableView;
class QWidget;

namespace lectora {

// The row height of the lists that set their own.
inline constexpr int kGridRowHeight = 22;
// Keeps the row height the style gives.
inline constexpr int kStyleRowHeight = 0;

// True for the fields holding barcodes or accession numbers, which the grids right-align.
bool isIdentifierField(const QString &field);

// A read-only grid selecting whole rows in `mode`; rows `rowHeight` pixels high, or as the
// style makes them with kStyleRowHeight. An empty `objectName` leaves the grid unnamed.
// Its highlight follows the current row however the keys move it, and its row numbers
// count the rows it shows.
QTableView *readOnlyGrid(QWidget *parent, const QString &objectName = QStringLiteral("DBGrid1"),
    QAbstractItemView::SelectionMode mode = QAbstractItemView::SingleSelection,
    int rowHeight = kStyleRowHeight);

} // namespace lectora
