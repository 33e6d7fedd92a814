#include "feature_window.h"

#include "app_state.h"
#include "browse_edit_controller.h"
#include "guarded_action.h"
#include "help_pages.h"
#include "library_connections.h"
#include "tool_panel.h"

#include "platform/work_progress.h"

#include <algorithm>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

namespace lectora {

// The MDI frame around a feature window takes none of its keys: the focus that lands on
// it (the main window's Tab walk, an activation late on a busy machine) goes back to the
// window's control at once, and a key that still reaches the frame goes there with it.
class FrameGivesKeysBack : public QObject
{
public:
    explicit FrameGivesKeysBack(FeatureWindow *window)
        : QObject(window)
        , m_window(window)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *frame = qobject_cast<QMdiSubWindow *>(watched);
        if (!frame || frame->widget() != m_window || QApplication::focusWidget() != frame)
            return false;
        if (event->type() == QEvent::FocusIn) {
            m_window->focusLastControl();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        m_window->focusLastControl();
        QWidget *target = QApplication::focusWidget();
        if (!target || target == frame)
            return false;
        const std::unique_ptr<QEvent> key(event->clone());
        QApplication::sendEvent(target, key.get());
        return true;
    }

private:
    FeatureWindow *m_window;
};

FeatureWindow::FeatureWindow(const QString &formName, const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(formName);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolPanel = new ToolPanel(this);
    m_toolPanel->setObjectName(QStringLiteral("PanelToolBar"));
    layout->addWidget(m_toolPanel);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(m_body, 1);

    // Clicked where no control is, the window holds the keys itself.
    setFocusPolicy(Qt::ClickFocus);
    // A control turned off while it had the focus leaves the focus with no one, and the
    // window's keys with it. Looked at once the focus has settled: a change of window
    // also passes through no one on its way.
    m_keysKeeper
        = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
              if (now && now != this && isAncestorOf(now))
                  m_lastControl = now;
              if (!now && old && isAncestorOf(old))
                  QTimer::singleShot(0, this, &FeatureWindow::keepKeys);
          });
    bindHelpKey(this);
}

FeatureWindow::~FeatureWindow()
{
    // Tearing the controls down moves the focus; the window is no place for it any more.
    disconnect(m_keysKeeper);
    // The rows its grids read (a search of tens of thousands) go back to the system once
    // they are freed with the window's children.
    QTimer::singleShot(0, qApp, [] { releaseFreedMemory(); });
}

const AppState &FeatureWindow::programState() const
{
    return m_programState ? *m_programState : appState();
}

void FeatureWindow::showHelp() const
{
    ShowHelpContext(programState(), m_helpContext);
}

void FeatureWindow::activated()
{
    if (m_logsActivity)
        LogModuleActivity(programState(), TDtsgData::instance(), windowTitle());
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        takeKeys();
}

void FeatureWindow::takeKeys()
{
    // The rows in sight take the arrows as well as the window's keys.
    for (QAbstractItemView *view : findChildren<QAbstractItemView *>()) {
        if (view->isVisible() && view->isEnabled() && view->focusPolicy() != Qt::NoFocus) {
            view->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    setFocus(Qt::ActiveWindowFocusReason);
}

bool FeatureWindow::holdsOpenRecord() const
{
    const QList<BrowseEditController *> controllers = findChildren<BrowseEditController *>();
    return std::any_of(controllers.cbegin(), controllers.cend(),
        [](const BrowseEditController *c) { return c->isEditing(); });
}

void FeatureWindow::focusLastControl()
{
    QWidget *place = m_lastControl;
    if (place && place->isEnabled() && place->isVisible() && place->focusPolicy() != Qt::NoFocus)
        place->setFocus(Qt::ActiveWindowFocusReason);
    else
        takeKeys();
}

bool FeatureWindow::inUse() const
{
    const auto *frame = qobject_cast<const QMdiSubWindow *>(parentWidget());
    return !frame || !frame->mdiArea() || frame->mdiArea()->currentSubWindow() == frame;
}

void FeatureWindow::keepKeys()
{
    // Only the window in use takes the keys; the operator may have gone to another window
    // or program meanwhile, and gets his field back on return.
    if (QApplication::focusWidget() || !isActiveWindow() || !inUse())
        return;
    takeKeys();
}

bool FeatureWindow::event(QEvent *event)
{
    // A message box closes at once, but the window manager hands the activation back to
    // the main window only a moment later: what the window did meanwhile (clearing the
    // barcode field and putting the focus in it for the next scan) was done while it was
    // inactive, and the activation that follows may leave the focus on the frame or on
    // no one. Looked at once the activation has been handled.
    if (event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, &FeatureWindow::regainFocus);
    if (event->type() == QEvent::ParentChange) {
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget())) {
            if (!m_frameKeys)
                m_frameKeys = new FrameGivesKeysBack(this);
            frame->installEventFilter(m_frameKeys);
        }
    }
    return QWidget::event(event);
}

void FeatureWindow::regainFocus()
{
    if (!isActiveWindow() || !inUse())
        return;
    const QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        return;
    // The control given the focus last, also while the window was inactive.
    QWidget *place = focusWidget();
    if (place && place != this && place->isEnabled() && place->isVisible()
        && place->focusPolicy() != Qt::NoFocus) {
        place->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    takeKeys();
}

bool FeatureWindow::focusNextPrevChild(bool next)
{
    QWidget *from = QApplication::focusWidget();
    if (!from || (from != this && !isAncestorOf(from)))
        from = this;
    QWidget *w = from;
    for (int guard = 0; guard < 10000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            break;
        // As Qt's own walk: a control that passes its focus on to another is skipped for
        // that other one.
        if (w != this && isAncestorOf(w) && w->isEnabled() && w->isVisible() && !w->focusProxy()
            && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    if (from == this && !hasFocus())
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

FeatureWindow::HelpAndClose FeatureWindow::addHelpAndCloseCommands()
{
    ToolPanel *tools = toolPanel();
    return { tools->addCommand(
                 QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this,
                 [this] { showHelp(); }, QIcon::fromTheme(QStringLiteral("help-contents"))),
        tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"), this,
            &FeatureWindow::closeWindow, QIcon::fromTheme(QStringLiteral("application-exit"))) };
}

void FeatureWindow::closeWindow()
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

void FeatureWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    // What its fields hold is no longer checked as they lose the focus on the way out.
    markLeaving(this);
    // A close the frame started comes back here; closing the frame again is then a no-op.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
}

} // namespace lectora
