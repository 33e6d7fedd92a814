#include "shell/keyed_list_model.h"

#include "platform/database_error.h"
#include "platform/sql_query.h"

#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <utility>

namespace lectora {

namespace {

// The keys go last in every list read, under names no library field has.
QString keyColumn(int i)
{
    return QStringLiteral("lectora_key%1").arg(i);
}

// The words of `sql` outside brackets, quotes and comments, each with where it begins:
// what the statement itself says, not a subquery, a window, a name or a value.
QList<std::pair<qsizetype, QStringView>> topLevelWords(QStringView sql)
{
    QList<std::pair<qsizetype, QStringView>> words;
    const auto isWordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        // A quoted value or name: '...', "...", `...` or [...]; a doubled quote within
        // is read as the quote ending and another beginning.
        const QChar close = c == QLatin1Char('[') ? QLatin1Char(']')
            : (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) ? c
                                                                                         : QChar();
        if (!close.isNull()) {
            const qsizetype end = sql.indexOf(close, i + 1);
            i = end < 0 ? n : end + 1;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            if (depth == 0)
                words.append({ start, sql.mid(start, i - start) });
        } else {
            ++i;
        }
    }
    return words;
}

bool isWord(QStringView word, const char *keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// Where the first FROM of the statement itself begins in `sql`; -1 when there is none.
qsizetype topLevelFrom(QStringView sql)
{
    for (const auto &[at, word] : topLevelWords(sql))
        if (isWord(word, "FROM"))
            return at;
    return -1;
}

bool isWholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        return !value.isNull();
    default:
        return false;
    }
}

// The keys of one row, as one value to look a row up by: each tagged with its kind, so a
// number and a text that read alike stay apart.
void appendKeyBytes(QByteArray &to, const QVariant &key)
{
    if (key.isNull()) {
        to += 'n';
    } else if (isWholeNumber(key)) {
        const qint64 number = key.toLongLong();
        to += 'i';
        to.append(reinterpret_cast<const char *>(&number), sizeof number);
    } else {
        const QString text = key.toString();
        const qint64 length = text.size();
        to += 't';
        to.append(reinterpret_cast<const char *>(&length), sizeof length);
        to.append(reinterpret_cast<const char *>(text.constData()),
            qsizetype(text.size() * sizeof(QChar)));
    }
}

} // namespace

bool hasOwnOrderBy(QStringView sql)
{
    const QList<std::pair<qsizetype, QStringView>> words = topLevelWords(sql);
    // After the statement's last FROM: a compound statement's ORDER BY closes the whole.
    qsizetype from = -1;
    for (qsizetype i = 0; i < words.size(); ++i)
        if (isWord(words.at(i).second, "FROM"))
            from = i;
    if (from < 0)
        return false;
    for (qsizetype i = from + 1; i + 1 < words.size(); ++i)
        if (isWord(words.at(i).second, "ORDER") && isWord(words.at(i + 1).second, "BY"))
            return true;
    return false;
}

void KeyedListModel::KeyColumn::append(const QVariant &value)
{
    if (!asValues && isWholeNumber(value)) {
        numbers << value.toLongLong();
        return;
    }
    if (!asValues) {
        asValues = true;
        values.reserve(numbers.size() + 1);
        for (const qint64 number : std::as_const(numbers))
            values << QVariant(number);
        numbers = {};
    }
    values << value;
}

QVariant KeyedListModel::KeyColumn::at(qsizetype row) const
{
    return asValues ? values.at(row) : QVariant(numbers.at(row));
}

KeyedListModel::KeyedListModel(QSqlDatabase db, QObject *parent)
    : QSqlQueryModel(parent)
    , m_db(std::move(db))
{ }

