#include "help_pages.h"

#include "app_state.h"
#include "platform/interaction.h"
#include "platform/office_export.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QShortcut>

namespace lectora {

QString helpContentsFile(const AppState &state)
{
    return state.HelpFile;
}

QString helpContextFile(const AppState &state, int context)
{
    if (state.HelpFile.isEmpty())
        return {};
    return QFileInfo(state.HelpFile).absolutePath() + QLatin1Char('/') + QString::number(context)
        + QStringLiteral(".html");
}

void ShowHelpContents(const AppState &state)
{
    // Without a program for web pages the help would do nothing at all: say why, and
    // where the pages are, so they can be opened by hand.
    if (state.HelpFile.isEmpty())
        showMessage(nullptr, kMsgNoHelpPages, MessageIcon::Information);
    else if (!openDocument(state.HelpFile))
        showMessage(nullptr, kMsgNoHelpBrowser.arg(QDir::toNativeSeparators(state.HelpFile)),
            MessageIcon::Information);
}

void ShowHelpContext(const AppState &state, int context)
{
    const QString page = helpContextFile(state, context);
    if (!page.isEmpty() && QFileInfo::exists(page)) {
        if (!openDocument(page))
            showMessage(nullptr, kMsgNoHelpBrowser.arg(QDir::toNativeSeparators(page)),
                MessageIcon::Information);
    } else
        ShowHelpContents(state);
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
