/*
 * Reads and writes the grid column layouts kept in settings, in a plain "FIELD;WIDTH^" form and a
 * captioned "CAPTION~FIELD;WIDTH^" form, and applies them to a QTableView whose model names its
 * fields. GridDictionary holds fsysdata captions and lengths. layoutGridColumns combines either a
 * layout or the grid's design columns with that dictionary, and applyGridColumns then reorders,
 * shows, hides, sizes and titles the header sections. gridColumns reads the shown columns back so
 * the current layout can be saved.
 */
#include "grid_columns.h"
#include "paged_table_model.h"

#include "platform/sql_query.h"

#include <QHeaderView>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

namespace lectora {

namespace {

constexpr int kMinimumWidth = 80;

// One "FIELD;WIDTH" part; `closed` tells whether a "^" followed it.
ColumnLayoutEntry parseEntry(const QString &text, bool closed)
{
    ColumnLayoutEntry entry;
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    entry.field = (semicolon < 0 ? text : text.left(semicolon)).trimmed();
    // A width is read only from a part closed by "^"; otherwise the struct's default of 80 stays.
    // "TITLE;120^" gives 120, and "TITLE;abc^" gives 80.
    if (closed && semicolon >= 0) {
        bool ok = false;
        const int width = text.mid(semicolon + 1).trimmed().toInt(&ok);
        entry.width = ok ? width : kMinimumWidth;
    }
    return entry;
}

QList<ColumnLayoutEntry> parseEntries(const QString &spec, bool captioned)
{
    QList<ColumnLayoutEntry> entries;
    qsizetype from = 0;
    while (from < spec.size()) {
        // Without another "^", the rest of the string is the last part, and the loop ends after
        // it.
        const qsizetype caret = spec.indexOf(QLatin1Char('^'), from);
        const bool closed = caret >= 0;
        QString text = spec.mid(from, closed ? caret - from : -1);
        QString caption;
        if (captioned) {
            const qsizetype tilde = text.indexOf(QLatin1Char('~'));
            // Only the first "~" splits, and the caption stays untrimmed: "Title~TITLE;120^AUTHOR"
            // gives {Title, TITLE, 120} and {"", AUTHOR, 80}.
            if (tilde >= 0) {
                caption = text.left(tilde);
                text = text.mid(tilde + 1);
            }
        }
        // Blank parts, such as the one between "^^", add no entry.
        if (!text.trimmed().isEmpty()) {
            ColumnLayoutEntry entry = parseEntry(text, closed);
            entry.caption = caption;
            entries << entry;
        }
        if (!closed)
            break;
        from = caret + 1;
    }
    return entries;
}

int fitWidth(int width, int gridWidth)
{
    if (width < kMinimumWidth)
        width = kMinimumWidth;
    // With gridWidth 640, 60 becomes 80 and 620 becomes 160. The quarter rule runs after the
    // minimum, so on a grid narrower than 120 the result can fall below 80.
    if (width > gridWidth - 40)
        width = gridWidth / 4;
    return width;
}

// The grid's model when it is one over named fields (a query model or a paged one).
QAbstractItemModel *fieldModelOf(const QTableView *grid)
{
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    // A null grid, a null model, or a model with no named fields gives null, and the callers then
    // do nothing.
    return model && !modelFields(model).isEmpty() ? model : nullptr;
}

} // namespace

QList<ColumnLayoutEntry> parseColumnLayout(const QString &spec)
{
    return parseEntries(spec, false);
}

QString formatColumnLayout(const QList<ColumnLayoutEntry> &entries)
{
    QString text;
    // Every entry is closed by "^", so parsing gives the widths back.
    for (const ColumnLayoutEntry &e : entries)
        text += e.field + QLatin1Char(';') + QString::number(e.width) + QLatin1Char('^');
    return text;
}

QList<ColumnLayoutEntry> parseCaptionedColumnLayout(const QString &spec)
{
    return parseEntries(spec, true);
}

QString formatCaptionedColumnLayout(const QList<ColumnLayoutEntry> &entries)
{
    QString text;
    for (const ColumnLayoutEntry &e : entries)
        text += e.caption + QLatin1Char('~') + e.field + QLatin1Char(';') + QString::number(e.width)
            + QLatin1Char('^');
    return text;
}

GridDictionary GridDictionary::load(QSqlDatabase db, const QString &table)
{
    GridDictionary dict;
    QSqlQuery rows = execSql(db,
        QStringLiteral("SELECT Ffield, Fcname, Flength FROM fsysdata WHERE Ftable = ?"), { table });
    while (rows.next())
        dict.add(rows.value(QStringLiteral("Ffield")).toString(),
            rows.value(QStringLiteral("Fcname")).toString(),
            rows.value(QStringLiteral("Flength")).toInt());
    return dict;
}

void GridDictionary::add(const QString &field, const QString &caption, int length)
{
    const QString key = field.trimmed().toUpper();
    // The first row for a field wins. Keys are trimmed and upper-cased, so " title" and "TITLE"
    // collide.
    if (!m_fields.contains(key))
        m_fields.insert(key, Field { field.trimmed(), caption, length });
}

std::optional<GridDictionary::Field> GridDictionary::find(const QString &field) const
{
    const auto it = m_fields.constFind(field.trimmed().toUpper());
    if (it == m_fields.constEnd())
        return std::nullopt;
    return *it;
}

QString GridDictionary::captionOf(const QString &field) const
{
    const auto row = find(field);
    // An empty dictionary caption also falls back to the field name as given.
    return row && !row->caption.isEmpty() ? row->caption : field;
}

QList<GridColumn> layoutGridColumns(const QString &spec, const QList<GridColumn> &designColumns,
    const GridDictionary &dict, int gridWidth)
{
    QList<GridColumn> columns;
    // A non-empty layout replaces the design columns entirely. Its widths are kept and only
    // fitted, while titles come from the dictionary; a layout that parses to no entries gives an
    // empty list.
    if (!spec.isEmpty()) {
        for (const ColumnLayoutEntry &e : parseColumnLayout(spec))
            columns << GridColumn { e.field, dict.captionOf(e.field),
                fitWidth(e.width, gridWidth) };
        return columns;
    }
    for (GridColumn column : designColumns) {
        const auto row = dict.find(column.field);
        column.title = dict.captionOf(column.field);
        // Without a layout, the dictionary length serves as the width, or 80 when the field has no
        // row.
        column.width = fitWidth(row ? row->length : kMinimumWidth, gridWidth);
        columns << column;
    }
    return columns;
}

QList<GridColumn> gridColumns(const QTableView *grid)
{
    QList<GridColumn> columns;
    QAbstractItemModel *model = fieldModelOf(grid);
    if (!model)
        return columns;
    const QHeaderView *header = grid->horizontalHeader();
    const QSqlRecord record = modelFields(model);
    // Walks the sections in screen order, skipping hidden ones, and takes each title from the
    // model's header data and each width from the section size.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        columns << GridColumn { record.fieldName(logical),
            model->headerData(logical, Qt::Horizontal).toString(), header->sectionSize(logical) };
    }
    return columns;
}

