#pragma once

#include <QPointer>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace lectora {

struct AppState;
class ToolPanel;

// Base of every feature window: an MDI child whose object name is its form name (so its
// menu key is that name upper-cased), that frees itself when closed, records its caption
// in the activity log when it is activated (unless told not to), and carries the shell's
// tool panel above its body.
// A feature window is worked from the keyboard from the moment it opens: whenever none of
// its controls has the focus while it is the window in use (opened, gone back to, a field
// turned off under the focus), it takes the focus itself, so its keys work without a
// click; and F1 presses its "帮助" button. When the main window gets the activation back
// (a message or dialog has closed), the control the window last put the focus on has it
// again, whatever focus the window manager's late activation left behind.
class FeatureWindow : public QWidget
{
    Q_OBJECT
public:
    FeatureWindow(const QString &formName, const QString &caption, QWidget *parent = nullptr);
    ~FeatureWindow() override;

    // The menu key: the form name upper-cased.
    QString key() const { return objectName().toUpper(); }

    ToolPanel *toolPanel() const { return m_toolPanel; }
    // The area below the tool panel where the window puts its controls.
    QVBoxLayout *body() const { return m_body; }

    void setLogsActivity(bool logs) { m_logsActivity = logs; }

    // The state the window's help and activity log read: the one it was opened with
    // through the window registry (the main window's); the program's for a window made
    // outside it.
    void setProgramState(const AppState &state) { m_programState = &state; }
    const AppState &programState() const;

    void setHelpContext(int context) { m_helpContext = context; }
    int helpContext() const { return m_helpContext; }
    // Opens the help page of the window's help context (the help button).
    void showHelp() const;

    // Closes the window: through its MDI frame when it has one, so no empty frame stays
    // behind; the frame's close then closes the window itself.
    void closeWindow();

    // "帮助" and "退出" with the desktop theme's icons, added as the next two commands of
    // the tool panel.
    struct HelpAndClose
    {
        QToolButton *help;
        QToolButton *close;
    };
    HelpAndClose addHelpAndCloseCommands();

    // Called by the main window when the window becomes the active MDI child: records the
    // caption and takes the keys unless one of the window's controls has them.
    virtual void activated();

    // A record of the window is being added or edited and not yet saved or cancelled:
    // the program is not left, nor the operator changed, past it.
    virtual bool holdsOpenRecord() const;
    // Puts the keys back in the control of this window that had them last (the field an
    // operator was typing in before going to another window), else takes them itself.
    void focusLastControl();

protected:
    // Closing the form inside an MDI child would leave the child's frame behind, empty
    // and still titled, so every accepted close also closes that frame.
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    // Tab and Shift+Tab go round the window's own controls that take the keys now; with
    // none (an idle counter) the window keeps them. The MDI frame around it takes none of
    // its keys, so the focus never leaves for it.
    bool focusNextPrevChild(bool next) override;

private:
    // This window is the MDI child in use (or a window of its own).
    bool inUse() const;
    // Gives the focus back to the control last given it, when it is elsewhere.
    void regainFocus();
    // Gives the focus to the grid in sight, else to the window itself.
    void takeKeys();
    // Takes the keys when no one has them while this is the window in use.
    void keepKeys();

    ToolPanel *m_toolPanel = nullptr;
    QVBoxLayout *m_body = nullptr;
    bool m_logsActivity = true;
    int m_helpContext = 0;
    const AppState *m_programState = nullptr;
    QMetaObject::Connection m_keysKeeper;
    QPointer<QWidget> m_lastControl;
    QObject *m_frameKeys = nullptr; // gives the keys that reach the MDI frame back
};

} // namespace lectora
