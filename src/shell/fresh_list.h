#pragma once

#include <QComboBox>

#include <functional>

namespace lectora {

// A drop-down list of codes that other windows add to (reader types, departments): it reads
// its entries afresh each time it is opened, so an entry added elsewhere since the window
// opened is offered, and the entry shown stays shown.
class FreshList : public QComboBox
{
    Q_OBJECT
public:
    // `fill` adds the entries to the emptied list; a failure of the engine it throws is
    // told through the guarded path when the list is opened, and the list stays as it was.
    using Fill = std::function<void(QComboBox &list)>;
    explicit FreshList(Fill fill, QWidget *parent = nullptr);

    // Reads the entries again now, keeping the one shown. Throws DbError.
    void refill();

protected:
    void showPopup() override;

private:
    Fill m_fill;
};

} // namespace lectora
