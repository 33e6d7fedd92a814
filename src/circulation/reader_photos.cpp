/*
 * Provides the steps from picture file to stored photo for the photo dialog and the reader
 * windows. These cover finding and filtering picture files, reading them with readable failure
 * messages, keeping the crop frame and picture inside the area, cutting out the frame's rectangle,
 * encoding it as JPEG, and storing or showing a reader's photo. The crop functions work only on a
 * CropView, so they run without widgets. moveCrop relies on keepCropInView to pull positions back
 * after each step. storeReaderPhoto goes through saveReader rather than writing the photo column
 * alone.
 */
#include "circulation/reader_photos.h"

#include "platform/file_failure.h"
#include "platform/paths.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cerrno>

namespace lectora {

QString photoFolder(const AppState &state)
{
    if (state.RootDir.isEmpty())
        return {};
    const QString dir = subDirCaseBlind(state.RootDir, QStringLiteral("photo"));
    // mkpath also succeeds when the folder already exists, so only a failure to create it gives an
    // empty name.
    if (!QDir().mkpath(dir))
        return {};
    return dir;
}

QString photoFileFilter()
{
    // Names on Linux are case-sensitive: a camera writes "IMG_0001.JPG".
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString suffix = QString::fromLatin1(format).toLower();
        // Example: the format "jpeg" gives "*.jpeg" and "*.JPEG".
        patterns << QStringLiteral("*.") + suffix << QStringLiteral("*.") + suffix.toUpper();
    }
    patterns.removeDuplicates();
    return QStringLiteral("图片文件 (%1);;bmp (*.bmp);;jpg(*.jpg)")
        .arg(patterns.join(QLatin1Char(' ')));
}

namespace {
// Why no picture came out of `fileName`, in the operator's words.
QString pictureFailure(const QImageReader &reader, const QString &fileName)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
    case QImageReader::DeviceError: {
        // For a missing or unreadable file, the file is opened again so that errno describes this
        // open's failure for fileFailureText. If the open now succeeds, the text is built without
        // an errno.
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return fileFailureText(file, false, errno);
        return fileFailureText(file, false);
    }
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("文件“%1”不是本系统能读的图片格式。").arg(shown);
    case QImageReader::InvalidDataError:
        return QStringLiteral("图片文件“%1”已损坏，读不出图来。").arg(shown);
    default:
        return QStringLiteral("图片文件“%1”读不出图来。").arg(shown);
    }
}
} // namespace

QImage loadPicture(const QString &fileName, QString *error)
{
    QImageReader reader(fileName);
    // The format comes from the bytes, not the suffix, so a JPEG file named with .bmp still reads.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = pictureFailure(reader, fileName);
    return image;
}

QImage cropPhoto(const QImage &picture, const CropView &view)
{
    QImage photo(view.frame.size(), QImage::Format_RGB888);
    photo.fill(Qt::white);
    // A frame with an empty size gives a null image, which is returned as it is.
    if (picture.isNull() || photo.isNull())
        return photo;
    // The frame is held in area coordinates and the picture's top left may be negative, so
    // subtracting picturePos gives the frame in the picture's own pixels. A frame at (30, 20) over
    // a picture at (-10, -5) cuts from (40, 25).
    const QRect source(view.frame.topLeft() - view.picturePos, view.frame.size());
    QPainter painter(&photo);
    painter.drawImage(QRect(QPoint(0, 0), view.frame.size()), picture, source);
    return photo;
}

void moveCrop(CropView &view, int dx, int dy)
{
    const QPoint delta(dx * view.step, dy * view.step);
    if (view.moveFrame)
        view.frame.translate(delta);
    else
        view.picturePos += delta;
    keepCropInView(view);
}

void dragCrop(CropView &view, const QPoint &start, const QPoint &delta)
{
    const QPoint to = start + delta;
    if (view.moveFrame) {
        QRect room(QPoint(0, 0), view.viewSize);
        // With no picture loaded, the frame is kept only within the area.
        if (!view.pictureSize.isEmpty())
            room &= QRect(view.picturePos, view.pictureSize);
        // room.right() is the last pixel column, hence the + 1. The max with the left edge keeps
        // the clamp's bounds in order when the frame is wider than the room. Example: a 300 × 200
        // picture at (0, 0) in a 400 × 320 area with an 80 × 113 frame gives x in 0..220 and y in
        // 0..87.
        const int maxX = std::max(room.left(), room.right() + 1 - view.frame.width());
        const int maxY = std::max(room.top(), room.bottom() + 1 - view.frame.height());
        view.frame.moveTopLeft(
            QPoint(std::clamp(to.x(), room.left(), maxX), std::clamp(to.y(), room.top(), maxY)));
    } else {
        // A picture larger than the area may move left or up by its overflow and no further, and
        // never right or down. A 600-wide picture in a 400-wide area gets x in -200..0; a smaller
        // picture stays at 0.
        const int minX = std::min(0, view.viewSize.width() - view.pictureSize.width());
        const int minY = std::min(0, view.viewSize.height() - view.pictureSize.height());
        view.picturePos = QPoint(std::clamp(to.x(), minX, 0), std::clamp(to.y(), minY, 0));
    }
}

