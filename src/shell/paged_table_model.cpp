/*
 * Presents one table as a read-only model whose rows are read on demand in pages of kPageRows and
 * held by a RowPages cache. refresh counts the matching rows and reads the first page; data,
 * record and rowId fetch further pages through page(). A page is read by seeking from the edge row
 * of a held neighbour page, using its (sort value, rowid) position, or otherwise by LIMIT/OFFSET
 * from the nearer end. Every select list ends with the rowid, which also ends every ORDER BY, so
 * the order is total and any row's place can be counted. findFirst finds a row's index by reading
 * the first match and counting the rows before its position.
 */
#include "shell/paged_table_model.h"

#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQueryModel>

#include <algorithm>
#include <utility>

namespace lectora {

namespace {

// The rowid goes last in every select list, under a name no library field has.
const QString kRowIdColumn = QStringLiteral("lectora_rowid");

// The values of the current row of `q`, in the order of `fields` and then the rowid.
QVariantList rowValues(const QSqlQuery &q, const QList<int> &columns)
{
    QVariantList row;
    // One slot per result column index, the rowid's included.
    row.reserve(columns.size());
    for (const int column : columns)
        row << q.value(column);
    return row;
}

// Where each of `fields` and the rowid stand in the result of `q`, found by name.
QList<int> resultColumns(const QSqlQuery &q, const QSqlRecord &fields)
{
    const QSqlRecord result = q.record();
    QList<int> columns;
    for (int i = 0; i < fields.count(); ++i)
        columns << result.indexOf(fields.fieldName(i));
    // The rowid comes last, so item fields.count() of every row list is its rowid, as rowId and
    // positionOf expect.
    columns << result.indexOf(kRowIdColumn);
    return columns;
}

} // namespace

PagedTableModel::PagedTableModel(QSqlDatabase db, QObject *parent)
    : QAbstractTableModel(parent)
    , m_db(db)
{ }

void PagedTableModel::setSource(const Source &source)
{
    // A reset happens only when the field count or the table name (ignoring case) changes; a
    // change of where, values or order alone leaves cached pages and headers until refresh.
    const bool newColumns = source.fields.count() != m_source.fields.count()
        || source.table.compare(m_source.table, Qt::CaseInsensitive) != 0;
    if (newColumns)
        beginResetModel();
    m_source = source;
    // A sort field not among the fields gives -1, and rows are then ordered by rowid alone.
    m_sortColumn = source.sortField.isEmpty() ? -1 : source.fields.indexOf(source.sortField);
    if (newColumns) {
        m_headers.clear();
        m_pages.clear();
        m_count = 0;
        endResetModel();
    }
}

void PagedTableModel::refresh()
{
    beginResetModel();
    m_pages.clear();
    m_count = 0;
    // With no table the model stays at zero rows.
    if (!m_source.table.isEmpty()) {
        try {
            m_count = scalar(m_db,
                QStringLiteral("SELECT COUNT(*) FROM %1%2")
                    .arg(quotedName(m_source.table), whereOf({})),
                m_source.values)
                          .toInt();
            // The first page is read now, so a damaged table is told to the operator when
            // it is opened rather than shown as blank rows.
            if (m_count > 0)
                m_pages.insert(0, readPage(0));
        } catch (const DbError &error) {
            // The model is emptied and the reset is closed before rethrowing, so views see no rows
            // and beginResetModel stays paired.
            m_count = 0;
            m_pages.clear();
            endResetModel();
            throw readFailure(error);
        }
    }
    endResetModel();
}

DbError PagedTableModel::readFailure(const DbError &error) const
{
    // Keeps the engine's code and adds the table name and the database file path to the message.
    return DbError(error.engineCode(),
        QStringLiteral("不能读出数据表 %1 的记录（%2）：%3")
            .arg(m_source.table, QDir::toNativeSeparators(m_db.databaseName()), error.text()));
}

int PagedTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int PagedTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source.fields.count();
}

