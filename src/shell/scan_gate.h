#pragma once

#include <QHash>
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
// a character typed into a field or any other key ends it. In a window that takes scans a
// Space on a button is never a press: kept with the scan it begins where the window judges
// scans whole, refused with a beep where a field waits. A character a field of the window
// refuses (a letter in days, a blank in a code) beeps. A scan typed into any other field
// of the window (a title, a name, days, an amount) is recognised by its form on its Enter:
// it is taken back out of that field and goes, with its Enter, to the code field its form
// calls for, or is refused with a beep.
class ScanGate : public QObject
{
public:
    // Where a run of characters typed into a field and ended by Enter goes.
    struct Route
    {
        bool scan = false; // a code or card of the library's forms
        QLineEdit *field = nullptr; // its field; null while none takes it (refused)
    };
    struct Hooks
    {
        // The field the window's state calls for a scan in; null while none waits.
        std::function<QLineEdit *()> field;
        // Whether a scan typed on a button, with no field waiting, is the window's to
        // judge whole; otherwise it is refused.
        std::function<bool()> judges;
        // Judges such a scan, on its Enter.
        std::function<void(const QString &)> take;
        // Reads what was typed into `typedInto` since the operator last did anything else;
        // left empty, or not a scan, the field keeps it and its Enter is its own.
        std::function<Route(QLineEdit *typedInto, const QString &typed)> route;
    };
    // `hooks` left empty: every scan typed on a button of `window` is refused.
    explicit ScanGate(QWidget *window, Hooks hooks = {});
    ~ScanGate() override;
    ScanGate(const ScanGate &) = delete;
    ScanGate &operator=(const ScanGate &) = delete;

    // Whether a gate judges the keys typed into `control` (it lies in a gate's window):
    // such a window tells every key a field of it will not take itself.
    static bool watches(const QWidget *control);

    // A character that reached the window itself (no control took it); true when it was
    // one (a typed character) and has been dealt with.
    bool typed(QKeyEvent *event);
    // Any key that reached the window itself: no control and no command of it took it. A
    // character goes as typed() says. Any other key the window will not take is refused
    // with a beep: Backspace, Delete, Enter or an arrow on a button, Esc with nothing to
    // cancel, Alt with a letter no command of the window is named by. The keys a field or
    // a list passes on (Enter, which it has acted on; Up, Down, Page Up and Down) and those
    // of the frame around the window (with Ctrl, F1) go on to it. True when the key was
    // dealt with.
    bool untaken(QKeyEvent *event);
    // Puts `scan` into `field` in place of what it held and gives it the scan's Enter.
    static void deliver(QLineEdit *field, const QString &scan);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Hooks m_hooks;
    // The scan being typed on a button: its characters refused (its Enter then presses
    // nothing), or kept to be judged whole on its Enter.
    bool m_refused = false;
    QString m_whole;
    // The characters typed into one field since the operator last did anything else, and
    // what the field held before them.
    QLineEdit *m_runField = nullptr;
    QString m_run;
    QString m_runBefore;
    // The keys being given, each with whether a field or a list had the focus when it was.
    QHash<const QKeyEvent *, bool> m_given;
    void endRun();
    bool routeRun(QLineEdit *field);
};

} // namespace lectora
