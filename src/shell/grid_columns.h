#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class QTableView;

namespace lectora {

// One entry of a grid layout kept in the settings file. `caption` is only used by the
// captioned form.
struct ColumnLayoutEntry
{
    QString caption;
    QString field;
    int width = 80;

    bool operator==(const ColumnLayoutEntry &) const = default;
};

// "FIELD;WIDTH^FIELD;WIDTH^": an entry without a closing "^" gets width 80 and ends the
// list. A width that is no number also counts as 80, so a damaged setting never keeps a
// window from opening.
QList<ColumnLayoutEntry> parseColumnLayout(const QString &spec);
QString formatColumnLayout(const QList<ColumnLayoutEntry> &entries);
// "CAPTION~FIELD;WIDTH^...", the form a window writes and reads back itself.
QList<ColumnLayoutEntry> parseCaptionedColumnLayout(const QString &spec);
QString formatCaptionedColumnLayout(const QList<ColumnLayoutEntry> &entries);

// The fsysdata rows of one table: captions and lengths, looked up case-blind.
class GridDictionary
{
public:
    struct Field
    {
        QString field;
        QString caption;
        int length = 0;
    };

    // SELECT Ffield, Fcname, Flength FROM fsysdata WHERE Ftable = <table>
    static GridDictionary load(QSqlDatabase db, const QString &table);

    void add(const QString &field, const QString &caption, int length);
    std::optional<Field> find(const QString &field) const;
    // The dictionary caption, or the field name itself when the field has no row.
    QString captionOf(const QString &field) const;

private:
    QHash<QString, Field> m_fields; // by upper-case field name
};

// A column of a grid as the layout rules see it.
struct GridColumn
{
    QString field;
    QString title;
    int width = 80;

    bool operator==(const GridColumn &) const = default;
};

// The columns SetupGridColumns gives a grid `gridWidth` pixels wide: with a layout, its
// entries in order; with an empty layout, the design columns titled and sized from the
// dictionary. Widths below 80 become 80; a column wider than the grid less 40 gets a
// quarter of the grid.
QList<GridColumn> layoutGridColumns(const QString &spec, const QList<GridColumn> &designColumns,
    const GridDictionary &dict, int gridWidth);

// The shown columns of a grid over a QSqlQueryModel (or QSqlTableModel), in screen order.
QList<GridColumn> gridColumns(const QTableView *grid);
// Shows exactly `columns` in that order with their titles and widths, titles centred.
// Columns naming no field of the model are left out.
void applyGridColumns(QTableView *grid, const QList<GridColumn> &columns);

void SetupGridColumns(const QString &spec, QTableView *grid, const GridDictionary &dict);

// Applies a captioned layout read back by the window itself; an empty one keeps the
// design columns.
void applyCaptionedColumnLayout(const QString &spec, QTableView *grid);

// The grid's current layout in either form, for saving under LLNAME.
QString currentColumnLayout(const QTableView *grid);
QString currentCaptionedColumnLayout(const QTableView *grid);

} // namespace lectora
