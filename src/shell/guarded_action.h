#pragma once

#include "platform/database_error.h"
#include "platform/interaction.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace lectora {

// The one way an operator's action reaches the database. A button, a menu command, a
// key, a list choice or a field being left runs its slot through onAction() (or, from an
// event handler, through runAction()); any failure the program throws (a busy or damaged
// database, a refused write, a report that cannot be run, a damaged backup or exchange
// file, a condition that cannot be built) is shown once with its own message and ends the
// action there. The window stays usable and the program runs on.
//
// One rule for a window's own words: slots hold no try/catch of their own for these
// failures. A window that has words of its own for a failed command ("备份失败！") runs the
// command inside withLeadOnFailure() (or throws the failure on with DbError::withLead or
// OperatorError::withLead): its words come first and the reason under them, in the one
// box the guard shows. A window catches a failure only to put something of its own back
// (three beeps, an emptied list, a status text) and throws it on; what it puts back after
// a failed action it may also do when runAction() answers false.

// The window an action of `object` (a widget, a shortcut, a controller) belongs to.
QWidget *actionWindow(const QObject *object);

// Marks `window` as leaving: closed by the operator, or the program's main window being
// taken apart. A field inside it loses the focus as it goes, and would check what it holds
// and raise a box over a window that is no longer there for the operator: no action of a
// control inside it runs from then on.
void markLeaving(QWidget *window);
// Whether `object` lies inside a window marked as leaving.
bool isLeaving(const QObject *object);

// The text the operator reads for a failure that reached the guard: the program's own
// (DbError, OperatorError) as it is; an exception of a library, whose words are English, a
// Chinese text (memory ran out, or the action failed), its own words logged for the
// maintainer, as the engine's words of a DbError are.
QString failureText(const std::exception &error);

// Runs `action`, telling a failure under `title` before it returns; the action's own
// locals (a wait box) are gone by then. Used through runAction().
bool runGuarded(QWidget *parent, const std::function<void()> &action, const QString &title);

// Runs `work`, a step whose failure costs the operator nothing he relies on (the use
// counts that only order a field list): an engine failure in it is written to the
// program's log with `what` and the caller goes on. False when it failed.
bool runLoggingFailure(const QString &what, const std::function<void()> &work);

// Runs one action; true when it ran through, false when a failure ended it.
template <typename Action>
bool runAction(QWidget *parent, Action &&action, const QString &title = kMessageTitle)
{
    return runGuarded(
        parent, [&action] { std::invoke(action); }, title);
}

namespace detail {

// The class that declares a signal, from the signal's member pointer: the sender is taken
// as that class so a derived widget or a QPointer to one converts as it does for connect().
template <typename Signal> struct SignalClass;
template <typename Class, typename Result, typename... Args>
struct SignalClass<Result (Class::*)(Args...)>
{
    using type = Class;
};
template <typename Class, typename Result, typename... Args>
struct SignalClass<Result (Class::*)(Args...) const>
{
    using type = Class;
};
template <typename Signal> using SenderOf = typename SignalClass<Signal>::type;

template <typename Slot, typename Args, std::size_t... I>
constexpr bool takesFirst(std::index_sequence<I...>)
{
    return std::is_invocable_v<Slot &, std::tuple_element_t<I, Args>...>;
}

// Calls `slot` with as many of the signal's leading arguments as it takes, as a
// connection to a slot does: the guarded wrapper takes every argument the signal sends,
// so it drops the ones the slot has no parameter for itself.
template <std::size_t N, typename Slot, typename Args> void callWithFirst(Slot &slot, Args &args)
{
    if constexpr (takesFirst<Slot, Args>(std::make_index_sequence<N> {})) {
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            std::invoke(slot, std::get<I>(args)...);
        }
        (std::make_index_sequence<N> {});
    } else {
        static_assert(N > 0, "the slot does not fit the signal");
        if constexpr (N > 0)
            callWithFirst<N - 1>(slot, args);
    }
}

// True while `context` is still whole: a window being torn down has already lost its own
// part (its fields, models and services) before its child controls go, and a control
// that loses the focus as it goes must not run that window's action on what is left.
template <typename Context> bool isWhole(const QObject *context)
{
    if constexpr (std::is_polymorphic_v<Context> && std::is_base_of_v<QObject, Context>)
        return dynamic_cast<const Context *>(context) != nullptr;
    else
        return context != nullptr;
}

template <typename Context, typename Slot> auto guardedSlot(const QObject *context, Slot slot)
{
    return [context = QPointer<const QObject>(context), slot = std::move(slot)](
               auto &&...args) mutable -> void {
        if (!isWhole<Context>(context.data()) || isLeaving(context.data()))
            return;
        auto arguments = std::forward_as_tuple(args...);
        runAction(
            actionWindow(context.data()), [&] { callWithFirst<sizeof...(args)>(slot, arguments); });
    };
}

} // namespace detail

// Connects an operator's action (`signal` of `sender`) to `slot` of `context` (a member
// function or a function object), guarded as runAction() guards. The slot is wrapped, so
// a unique connection cannot be asked for: connect once.
template <typename Signal, typename Context, typename Slot>
QMetaObject::Connection onAction(const detail::SenderOf<Signal> *sender, Signal signal,
    Context *context, Slot slot, Qt::ConnectionType type = Qt::AutoConnection)
{
    if constexpr (std::is_member_function_pointer_v<Slot>) {
        return QObject::connect(sender, signal, context,
            detail::guardedSlot<Context>(context, std::bind_front(slot, context)), type);
    } else {
        return QObject::connect(
            sender, signal, context, detail::guardedSlot<Context>(context, std::move(slot)), type);
    }
}

// As above, for a function object that lives as long as the sender.
template <typename Signal, typename Slot>
QMetaObject::Connection onAction(const detail::SenderOf<Signal> *sender, Signal signal,
    Slot slot) requires(!std::is_member_function_pointer_v<Slot>)
{
    return QObject::connect(sender, signal, sender,
        detail::guardedSlot<detail::SenderOf<Signal>>(sender, std::move(slot)));
}

} // namespace lectora
