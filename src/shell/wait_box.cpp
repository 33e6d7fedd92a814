#include "shell/wait_box.h"

#include "platform/paths.h"
#include "platform/work_progress.h"
#include "shell/guarded_action.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace lectora {

namespace {

constexpr int kFrameMs = 120;

// The file `name` in `dir`, its case ignored; empty when there is none.
QString findFileCaseBlind(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return {};
    const QString exact = inDir(dir, name);
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return inDir(dir, entry);
    }
    return {};
}

// A child of the application, so it goes with it.
class LongWorkWaitBox : public QObject, public WorkWatcher
{
public:
    LongWorkWaitBox(int delayMs, int repaintMs, QObject *parent)
        : QObject(parent)
        , m_delayMs(delayMs)
        , m_repaintMs(repaintMs)
    {
        // The box goes once the work has ended and the program is back in its event loop,
        // so that works following one another (reading the rows, then laying them out)
        // share it; it is gone before the next dialog or message can be covered by it.
        m_close.setSingleShot(true);
        m_close.setInterval(0);
        QObject::connect(&m_close, &QTimer::timeout, this, [this] {
            m_box.reset();
            // By now the caller has dropped the rows and pages of a long work.
            if (std::exchange(m_long, false))
                releaseFreedMemory();
        });
        // The time the windows have stood still is counted from the event loop's last
        // turn, not from the start of the statement running: a window that runs several
        // statements, each shorter than `repaintMs`, stands still for their sum.
        if (QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance(thread())) {
            QObject::connect(
                loop, &QAbstractEventDispatcher::awake, this, [this] { m_lastTurn.start(); });
            QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { m_lastTurn.start(); });
        }
        // Works that follow one another within one action (the rows read, then laid out)
        // are one stretch of the operator's wait: the next one counts from the last pass
        // through the event loop, not from its own start, until the program is back in
        // its loop.
        m_backInLoop.setSingleShot(true);
        m_backInLoop.setInterval(0);
        QObject::connect(&m_backInLoop, &QTimer::timeout, this, [this] { m_fresh = true; });
        setWorkWatcher(this);
    }
    ~LongWorkWaitBox() override { setWorkWatcher(nullptr); }

    void begin() override
    {
        if (m_depth++ == 0 && !m_box && std::exchange(m_fresh, false)) {
            m_started.start();
            if (!m_lastTurn.isValid())
                m_lastTurn.start();
        }
        m_close.stop();
        m_backInLoop.stop();
    }

    // The windows are repainted from the start; the box comes after the delay.
    bool due() override { return m_lastTurn.elapsed() >= m_repaintMs; }

    void progress(const QString &text) override
    {
        if (!m_box && m_started.elapsed() >= m_delayMs && !otherBoxShown())
            m_box = ShowWaitBox({}, text, {});
        else if (m_box)
            m_box->setMessage(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_lastTurn.start();
    }

    void end() override
    {
        if (--m_depth > 0)
            return;
        m_backInLoop.start();
        m_long = m_long || m_started.elapsed() >= m_delayMs;
        if (m_box || m_long)
            m_close.start();
    }

    // As for a long read, but from inside the engine: the windows are repainted once they
    // have stood still `repaintMs`, the box comes after the delay, and timers wait (the
    // box's own animation excepted) since one of them could start a statement on the
    // connection whose statement is running. Input waits as it does for any long work.
    void statementRunning(qint64 runningMs) override
    {
        if (m_lastTurn.isValid() ? m_lastTurn.elapsed() < m_repaintMs : runningMs < m_repaintMs)
            return;
        qApp->installEventFilter(this);
        if (!m_box && runningMs >= m_delayMs && !otherBoxShown())
            m_box = ShowWaitBox({}, {}, {});
        // Twice: what the first pass brings (the window manager's answer to a box just
        // shown, a frame of the animation) is painted by the second.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        qApp->removeEventFilter(this);
        m_lastTurn.start();
        if (m_box && m_depth == 0) {
            m_long = true;
            m_close.start();
        }
    }

protected:
    // While a statement runs: a timer's event is dropped, so it comes again on its next
    // turn once the statement has ended, unless it belongs to a wait box.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::Timer && !inWaitBox(watched);
    }

