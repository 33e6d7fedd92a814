#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractItemModel;
class QAbstractItemView;
class QLabel;
class QStatusBar;
class QToolButton;

namespace lectora {

// The four buttons under a grid that move its current row to the first, prior, next and
// last shown row ("|<", "<", ">", ">|"). Each button is enabled only where its move goes
// somewhere; the whole navigator is disabled with setEnabled(false) while an edit is open
// (so BrowseEditController::enableWhileBrowsing() can drive it too). Over a list that a
// window keeps itself, the window tells the navigator where it stands and moves on
// moveRequested().
class RecordNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Move { First, Prior, Next, Last };

    // The view must have its model set before; resets of that model are followed.
    explicit RecordNavigator(QAbstractItemView *view, QWidget *parent = nullptr);
    // Over a window's own list: nothing to move over until setPosition().
    explicit RecordNavigator(QWidget *parent = nullptr);
    // The window's list now stands at `row` of `count` rows (-1 and 0 for none).
    void setPosition(int row, int count);

    QToolButton *button(Move move) const { return m_buttons[move]; }
    // Moves the current row; false when there is nowhere to go.
    bool go(Move move);
    // Enables the buttons for the current row; the navigator calls it itself when the row
    // or the rows change, a window calls it after hiding or showing rows.
    void refresh();

signals:
    // After a button moved the current row.
    void moved(int row);
    // Over a window's own list: a button asks for this row.
    void moveRequested(int row);

private:
    void buildButtons();
    void enableButtons(int at, int count);
    QList<int> shownRows() const;
    bool allRowsShown() const; // no row of the view hidden

    QPointer<QAbstractItemView> m_view;
    int m_listRow = -1; // over a window's own list
    int m_listCount = 0;
    QToolButton *m_buttons[4] = {};
};

// Reads the rows of `model` it has not read yet (a query model reads a result in batches
// as it is scrolled), so its last row is the last row of the result. A busy cursor shows
// meanwhile.
void fetchToEnd(QAbstractItemModel *model);

// A status bar without a size grip holding `count` text panels, each with `stretch` and
// at least `minWidth` pixels wide.
struct StatusPanels
{
    QStatusBar *bar = nullptr;
    QList<QLabel *> panels;
};
StatusPanels makeStatusPanels(
    QWidget *parent, int count, const QString &objectName = {}, int stretch = 1, int minWidth = 0);

} // namespace lectora