void KeyedListModel::setStatement(const BuiltStatement &statement, const QStringList &keys,
    const std::function<void()> &columnsKnown)
{
    Q_ASSERT(!keys.isEmpty());
    const qsizetype from = topLevelFrom(statement.sql);
    Q_ASSERT(from > 0);
    const QString select = statement.sql.left(from).trimmed();
    Q_ASSERT(select.startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive));
    Q_ASSERT(!select.contains(QLatin1Char('?')));

    beginResetModel();
    dropKeys();
    m_columns = select.mid(7);
    m_rest = statement.sql.mid(from);
    m_values = statement.values;
    m_keyExpressions = keys;
    try {
        // The columns and their names, without a row.
        m_settingStatement = true;
        setQuery(execScrollableSql(
            m_db, QStringLiteral("SELECT * FROM (%1) WHERE 0").arg(statement.sql), m_values));
        m_settingStatement = false;
        m_keyed = true;
        endResetModel();
    } catch (const DbError &) {
        m_settingStatement = false;
        dropKeys();
        endResetModel();
        throw;
    }
    if (columnsKnown)
        columnsKnown();
    // Read for its keys alone the statement may take another path (an index that holds
    // them) and bring its rows in another order: one with no order of its own is listed in
    // its first key's, as it would be read whole.
    QStringList keyList;
    for (int i = 0; i < keys.size(); ++i)
        keyList << keys.at(i) + QStringLiteral(" AS ") + keyColumn(i);
    QString keySql = QStringLiteral("SELECT %1 %2").arg(keyList.join(QStringLiteral(", ")), m_rest);
    if (!hasOwnOrderBy(statement.sql))
        keySql += QStringLiteral(" ORDER BY ") + keys.first();
    try {
        m_keyQuery = execSql(m_db, keySql, m_values);
    } catch (const DbError &) {
        beginResetModel();
        dropKeys();
        endResetModel();
        throw;
    }
    m_keysAtEnd = false;
    // The first screen's rows; more as they are asked for.
    fetchKeys(kPageRows);
    if (lastError().isValid())
        throw DbError(lastError());
}

void KeyedListModel::queryChange()
{
    // A query set from outside is read as a plain query model reads it.
    if (m_settingStatement || !m_keyed)
        return;
    beginResetModel();
    dropKeys();
    endResetModel();
}

void KeyedListModel::dropKeys()
{
    m_keyed = false;
    m_keyQuery = QSqlQuery();
    m_keysAtEnd = true;
    m_keys = {};
    m_rows = 0;
    m_pages.clear();
}

void KeyedListModel::clear()
{
    beginResetModel();
    dropKeys();
    QSqlQueryModel::clear();
    endResetModel();
}

int KeyedListModel::rowCount(const QModelIndex &parent) const
{
    if (!m_keyed)
        return QSqlQueryModel::rowCount(parent);
    return parent.isValid() ? 0 : m_rows;
}

bool KeyedListModel::canFetchMore(const QModelIndex &parent) const
{
    if (!m_keyed)
        return QSqlQueryModel::canFetchMore(parent);
    return !parent.isValid() && !m_keysAtEnd;
}

void KeyedListModel::fetchMore(const QModelIndex &parent)
{
    if (!m_keyed) {
        QSqlQueryModel::fetchMore(parent);
        return;
    }
    if (!parent.isValid())
        fetchKeys(kKeysPerFetch);
}

void KeyedListModel::fetchKeys(int wanted)
{
    if (m_keysAtEnd)
        return;
    const int width = int(m_keyExpressions.size());
    QList<int> columns;
    const QSqlRecord result = m_keyQuery.record();
    for (int i = 0; i < width; ++i)
        columns << result.indexOf(keyColumn(i));
    if (m_keys.size() != width)
        m_keys = QList<KeyColumn>(width);
    // The keys go in before the rows are told: nothing reads a row past m_rows meanwhile.
    int rows = 0;
    while (rows < wanted) {
        if (!m_keyQuery.next()) {
            m_keysAtEnd = true;
            // A step that fails ends the rows like the last one would: the model tells it.
            if (m_keyQuery.lastError().isValid())
                setLastError(m_keyQuery.lastError());
            m_keyQuery = QSqlQuery();
            break;
        }
        for (int i = 0; i < width; ++i)
            m_keys[i].append(m_keyQuery.value(columns.at(i)));
        ++rows;
    }
    if (rows == 0)
        return;
    beginInsertRows({}, m_rows, m_rows + rows - 1);
    m_rows += rows;
    endInsertRows();
}

