#include "shell/fresh_list.h"

#include "shell/guarded_action.h"

#include <QSignalBlocker>

namespace lectora {

FreshList::FreshList(Fill fill, QWidget *parent)
    : QComboBox(parent)
    , m_fill(std::move(fill))
{ }

void FreshList::refill()
{
    const QString shown = currentText();
    // Read first, then swapped in: a failed read leaves the entries the operator saw.
    QComboBox read;
    m_fill(read);
    // The entry shown is the field's value: rereading the list changes nothing in the row.
    const QSignalBlocker blocker(this);
    clear();
    for (int i = 0; i < read.count(); ++i)
        addItem(read.itemText(i), read.itemData(i));
    // One removed elsewhere meanwhile stays on offer as it is, rather than being blanked.
    if (!shown.isEmpty() && findText(shown) < 0)
        addItem(shown);
    setCurrentIndex(findText(shown));
}

void FreshList::showPopup()
{
    runAction(this, [this] { refill(); });
    QComboBox::showPopup();
}

} // namespace lectora
