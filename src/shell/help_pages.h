#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;
class QWidget;

namespace lectora {

struct AppState;

// The help is a folder of HTML pages below RootDir: the contents page (AppState::HelpFile)
// and one page per help context number beside it, "<number>.html".
QString helpContextFile(const AppState &state, int context);

// Opens the contents page, or the page of one help context, with the desktop's browser.
// A context without a page of its own opens the contents. When no browser takes the page
// (no launcher, or one that gives up on it), the page is shown in the program's own help
// window; when the pages are missing, the operator is told so.
void ShowHelpContents(const AppState &state);
void ShowHelpContext(const AppState &state, int context);

// Shows `page` in the program's own help window, which follows the links between the
// pages. One window serves the whole program; it is made again over a modal dialog, so
// that it takes the keys while the dialog waits.
void showHelpInProgram(const QString &page);

// F1 anywhere in `window` presses its "帮助" button (the enabled one in sight), which opens
// the window's help; a window without one does nothing.
void bindHelpKey(QWidget *window);

// The program's own help window: the pages with back, forward and contents.
class HelpViewer : public QDialog
{
    Q_OBJECT
public:
    explicit HelpViewer(QWidget *parent = nullptr);

    void showPage(const QString &page);
    QString page() const;

    QTextBrowser *TextBrowser = nullptr;

private:
    QString m_contents;
};

inline const QString kMsgHelpPageUnreadable
    = QStringLiteral("帮助页打不开：%1\n请重新安装本系统的帮助。");
inline const QString kMsgNoHelpPages = QStringLiteral("没有找到帮助文件，请重新安装本系统的帮助。");

} // namespace lectora
