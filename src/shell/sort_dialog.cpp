/*
 * A dialog for building a sort order. showFields fills the left list with dictionary captions and
 * the right list with the caller's current order. The buttons and double-clicks then edit the
 * right list, whose lines are the only record of the entries. confirm turns those lines back into
 * entries and builds the clause and text against m_fields. runSortDialog and chooseSortOrder run
 * the dialog modally and hand back what the operator chose.
 */
#include "sort_dialog.h"

#include "grid_columns.h"
#include "shell/guarded_action.h"

#include "platform/interaction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

// One name for each column that gridColumns reports, in that order.
QStringList gridFieldNames(const QTableView *grid)
{
    QStringList names;
    for (const GridColumn &c : gridColumns(grid))
        names << c.field;
    return names;
}

SortDialog::SortDialog(QSqlDatabase db, const SortRequest &request, QWidget *parent)
    : QDialog(parent)
    , m_result(request.current)
{
    setObjectName(QStringLiteral("Formtsgtscxpx"));
    setWindowTitle(QStringLiteral("输出排序"));

    buildControls();
    layOutControls();

    showFields(db, request);

    // The "增加" button moves the selection on, so repeated clicks add captions one after another; a
    // double-click adds the item without moving the selection.
    onAction(BitBtnAaa, &QPushButton::clicked, this, [this] { addSelected(true); });
    onAction(
        ListBoxFldSource, &QListWidget::itemDoubleClicked, this, [this] { addSelected(false); });
    onAction(BitBtnDel, &QPushButton::clicked, this, &SortDialog::removeSelected);
    onAction(ListBoxFldOrder, &QListWidget::itemDoubleClicked, this, &SortDialog::removeSelected);
    onAction(SpeedButtonAsc, &QToolButton::clicked, this, [this] { setDirection(false); });
    onAction(SpeedButtonDesc, &QToolButton::clicked, this, [this] { setDirection(true); });
    onAction(SpeedButtonUp, &QToolButton::clicked, this, [this] { moveSelected(-1); });
    onAction(SpeedButtonDown, &QToolButton::clicked, this, [this] { moveSelected(1); });
    onAction(BitBtnOK, &QPushButton::clicked, this, &SortDialog::confirm);
    onAction(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first enabling follows the order list as showFields filled it.
    updateButtons();
}

void SortDialog::buildControls()
{
    // Only the order list gets the fixed-width font, so the arrows that sortEntryLine pads into
    // place line up in one column.
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    ListBoxFldSource = new QListWidget;
    ListBoxFldSource->setObjectName(QStringLiteral("ListBoxFldSource"));
    ListBoxFldOrder = new QListWidget;
    ListBoxFldOrder->setObjectName(QStringLiteral("ListBoxFldOrder"));
    ListBoxFldOrder->setFont(fixed);
    ListBoxFldOrder->setMinimumWidth(260);

    BitBtnAaa = new QPushButton(QStringLiteral("增加"));
    BitBtnAaa->setToolTip(QStringLiteral("增加一排序列"));
    BitBtnDel = new QPushButton(QStringLiteral("移去"));
    BitBtnDel->setToolTip(QStringLiteral("删除一排序列"));
    auto flat = [](const QString &text, const QString &hint) {
        auto *b = new QToolButton;
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        return b;
    };
    SpeedButtonAsc = flat(QStringLiteral("↑"), QStringLiteral("升序"));
    SpeedButtonDesc = flat(QStringLiteral("↓"), QStringLiteral("降序"));
    SpeedButtonUp = flat(QStringLiteral("▲"), QStringLiteral("向上移动"));
    SpeedButtonDown = flat(QStringLiteral("▼"), QStringLiteral("向下移动"));
    BitBtnOK = new QPushButton(QStringLiteral("确认"));
    BitBtnCancel = new QPushButton(QStringLiteral("放弃"));
    // With auto-default off, Enter does not press whichever push button holds the focus.
    for (QPushButton *b : { BitBtnAaa, BitBtnDel, BitBtnOK, BitBtnCancel })
        b->setAutoDefault(false);
}

// The fields on the left, the order on the right, the buttons between and above them.
void SortDialog::layOutControls()
{
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(BitBtnAaa);
    middle->addWidget(BitBtnDel);
    middle->addStretch();
    auto *arrows = new QHBoxLayout;
    for (QToolButton *b : { SpeedButtonAsc, SpeedButtonDesc, SpeedButtonUp, SpeedButtonDown })
        arrows->addWidget(b);
    arrows->addStretch();
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("输出列：")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("排序列：")), 0, 2);
    grid->addLayout(arrows, 0, 3);
    grid->addWidget(ListBoxFldSource, 1, 0);
    grid->addLayout(middle, 1, 1);
    // The order list spans columns 2 and 3, under both its label and the arrow buttons.
    grid->addWidget(ListBoxFldOrder, 1, 2, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    resize(520, 340);
}

void SortDialog::showFields(QSqlDatabase db, const SortRequest &request)
{
    // The offered captions; a caption given twice makes the order ambiguous.
    m_fields = sortFieldsOf(db, request.table);
    // Without gridFields every dictionary field is offered; with it, a field the grid does not
    // show (compared case-blind) is skipped.
    for (const SortField &f : std::as_const(m_fields)) {
        if (request.gridFields && !request.gridFields->contains(f.field, Qt::CaseInsensitive))
            continue;
        const QString caption = f.caption.trimmed();
        // On a duplicate caption the whole list is emptied and filling stops, so no field can be
        // added; the order list is still filled below.
        if (!ListBoxFldSource->findItems(caption, Qt::MatchExactly).isEmpty()) {
            showMessage(this,
                QStringLiteral("    字段(") + f.field
                    + QStringLiteral(")的描述重复，系统无法进行排序设置．"),
                MessageIcon::Information);
            ListBoxFldSource->clear();
            break;
        }
        ListBoxFldSource->addItem(caption);
    }
    // Entries from the current text are shown even when their caption is no longer offered;
    // buildSortOrder drops such captions at confirm.
    for (const SortEntry &e : parseSortOrderText(request.current.text))
        ListBoxFldOrder->addItem(sortEntryLine(e));
}

