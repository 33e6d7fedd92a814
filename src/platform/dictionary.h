#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lectora {

// One row of fsysdata.
struct FieldDef
{
    QString table;
    QString field;
    QString type; // A C N I S D T L $ M B G, and + for an auto-increment key
    int length = 0;
    int decimals = 0;
    QString caption;
    QString linkTable;
    QString linkKey;
};

// One row of fsysinde with the table's fields in dictionary order. An index entry is a
// field list "F1;F2"; a leading "!" makes it unique.
struct TableDef
{
    QString table;
    QString caption;
    QStringList indexes;
    QList<FieldDef> fields;

    const FieldDef *field(const QString &name) const; // case-blind
};

// The field and table dictionary, as shipped in data/dictionary or as read back from a
// library database's fsysdata and fsysinde.
class Dictionary
{
public:
    // Reads the shipped rows: every data/dictionary/*.tsv resource.
    static Dictionary shipped();
    // Parses the text of one dictionary file ("T" and "F" rows, tab-separated).
    static Dictionary parse(const QString &text);
    // Reads fsysdata and fsysinde of a library database.
    static Dictionary fromDatabase(QSqlDatabase db);

    void merge(const Dictionary &other);

    const TableDef *table(const QString &name) const; // case-blind
    QList<TableDef> tables() const { return m_tables; }

private:
    QList<TableDef> m_tables;
};

// The SQL column type of a dictionary type code.
QString sqlTypeOf(const FieldDef &field);

// CREATE TABLE and CREATE INDEX statements ("<table>_Index<n>") for one table; `schema`
// prefixes the names when not empty.
QStringList createTableStatements(const TableDef &table, const QString &schema = {});
// Makes the table (and its indexes) in `db`; throws DbError.
void createTable(QSqlDatabase db, const TableDef &table, const QString &schema = {});

// True when `name` is a field of `table` in the dictionary (case-blind). Names chosen at
// run time are checked with it before they go into a statement.
bool isDictionaryField(const Dictionary &dictionary, const QString &table, const QString &name);

} // namespace lectora
