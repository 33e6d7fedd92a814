#pragma once

#include <QString>

class QWidget;

namespace lectora {

struct AppState;

// The help is a folder of HTML pages below RootDir: the contents page (AppState::HelpFile)
// and one page per help context number beside it, "<number>.html".
QString helpContentsFile(const AppState &state);
QString helpContextFile(const AppState &state, int context);

// Opens the contents page, or the page of one help context, with the desktop's browser.
// A context without a page of its own opens the contents.
// When no program opens the page, or the pages are missing, the operator is told so.
void ShowHelpContents(const AppState &state);
void ShowHelpContext(const AppState &state, int context);

// F1 anywhere in `window` presses its "帮助" button (the enabled one in sight), which opens
// the window's help; a window without one does nothing.
void bindHelpKey(QWidget *window);

inline const QString kMsgNoHelpBrowser
    = QStringLiteral("帮助打不开：这台计算机没有设置打开网页的程序（浏览器）。\n帮助页在 %1");
inline const QString kMsgNoHelpPages = QStringLiteral("没有找到帮助文件，请重新安装本系统的帮助。");

} // namespace lectora
