#include "help_pages.h"

#include "app_state.h"
#include "platform/office_export.h"

#include <QFileInfo>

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
    if (!state.HelpFile.isEmpty())
        openDocument(state.HelpFile);
}

void ShowHelpContext(const AppState &state, int context)
{
    const QString page = helpContextFile(state, context);
    if (!page.isEmpty() && QFileInfo::exists(page))
        openDocument(page);
    else
        ShowHelpContents(state);
}

} // namespace lectora
