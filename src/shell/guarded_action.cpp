#include "shell/guarded_action.h"

#include "platform/interaction.h"

namespace lectora {

void showEngineError(QWidget *parent, const DbError &error)
{
    showMessage(parent, error.text(), MessageIcon::Error);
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
