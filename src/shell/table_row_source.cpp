#include "table_row_source.h"
#include "enter_moves_focus.h"
#include "library_table_model.h"
#include "paged_table_model.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"

#include <QDataWidgetMapper>
#include <QHeaderView>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QTableView>

namespace lectora {

namespace {

const QString kRowIdField = QStringLiteral("rowid");

} // namespace

TableRowSource::TableRowSource(QSqlDatabase db, const QString &table)
    : BrowseRowSource(db, table)
    , m_model(std::make_unique<LibraryTableModel>(db))
    , m_paged(std::make_unique<PagedTableModel>(db))
    , m_mapper(std::make_unique<QDataWidgetMapper>())
{
    m_model->setTable(table);
    // Nothing is read before the first read(); the grid knows its columns already.
    m_model->restrictToRow({});
    m_paged->setSource({ table, m_model->record(), {}, {}, {}, {}, Qt::AscendingOrder });
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_mapper->setModel(m_model.get());
}

TableRowSource::~TableRowSource() = default;

void TableRowSource::setFieldsNotRead(const QStringList &fields)
{
    m_model->setFieldsNotRead(fields);
}

QAbstractItemModel *TableRowSource::rows() const
{
    return m_paged.get();
}

QSqlRecord TableRowSource::record(int row) const
{
    return m_paged->record(row);
}

void TableRowSource::setUpGrid(QTableView *grid)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    installGridEnterRule(grid);
    if (m_model->primaryKey().count() > 0) // the row key means nothing to the operator
        grid->hideColumn(m_model->fieldIndex(m_model->primaryKey().fieldName(0)));
}

QString TableRowSource::tableField(const QString &field) const
{
    const int column = m_model->record().indexOf(field);
    if (column < 0)
        throw DbError(
            EngineError::General, QStringLiteral("数据表“%2”中没有字段“%1”。").arg(field, table()));
    return m_model->record().fieldName(column);
}

bool TableRowSource::setFilterEquals(const QString &field, const QVariant &value)
{
    // A field the dictionary knows is taken as it stands; the engine judges it.
    const QString name
        = m_model->record().indexOf(field) < 0 && inDictionary(field) ? field : tableField(field);
    m_where = quotedName(name) + QStringLiteral(" = ?");
    m_whereValues = { value };
    return true;
}

bool TableRowSource::setFilter(const QString &condition)
{
    m_where = condition;
    m_whereValues.clear();
    return true;
}

bool TableRowSource::setSort(const QString &field, Qt::SortOrder order)
{
    m_sortField = tableField(field);
    m_sortOrder = order;
    return true;
}

void TableRowSource::read()
{
    m_shownValid = false;
    m_paged->setSource({ table(), m_model->record(), m_model->fieldsNotRead(), m_where,
        m_whereValues, m_sortField, m_sortOrder });
    m_paged->refresh();
}

int TableRowSource::find(const QString &field, const QVariant &value, const QTableView *) const
{
    // Found through the index: the row's place is counted, no row is walked. A search that
    // fails is told, never taken for a row not there.
    if (field == kRowIdField)
        return m_paged->rowOfRowId(value);
    return m_paged->findRow(field, value);
}

void TableRowSource::show(int row)
{
    const QVariant rowId = m_paged->rowId(row);
    if (m_shownValid && rowId == m_shownRowId && !rowId.isNull())
        return;
    m_shownRowId = rowId;
    m_shownValid = true;
    m_model->restrictToRow(rowId);
    m_model->select();
    if (m_model->rowCount() > 0)
        m_mapper->setCurrentIndex(0);
}

bool TableRowSource::startInsert()
{
    // The new row is the edit model's only row; the grid stays on the current one.
    m_shownValid = false;
    m_model->restrictToRow({});
    m_model->select();
    m_editRowId = QVariant();
    return m_model->insertRow(0);
}

bool TableRowSource::startEdit(int row)
{
    show(row);
    if (m_model->rowCount() == 0)
        return false;
    m_editRowId = m_shownRowId;
    m_mapper->setCurrentIndex(0);
    return true;
}

QVariant TableRowSource::editedValue(int, const QString &field) const
{
    return m_model->data(m_model->index(0, m_model->fieldIndex(field)));
}

void TableRowSource::setEditedValue(const QString &field, const QVariant &value)
{
    m_model->setData(m_model->index(0, m_model->fieldIndex(field)), value);
}

bool TableRowSource::editedRowExists(int) const
{
    return tableHasRow(kRowIdField, m_editRowId);
}

void TableRowSource::submitInTransaction()
{
    Transaction transaction(database());
    if (!m_model->submitAll()) {
        // The engine's own text (the Chinese reason for a failing disk), not the model's
        // with the driver's words added; a failure without text is still the engine's.
        const DbError failure(m_model->lastError());
        if (failure.text().trimmed().isEmpty())
            throw DbError(failure.engineCode(),
                QStringLiteral("写入表 %1 失败，数据库没有给出原因。").arg(table()));
        throw failure;
    }
    transaction.commit();
}

std::optional<BrowseRowSource::RowKey> TableRowSource::write(bool inserting)
{
    submitInTransaction();
    return RowKey { kRowIdField,
        inserting ? scalar(database(), QStringLiteral("SELECT last_insert_rowid()"))
                  : m_editRowId };
}

void TableRowSource::discardEdit()
{
    m_model->revertAll();
    m_shownValid = false;
}

BrowseRowSource::Removal TableRowSource::remove(int row)
{
    // Whatever happens to the row, the grid then stands where it stood.
    auto readAgain = [this, row](bool removed) {
        read();
        return Removal { removed, true, qMin(row, m_paged->rowCount() - 1) };
    };
    show(row);
    if (m_model->rowCount() == 0 || !m_model->removeRow(0))
        return readAgain(false); // gone already: the grid shows what is there
    try {
        submitInTransaction();
    } catch (const DbError &) {
        m_model->revertAll();
        m_shownValid = false;
        show(row);
        throw;
    }
    return readAgain(true);
}

} // namespace lectora
