#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace lectora {

// A scanner types a code and its Enter as one unit, into whatever has the focus. A window
// whose buttons an Enter presses keeps a gate: the characters no control of it took (the
// focus on a button or a list) go into the field the window waits in, are kept to be judged whole,
// or are refused with a beep; and the Enter of a refused or kept scan presses nothing. It
// is seen before the focused button sees it. A refusal holds for that scan alone: a click,
// a character typed into a field or any other key ends it. In a window that waits for
// scans in a field, a Space on a button is a scan's first character, never a press.
class ScanGate : public QObject
{
public:
    struct Hooks
    {
        // The field the window's state calls for a scan in; null while none waits.
        std::function<QLineEdit *()> field;
        // Whether a scan typed on a button, with no field waiting, is the window's to
        // judge whole; otherwise it is refused.
        std::function<bool()> judges;
        // Judges such a scan, on its Enter.
        std::function<void(const QString &)> take;
    };
    // `hooks` left empty: every scan typed on a button of `window` is refused.
    explicit ScanGate(QWidget *window, Hooks hooks = {});
    ~ScanGate() override;
    ScanGate(const ScanGate &) = delete;
    ScanGate &operator=(const ScanGate &) = delete;

    // A character that reached the window itself (no control took it); true when it was
    // one (a typed character) and has been dealt with.
    bool typed(QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Hooks m_hooks;
    // The scan being typed on a button: its characters refused (its Enter then presses
    // nothing), or kept to be judged whole on its Enter.
    bool m_refused = false;
    QString m_whole;
};

} // namespace lectora
