#pragma once

#include <QString>

namespace lectora {

struct AppState;

// The help is a folder of HTML pages below RootDir: the contents page (AppState::HelpFile)
// and one page per help context number beside it, "<number>.html".
QString helpContentsFile(const AppState &state);
QString helpContextFile(const AppState &state, int context);

// Opens the contents page, or the page of one help context, with the desktop's browser.
// A context without a page of its own opens the contents.
void ShowHelpContents(const AppState &state);
void ShowHelpContext(const AppState &state, int context);

} // namespace lectora
