#include "shell/guarded_action.h"

#include "platform/database_error.h"
#include "platform/interaction.h"

#include <QDebug>

#include <exception>

namespace lectora {

bool runGuarded(QWidget *parent, const std::function<void()> &action, const QString &title)
{
    const ActionInProgress running;
    // Every error the program throws is a std::exception whose text is the operator's
    // message (UTF-8); an exception that left a slot would end the program.
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        showMessage(parent, QString::fromUtf8(error.what()), MessageIcon::Error, title);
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

QWidget *actionWindow(const QObject *object)
{
    for (const QObject *o = object; o; o = o->parent()) {
        if (o->isWidgetType())
            return const_cast<QWidget *>(static_cast<const QWidget *>(o))->window();
    }
    return nullptr;
}

} // namespace lectora
