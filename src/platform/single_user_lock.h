#pragma once

#include <QString>

namespace lectora {

// One running copy per data directory: an exclusive lock on "Fsysusers.lock" in the
// data directory, held until released or until the process ends (the kernel frees it
// after a crash too). A missing lock file is made; one this account may not write is
// locked read-only, so a copy running under another account is still seen.
class SingleUserLock
{
public:
    enum class Outcome { Held, HeldByOther, Failed };

    SingleUserLock() = default;
    ~SingleUserLock();
    SingleUserLock(const SingleUserLock &) = delete;
    SingleUserLock &operator=(const SingleUserLock &) = delete;

    Outcome acquire(const QString &dataDir, QString *errorText = nullptr);
    void release();
    bool isHeld() const { return m_fd >= 0; }

    static QString lockFile(const QString &dataDir);

private:
    int m_fd = -1;
};

} // namespace lectora
