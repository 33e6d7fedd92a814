#include "shell/guarded_action.h"

#include "platform/interaction.h"
#include "platform/report/report.h"

namespace lectora {

void showEngineError(QWidget *parent, const DbError &error)
{
    showMessage(parent, error.text(), MessageIcon::Error);
}

bool runGuarded(QWidget *parent, const std::function<void()> &action, const QString &title)
{
    try {
        action();
        return true;
    } catch (const DbError &error) {
        showMessage(parent, error.text(), MessageIcon::Error, title);
    } catch (const report::ReportError &error) {
        showMessage(parent, error.text(), MessageIcon::Error, title);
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
