#pragma once

#include "browse_edit_controller.h"
#include "grid_columns.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;

namespace lectora {

struct AppState;
class FeatureWindow;
class RecordNavigator;

// The grid columns of a table from the field dictionary, in dictionary order and titled
// from it, without the row key and the fields in `except`; a column about as wide as a
// grid of `gridWidth` pixels is narrowed to two thirds of the grid.
QList<GridColumn> dictionaryGridColumns(
    QSqlDatabase db, const QString &table, const QStringList &except, int gridWidth);

// The frame the browse and edit windows over one table share: the tool buttons, the
// pages "编辑" and "浏览" with their tabs at the bottom, the record navigator under them,
// the confirm and cancel buttons, the status bar and one BrowseEditController over the
// window's table, with the commands' states, the keys and the status texts wired to it. The window
// adds its own fields to `editPage`, binds them to `controller` and places the two buttons (or lets
// the frame put them beside the navigator).
struct EditWindowFrame
{
    struct Options
    {
        bool query = false; // "查询" (F3)
        bool print = false; // "打印"
        bool queryAndPrintNeedRows = false;
        bool buttonsUnderPages = true;
        bool buttonsOnlyOnEditPage = true; // under the pages, hidden while "浏览" is shown
        bool lockEditPage = true; // leaving "编辑" is refused while an edit is open
        bool editKeys = true; // Insert, Delete and F12 while browsing, Esc cancels
        QString confirmText = QStringLiteral("确定");
        // Enter on the confirm button moves on like in the fields, where the window asks
        // for it; otherwise Enter there presses it.
        bool confirmEnterMovesOn = false;
        // Fields the rows are read without (NULL): large values the window reads for its
        // current row only.
        QStringList fieldsNotRead = {};
    };

    // `hooks` are the window's additions to the controller's commands.
    EditWindowFrame(FeatureWindow *window, QSqlDatabase db, const AppState &state,
        const QString &table, const Options &options, BrowseEditController::Hooks hooks = {});

    // An edit panel at the top of "编辑", enabled only while an edit is open, with a form
    // for its fields (the panel is the form's parent widget), which a FieldPanel over the
    // form lays out.
    QFormLayout *addFormPanel(const QString &objectName);

    // Runs `remove` for "删除" and the Delete key, `query` for "查询" and F3; both only
    // while browsing.
    void onRemove(std::function<void()> remove);
    void onQuery(std::function<void()> query);
    // "删除" for a plain table: asks `question()` about the current row (question icon,
    // Yes and No) and deletes the row on Yes.
    void onRemoveAsking(std::function<QString()> question);

    // The grid layout kept under "LLNAME" in the window's settings section, in the
    // captioned form. The grid gets `design`, each column in turn taking the caption,
    // field and width of its saved entry; with no saved layout every column is
    // `fallbackWidth` pixels wide when that is above 0.
    void restoreGridLayout(const QString &section, QList<GridColumn> design, int fallbackWidth = 0);
    void saveGridLayout(const QString &section) const;
    // Keeps the layout with the pages: showing "浏览" restores it (every column 100 wide
    // when none is saved), showing "编辑" saves it; without `savedByEditCommands` only the
    // tab saves it, not "增加" or "修改" bringing the page back.
    void keepGridLayoutByPage(
        const QString &section, const QList<GridColumn> &design, bool savedByEditCommands = true);

    // The whole table as it is now, read again at each call (throws DbError when it cannot
    // be read), and the grid print dialog over it.
    QSqlQueryModel *printQuery();
    void printGrid(const QString &section, const QString &title);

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
    // Parts of the constructor: the tool buttons, and the confirm and cancel buttons.
    void addToolButtons(const Options &options);
    void addConfirmButtons(const Options &options);
    void pageShown();

    FeatureWindow *m_window;
    QSqlDatabase m_db;
    const AppState &m_state;
    bool m_buttonsFollowPages = false;
    QWidget *m_shownPage = nullptr;
    QString m_layoutSection; // empty: the pages leave the layout alone
    QList<GridColumn> m_designColumns;
    bool m_savedByEditCommands = true;
    QSqlQueryModel *m_printQuery = nullptr;
};

} // namespace lectora
