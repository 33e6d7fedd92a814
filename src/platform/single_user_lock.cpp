#include "single_user_lock.h"

#include "file_failure.h"
#include "library_files.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lectora {

SingleUserLock::~SingleUserLock()
{
    release();
}

QString SingleUserLock::lockFile(const QString &dataDir)
{
    return dataDir + QStringLiteral("Fsysusers.lock");
}

SingleUserLock::Outcome SingleUserLock::acquire(const QString &dataDir, QString *errorText)
{
    release();
    const QByteArray path = QFile::encodeName(lockFile(dataDir));
    // Made with the library's mode; another account's lock is taken as it stands.
    createLibraryFile(lockFile(dataDir));
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        // The file belongs to another account, which may hold it this very moment:
        // never remove it. flock() needs no write access, so lock it as it stands.
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        const int err = errno;
        if (errorText)
            *errorText = fileFailureText(lockFile(dataDir), err, true);
        return Outcome::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (errorText)
            *errorText = fileFailureText(lockFile(dataDir), err, true);
        return err == EWOULDBLOCK ? Outcome::HeldByOther : Outcome::Failed;
    }
    m_fd = fd;
    return Outcome::Held;
}

void SingleUserLock::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace lectora
