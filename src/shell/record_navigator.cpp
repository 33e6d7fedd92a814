/*
 * A four-button record bar (first, prior, next, last) that either moves an item view itself or,
 * with no view, keeps a row and count set by setPosition and asks its owner to move through
 * moveRequested. With a view, the buttons follow the model's resets, layout changes, inserted and
 * removed rows, and the current row's changes. A move to the end fetches the rest of a model that
 * reads rows lazily, and a table's hidden rows are skipped. fetchToEnd and makeStatusPanels are
 * helpers for list windows.
 */
#include "shell/record_navigator.h"

#include "platform/work_progress.h"
#include "shell/guarded_action.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

namespace lectora {

void RecordNavigator::buildButtons()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The captions are indexed by the Move value, so First to Last must run 0 to 3 in this order.
    const char *captions[] = { "|<", "<", ">", ">|" };
    for (int i = First; i <= Last; ++i) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromLatin1(captions[i]));
        button->setFixedSize(30, 26);
        row->addWidget(button);
        onAction(button, &QToolButton::clicked, this, [this, i] { go(Move(i)); });
        m_buttons[i] = button;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

RecordNavigator::RecordNavigator(QWidget *parent)
    : QWidget(parent)
{
    buildButtons();
    refresh();
}

void RecordNavigator::setPosition(int row, int count)
{
    m_listCount = qMax(0, count);
    // A negative count counts as zero, and the row is clamped to -1 .. count-1: row 9 of 5 becomes
    // 4, and an empty list has row -1.
    m_listRow = m_listCount == 0 ? -1 : qBound(-1, row, m_listCount - 1);
    refresh();
}

RecordNavigator::RecordNavigator(QAbstractItemView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    buildButtons();
    // The model signals are connected once, to the model the view has now; a model set on the view
    // later is not followed.
    if (const QAbstractItemModel *model = view->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &RecordNavigator::refresh);
        connect(model, &QAbstractItemModel::layoutChanged, this, &RecordNavigator::refresh);
        connect(model, &QAbstractItemModel::rowsInserted, this, &RecordNavigator::refresh);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RecordNavigator::refresh);
    }
    if (view->selectionModel())
        onAction(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RecordNavigator::refresh);
    refresh();
}

bool RecordNavigator::allRowsShown() const
{
    const auto *table = qobject_cast<const QTableView *>(m_view.data());
    // Only a table view can hide rows here; any other view, or none, counts as showing all rows.
    return !table || table->verticalHeader()->hiddenSectionCount() == 0;
}

QList<int> RecordNavigator::shownRows() const
{
    QList<int> rows;
    if (!m_view || !m_view->model())
        return rows;
    const auto *table = qobject_cast<const QTableView *>(m_view.data());
    const int count = m_view->model()->rowCount();
    for (int r = 0; r < count; ++r)
        if (!table || !table->isRowHidden(r))
            rows << r;
    return rows;
}

