#include "feature_window.h"

#include "app_state.h"
#include "data_module.h"
#include "help_pages.h"
#include "tool_panel.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace lectora {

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
}

void FeatureWindow::showHelp() const
{
    ShowHelpContext(appState(), m_helpContext);
}

void FeatureWindow::activated()
{
    if (m_logsActivity)
        LogModuleActivity(windowTitle());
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
    // A close the frame started comes back here; closing the frame again is then a no-op.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
}

} // namespace lectora
