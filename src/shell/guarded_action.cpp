/*
 * Turns a failure thrown by an operator's action into one message, logs failures that need not
 * stop the caller, and marks windows whose controls must run no more actions. runGuarded takes its
 * text from failureText, and isLeaving and actionWindow both walk the QObject parent chain upward.
 */
#include "shell/guarded_action.h"

#include "platform/database_error.h"
#include "platform/interaction.h"

#include <QDebug>

#include <exception>
#include <new>

namespace lectora {

QString failureText(const std::exception &error)
{
    // The engine's own words go only to the log; the operator reads text().
    if (const auto *engine = dynamic_cast<const DbError *>(&error)) {
        if (!engine->engineText().isEmpty())
            qWarning().noquote() << QStringLiteral("lectora: 数据库引擎：") << engine->engineText();
        return engine->text();
    }
    if (const auto *ours = dynamic_cast<const OperatorError *>(&error))
        return ours->text();
    // Only exceptions from a library get here; their what() is logged, not shown.
    qWarning().noquote() << QStringLiteral("lectora: 程序库的异常：") << error.what();
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return QStringLiteral("内存不足，操作未能完成。请关闭一些窗口或程序后再做。");
    return QStringLiteral("操作未能完成：程序内部错误。");
}

bool runGuarded(QWidget *parent, const std::function<void()> &action, const QString &title)
{
    // Lives until return, so the error box is shown while it is still held.
    const ActionInProgress running;
    // An exception that left a slot would end the program: every one is told here.
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        showMessage(parent, failureText(error), MessageIcon::Error, title);
    } catch (...) {
        showMessage(
            parent, QStringLiteral("操作未能完成：程序内部错误。"), MessageIcon::Error, title);
    }
    return false;
}

bool runLoggingFailure(const QString &what, const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const DbError &error) {
        qWarning().noquote() << QStringLiteral("lectora:") << what + QStringLiteral("：")
                             << error.text();
        return false;
    }
}

namespace {
const char *const kLeaving = "lectoraLeaving";
} // namespace

void markLeaving(QWidget *window)
{
    window->setProperty(kLeaving, true);
}

bool isLeaving(const QObject *object)
{
    // A mark on any widget ancestor counts, so a field inside a leaving window is stopped too.
    for (const QObject *o = object; o; o = o->parent()) {
        if (o->isWidgetType() && o->property(kLeaving).toBool())
            return true;
    }
    return false;
}

QWidget *actionWindow(const QObject *object)
{
    for (const QObject *o = object; o; o = o->parent()) {
        // The first widget up the chain decides; an object with no widget among its ancestors
        // gives nullptr.
        if (o->isWidgetType())
            return const_cast<QWidget *>(static_cast<const QWidget *>(o))->window();
    }
    return nullptr;
}

} // namespace lectora