Qt::ItemFlags PagedTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable, so views cannot edit cells.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant PagedTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // page() reads the page if it is not held; row r is item r % kPageRows of page r / kPageRows.
    const RowPages::Rows *p = page(index.row() / kPageRows);
    const int at = index.row() % kPageRows;
    if (!p || at >= p->size()) {
        // Never a blank row in place of one that could not be read.
        return role == Qt::DisplayRole && m_pages.unreadable(index.row() / kPageRows)
            ? QVariant(kUnreadableCell)
            : QVariant();
    }
    // Column c of the row list is field c; the trailing rowid sits past every column.
    return p->at(at).value(index.column());
}

QVariant PagedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_source.fields.count()
        && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const auto it = m_headers.constFind(section);
        // A header set by setHeaderData wins, else the field name is shown.
        return it != m_headers.constEnd() ? *it : QVariant(m_source.fields.fieldName(section));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool PagedTableModel::setHeaderData(
    int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_source.fields.count()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // Overrides live until setSource changes the columns; refresh keeps them.
    m_headers.insert(section, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

QSqlRecord PagedTableModel::record(int row) const
{
    if (row < 0 || row >= m_count)
        return m_source.fields;
    return RowPages::recordOf(m_source.fields, page(row / kPageRows), row % kPageRows);
}

QVariant PagedTableModel::rowId(int row) const
{
    if (row < 0 || row >= m_count)
        return {};
    const RowPages::Rows *p = page(row / kPageRows);
    // An empty QVariant when the row's page could not be read or is short.
    if (!p || row % kPageRows >= p->size())
        return {};
    return p->at(row % kPageRows).value(m_source.fields.count());
}

int PagedTableModel::cachedRows() const
{
    return m_pages.rows();
}

QString PagedTableModel::columnList() const
{
    QStringList columns;
    for (int i = 0; i < m_source.fields.count(); ++i) {
        const QString field = m_source.fields.fieldName(i);
        const QString name = quotedName(field);
        // A field in notRead is selected as NULL under its own name, so its column keeps its place
        // and name but its value is never read; for fields a and b with b not read the list is a,
        // NULL AS b, rowid AS lectora_rowid.
        columns << (m_source.notRead.contains(field, Qt::CaseInsensitive)
                ? QStringLiteral("NULL AS ") + name
                : name);
    }
    columns << QStringLiteral("rowid AS ") + kRowIdColumn;
    return columns.join(QStringLiteral(", "));
}

QString PagedTableModel::orderBy(bool reversed) const
{
    // reversed flips the direction: Ascending with reversed true gives DESC, for the sort field
    // and the rowid alike.
    const bool ascending = (m_source.order == Qt::AscendingOrder) != reversed;
    const QString direction = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QString order = QStringLiteral(" ORDER BY ");
    if (m_sortColumn >= 0)
        order += quotedName(m_source.fields.fieldName(m_sortColumn)) + direction
            + QStringLiteral(", ");
    // The rowid is always the last key, in the same direction, so rows with equal values still
    // have a fixed order.
    return order + QStringLiteral("rowid") + direction;
}

QString PagedTableModel::whereOf(const QStringList &conditions) const
{
    QStringList all;
    if (!m_source.where.trimmed().isEmpty())
        all << QLatin1Char('(') + m_source.where + QLatin1Char(')');
    all << conditions;
    return all.isEmpty() ? QString()
                         : QStringLiteral(" WHERE ") + all.join(QStringLiteral(" AND "));
}

PagedTableModel::Position PagedTableModel::positionOf(const QVariantList &row) const
{
    // The sort value is null when there is no sort column.
    return { m_sortColumn >= 0 ? row.value(m_sortColumn) : QVariant(),
        row.value(m_source.fields.count()) };
}

QList<PagedTableModel::Segment> PagedTableModel::beyond(const Position &at, bool towardEnd) const
{
    // In ascending terms NULL sorts first; "up" is towards larger (value, rowid), and the
    // rowid runs the way the value does. Each segment is one range an index serves (an
    // OR of them would make the engine collect rowids first), listed in the order the
    // rows come in going that way.
    const bool up = towardEnd == (m_source.order == Qt::AscendingOrder);
    // Without a sort column the position is the rowid alone.
    if (m_sortColumn < 0)
        return { { up ? QStringLiteral("rowid > ?") : QStringLiteral("rowid < ?"), { at.rowId } } };
    const QString column = quotedName(m_source.fields.fieldName(m_sortColumn));
    const Segment nonNull { column + QStringLiteral(" IS NOT NULL"), {} };
    const Segment null { column + QStringLiteral(" IS NULL"), {} };
    // From a NULL value, going up passes the remaining NULLs with a larger rowid and then every
    // non-NULL row; going down only NULLs with a smaller rowid remain, since NULL sorts first.
    if (at.sortValue.isNull()) {
        const Segment nullBeyond { QStringLiteral("%1 IS NULL AND rowid %2 ?")
                                       .arg(column, up ? QStringLiteral(">") : QStringLiteral("<")),
            { at.rowId } };
        if (up)
            return { nullBeyond, nonNull };
        return { nullBeyond };
    }
    // The rows with the same value past the rowid, then the values past this one: two
    // plain comparisons, each a range of the value's index.
    const QString way = up ? QStringLiteral(">") : QStringLiteral("<");
    const Segment tiesBeyond { QStringLiteral("%1 = ? AND rowid %2 ?").arg(column, way),
        { at.sortValue, at.rowId } };
    const Segment valuesBeyond { QStringLiteral("%1 %2 ?").arg(column, way), { at.sortValue } };
    if (up)
        return { tiesBeyond, valuesBeyond };
    // Going down from a value, after its ties and smaller values come the NULLs, which sort first
    // in ascending terms.
    return { tiesBeyond, valuesBeyond, null };
}

QList<QVariantList> PagedTableModel::readPage(int number) const
{
    // The last page may be short: with 250 rows and 100-row pages, page 2 starts at 200 and holds
    // 50 rows.
    const int start = number * kPageRows;
    const int rows = std::min(kPageRows, m_count - start);
    if (rows <= 0)
        return {};
    const QString from
        = QStringLiteral("SELECT %1 FROM %2").arg(columnList(), quotedName(m_source.table));
    QVariantList values = m_source.values;
    QString sql;
    bool reversed = false;
    // A neighbour in memory gives the key to seek from; else the offset from the nearer
    // end, so the last page costs what the first does.
    QList<Segment> segments;
    if (const RowPages::Rows *before = m_pages.held(number - 1); before && !before->isEmpty()) {
        // Seeks forward from the last row of the held page before this one.
        segments = beyond(positionOf(before->last()), true);
    } else if (const RowPages::Rows *after = m_pages.held(number + 1); after && !after->isEmpty()) {
        // Seeks backward from the first row of the held page after; rows come in reverse and are
        // turned round at the end.
        segments = beyond(positionOf(after->first()), false);
        reversed = true;
    } else if (start > m_count / 2) {
        sql = from + whereOf({}) + orderBy(true) + QStringLiteral(" LIMIT ? OFFSET ?");
        // Counted from the end in reversed order: with 1000 rows and 100-row pages, page 9 has
        // offset 1000 − 900 − 100 = 0.
        values << rows << m_count - start - rows;
        reversed = true;
    } else {
        sql = from + whereOf({}) + orderBy(false) + QStringLiteral(" LIMIT ? OFFSET ?");
        values << rows << start;
    }
    QList<QVariantList> result;
    result.reserve(rows);
    // Appends each row to result and throws DbError when the query reports an error after its
    // rows.
    auto read = [&](const QString &statement, const QVariantList &bound) {
        QSqlQuery q = execSql(m_db, statement, bound);
        const QList<int> columns = resultColumns(q, m_source.fields);
        while (q.next())
            result << rowValues(q, columns);
        // A step that fails (a damaged page) ends the loop like the last row would.
        if (q.lastError().isValid())
            throw DbError(q.lastError());
    };
    // Only the offset path leaves segments empty and builds sql.
    if (segments.isEmpty())
        read(sql, values);
    for (const Segment &segment : std::as_const(segments)) {
        // Segments are read in order, each limited to the rows still missing, and later segments
        // are skipped once the page is full.
        if (result.size() >= rows)
            break;
        read(from + whereOf({ segment.condition }) + orderBy(reversed) + QStringLiteral(" LIMIT ?"),
            values + segment.values + QVariantList { rows - int(result.size()) });
    }
    if (reversed)
        std::reverse(result.begin(), result.end());
    return result;
}

const RowPages::Rows *PagedTableModel::page(int number) const
{
    // const_cast lets const readers such as data fill the cache; RowPages gets the page reader, a
    // formatter of failure text and an emitter of pagesUnreadable.
    auto *self = const_cast<PagedTableModel *>(this);
    return m_pages.page(
        number, self, [&] { return readPage(number); },
        [this](const DbError &error) { return readFailure(error).text(); },
        [self](const QString &text) { emit self->pagesUnreadable(text); });
}

int PagedTableModel::countBefore(const Position &at) const
{
    int count = 0;
    // The segments toward the start are disjoint and use strict comparisons, so their counts add
    // up to the rows before the position, which is that row's index.
    for (const Segment &segment : beyond(at, false))
        count += scalar(m_db,
            QStringLiteral("SELECT COUNT(*) FROM %1%2")
                .arg(quotedName(m_source.table), whereOf({ segment.condition })),
            m_source.values + segment.values)
                     .toInt();
    return count;
}

int PagedTableModel::rowOfRowId(const QVariant &rowId) const
{
    // A null rowid matches no row.
    if (rowId.isNull())
        return -1;
    return findFirst(QStringLiteral("rowid = ?"), { rowId });
}

QString PagedTableModel::escapedField(const QString &field) const
{
    return quotedName(field);
}

int PagedTableModel::findRow(const QString &field, const QVariant &value) const
{
    // Returns -1 when fieldIndex knows no such field.
    if (fieldIndex(field) < 0)
        return -1;
    // A null value is matched with IS NULL, since "= ?" never matches NULL in SQL.
    if (value.isNull())
        return findFirst(escapedField(field) + QStringLiteral(" IS NULL"), {});
    return findFirst(escapedField(field) + QStringLiteral(" = ?"), { value });
}

int PagedTableModel::findFirst(const QString &condition, const QVariantList &values) const
{
    // Without a table or rows there is nothing to find.
    if (m_source.table.isEmpty() || m_count == 0)
        return -1;
    QVariantList all = m_source.values;
    // The source's bound values come first, matching the order of placeholders that whereOf
    // produces.
    all << values;
    // The wanted row's place in the order, then the rows before it counted: nothing
    // between the first row and it is read.
    QSqlQuery q = execSql(m_db,
        QStringLiteral("SELECT %1 FROM %2%3%4 LIMIT 1")
            .arg(columnList(), quotedName(m_source.table),
                whereOf({ QLatin1Char('(') + condition + QLatin1Char(')') }), orderBy(false)),
        all);
    // No matching row gives -1.
    if (!q.next())
        return -1;
    const QVariantList row = rowValues(q, resultColumns(q, m_source.fields));
    const int at = countBefore(positionOf(row));
    // An index past the row count read by refresh gives -1.
    return at < m_count ? at : -1;
}

QSqlRecord modelFields(const QAbstractItemModel *model)
{
    // A plain query model gives its own record, a paged model its bare field record, and any other
    // model an empty record.
    if (const auto *query = qobject_cast<const QSqlQueryModel *>(model))
        return query->record();
    if (const auto *paged = qobject_cast<const PagedTableModel *>(model))
        return paged->record();
    return {};
}

} // namespace lectora
