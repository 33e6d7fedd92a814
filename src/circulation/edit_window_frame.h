#pragma once

#include "shell/browse_edit_controller.h"
#include "shell/grid_columns.h"

#include <QObject>
#include <QString>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;

namespace lectora {

class FeatureWindow;
class RecordNavigator;

// The grid columns of a table from the field dictionary, in dictionary order and titled
// from it, without the row key and the fields in `except`; a column about as wide as a
// grid of `gridWidth` pixels is narrowed to two thirds of the grid.
QList<GridColumn> dictionaryGridColumns(
    QSqlDatabase db, const QString &table, const QStringList &except, int gridWidth);

// The frame the readers' browse and edit windows share: the tool buttons, the pages
// "编辑" and "浏览" with their tabs at the bottom, the confirm and cancel buttons, the
// status bar and one BrowseEditController over the window's table, with the commands'
// states, the keys and the status texts wired to it. The window adds its own fields to
// `editPage`, binds them to `controller` and places the two buttons (or lets the frame
// put them under the pages, hidden while the grid is shown).
struct EditWindowFrame
{
    struct Options
    {
        bool query = false; // "查询" (F3)
        bool print = false; // "打印"
        bool queryAndPrintNeedRows = false;
        bool buttonsUnderPages = true;
        bool lockEditPage = true; // leaving "编辑" is refused while an edit is open
        QString confirmText = QStringLiteral("确定");
    };

    EditWindowFrame(FeatureWindow *window, const QString &table, const Options &options);

    // Runs `remove` for "删除" and the Delete key, `query` for "查询" and F3; both only
    // while browsing.
    void onRemove(std::function<void()> remove);
    void onQuery(std::function<void()> query);

    // The grid layout kept under "LLNAME" in the window's settings section, in the
    // captioned form. An empty setting gives the grid `fallback`, every column
    // `fallbackWidth` pixels wide when that is above 0.
    void restoreGridLayout(
        const QString &section, QList<GridColumn> fallback, int fallbackWidth = 0);
    void saveGridLayout(const QString &section) const;

    BrowseEditController *controller = nullptr;
    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondelet = nullptr;
    QToolButton *SpeedButtoncx = nullptr; // null without the query
    QToolButton *SpeedButtonPrint = nullptr; // null without printing
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *editPage = nullptr;
    QTableView *DBGrid1 = nullptr;
    RecordNavigator *DBNavigator1 = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QStatusBar *StatusBar1 = nullptr;

private:
    FeatureWindow *m_window;
    QHBoxLayout *m_navigatorRow = nullptr;
};

} // namespace lectora