void keepCropInView(CropView &v)
{
    // Each rule corrects by a single step, which undoes one step of moveCrop. The rules run in
    // order: first the frame against the picture, then the frame against the area, then the
    // picture against gaps at its bottom and right and against a positive position. Example with a
    // step of 2: a frame at x 0 moved left lands at -2, and the x < 0 rule returns it to 0.
    const int s = v.step;
    auto frameBottom = [&] { return v.frame.y() + v.frame.height(); };
    auto frameRight = [&] { return v.frame.x() + v.frame.width(); };
    auto pictureBottom = [&] { return v.picturePos.y() + v.pictureSize.height(); };
    auto pictureRight = [&] { return v.picturePos.x() + v.pictureSize.width(); };

    if (frameBottom() > pictureBottom()) {
        // A frame hanging over the picture's bottom is moved up in frame mode, or the picture is
        // moved down in picture mode. This happens only while the frame is below the area's top or
        // the picture is above it.
        if (v.moveFrame && v.frame.y() > 0)
            v.frame.translate(0, -s);
        else if (!v.moveFrame && v.picturePos.y() < 0)
            v.picturePos.ry() += s;
    }
    if (frameRight() > pictureRight()) {
        if (v.moveFrame && v.frame.x() > 0)
            v.frame.translate(-s, 0);
        else if (!v.moveFrame && v.picturePos.x() < 0)
            v.picturePos.rx() += s;
    }
    if (frameBottom() > v.viewSize.height())
        v.frame.translate(0, -s);
    if (frameRight() > v.viewSize.width())
        v.frame.translate(-s, 0);
    if (v.frame.y() < 0)
        v.frame.translate(0, s);
    if (v.frame.x() < 0)
        v.frame.translate(s, 0);
    if (pictureBottom() < v.viewSize.height() && v.picturePos.y() < 0)
        v.picturePos.ry() += s;
    if (pictureRight() < v.viewSize.width() && v.picturePos.x() < 0)
        v.picturePos.rx() += s;
    if (v.picturePos.y() > 0)
        v.picturePos.ry() -= s;
    if (v.picturePos.x() > 0)
        v.picturePos.rx() -= s;
}

QByteArray encodePhotoJpeg(const QImage &photo)
{
    if (photo.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    // Progressive and optimized writing are turned off so that the file is written as baseline.
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    // Converting to RGB888 gives the stored photo 24-bit colour whatever format the cut-out has.
    if (!writer.write(photo.convertToFormat(QImage::Format_RGB888)))
        return {};
    return bytes;
}

QImage decodePhoto(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    return QImage::fromData(bytes, "JPG");
}

QByteArray readerPhoto(QSqlDatabase db, const QVariant &rowKey)
{
    // A null key returns before any query is run.
    if (rowKey.isNull())
        return {};
    return scalar(db, QStringLiteral("SELECT ZP FROM TSG_READER WHERE Mey = ?"), { rowKey })
        .toByteArray();
}

ReaderSaveOutcome storeReaderPhoto(QSqlDatabase db, const AppState &state, Reader &reader,
    const QString &originalCardNo, const QByteArray &jpeg)
{
    // The save works on a copy, and the caller's reader is replaced only when the save succeeds,
    // so after a refusal it still holds what it had.
    Reader changed = reader;
    changed.ZP = jpeg;
    ReaderSaveOutcome out = saveReader(db, state, changed, originalCardNo);
    if (out.ok()) {
        // Before replacing the caller's reader, the copy gets the card number as padCardNumber
        // returns it and the LXBH of the type named by READLX.
        changed.ZJNO = padCardNumber(state, changed.ZJNO);
        changed.LXBH = readerTypeChoice(db, changed.READLX).LXBH;
        reader = changed;
    }
    return out;
}

void showPhoto(QLabel *image, const QByteArray &jpeg)
{
    QImage picture;
    if (jpeg.isEmpty() || !picture.loadFromData(jpeg)) {
        image->clear();
        return;
    }
    // The photo is scaled to the label's size, keeping its aspect ratio; empty or undecodable
    // bytes clear the label instead.
    image->setPixmap(QPixmap::fromImage(picture).scaled(
        image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace lectora
