#pragma once

#include <QSqlDatabase>

namespace lectora {

// Rolls back unless committed. The outermost guard on a connection begins and commits the
// transaction; a guard opened inside it is a savepoint: committing it keeps its writes for
// the outer guard to commit, leaving it without commit undoes its writes alone.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_owner = false;
    int m_savepoint = 0; // depth of an inner guard's savepoint
    bool m_done = false;
};

} // namespace lectora
