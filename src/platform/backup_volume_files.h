#pragma once

#include <QString>

namespace lectora {

// The files of a backup set's volume n in a folder: the manifest "disk" + n and the slice
// "TRBACK" + n + ".TSB", found case-blind. A volume is written beside the one it replaces
// under staged names (".new") and renamed over it once whole.

QString manifestFileName(int volume); // "disk" + n
QString sliceFileName(int volume); // "TRBACK" + n + ".TSB"
QString stagedName(const QString &name);
// The regular file of `folder` named `name` in any case; empty when there is none (a pipe,
// a device or a folder of that name is none).
QString findFileCaseBlind(const QString &folder, const QString &name);

// The files of volume `volume` in `folder` that a restore reads (empty when missing):
// those of a backup broken off while it put a whole new volume in place are the new ones.
struct VolumeFiles
{
    QString manifest;
    QString slice;
    // Both are there: the folder holds the volume whole.
    bool whole() const { return !manifest.isEmpty() && !slice.isEmpty(); }
};
VolumeFiles volumeFiles(const QString &folder, int volume);

// The highest volume number a set's file in `folder` carries (0 when there is none).
int highestVolumeIn(const QString &folder);

} // namespace lectora