QList<SortEntry> SortDialog::entries() const
{
    QList<SortEntry> list;
    for (int i = 0; i < ListBoxFldOrder->count(); ++i)
        list << sortEntryOfLine(ListBoxFldOrder->item(i)->text());
    return list;
}

void SortDialog::addSelected(bool moveSelection)
{
    // An empty field list, for example after a duplicate caption, is ignored without a message.
    if (ListBoxFldSource->count() == 0)
        return;
    QListWidgetItem *item = ListBoxFldSource->currentItem();
    if (!item || !item->isSelected()) {
        showMessage(this, QStringLiteral("    您没有选择要移动的输出列，请选择．"),
            MessageIcon::Information);
        return;
    }
    const QString caption = item->text();
    bool present = false;
    // A caption already in the order (exact, case-sensitive match) is not added again, but the
    // selection still moves on.
    for (const SortEntry &e : entries())
        present = present || e.caption == caption;
    if (!present) {
        ListBoxFldOrder->addItem(sortEntryLine({ caption, false }));
        ListBoxFldOrder->setCurrentRow(ListBoxFldOrder->count() - 1);
    }
    updateButtons();
    if (moveSelection) {
        // From row 2 of 5 the selection moves to row 3; from the last row it is cleared, so the
        // next "增加" shows the "not selected" message.
        const int next = ListBoxFldSource->row(item) + 1;
        if (next < ListBoxFldSource->count()) {
            ListBoxFldSource->setCurrentRow(next);
        } else {
            ListBoxFldSource->setCurrentItem(nullptr);
            ListBoxFldSource->clearSelection();
        }
    }
}

void SortDialog::removeSelected()
{
    const int row = ListBoxFldOrder->currentRow();
    // A current row of 0 or more guarantees a current item, so the dereference is reached only
    // when one exists.
    if (row < 0 || !ListBoxFldOrder->currentItem()->isSelected())
        return;
    delete ListBoxFldOrder->takeItem(row);
    // Removing row 3 selects row 2; removing row 0 leaves nothing selected even when rows remain.
    if (row > 0) {
        ListBoxFldOrder->setCurrentRow(row - 1);
    } else {
        ListBoxFldOrder->setCurrentItem(nullptr);
        ListBoxFldOrder->clearSelection();
    }
    updateButtons();
}

void SortDialog::setDirection(bool descending)
{
    ListBoxFldOrder->setFocus();
    QListWidgetItem *item = ListBoxFldOrder->currentItem();
    if (!item || !item->isSelected())
        return;
    // The line is parsed and rebuilt, not edited, so its padding and arrow are written afresh.
    SortEntry entry = sortEntryOfLine(item->text());
    entry.descending = descending;
    item->setText(sortEntryLine(entry));
}

void SortDialog::moveSelected(int step)
{
    ListBoxFldOrder->setFocus();
    const int row = ListBoxFldOrder->currentRow();
    const int other = row + step;
    // Moving the top row up or the bottom row down does nothing.
    if (row < 0 || other < 0 || other >= ListBoxFldOrder->count())
        return;
    QListWidgetItem *item = ListBoxFldOrder->takeItem(row);
    ListBoxFldOrder->insertItem(other, item);
    ListBoxFldOrder->setCurrentRow(other);
}

void SortDialog::confirm()
{
    // The captions are matched against all the table's dictionary fields, not only those the grid
    // offered.
    const SortOrder order = buildSortOrder(entries(), m_fields);
    m_result.text = order.text;
    if (order.clause != m_result.clause)
        m_result.clause = order.clause;
    accept();
}

void SortDialog::updateButtons()
{
    // updateButtons is called only after adding or removing, because moving and changing direction
    // leave the count unchanged.
    const bool any = ListBoxFldOrder->count() > 0;
    BitBtnDel->setEnabled(any);
    SpeedButtonAsc->setEnabled(any);
    SpeedButtonDesc->setEnabled(any);
    const bool two = ListBoxFldOrder->count() >= 2;
    SpeedButtonUp->setEnabled(two);
    SpeedButtonDown->setEnabled(two);
}

SortOrder runSortDialog(QWidget *parent, QSqlDatabase db, const SortRequest &request)
{
    // The dialog lives on the stack and is shown through Interaction::current().
    SortDialog dialog(std::move(db), request, parent);
    Interaction::current().exec(dialog);
    // Either the order built by confirm or the caller's order from the constructor.
    return dialog.order();
}

void chooseSortOrder(QWidget *parent, QSqlDatabase db, const QString &table, QTableView *grid,
    SortOrder &order, QLabel *panel)
{
    SortRequest request;
    request.table = table;
    request.gridFields = gridFieldNames(grid);
    // The current order pairs the caller's clause with the panel's text, so the panel's text is
    // what the dialog parses.
    request.current = SortOrder { order.clause, panel->text() };
    const SortOrder chosen = runSortDialog(parent, db, request);
    // Only a changed text replaces the caller's order; giving up returns the panel's own text, so
    // nothing changes.
    if (chosen.text != panel->text()) {
        order = chosen;
        panel->setText(chosen.text);
    }
}

} // namespace lectora
