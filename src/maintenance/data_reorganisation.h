#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace lectora {
class Dictionary;
}

namespace lectora::maintenance {

// Rebuilds every library table the dictionary lists from its field and index rows,
// keeping its rows. Each table is rebuilt in a transaction of its own: a table that
// cannot be rebuilt keeps its old rows and shape, and the run goes on with the next. A
// damaged index is made anew from its table's rows; a table whose rows cannot be read is
// told as one to restore from a backup.
class DataReorganisation
{
public:
    explicit DataReorganisation(QSqlDatabase db);

    // Called after every change of the log, with the whole log.
    void setLogChanged(std::function<void(const QStringList &)> changed)
    {
        m_changed = std::move(changed);
    }

    // Runs over every table; true when every table was rebuilt.
    bool run();
    // The same over the one listed table `table` (named case-blind); false, and the log
    // says so, when the dictionary does not list it.
    bool run(const QString &table);

    QStringList log() const { return m_log; }
    // The tables the last run rebuilt.
    int rebuiltTables() const { return m_rebuilt; }

    // The log's frame lines.
    static QString frameLine(const QString &text);

private:
    struct ListedTable
    {
        QString table;
        QString caption;
    };
    // How a table's rebuild went: whole, with a damaged index made anew, or not at all.
    enum class Rebuilt { Whole, Mended, Not };
    bool runOver(const QString &only);
    bool readDictionary(QList<ListedTable> &listed, Dictionary &dictionary);
    Rebuilt rebuildListed(const ListedTable &entry, const Dictionary &dictionary);
    bool compactAfterMending();
    void reloadStatistics();
    void line(const QString &text);
    void appendToLastLine(const QString &text);

    QSqlDatabase m_db;
    QStringList m_log;
    int m_rebuilt = 0;
    std::function<void(const QStringList &)> m_changed;
};

} // namespace lectora::maintenance
