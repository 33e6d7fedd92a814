#include "shell/read_only_grid.h"

#include "shell/enter_moves_focus.h"
#include "shell/paged_table_model.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSqlRecord>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>

namespace lectora {

bool isIdentifierField(const QString &field)
{
    // Barcodes and accession numbers: long runs of digits with leading zeros, told
    // apart by their last digits.
    static const QStringList fields { QStringLiteral("TXMBH"), QStringLiteral("TXM"),
        QStringLiteral("BINDBH") };
    return fields.contains(field.trimmed(), Qt::CaseInsensitive);
}

namespace {

// The row numbers of a grid count the rows it shows: a list filtered by hiding rows
// numbers its shown rows 1, 2, 3 ..., where the model would give each row's place in the
// whole list.
class ShownRowNumbers : public QHeaderView
{
public:
    explicit ShownRowNumbers(QWidget *parent)
        : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        m_counted = -1;
        QHeaderView::paintEvent(event);
    }

    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (hiddenSectionCount() > 0)
            option->text = QString::number(shownNumber(logicalIndex));
    }

private:
    // The sections of one paint come in order: each count goes on from the one before,
    // so a paint counts the hidden rows above it once.
    int shownNumber(int logicalIndex) const
    {
        if (m_counted < 0 || logicalIndex < m_counted) {
            m_counted = -1;
            m_number = 0;
        }
        for (int section = m_counted + 1; section <= logicalIndex; ++section)
            m_number += isSectionHidden(section) ? 0 : 1;
        m_counted = logicalIndex;
        return m_number;
    }

    mutable int m_counted = -1; // the last section counted in this paint
    mutable int m_number = 0; // the shown rows up to and including it
};

// A grid that selects several rows still moves its highlight with the current row when
// the keyboard moves it with Ctrl held (Ctrl+Home, Ctrl+End ...): the current row is the
// record the window shows, and a highlight left behind would point at another one. Rows
// are added to the selection with Shift and the keys, or with Ctrl and the mouse.
class ReadOnlyGrid : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex &index, const QEvent *event) const override
    {
        if (event && event->type() == QEvent::KeyPress
            && selectionMode() == QAbstractItemView::ExtendedSelection) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            const Qt::KeyboardModifiers held = key->modifiers();
            if ((held & Qt::ControlModifier) && !(held & Qt::ShiftModifier)
                && movesCurrent(key->key()))
                return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        }
        return QTableView::selectionCommand(index, event);
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex moved = QTableView::moveCursor(action, modifiers);
        // Ctrl+Home and Ctrl+End go to the first and the last record in the column the
        // operator is in, so the grid does not scroll sideways as well.
        const QModelIndex current = currentIndex();
        if ((action == MoveHome || action == MoveEnd) && (modifiers & Qt::ControlModifier)
            && moved.isValid() && current.isValid() && !isColumnHidden(current.column()))
            return moved.siblingAtColumn(current.column());
        return moved;
    }

private:
    static bool movesCurrent(int key)
    {
        switch (key) {
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Left:
        case Qt::Key_Right:
            return true;
        default:
            return false;
        }
    }
};

// Right-aligns identifier columns and drops their start rather than their end when the
// column is too narrow, so the digits that differ stay in sight.
class ReadOnlyGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (isIdentifierField(modelFields(index.model()).fieldName(index.column()))) {
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
            option->textElideMode = Qt::ElideLeft;
        }
    }
};

} // namespace

QTableView *readOnlyGrid(QWidget *parent, const QString &objectName,
    QAbstractItemView::SelectionMode mode, int rowHeight)
{
    auto *grid = new ReadOnlyGrid(parent);
    tabLeavesGrid(grid);
    if (!objectName.isEmpty())
        grid->setObjectName(objectName);
    grid->setVerticalHeader(new ShownRowNumbers(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(mode);
    grid->setItemDelegate(new ReadOnlyGridDelegate(grid));
    if (rowHeight > 0)
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    return grid;
}

} // namespace lectora