void applyGridColumns(QTableView *grid, const QList<GridColumn> &columns)
{
    QAbstractItemModel *model = fieldModelOf(grid);
    if (!model)
        return;
    QHeaderView *header = grid->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    const QSqlRecord record = modelFields(model);
    QList<int> placed;
    for (const GridColumn &column : columns) {
        const int logical = record.indexOf(column.field); // case-blind
        // Unknown fields, and repeats of a column already placed, are skipped.
        if (logical < 0 || placed.contains(logical))
            continue;
        // Moving each listed section to the next free visual slot puts them in list order: [B, A]
        // over fields A, B, C gives B then A on screen, with C hidden afterwards.
        header->moveSection(header->visualIndex(logical), placed.size());
        header->showSection(logical);
        header->resizeSection(logical, column.width);
        model->setHeaderData(logical, Qt::Horizontal, column.title);
        placed << logical;
    }
    // Any field the list did not place is hidden, so an empty list hides every column.
    for (int logical = 0; logical < record.count(); ++logical)
        if (!placed.contains(logical))
            header->hideSection(logical);
}

void SetupGridColumns(const QString &spec, QTableView *grid, const GridDictionary &dict)
{
    // A window sets its grid up before it is shown, when a grid nobody sized still has
    // Qt's default width of 100 pixels; the columns are then sized for the width it
    // usually opens at.
    constexpr int kUnshownGridWidth = 640;
    const bool sized = grid->isVisible() || grid->testAttribute(Qt::WA_Resized);
    const int width = sized ? grid->width() : std::max(grid->width(), kUnshownGridWidth);
    // The grid's currently shown columns serve as the design columns when the layout is empty.
    applyGridColumns(grid, layoutGridColumns(spec, gridColumns(grid), dict, width));
}

void applyCaptionedColumnLayout(const QString &spec, QTableView *grid)
{
    const QList<ColumnLayoutEntry> entries = parseCaptionedColumnLayout(spec);
    // An empty captioned layout returns here, before applyGridColumns would hide every column;
    // stored widths are used without fitting.
    if (entries.isEmpty())
        return;
    QList<GridColumn> columns;
    for (const ColumnLayoutEntry &e : entries)
        columns << GridColumn { e.field, e.caption, e.width };
    applyGridColumns(grid, columns);
}

QString currentColumnLayout(const QTableView *grid)
{
    QList<ColumnLayoutEntry> entries;
    // Columns without a field name are dropped from the plain form but kept in the captioned one.
    for (const GridColumn &c : gridColumns(grid))
        if (!c.field.isEmpty())
            entries << ColumnLayoutEntry { c.title, c.field, c.width };
    return formatColumnLayout(entries);
}

QString currentCaptionedColumnLayout(const QTableView *grid)
{
    QList<ColumnLayoutEntry> entries;
    for (const GridColumn &c : gridColumns(grid))
        entries << ColumnLayoutEntry { c.title, c.field, c.width };
    return formatCaptionedColumnLayout(entries);
}

} // namespace lectora