bool RecordNavigator::go(Move move)
{
    if (!m_view) {
        if (m_listCount == 0)
            return false;
        // No view moves here: the wanted row is emitted and the owner is expected to move and call
        // setPosition. Example: row -1 of 5, Next gives row 1.
        const int at = qMax(0, m_listRow);
        const int row = move == First ? 0
            : move == Prior           ? qMax(0, at - 1)
            : move == Next            ? qMin(m_listCount - 1, at + 1)
                                      : m_listCount - 1;
        emit moveRequested(row);
        return true;
    }
    const QModelIndex current = m_view->currentIndex();
    // The last row read so far is not the end of the result.
    if (move == Last || (move == Next && current.row() + 1 >= m_view->model()->rowCount()))
        fetchToEnd(m_view->model());
    int row = -1;
    if (allRowsShown()) {
        // Arithmetic on the row number: a paged grid of a million rows is not listed.
        const int count = m_view->model()->rowCount();
        if (count == 0)
            return false;
        // Example: count 10, current row 9, Next stays on 9; an invalid current row counts as 0.
        const int at = current.isValid() ? current.row() : 0;
        row = move == First ? 0
            : move == Prior ? qMax(0, at - 1)
            : move == Next  ? qMin(count - 1, at + 1)
                            : count - 1;
    } else {
        const QList<int> rows = shownRows();
        if (rows.isEmpty())
            return false;
        // A current row that is hidden or missing counts as the first shown one.
        const int at = current.isValid() ? qMax(0, int(rows.indexOf(current.row()))) : 0;
        const int last = int(rows.size()) - 1;
        const int target = move == First ? 0
            : move == Prior              ? qMax(0, at - 1)
            : move == Next               ? qMin(last, at + 1)
                                         : last;
        // Maps the place among shown rows back to the model row: shown rows {0, 3, 7}, current 3,
        // Next goes to 7.
        row = rows.at(target);
    }
    // A table selects the whole row and keeps to a shown column; a view that does not
    // select rows just gets the current index moved.
    if (auto *table = qobject_cast<QTableView *>(m_view.data()))
        table->selectRow(row);
    // selectRow may already have moved the current row; only when it has not is the index set,
    // keeping the column.
    if (m_view->currentIndex().row() != row)
        m_view->setCurrentIndex(
            m_view->model()->index(row, current.isValid() ? current.column() : 0));
    // The buttons are brought up to date before moved is emitted.
    refresh();
    emit moved(row);
    return true;
}

void RecordNavigator::refresh()
{
    if (!m_view) {
        enableButtons(m_listRow, m_listCount);
        return;
    }
    const QModelIndex current = m_view->currentIndex();
    if (allRowsShown()) {
        const int count = m_view->model() ? m_view->model()->rowCount() : 0;
        enableButtons(current.isValid() ? current.row() : -1, count);
        return;
    }
    const QList<int> rows = shownRows();
    enableButtons(current.isValid() ? int(rows.indexOf(current.row())) : -1, int(rows.size()));
}

void RecordNavigator::enableButtons(int at, int count)
{
    const bool any = count > 0;
    // Without a current row every move lands somewhere; rows not read yet lie beyond.
    const bool atFirst = at == 0;
    const bool unread = m_view && m_view->model() && m_view->model()->canFetchMore({});
    // Example: at 4 of 5 with rows still to fetch, Next and Last stay enabled; with at -1 every
    // button is enabled while there is any row.
    const bool atLast = at >= 0 && at == count - 1 && !unread;
    m_buttons[First]->setEnabled(any && !atFirst);
    m_buttons[Prior]->setEnabled(any && !atFirst);
    m_buttons[Next]->setEnabled(any && !atLast);
    m_buttons[Last]->setEnabled(any && !atLast);
}

void fetchToEnd(QAbstractItemModel *model)
{
    if (!model || !model->canFetchMore({}))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor however the loop ends, including when fetchMore throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    WorkProgress work(kReadingRows);
    while (model->canFetchMore({})) {
        model->fetchMore({});
        // The progress step is the number of rows read so far.
        work.step(model->rowCount());
    }
}

StatusPanels makeStatusPanels(
    QWidget *parent, int count, const QString &objectName, int stretch, int minWidth)
{
    StatusPanels result;
    result.bar = new QStatusBar(parent);
    // An empty objectName leaves the bar unnamed, and a minWidth of 0 or less leaves each panel
    // its default width.
    if (!objectName.isEmpty())
        result.bar->setObjectName(objectName);
    result.bar->setSizeGripEnabled(false);
    for (int i = 0; i < count; ++i) {
        auto *panel = new QLabel(result.bar);
        if (minWidth > 0)
            panel->setMinimumWidth(minWidth);
        // Each panel gets the same stretch, so with a positive stretch they share the bar's width.
        result.bar->addWidget(panel, stretch);
        result.panels << panel;
    }
    return result;
}

} // namespace lectora
