#pragma once

#include <QSqlDatabase>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace lectora {

// Copies the write-ahead log of a library file back into the file on a thread and a
// connection of its own, every `intervalMs`, without waiting for readers or writers.
// Commits at the counter then never pay for it: the connection given keeps its own
// automatic checkpoint only as a backstop for long bulk writes.
class WalCheckpointer
{
public:
    explicit WalCheckpointer(QSqlDatabase db, int intervalMs = 1000);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

private:
    void run(const QString &fileName, const QString &connectionName);

    int m_intervalMs;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace lectora
