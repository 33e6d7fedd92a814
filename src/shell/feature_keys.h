#pragma once

#include <QList>
#include <QString>

namespace lectora {

// One command the dispatcher knows: its menu key, the window class it opens and that
// window's caption.
struct FeatureKey
{
    QString key;
    QString windowClass;
    QString caption;
};

// Every key that opens a window, in the order the dispatcher tests them ("FORMTSGCSH"
// first). These are the keys an operator's rights rows grant.
const QList<FeatureKey> &featureKeys();
// The caption of a feature key's window; empty for a key not in the table.
QString featureCaption(const QString &key);

} // namespace lectora
