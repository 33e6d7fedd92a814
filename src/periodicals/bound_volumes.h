#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace lectora::periodicals {

// One bound volume as typed.
struct BoundVolume
{
    QString BINDBH; // registration number, padded
    QString JH; // volume
    QString NF; // year
    QString QH; // issues
    QString QQH; // missing issues
    QString DGDJ; // price as typed
};

// `number` plus one as a digit string of at least its own width ("0099" gives "0100",
// "999" gives "1000"); no integer range is involved, so 15-digit numbers work.
QString nextDigitString(const QString &number);

// The registration numbers proposed for a batch of `count` new volumes: after the highest
// number of `length` digits the volume table holds (any other number is ignored, so a
// stray short or non-numeric one cannot derail the sequence), each plus one, padded with
// "0" to `length`.
QStringList proposedRegistrationNumbers(QSqlDatabase db, int length, int count);

// The highest sequence number of the title's volumes; 0 without volumes.
int highestVolumeNo(QSqlDatabase db, const QString &RKSJH);
// Volume and year of the title's last volume (highest sequence number); empty without.
BoundVolume lastVolume(QSqlDatabase db, const QString &RKSJH);

// Whether a volume other than the title's volume `exceptHDXH` (0: none) carries `BINDBH`.
bool registrationNumberUsed(
    QSqlDatabase db, const QString &BINDBH, const QString &RKSJH = {}, int exceptHDXH = 0);

// Inserts the volume as number `HDXH` of the title and sets the title's volume count in
// `titleTable` to the number of its volumes, in one transaction. Throws DbError.
void addBoundVolume(QSqlDatabase db, const QString &titleTable, const QString &RKSJH, int HDXH,
    const BoundVolume &volume);
// Deletes the volume and recounts the title's volumes, in one transaction.
void deleteBoundVolume(QSqlDatabase db, const QString &titleTable, const QString &RKSJH, int HDXH);
// Writes the six fields of the title's volume `HDXH`.
void updateBoundVolume(QSqlDatabase db, const QString &RKSJH, int HDXH, const BoundVolume &volume);

} // namespace lectora::periodicals
