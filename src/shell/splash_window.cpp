#include "splash_window.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QResource>
#include <QScreen>

// The picture's rows come from a static library, whose linker would leave them out where
// nothing names them; registering them here by name keeps them in every program.
static void registerSplashPicture()
{
    Q_INIT_RESOURCE(splash_picture);
}

namespace lectora {

namespace {

// The start-up picture as the build left it: 0xffRRGGBB rows, uncompressed in the
// program's read-only data, wrapped without a copy and so without any decoding at start.
QImage splashPicture(QSize size)
{
    registerSplashPicture();
    const QResource rows(QStringLiteral(":/shell/splash_picture.rgb32"));
    if (rows.compressionAlgorithm() != QResource::NoCompression
        || rows.size() != qint64(size.width()) * size.height() * 4)
        return {};
    const QImage picture(
        rows.data(), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32);
    // Pixel words are read whole; rows stored off a word boundary are copied first.
    return reinterpret_cast<quintptr>(rows.data()) % alignof(quint32) ? picture.copy() : picture;
}

} // namespace

SplashWindow::SplashWindow(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Forminitsg"));
    setFixedSize(340, 208);
    setEnabled(false);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    qApp->installEventFilter(this);
}

void SplashWindow::showAndPaint()
{
    // Showing a splash window already runs the events that map and paint it. A second,
    // forced paint would only wait for the display to finish the first one, which holds
    // up the login by several milliseconds; it is needed only where the window system
    // had not exposed the window yet.
    show();
    if (!m_painted)
        repaint();
    QCoreApplication::processEvents();
}

bool SplashWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != this) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow()) {
            qApp->removeEventFilter(this);
            hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SplashWindow::paintEvent(QPaintEvent *)
{
    m_painted = true;
    QPainter p(this);
    p.drawImage(rect(), splashPicture(size()));
}

} // namespace lectora
