#pragma once

#include <QString>

namespace lectora {

// What a long piece of work in the one thread (reading a long result, laying out or
// printing a report of a thousand pages) tells while it runs, so the program can show the
// wait box with its progress and keep its windows painted. The shell installs the one
// watcher at start-up; without one the work runs unseen.
class WorkWatcher
{
public:
    virtual ~WorkWatcher() = default;
    // Work begins; works may nest.
    virtual void begin() = 0;
    // Whether the watcher would show where the work stands now: asked at every step, so
    // it must be cheap.
    virtual bool due() = 0;
    // Where the work stands, told when due.
    virtual void progress(const QString &text) = 0;
    virtual void end() = 0;
    // One statement of the engine has run `runningMs` (statement_progress.h); called from
    // inside the engine every few hundred microseconds while it runs, so it must be cheap
    // when it does nothing. Whatever it lets run meanwhile must not run a statement: input
    // and timers wait until the statement has ended.
    virtual void statementRunning(qint64 runningMs) = 0;
};

void setWorkWatcher(WorkWatcher *watcher);
// The watcher installed, or none.
WorkWatcher *workWatcher();

// Gives the memory freed after a large piece of work (the rows and pages of a long print)
// back to the system: the allocator would otherwise keep it for the process's life, and a
// few large prints would leave the program several times its size.
void releaseFreedMemory();

// What a read of a long result tells: the rows read so far.
inline const QString kReadingRows = QStringLiteral("正在读取记录，已读%1条...");

// One long piece of work, from its making to its end: `pattern` tells where it stands,
// "%1" the items done, "%2" all of them.
class WorkProgress
{
public:
    explicit WorkProgress(QString pattern);
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    // Cheap enough for each row: the text is made only when the watcher shows it.
    void step(qint64 done, qint64 total = -1);

private:
    QString m_pattern;
    WorkWatcher *m_watcher;
};

} // namespace lectora
