/*
 * Brings each window a registry makes, taken in sorted key order, to the state a walk inspects:
 * shown, made active when an X session is given, and adding a record where it has browse-edit
 * controllers. walkWindows primes a fresh ScriptedInteraction for each key before openForWalk, and
 * the WalkedWindow owns the window, so the window is destroyed once visit returns.
 */
#include "window_walk.h"

#include "shell/browse_edit_controller.h"
#include "shell/window_registry.h"
#include "x_session.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace lectora::test {

bool anyEditing(QWidget *window)
{
    const auto controllers = window->findChildren<BrowseEditController *>();
    return std::any_of(controllers.cbegin(), controllers.cend(),
        [](const BrowseEditController *c) { return c->isEditing(); });
}

bool startAdding(QWidget *window)
{
    const auto controllers = window->findChildren<BrowseEditController *>();
    if (controllers.isEmpty())
        return false;
    // The add button is clicked when it is enabled, so the window's own handler runs; otherwise
    // the first controller's add() is called directly, and success is judged by whether any
    // controller then edits.
    auto *add = window->findChild<QAbstractButton *>(QStringLiteral("SpeedButtonadd"));
    if (add && add->isEnabled())
        add->click();
    else
        controllers.constFirst()->add();
    return anyEditing(window);
}

void answerEverything(ScriptedInteraction &ui)
{
    // Fifty answers of each kind are queued, as a bound on how much one window may ask while it
    // opens.
    for (int i = 0; i < 50; ++i) {
        ui.answer(QMessageBox::Yes);
        ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
    }
}

WalkedWindow openForWalk(
    const WindowRegistry &registry, const QString &key, AppState &state, const XSession *x)
{
    WalkedWindow walked;
    walked.window.reset(registry.create(key, state, nullptr));
    QWidget *window = walked.window.get();
    // An empty WalkedWindow means nothing to walk; after a failed activation or add, the window
    // made here is destroyed with the discarded local.
    if (!window)
        return {};
    window->show();
    if (x) {
        window->activateWindow();
        if (!QTest::qWaitFor(
                [&] { return x->activeWindow() == window->winId() && window->isActiveWindow(); },
                20000))
            return {};
    }
    walked.edits = !window->findChildren<BrowseEditController *>().isEmpty();
    if (walked.edits && !startAdding(window))
        return {};
    return walked;
}

void walkWindows(const WindowRegistry &registry, AppState &state,
    const std::function<void(const QString &key, QWidget *window)> &visit)
{
    QStringList keys = registry.keys();
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        ScriptedInteraction ui;
        answerEverything(ui);
        const WalkedWindow walked = openForWalk(registry, key, state);
        if (walked.window)
            visit(key, walked.window.get());
    }
}

} // namespace lectora::test
