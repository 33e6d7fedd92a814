#include "help_pages.h"

#include "app_state.h"
#include "platform/interaction.h"
#include "platform/office_export.h"
#include "platform/screen_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

#include <memory>
#include <utility>

namespace lectora {

QString helpContextFile(const AppState &state, int context)
{
    if (state.HelpFile.isEmpty())
        return {};
    return QFileInfo(state.HelpFile).absolutePath() + QLatin1Char('/') + QString::number(context)
        + QStringLiteral(".html");
}

namespace {

QPointer<HelpViewer> &currentViewer()
{
    static QPointer<HelpViewer> viewer;
    return viewer;
}

// The browser first, as the desktop's user expects; the program's own window when none
// takes the page. A launcher that finds no program says so only after a while: the busy
// cursor shows from the key until the page is up (or the launcher has had its time), and
// goes when the browser takes the operator away from the program.
void showHelpPage(const QString &page)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    auto busy = std::make_shared<bool>(true);
    const QPointer<QObject> left = new QObject(qApp);
    const auto settled = [busy, left] {
        if (left)
            left->deleteLater();
        if (std::exchange(*busy, false))
            QApplication::restoreOverrideCursor();
    };
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, left,
        [settled](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                settled();
        });
    openDocument(
        page, [page] { showHelpInProgram(page); }, settled);
}

} // namespace

void ShowHelpContents(const AppState &state)
{
    if (state.HelpFile.isEmpty() || !QFileInfo::exists(state.HelpFile))
        showMessage(nullptr, kMsgNoHelpPages, MessageIcon::Information);
    else
        showHelpPage(state.HelpFile);
}

void ShowHelpContext(const AppState &state, int context)
{
    const QString page = helpContextFile(state, context);
    if (!page.isEmpty() && QFileInfo::exists(page))
        showHelpPage(page);
    else
        ShowHelpContents(state);
}

void showHelpInProgram(const QString &page)
{
    if (!QFileInfo(page).isReadable()) {
        showMessage(nullptr, kMsgHelpPageUnreadable.arg(QDir::toNativeSeparators(page)),
            MessageIcon::Information);
        return;
    }
    // While a modal dialog waits, only the windows above it take keys: the help window
    // then belongs to that dialog.
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QPointer<HelpViewer> &viewer = currentViewer();
    if (owner && owner == viewer)
        owner = viewer->parentWidget();
    if (viewer && viewer->parentWidget() != owner)
        delete viewer;
    if (!viewer)
        viewer = new HelpViewer(owner);
    viewer->showPage(page);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

HelpViewer::HelpViewer(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowTitle(QStringLiteral("帮助"));

    TextBrowser = new QTextBrowser(this);
    TextBrowser->setObjectName(QStringLiteral("TextBrowser"));
    // Links between the pages stay here; a link to the web goes to the desktop's browser.
    TextBrowser->setOpenExternalLinks(true);

    auto *back = new QPushButton(QStringLiteral("后退"), this);
    auto *forward = new QPushButton(QStringLiteral("前进"), this);
    auto *contents = new QPushButton(QStringLiteral("目录"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton *button : { back, forward, contents, close }) {
        // Enter belongs to the page (it follows the link in focus), Esc closes.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(TextBrowser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(TextBrowser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(back, &QPushButton::clicked, TextBrowser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, TextBrowser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, [this] {
        if (QFileInfo::exists(m_contents))
            TextBrowser->setSource(QUrl::fromLocalFile(m_contents));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(TextBrowser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = TextBrowser->documentTitle();
        setWindowTitle(
            title.isEmpty() ? QStringLiteral("帮助") : QStringLiteral("帮助 - ") + title);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(contents);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(TextBrowser, 1);
    resize(760, 560);
    keepInsideScreen(this);
}

void HelpViewer::showPage(const QString &page)
{
    m_contents = QFileInfo(page).absolutePath() + QStringLiteral("/index.html");
    TextBrowser->setSource(QUrl::fromLocalFile(page));
    TextBrowser->setFocus();
}

QString HelpViewer::page() const
{
    return TextBrowser->source().toLocalFile();
}

void bindHelpKey(QWidget *window)
{
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(f1, &QShortcut::activated, window, [window] {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            QString caption = button->text();
            caption.remove(QLatin1Char('&'));
            if (caption.simplified().remove(QLatin1Char(' ')) == QStringLiteral("帮助")
                && button->isEnabled() && button->isVisibleTo(window)) {
                button->click();
                return;
            }
        }
    });
}

} // namespace lectora
