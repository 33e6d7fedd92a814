#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include <memory>
#include <vector>

namespace lectora {

class EngineSettingForAWhile;
class IndexesAfterRows;
class Transaction;

struct SampleLibrarySize
{
    int titles = 200;
    quint32 seed = 20261214;
    // Records of a retrospective conversion under way, a third of them already moved into
    // the catalogue (their titles come on top of `titles`); 0 for none.
    int stagedRecords = 0;
    // Readers and loan rows (open and returned together); 0 takes the proportions of a
    // library of `titles`: half as many readers as titles, five loans per copy.
    int readers = 0;
    qint64 loans = 0;
};

// Fills a library database made from the start data with a plausible library: each
// subsystem's tables get rows in proportion to the number of titles. Runs in one
// transaction; throws DbError.
void generateSampleLibrary(QSqlDatabase db, const SampleLibrarySize &size);

// Fills big tables fast: a large page cache, no rollback journal while it runs, and the
// indexes of `tables` dropped while the rows go in and made again by finish() (sorting
// once beats inserting millions of random keys into each). Rows go in in batches of
// `batchRows`, each its own transaction; row() counts them.
class BulkLoad
{
public:
    BulkLoad(QSqlDatabase db, const QStringList &tables, int batchRows = 100000);
    ~BulkLoad();
    void row();
    // Commits the last batch, makes the indexes, the lookup indexes included, puts the
    // journal back and gathers the planner's statistics.
    void finish();

private:
    QSqlDatabase m_db;
    // The engine's settings while the rows go in; they come back after, also when the load
    // fails (after its transaction has gone).
    std::unique_ptr<EngineSettingForAWhile> m_cache;
    std::unique_ptr<EngineSettingForAWhile> m_journal;
    std::unique_ptr<EngineSettingForAWhile> m_sync;
    std::vector<std::unique_ptr<IndexesAfterRows>> m_indexes;
    int m_batchRows;
    int m_rows = 0;
    std::unique_ptr<Transaction> m_transaction;
};

} // namespace lectora
