#pragma once

#include <QString>

namespace lectora {

// The files of a backup set's volume n in a folder: the manifest "disk" + n and the slice
// "TRBACK" + n + ".TSB", found case-blind. A volume is written beside the one it replaces
// under staged names (".new") and renamed over it once whole.

QString manifestFileName(int volume); // "disk" + n
QString sliceFileName(int volume); // "TRBACK" + n + ".TSB"
QString stagedName(const QString &name);
// The name a file of a volume has while its bytes are written (".part").
QString partialName(const QString &name);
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

// The steps below answer 0 or the system's error number, `failed` set to the file whose
// removal or renaming failed; every name given or taken is flushed to the disk.

// Puts a whole staged volume in place of the old one: the old files of other cases go,
// then the slice and the manifest are each renamed over their old files. Broken off at
// any step, the staged manifest still names the whole new volume (volumeFiles()).
int putStagedVolumeInPlace(const QString &folder, int volume, QString *failed);
// Removes the staged files of a volume that was never whole, and the parts of files
// being written.
int removeUnfinishedStaging(const QString &folder, int volume, QString *failed);
// A backup into this folder broken off earlier: a whole staged volume is put in place
// (it is the newest whole set there), anything less is taken away, so that the files
// under their own names are one volume.
int settleVolume(const QString &folder, int volume, QString *failed);

} // namespace lectora
