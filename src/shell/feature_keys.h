#pragma once

#include <QList>
#include <QString>

namespace lectora {

// One command the dispatcher knows: its menu key, the class of the window it opens, that
// window's caption and its form name. The form name is the window's object name, kept from
// the program's first forms: the menu key is made of it, and the settings sections and list
// print keys of many windows are too, so it stays whatever the class is called.
struct FeatureKey
{
    QString key;
    QString windowClass;
    QString caption;
    QString formName;
};

// Every key that opens a window, in the order the dispatcher tests them ("FORMTSGCSH"
// first). These are the keys an operator's rights rows grant.
const QList<FeatureKey> &featureKeys();
// The caption of a feature key's window; empty for a key not in the table.
QString featureCaption(const QString &key);

} // namespace lectora
