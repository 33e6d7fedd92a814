/*
 * Keeps a top-level window inside its screen's available area. keepInsideScreen attaches one
 * ScreenFit filter to the window. On each show or resize, the filter defers fitIntoScreen to the
 * event loop. That pass shrinks the window only when its frame is larger than the area, then moves
 * it back inside.
 */
#include "screen_fit.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace lectora {

namespace {

class ScreenFit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
            // The frame's final place is known only once the window system has it.
            QPointer<QWidget> window = static_cast<QWidget *>(watched);
            // The zero-delay call runs after the window system has placed the frame; the QPointer
            // turns the call into nothing if the window is destroyed first.
            QTimer::singleShot(0, this, [window] {
                if (window)
                    fitIntoScreen(window);
            });
        }
        // Returning false lets the window handle its own show and resize as usual.
        return false;
    }
};

} // namespace

void fitIntoScreen(QWidget *window)
{
    if (!window || !window->isWindow() || !window->isVisible() || !window->screen())
        return;
    const QRect area = window->screen()->availableGeometry();
    QRect frame = window->frameGeometry();
    // The frame minus the client size is the border and title. resize() takes a client size, so
    // this is subtracted to make the frame fit.
    const QSize decoration = frame.size() - window->size();
    if (frame.width() > area.width() || frame.height() > area.height()) {
        window->resize(window->size().boundedTo(area.size() - decoration));
        frame = window->frameGeometry();
    }
    QPoint topLeft = frame.topLeft();
    // Example: area x 0 to 1919 and frame width 800 at x 1500 gives min(1500, 1120), so x becomes
    // 1120.
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() - frame.width() + 1)));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() - frame.height() + 1)));
    if (topLeft != frame.topLeft())
        window->move(topLeft); // a window's position is its frame's
}

void keepInsideScreen(QWidget *window)
{
    static const QString name = QStringLiteral("lectora-screen-fit");
    // The named direct child marks a filter already installed, so a second call adds none.
    if (!window || window->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *fit = new ScreenFit(window);
    fit->setObjectName(name);
    window->installEventFilter(fit);
}

} // namespace lectora
