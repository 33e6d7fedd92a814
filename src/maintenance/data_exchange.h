#pragma once

#include "maintenance/exchange_encoding.h"
#include "maintenance/text_exchange_layout.h"
#include "platform/dictionary.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QFile;
class QIODevice;
class QSqlQuery;
class QWidget;

namespace lectora {
class IndexesAfterRows;
class SqlStatement;
}

namespace lectora::maintenance {

struct DbfField;
class DbfTable;

// Exchanges whole library tables with other systems: every table of the dictionary that
// exists is written to a fixed-width GBK text file "<folder><table>.txt", and tables are
// refilled from such files or from dBASE/FoxPro tables "<folder><table>.dbf".
//
// A table is refilled in one transaction: its file is checked first, and a file that does
// not fit the table leaves the table's rows as they were. A row the table refuses is
// logged and left out; any other failure of the database (a full disk) ends the run with
// the table as it was, as a DbError that says what failed.
class DataExchange
{
public:
    explicit DataExchange(QSqlDatabase db);

    // Hears every log line as it is added.
    void setLogLine(std::function<void(const QString &)> line) { m_line = std::move(line); }
    QStringList log() const { return m_log; }
    // Asked before a text file refills a table whose memo or picture fields hold data (the
    // file has no slot for them): true to go on and empty them. Unasked, such a table is
    // left as it is.
    void setConfirmEmptying(
        std::function<bool(const QString &caption, const QStringList &fields)> confirm)
    {
        m_confirmEmptying = std::move(confirm);
    }

    // Asked before a dBASE file refills a table when some of its columns have no field or
    // some fields holding data have no column: true to go on. Unasked, such a table is
    // left as it is.
    void setConfirm(std::function<bool(const QString &question)> confirm)
    {
        m_confirm = std::move(confirm);
    }

    // The window the operator is asked over (which encoding a file is in).
    void setDialogParent(QWidget *parent) { m_parent = parent; }
    // Why each file refused whole was, "caption：reason", as its log line gives it.
    QStringList refusedFiles() const { return m_refusedFiles; }

    // Writes every table. The folder must exist. Throws DbError; a file that cannot be
    // written is logged and the run goes on.
    void exportText(const QString &folder);
    // Refills every table that has a text file in `folder`. Throws DbError only when the
    // database itself fails.
    void importText(const QString &folder);
    // Refills every table that has a dBASE file in `folder`.
    void importDbase(const QString &folder);

    // The GBK line written for one row, without the line end; a value longer than its
    // slot is cut at a character boundary and logged under `caption`. A line break in a
    // value is written as a blank (the file holds one record a line) and named in the log
    // by exportTable().
    QByteArray exchangeLine(
        const QList<ExchangeSlot> &layout, const QVariantList &values, const QString &caption);

