#pragma once

#include "maintenance/backup_set.h"
#include "maintenance/table_files.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lectora {
struct AppState;
}

namespace lectora::maintenance {

// A byte count as the backup window shows it, with thousands separators ("1,050,624").
QString byteCount(qint64 bytes);

// The rules of a backup up to the writing of its volumes: the manifest of the collected
// table files, the size limits of the set's format and the room the work folder and the
// target must have. Each check returns the refusal the operator is shown, or an empty
// text when the backup may go on.
class BackupPlan
{
public:
    // The set of `files` in their order, made by the logged-in operator and stamped with
    // the working date and the clock's time of day.
    BackupPlan(const QList<TableFile> &files, const AppState &state);

    const BackupManifest &manifest() const { return m_manifest; }
    // The table files, in manifest order.
    QStringList sourceFiles() const { return m_sources; }

    // Bytes the work folder needs to hold the compressed stream beside the table files.
    qint64 compressionRoom() const;
    // Before compressing: the set within the format, and the work folder, with
    // `workFreeBytes` free (negative when it cannot be measured), roomy enough.
    QString refusalBeforeCompressing(qint64 workFreeBytes) const;
    // Records the compressed stream's length; refused when it is beyond the format.
    QString setCompressedSize(qint64 bytes);
    // A target folder with `freeBytes` free: refused when what it can take is less than
    // the compressed set and less than one megabyte (a smaller disk could not hold even a
    // volume). A network folder takes the set whole and is not measured. A folder that
    // does not exist is refused as such.
    QString targetRefusal(const QString &folder, qint64 freeBytes, bool network) const;

private:
    BackupManifest m_manifest;
    QStringList m_sources;
};

} // namespace lectora::maintenance
