#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;
class QSqlQueryModel;

namespace lectora::report {

// The rows a report prints: named columns and values.
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;

    // Case-blind, as field names of the database are; -1 when there is no such column.
    int columnIndex(const QString &name) const;
};

// Rows held in memory: for rows a caller makes itself, and for a query read to its end.
class TableRows : public RowSource
{
public:
    TableRows() = default;
    explicit TableRows(QStringList columns, QList<QVariantList> rows = {});

    void setColumns(const QStringList &columns) { m_columns = columns; }
    void addRow(const QVariantList &row) { m_rows.append(row); }

    int columnCount() const override { return int(m_columns.size()); }
    QString columnName(int column) const override { return m_columns.value(column); }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override;

    // Reads an active SELECT to its end: from its first row, or from where it stands when
    // it is forward-only.
    static TableRows fromQuery(QSqlQuery &query);

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

// The rows of a query model, as the model's query gave them (not its display texts).
// Fetches every row when made; the model must outlive the source.
class QueryModelRows : public RowSource
{
public:
    explicit QueryModelRows(QSqlQueryModel &model);

    int columnCount() const override;
    QString columnName(int column) const override;
    int rowCount() const override;
    QVariant value(int row, int column) const override;

private:
    QSqlQueryModel &m_model;
    QStringList m_columns;
};

} // namespace lectora::report