    // One table written to, or refilled from, the text file `path`. The file is read
    // through first: a line of the wrong length or a value that is not GBK text leaves the
    // table as it was, the log naming the file, the field, the first record and the count
    // for such values. A record whose value is none of its field's type is logged and left
    // out.
    void exportTable(const TableDef &table, const QString &path);
    void importTextTable(const TableDef &table, const QString &path);
    // One table refilled from the dBASE table `path`: the file is read through first, and
    // a value that does not convert (or a key field without a column) leaves the table
    // as it was, the log naming the file, the field, the first record and the count.
    // Throws DbError.
    void importDbaseTable(const TableDef &table, const QString &path);

private:
    bool decideTextEncoding(const TableDef &table, QFile &file, const QString &path);
    bool checkTextFile(
        const TableDef &table, const QList<ExchangeSlot> &layout, QFile &file, const QString &path);
    void writeTextRows(
        const TableDef &table, const QList<ExchangeSlot> &layout, QFile &file, const QString &path);
    // The records of `table` written to `file` after its header; those written with
    // characters outside GBK, and with line breaks, named in `outside` and `breaks`.
    void writeTextRecords(QIODevice &file, const TableDef &table, const QList<ExchangeSlot> &layout,
        const QString &path, QStringList &outside, QStringList &breaks);
    void line(const QString &text);
    // Logs "Error: `reason`" for the file of `table`, refused whole, and keeps the reason.
    void refuseFile(const TableDef &table, const QString &reason);
    // Appends `value` in its slot, blank-padded; a value wider than the slot is cut at a
    // character boundary and logged under `caption`.
    void appendSlot(
        QByteArray &line, const ExchangeSlot &slot, const QString &value, const QString &caption);
    // Those of `fields` of `table` that hold data.
    QStringList filledFields(const TableDef &table, const QStringList &fields);
    // False (and logged) when `table` holds data a text file cannot give back and the
    // operator keeps it.
    bool mayEmptyUnexchanged(const TableDef &table);
    // The table field each dBASE column goes to (an index into `targets`), or -1: by name
    // when any column's name is a field's, else by position; logged under `caption`.
    QList<int> dbaseColumnTargets(
        const QList<DbfField> &columns, const QList<FieldDef> &targets, const QString &caption);
    // True when every value of `source` converts into its field; else the failures are
    // logged, field by field, under `caption`.
    bool everyDbaseValueConverts(const DbfTable &source, const QString &path,
        const QList<int> &targetOf, const QList<FieldDef> &targets, const QString &caption);
    // False (and logged) when the key of `table` has no column, or when columns are left
    // out or filled fields emptied and the operator keeps the table.
    bool mayReplaceFromDbase(const TableDef &table, const QString &path,
        const QList<DbfField> &columns, const QList<int> &targetOf, const QList<FieldDef> &targets);
    // Binds the values of the record `bytes` of a text file to `query`: why each value its
    // field cannot keep fails; nothing when a slot is no text of the file's encoding.
    std::optional<QStringList> bindTextRecord(
        SqlStatement &insert, const QList<ExchangeSlot> &layout, const QByteArray &bytes);
    // Makes the indexes of `table` (with the unique `keys`) again after the rows of the text
    // file `file` went in, cancelling the later rows of a key the file holds twice: how many;
    // nothing (logged) when the file cannot be read again to name their lines.
    std::optional<qint64> remakeIndexes(const TableDef &table, IndexesAfterRows &indexes,
        const QList<QStringList> &keys, QFile &file, const QString &path,
        const std::vector<qint64> &notStored);
    // Deletes the later rows of each of `keys` (the columns of a unique index) that the
    // stored rows hold twice, each logged with the file, its line, the key and the line
    // that holds it first: how many. The rows came from the records of `file` in order, but
    // for those of the lines `notStored`. Nothing (logged) when the file cannot be read again.
    std::optional<qint64> cancelDuplicateKeys(const TableDef &table, QFile &file,
        const QString &path, const QList<QStringList> &keys, const std::vector<qint64> &notStored);
    // The log text of the row `refused` (binding `fields`, record `record` of the dBASE
    // table `source` in `path`) when a row stored before it holds its key; empty otherwise.
    QString dbaseDuplicateKey(const TableDef &table, const QString &path, const QStringList &fields,
        const QSqlQuery &refused, int record, const DbfTable &source);
    // Stores the row whose values are bound to `insert`; false, with why in `refusal`, when
    // the table refuses it. Throws DbError when the database fails.
    bool storeRow(SqlStatement &insert, QString &refusal);
    QList<TableDef> exchangedTables() const;
    // Runs `import` for every table with a file "<table><suffix>" in `folder`, after
    // logging the table's `start` line.
    void forEachFile(const QString &folder, const QString &suffix, const QString &start,
        const std::function<void(const TableDef &, const QString &)> &import);

    QSqlDatabase m_db;
    QWidget *m_parent = nullptr;
    QStringList m_log;
    QStringList m_refusedFiles;
    std::function<void(const QString &)> m_line;
    std::function<bool(const QString &, const QStringList &)> m_confirmEmptying;
    std::function<bool(const QString &)> m_confirm;
    ExchangeEncoding m_encoding;
    // The text file being read holds Chinese text: GBK's characters beyond GB2312 are text
    // in it (readsAsGbkText).
    bool m_holdsChinese = true;
    // The values of the row being written that hold characters GBK cannot hold, and those
    // that hold line breaks.
    QStringList m_outsideGbk;
    QStringList m_lineBreaks;
};

} // namespace lectora::maintenance
