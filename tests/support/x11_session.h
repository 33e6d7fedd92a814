#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace lectora::test {

// A display of its own for a test that needs the real medium: Xvfb on a free display
// (the server picks it and tells it through -displayfd) with openbox managing it. Made
// before the QApplication, which is then put on it; both programs end with the session.
class X11Session
{
public:
    explicit X11Session(const QString &screen = QStringLiteral("1366x768x24"));
    ~X11Session();

    // Empty when the session runs; otherwise why not (a program missing, one that failed).
    QString missing() const { return m_missing; }
    QString display() const { return m_display; }
    // Sets DISPLAY and the xcb platform for the QApplication about to be made.
    void useForThisProgram() const;

    // Stops and resumes the window manager, as a busy machine would for a moment.
    void pauseWindowManager();
    void resumeWindowManager();

    // xprop's answer for `property` of the window `window` (its X id).
    QString windowProperty(quintptr window, const QString &property) const;

private:
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QString m_display;
    QString m_missing;
};

} // namespace lectora::test
