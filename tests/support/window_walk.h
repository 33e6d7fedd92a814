#pragma once

#include "test_tree.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace lectora {
struct AppState;
class WindowRegistry;
} // namespace lectora

namespace lectora::test {

class XSession;

// For the tests that walk every window the dispatcher opens.

// A record of `window` is being added or edited.
bool anyEditing(QWidget *window);
// Starts a new record as the operator would (增加), where the window has one to add;
// false when it has none or none was begun.
bool startAdding(QWidget *window);
// Whatever a window asks while it opens or starts a record is answered Yes, and a dialog
// it opens is closed: what the window itself holds is what is walked.
void answerEverything(ScriptedInteraction &ui);

// The window of `key` as a walk uses it: shown (made the active window by the window
// manager of `x` when one is given) and with a new record begun where it edits records.
// Nothing when the registry makes no window, or none could be begun.
struct WalkedWindow
{
    std::unique_ptr<QWidget> window;
    bool edits = false; // the window edits records; one is being added
};
WalkedWindow openForWalk(const WindowRegistry &registry, const QString &key, AppState &state,
    const XSession *x = nullptr);

// Opens every window of `registry` in turn, in the order of its keys, as openForWalk()
// opens it (whatever it asks answered), and hands it to `visit`.
void walkWindows(const WindowRegistry &registry, AppState &state,
    const std::function<void(const QString &key, QWidget *window)> &visit);

} // namespace lectora::test
