#pragma once

#include "circulation/readers.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;

namespace lectora {

struct AppState;

// The crop frame's design size and limits.
constexpr int kPhotoWidth = 80;
constexpr int kPhotoHeight = 113;

// The folder pictures are loaded from, below RootDir; made when missing. Empty when it
// cannot be made.
QString photoFolder(const AppState &state);

// The open-picture dialog's filter: first every picture type the program reads (a camera's
// .JPG as well as a scanner's .bmp), then BMP and JPEG on their own.
QString photoFileFilter();

// Reads a picture file (BMP or JPEG, by its contents); a null image and `error` when it
// cannot be read.
QImage loadPicture(const QString &fileName, QString *error = nullptr);

// Where the picture and the crop frame stand in the picture area.
struct CropView
{
    QSize viewSize; // the visible picture area
    QSize pictureSize;
    QPoint picturePos; // top left of the picture in the area
    QRect frame; // the crop frame in the area
    bool moveFrame = true; // "剪裁框移动", else "图象移动"
    int step = 2;
};

// The cut-out: the frame's rectangle of the picture on a blank (white) image of the
// frame's size; parts of the frame outside the picture stay blank.
QImage cropPhoto(const QImage &picture, const CropView &view);

// Ctrl + arrow: moves the frame or the picture by one step in (dx, dy) (-1, 0 or 1 each),
// then keeps both in view.
void moveCrop(CropView &view, int dx, int dy);
void keepCropInView(CropView &view);
// A drag with the mouse: the frame (or the picture) moves to `start` + `delta`, the frame
// staying within the area and the picture, the picture never leaving a gap at its top
// or left.
void dragCrop(CropView &view, const QPoint &start, const QPoint &delta);

// The photo as stored: a baseline JFIF JPEG, 24-bit colour, quality 90, encoded in memory.
// Empty when encoding fails.
QByteArray encodePhotoJpeg(const QImage &photo);
// A stored photo decoded in memory; a null image for empty or broken bytes.
QImage decodePhoto(const QByteArray &bytes);

// The stored photo of the reader row whose key (Mey) is `rowKey`; empty for a null key.
QByteArray readerPhoto(QSqlDatabase db, const QVariant &rowKey);

// Stores `jpeg` as the reader's photo (empty removes it) through the same checks and
// transaction as any other save of the reader. `originalCardNo` as for saveReader.
ReaderSaveOutcome storeReaderPhoto(QSqlDatabase db, const AppState &state, Reader &reader,
    const QString &originalCardNo, const QByteArray &jpeg);

// Shows the reader's photo from its JPEG bytes in a counter window, or clears the picture.
void showPhoto(QLabel *image, const QByteArray &jpeg);

} // namespace lectora
