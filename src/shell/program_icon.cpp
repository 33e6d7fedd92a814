/*
 * Draws the program's icon in code at several sizes and sets it as every window's icon once the
 * first window that is not a splash screen has painted. programIcon renders each size with
 * drawIcon, which paints on a 64-unit design grid scaled to the pixmap.
 * giveProgramIconToFirstWindow installs an application-wide event filter. On the first matching
 * paint, the filter removes itself, queues the icon for the event loop and deletes itself.
 */
#include "shell/program_icon.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace lectora {

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling lets every coordinate below be given on a 64×64 design; size 16 scales by 0.25, so
    // the 60-unit background becomes 15 pixels.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1d, 0x4e, 0x89));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    const QColor spines[] = { QColor(0xe8, 0x6a, 0x33), QColor(0xf2, 0xc1, 0x4e),
        QColor(0x7c, 0xb8, 0x5f), QColor(0xf6, 0xf1, 0xe6) };
    const qreal heights[] = { 34, 40, 30, 37 };
    for (int i = 0; i < 4; ++i) {
        p.setBrush(spines[i]);
        // Each spine stands on the shelf top at y 50 and starts 10.5 units right of the last, so
        // the four spines span x 12 to 52.
        p.drawRoundedRect(QRectF(12 + i * 10.5, 50 - heights[i], 8.5, heights[i]), 1.5, 1.5);
    }
    p.setBrush(QColor(0xc8, 0x9b, 0x6a));
    p.drawRect(QRectF(8, 50, 48, 4));
    return pixmap;
}

// Watches the program's events until a window other than the start-up picture paints.
class IconOnFirstWindow : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isWindow() || widget->windowType() == Qt::SplashScreen)
            return false;
        // Removing the filter before deleteLater takes effect keeps later paints from queuing the
        // icon a second time.
        QCoreApplication::instance()->removeEventFilter(this);
        // After this paint, so that the window's first picture reaches the screen first.
        QTimer::singleShot(0, qApp, [] { QApplication::setWindowIcon(programIcon()); });
        deleteLater();
        // Returning false lets the paint reach the window as usual.
        return false;
    }
};

} // namespace

void giveProgramIconToFirstWindow()
{
    qApp->installEventFilter(new IconOnFirstWindow(qApp));
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : { 16, 24, 32, 48, 64, 128 })
        icon.addPixmap(drawIcon(size));
    return icon;
}

} // namespace lectora
