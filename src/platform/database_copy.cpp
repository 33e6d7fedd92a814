#include "database_copy.h"

#include "connection_state.h"
#include "database_error.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace lectora {

void copyDatabasePages(QSqlDatabase db, const QString &targetFile)
{
    sqlite3 *target = nullptr;
    int rc = sqlite3_open_v2(
        QFile::encodeName(targetFile).constData(), &target, SQLITE_OPEN_READWRITE, nullptr);
    // The copy is new and whole or removed: a journal beside it would only cost writes.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(target, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *copy = sqlite3_backup_init(target, "main", engineHandle(db), "main");
        // All pages in one step: one read transaction, so the copy is one moment.
        rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(target);
        const int finished = copy ? sqlite3_backup_finish(copy) : rc;
        if (rc == SQLITE_DONE)
            rc = finished;
    }
    QString failure = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(target));
    sqlite3_close(target);
    if (rc == SQLITE_OK) {
        // The pages carry the library's write-ahead mode, with which every later opening
        // of the copy leaves its log and index files beside it. The copy is one file that
        // stands alone: opened once more, it is put in the plain rollback mode.
        target = nullptr;
        rc = sqlite3_open_v2(
            QFile::encodeName(targetFile).constData(), &target, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            failure = QString::fromUtf8(sqlite3_errmsg(target));
        sqlite3_close(target);
    }
    if (rc == SQLITE_OK) {
        // The engine syncs what it commits; the copy is checked on the disk all the same,
        // since the library is replaced only once it stands there.
        const int fd = ::open(QFile::encodeName(targetFile).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            rc = SQLITE_IOERR;
        if (fd >= 0)
            ::close(fd);
    }
    if (rc != SQLITE_OK) {
        QFile::remove(targetFile);
        // A full or failing disk is told in Chinese naming the copy; any other failure
        // with the engine's words after the copy's name.
        DbError error = DbError::fromEngine(rc,
            QStringLiteral("不能把数据库复制到 %1：%2")
                .arg(targetFile, failure.isEmpty() ? QStringLiteral("写盘失败") : failure));
        throw error.inFile(targetFile);
    }
}

} // namespace lectora