QVariant KeyedListModel::data(const QModelIndex &index, int role) const
{
    if (!m_keyed)
        return QSqlQueryModel::data(index, role);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int number = index.row() / kPageRows;
    const RowPages::Rows *p = page(number);
    const int at = index.row() % kPageRows;
    if (!p || at >= p->size()) {
        // Never a blank row in place of one that could not be read.
        return role == Qt::DisplayRole && m_pages.unreadable(number) ? QVariant(kUnreadableCell)
                                                                     : QVariant();
    }
    return p->at(at).value(index.column());
}

QSqlRecord KeyedListModel::record(int row) const
{
    if (!m_keyed)
        return QSqlQueryModel::record(row);
    if (row < 0 || row >= m_rows)
        return record();
    return RowPages::recordOf(record(), page(row / kPageRows), row % kPageRows);
}

void KeyedListModel::rereadPages()
{
    if (!m_keyed)
        return;
    m_pages.clear();
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

int KeyedListModel::cachedRows() const
{
    return m_pages.rows();
}

QList<QVariantList> KeyedListModel::readPage(int number) const
{
    const int first = number * kPageRows;
    const int count = std::min(kPageRows, m_rows - first);
    if (count <= 0)
        return {};
    const int width = int(m_keyExpressions.size());
    const int fields = record().count();
    QStringList keyList;
    for (int i = 0; i < width; ++i)
        keyList << m_keyExpressions.at(i) + QStringLiteral(" AS ") + keyColumn(i);
    // The rows of the page by their first key, each a lookup of its table's rowid (or of
    // a group's term, which the engine takes into the grouping's own condition): the
    // statement's own condition only checks them again.
    QVariantList values = m_values;
    QStringList marks;
    for (int row = first; row < first + count; ++row) {
        values << m_keys.at(0).at(row);
        marks << QStringLiteral("?");
    }
    QSqlQuery q = execSql(m_db,
        QStringLiteral("SELECT * FROM (SELECT %1, %2 %3) WHERE %4 IN (%5)")
            .arg(m_columns, keyList.join(QStringLiteral(", ")), m_rest, keyColumn(0),
                marks.join(QLatin1Char(','))),
        values);
    const QSqlRecord result = q.record();
    QList<int> keyColumns;
    for (int i = 0; i < width; ++i)
        keyColumns << result.indexOf(keyColumn(i));
    QHash<QByteArray, QList<QVariantList>> found;
    while (q.next()) {
        QVariantList row;
        row.reserve(fields);
        // The statement's columns come first, in its order.
        for (int column = 0; column < fields; ++column)
            row << q.value(column);
        QByteArray tuple;
        for (int i = 0; i < width; ++i)
            appendKeyBytes(tuple, q.value(keyColumns.at(i)));
        found[tuple] << row;
    }
    if (q.lastError().isValid())
        throw DbError(q.lastError());
    QList<QVariantList> rows;
    rows.reserve(count);
    for (int row = first; row < first + count; ++row) {
        QByteArray tuple;
        for (int i = 0; i < width; ++i)
            appendKeyBytes(tuple, m_keys.at(i).at(row));
        auto it = found.find(tuple);
        // A row gone since the list was read stays in its place, empty.
        rows << (it == found.end() || it->isEmpty() ? QVariantList(fields) : it->takeFirst());
    }
    return rows;
}

const RowPages::Rows *KeyedListModel::page(int number) const
{
    auto *self = const_cast<KeyedListModel *>(this);
    return m_pages.page(
        number, self, [&] { return readPage(number); },
        [](const DbError &error) { return QStringLiteral("不能读出列表的记录：") + error.text(); },
        [self](const QString &text) { emit self->pagesUnreadable(text); });
}

} // namespace lectora
