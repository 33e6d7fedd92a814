#include "splash_window.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace lectora {

TForminitsg::TForminitsg(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Forminitsg"));
    setFixedSize(340, 208);
    setEnabled(false);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    qApp->installEventFilter(this);
}

void TForminitsg::showAndPaint()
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

bool TForminitsg::eventFilter(QObject *watched, QEvent *event)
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

void TForminitsg::paintEvent(QPaintEvent *)
{
    m_painted = true;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    sky.setColorAt(1, QColor(0x5f, 0x9e, 0xd8));
    p.fillRect(rect(), sky);

    // A row of books on a shelf.
    const QColor spines[]
        = { QColor(0xe8, 0x6a, 0x33), QColor(0xf2, 0xc1, 0x4e), QColor(0x7c, 0xb8, 0x5f),
              QColor(0xf6, 0xf1, 0xe6), QColor(0xc0, 0x39, 0x2b), QColor(0x4a, 0x90, 0xc2) };
    int x = 36;
    for (int i = 0; i < 6; ++i) {
        const int h = 58 + (i * 13) % 22;
        p.setPen(Qt::NoPen);
        p.setBrush(spines[i]);
        p.drawRoundedRect(QRectF(x, 132 - h, 16, h), 2, 2);
        x += 19;
    }
    p.setBrush(QColor(0x8b, 0x5a, 0x2b));
    p.drawRect(QRectF(28, 132, 128, 6));

    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(160, 50, 170, 70), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
        QStringLiteral("图书馆管理\n信息系统"));
    f.setPixelSize(12);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(0, 170, width(), 24), Qt::AlignCenter, QStringLiteral("正在启动，请稍候……"));
}

} // namespace lectora
