#include "shell/guarded_action.h"

#include "platform/database_error.h"
#include "platform/interaction.h"

#include <exception>

namespace lectora {

void showEngineError(QWidget *parent, const DbError &error)
{
    showMessage(parent, error.text(), MessageIcon::Error);
}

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

QWidget *actionWindow(const QObject *object)
{
    for (const QObject *o = object; o; o = o->parent()) {
        if (o->isWidgetType())
            return const_cast<QWidget *>(static_cast<const QWidget *>(o))->window();
    }
    return nullptr;
}

} // namespace lectora