private:
    static bool inWaitBox(const QObject *object)
    {
        for (; object; object = object->parent())
            if (qobject_cast<const WaitBox *>(object))
                return true;
        return false;
    }

    bool otherBoxShown() const
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<WaitBox *>(window) && window->isVisible())
                return true;
        return false;
    }

    int m_delayMs;
    int m_repaintMs;
    int m_depth = 0;
    bool m_long = false;
    QElapsedTimer m_started;
    QElapsedTimer m_lastTurn;
    QTimer m_close;
    QTimer m_backInLoop;
    bool m_fresh = true;
    std::unique_ptr<WaitBox> m_box;
};

} // namespace

WaitAnimation::WaitAnimation(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("Animate1"));
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

void WaitAnimation::setBuiltIn(WaitAnimationKind kind)
{
    if (m_movie) {
        m_movie->stop();
        delete m_movie;
        m_movie = nullptr;
    }
    m_kind = kind == WaitAnimationKind::Movie ? WaitAnimationKind::FindComputer : kind;
    m_frame = 0;
    update();
}

void WaitAnimation::setMovie(QMovie *movie)
{
    if (m_movie && m_movie != movie)
        delete m_movie;
    m_movie = movie;
    m_movie->setParent(this);
    m_kind = WaitAnimationKind::Movie;
    connect(m_movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    if (isVisible()) {
        m_timer->stop();
        m_movie->start();
    }
    update();
}

void WaitAnimation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_movie)
        m_movie->start();
    else
        m_timer->start();
}

void WaitAnimation::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
    if (m_movie)
        m_movie->stop();
}

void WaitAnimation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (m_movie) {
        const QPixmap pixmap = m_movie->currentPixmap();
        if (!pixmap.isNull()) {
            const QSize size = pixmap.size().scaled(area.size().toSize(), Qt::KeepAspectRatio);
            QRectF target { QPointF(), QSizeF(size) };
            target.moveCenter(area.center());
            p.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        }
        return;
    }
    switch (m_kind) {
    case WaitAnimationKind::FindFile:
        drawFile(p, area);
        break;
    case WaitAnimationKind::FindFolder:
        drawFolder(p, area);
        break;
    default:
        drawComputer(p, area);
        break;
    }
    drawMagnifier(p, area);
}

void WaitAnimation::drawComputer(QPainter &p, const QRectF &area) const
{
    const QPointF c = area.center();
    const QRectF monitor(c.x() - 13, c.y() - 12, 26, 19);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(200, 200, 200));
    p.drawRoundedRect(monitor, 2, 2);
    p.setBrush(QColor(20, 60, 140));
    p.drawRect(monitor.adjusted(3, 3, -3, -3));
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(QRectF(c.x() - 3, monitor.bottom(), 6, 4));
    p.drawRect(QRectF(c.x() - 10, monitor.bottom() + 4, 20, 3));
}

void WaitAnimation::drawFile(QPainter &p, const QRectF &area) const
{
    const QPointF c = area.center();
    const QRectF page(c.x() - 10, c.y() - 14, 20, 27);
    const qreal fold = 6;
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPath(outline);
    p.drawLine(
        QPointF(page.right() - fold, page.top()), QPointF(page.right() - fold, page.top() + fold));
    p.drawLine(
        QPointF(page.right() - fold, page.top() + fold), QPointF(page.right(), page.top() + fold));
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (int i = 0; i < 4; ++i) {
        const qreal y = page.top() + 10 + i * 4;
        p.drawLine(QPointF(page.left() + 3, y), QPointF(page.right() - 3, y));
    }
}

void WaitAnimation::drawFolder(QPainter &p, const QRectF &area) const
{
    const QPointF c = area.center();
    const QRectF body(c.x() - 15, c.y() - 8, 30, 20);
    p.setPen(QPen(QColor(140, 100, 20), 1));
    p.setBrush(QColor(235, 190, 70));
    p.drawRect(QRectF(body.left(), body.top() - 4, 12, 5));
    p.drawRect(body);
    p.setBrush(QColor(250, 215, 110));
    p.drawRect(body.adjusted(0, 4, 0, 0));
}

void WaitAnimation::drawMagnifier(QPainter &p, const QRectF &area) const
{
    // The glass circles over the picture, one step per frame.
    const double angle = 2.0 * std::numbers::pi * m_frame / kFrames;
    const QPointF centre = area.center() + QPointF(7 * std::cos(angle), 5 * std::sin(angle));
    const qreal radius = 6;
    p.setPen(QPen(QColor(90, 60, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(
        centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.6, radius * 1.6));
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(200, 230, 255, 150));
    p.drawEllipse(centre, radius, radius);
}

WaitBox::WaitBox(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormPuwait"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(347, 48);

    PanelBack = new QFrame(this);
    PanelBack->setObjectName(QStringLiteral("PanelBack"));
    PanelBack->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelBack->setGeometry(rect());

    PanelAnimate = new QFrame(PanelBack);
    PanelAnimate->setObjectName(QStringLiteral("PanelAnimate"));
    PanelAnimate->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelAnimate->setFixedWidth(45);
    Animate1 = new WaitAnimation(PanelAnimate);
    auto *animateLayout = new QHBoxLayout(PanelAnimate);
    animateLayout->setContentsMargins(1, 1, 1, 1);
    animateLayout->addWidget(Animate1);

    PanelMessage = new QLabel(QStringLiteral("正在查找, 请稍候..."), PanelBack);
    PanelMessage->setObjectName(QStringLiteral("PanelMessage"));
    PanelMessage->setAlignment(Qt::AlignCenter);

    ButtonCancel = new QPushButton(QStringLiteral("取消"), PanelBack);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->hide();
    onAction(ButtonCancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        ButtonCancel->setEnabled(false);
    });

    auto *layout = new QHBoxLayout(PanelBack);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);
    layout->addWidget(PanelAnimate);
    layout->addWidget(PanelMessage, 1);
    layout->addWidget(ButtonCancel);

    if (const QScreen *screen = this->screen()) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QString WaitBox::message() const
{
    return PanelMessage->text();
}

void WaitBox::setMessage(const QString &text)
{
    PanelMessage->setText(text);
    fitWidth();
}

void WaitBox::fitWidth()
{
    int wanted = std::max(width(), PanelBack->sizeHint().width());
    if (const QScreen *screen = this->screen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    if (wanted == width())
        return;
    const QPoint centre = geometry().center();
    setFixedWidth(wanted);
    PanelBack->setGeometry(rect());
    QRect frame = geometry();
    frame.moveCenter(centre);
    move(frame.topLeft());
}

void WaitBox::playFile(const QString &fileName, QMovie *movie)
{
    m_animationFile = fileName;
    Animate1->setMovie(movie);
}

void WaitBox::allowCancel()
{
    const bool shown = isVisible();
    if (shown)
        hide(); // modality is taken when the box is shown
    setWindowModality(Qt::ApplicationModal);
    ButtonCancel->show();
    setFixedWidth(width() + ButtonCancel->sizeHint().width() + 6);
    PanelBack->setGeometry(rect());
    fitWidth();
    if (shown) {
        show();
        repaint();
    }
}

std::unique_ptr<WaitBox> ShowWaitBox(
    const QString &animName, const QString &message, const QString &pubDir)
{
    auto box = std::make_unique<WaitBox>();
    if (!message.isEmpty())
        box->setMessage(message);

    const QString name = animName.toUpper();
    if (name == QLatin1String("FINDCOMPUTER")) {
        box->Animate1->setBuiltIn(WaitAnimationKind::FindComputer);
    } else if (name == QLatin1String("FINDFILE")) {
        box->Animate1->setBuiltIn(WaitAnimationKind::FindFile);
    } else if (name == QLatin1String("FINDFOLDER")) {
        box->Animate1->setBuiltIn(WaitAnimationKind::FindFolder);
    } else {
        // Looked up among the folder's own entries, so a name cannot lead elsewhere.
        const QString file = findFileCaseBlind(pubDir, animName + QLatin1String(".avi"));
        auto movie = file.isEmpty() ? nullptr : std::make_unique<QMovie>(file);
        if (movie && movie->isValid())
            box->playFile(file, movie.release());
        else
            box->Animate1->setBuiltIn(WaitAnimationKind::FindComputer);
    }

    box->show();
    box->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return box;
}

void showWaitBoxForLongWork(int delayMs, int repaintMs)
{
    static QPointer<LongWorkWaitBox> watcher;
    delete watcher;
    watcher = new LongWorkWaitBox(delayMs, repaintMs, qApp);
}

} // namespace lectora
