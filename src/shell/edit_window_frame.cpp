/*
 * Builds the shared frame of a browse-and-edit window over one table. The constructor adds the
 * tool buttons, a tab widget with an edit page and a grid page, a bottom row with the record
 * navigator, and the status bar, then creates a BrowseEditController over a TableRowSource and
 * wires buttons, tabs, keys and status texts to it. The window then adds its form with
 * addFormPanel and its commands with onRemove, onRemoveAsking and onQuery, which all use the
 * controller and so must come after construction. Once keepGridLayoutByPage names a section, the
 * grid's column layout is restored when the grid page shows and saved when another page shows;
 * printing reads the whole table into one lazily created query model.
 */
#include "edit_window_frame.h"

#include "app_state.h"
#include "enter_moves_focus.h"
#include "feature_window.h"
#include "grid_print_dialog.h"
#include "record_navigator.h"
#include "shell/guarded_action.h"
#include "shell/settings.h"
#include "table_row_source.h"
#include "tool_panel.h"

#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/enter_moves_focus.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {

// Key under which each section's captioned column layout is read and written in the settings file.
const QString kLayoutKey = QStringLiteral("LLNAME");

} // namespace

QList<GridColumn> dictionaryGridColumns(
    QSqlDatabase db, const QString &table, const QStringList &except, int gridWidth)
{
    QList<GridColumn> columns;
    // Dictionary rows of the table, matched case-insensitively, in KEY order; the columns keep
    // that order.
    QSqlQuery rows = execSql(db,
        QStringLiteral("SELECT Ffield, Fcname, Flength FROM fsysdata WHERE UPPER(Ftable) = "
                       "UPPER(?) ORDER BY KEY"),
        { table });
    while (rows.next()) {
        const QString field = rows.value(QStringLiteral("Ffield")).toString().trimmed();
        // The Mey field and any field listed in except are skipped, both compared
        // case-insensitively.
        if (field.compare(QLatin1String("Mey"), Qt::CaseInsensitive) == 0
            || except.contains(field, Qt::CaseInsensitive))
            continue;
        // Seven pixels per character of length, at least 80: length 20 gives 140, length 5 gives
        // 80. With gridWidth 600, length 80 gives 560, which reaches 540, so it becomes 600 / 3 *
        // 2 = 400.
        int width = qMax(80, rows.value(QStringLiteral("Flength")).toInt() * 7);
        if (width >= gridWidth - 60)
            width = gridWidth / 3 * 2;
        const QString caption = rows.value(QStringLiteral("Fcname")).toString();
        columns << GridColumn { field, caption.isEmpty() ? field : caption, width };
    }
    return columns;
}

EditWindowFrame::EditWindowFrame(FeatureWindow *window, QSqlDatabase db, const AppState &state,
    const QString &table, const Options &options, BrowseEditController::Hooks hooks)
    : m_window(window)
    , m_db(db)
    , m_state(state)
{
    // Tool buttons come first: the controller wiring below reads SpeedButtoncx and
    // SpeedButtonPrint, which stay null unless their option is set.
    addToolButtons(options);

    PageControl1 = new QTabWidget(window);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    editPage = new QWidget;
    PageControl1->addTab(editPage, QStringLiteral("编辑"));
    DBGrid1 = new QTableView;
    tabLeavesGrid(DBGrid1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    PageControl1->addTab(DBGrid1, QStringLiteral("浏览"));
    window->body()->addWidget(PageControl1, 1);
    // Starts at the first tab added, so pageShown reacts only to a real change of page.
    m_shownPage = editPage;

    // The confirm buttons must exist before the bottom row and attachCommands use them.
    addConfirmButtons(options);

    // The row source is moved into the controller, which holds it from here on.
    auto rows = std::make_unique<TableRowSource>(db, table);
    rows->setFieldsNotRead(options.fieldsNotRead);
    controller = new BrowseEditController(std::move(rows), window, std::move(hooks));
    controller->attachGrid(DBGrid1);
    DBNavigator1 = new RecordNavigator(DBGrid1, window);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // The bottom row: the record navigator, and the two buttons when they sit under the
    // pages.
    auto *row = new QWidget(window);
    auto *bottom = new QHBoxLayout(row);
    bottom->setContentsMargins(0, 2, 0, 2);
    bottom->addWidget(DBNavigator1);
    bottom->addStretch();
    // Otherwise the two buttons stay children of the window outside any layout, for the window to
    // place, and never follow the pages.
    if (options.buttonsUnderPages) {
        bottom->addWidget(Buttonno);
        bottom->addWidget(Buttonyes);
        m_buttonsFollowPages = options.buttonsOnlyOnEditPage;
    }
    window->body()->addWidget(row);
    StatusBar1 = makeStatusPanels(window, 0, QStringLiteral("StatusBar1")).bar;
    window->body()->addWidget(StatusBar1);

    controller->enableWhileBrowsing(DBNavigator1);
    controller->attachTabs(PageControl1, editPage, options.lockEditPage);
    controller->attachCommands(
        SpeedButtonadd, SpeedButtonedit, SpeedButtondelet, Buttonyes, Buttonno);
    controller->setEditKeys(options.editKeys, options.editKeys);
    // Each is checked because the query and print buttons are null when their option is off.
    for (QToolButton *b : { SpeedButtoncx, SpeedButtonPrint })
        if (b)
            controller->enableWhileBrowsing(b, options.queryAndPrintNeedRows);
    controller->enableWhileBrowsing(SpeedButtonClose);
    // After the controller's own handler, so a refused change of page is seen as none.
    onAction(PageControl1, &QTabWidget::currentChanged, row, [this] { pageShown(); });
    // Each status text from the controller replaces the status bar's message.
    QObject::connect(controller, &BrowseEditController::statusText, StatusBar1,
        [status = StatusBar1](const QString &text) { status->showMessage(text); });
    onAction(SpeedButtonadd, &QToolButton::clicked, controller, [c = controller] { c->add(); });
    onAction(SpeedButtonedit, &QToolButton::clicked, controller, [c = controller] { c->edit(); });
    onAction(Buttonyes, &QPushButton::clicked, controller, [c = controller] { c->post(); });
    onAction(Buttonno, &QPushButton::clicked, controller, [c = controller] { c->cancel(); });
}

void EditWindowFrame::addToolButtons(const Options &options)
{
    ToolPanel *tools = m_window->toolPanel();
    tools->letTabReachButtons();
    auto button = [tools, window = m_window](
                      const char *caption, QStyle::StandardPixmap pixmap, const char *name) {
        return tools->addButton(QString::fromUtf8(caption), window->style()->standardIcon(pixmap),
            QString::fromLatin1(name));
    };
    SpeedButtonadd = button("增加", QStyle::SP_FileIcon, "SpeedButtonadd");
    SpeedButtonedit = button("修改", QStyle::SP_FileDialogDetailedView, "SpeedButtonedit");
    SpeedButtondelet = button("删除", QStyle::SP_TrashIcon, "SpeedButtondelet");
    // Without the option the button is never made, and onQuery then binds neither the button nor
    // F3.
    if (options.query)
        SpeedButtoncx = button("查询", QStyle::SP_FileDialogInfoView, "SpeedButtoncx");
    if (options.print)
        SpeedButtonPrint = button("打印", QStyle::SP_FileDialogContentsView, "SpeedButtonPrint");
    FeatureWindow *window = m_window;
    SpeedButtonHelp = tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), window,
        [window] { window->showHelp(); },
        window->style()->standardIcon(QStyle::SP_DialogHelpButton));
    SpeedButtonClose = tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"),
        window, &FeatureWindow::closeWindow,
        window->style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The panel is laid out once, after every button is in it.
    tools->LayoutToolPanel(false);
}

void EditWindowFrame::addConfirmButtons(const Options &options)
{
    Buttonyes = new QPushButton(options.confirmText, m_window);
    Buttonyes->setObjectName(QStringLiteral("Buttonyes"));
    Buttonno = new QPushButton(QStringLiteral("取消"), m_window);
    Buttonno->setObjectName(QStringLiteral("Buttonno"));
    for (QPushButton *b : { Buttonyes, Buttonno })
        b->setAutoDefault(false);
    // The filter is parented to Buttonyes. With confirmEnterMovesOn Enter on it walks on like a
    // field; otherwise watchConfirm makes Enter click it while enabled.
    auto *enter = new EnterMovesFocus(Buttonyes);
    if (options.confirmEnterMovesOn)
        enter->watchButton(Buttonyes);
    else
        enter->watchConfirm(Buttonyes);
    // Enter walking the fields never cancels the edit: on "取消" it moves on.
    enter->watchButton(Buttonno);
}

QFormLayout *EditWindowFrame::addFormPanel(const QString &objectName)
{
    auto *panel = new QWidget(editPage);
    panel->setObjectName(objectName);
    auto *form = new QFormLayout(panel);
    // The panel is placed in a vertical layout on editPage with a stretch below, so it stays at
    // the top of the page.
    auto *page = new QVBoxLayout(editPage);
    page->addWidget(panel);
    page->addStretch();
    // The panel and all its fields follow the controller's editing state.
    controller->enableWhileEditing(panel);
    return form;
}

void EditWindowFrame::onRemove(std::function<void()> remove)
{
    // Ignored while an edit is open, so deleting never interrupts an edit.
    onAction(SpeedButtondelet, &QToolButton::clicked, controller, [c = controller, remove] {
        if (!c->isEditing())
            remove();
    });
}

void EditWindowFrame::onRemoveAsking(std::function<QString()> question)
{
    onRemove([c = controller, window = m_window, question] {
        // Nothing is asked when there is no current row; the row is deleted only on Yes.
        if (c->currentRow() >= 0 && askYesNo(window, question(), MessageIcon::Question))
            c->remove();
    });
}

void EditWindowFrame::onQuery(std::function<void()> query)
{
    if (!SpeedButtoncx)
        return;
    onAction(SpeedButtoncx, &QToolButton::clicked, controller, [c = controller, query] {
        if (!c->isEditing())
            query();
    });
    // F3 in the window presses the same button, so it runs through the same browsing check.
    addCommandKey(m_window, Qt::Key_F3, SpeedButtoncx);
}

void EditWindowFrame::pageShown()
{
    QWidget *page = PageControl1->currentWidget();
    // Repeated signals for the page already shown do nothing.
    if (page == m_shownPage)
        return;
    m_shownPage = page;
    const bool onEditPage = page == editPage;
    if (m_buttonsFollowPages) {
        Buttonyes->setVisible(onEditPage);
        Buttonno->setVisible(onEditPage);
    }
    // Without keepGridLayoutByPage the layout is left alone.
    if (m_layoutSection.isEmpty())
        return;
    // Any page other than the grid saves the layout, except when savedByEditCommands is false and
    // an edit is open, which is "增加" or "修改" bringing the edit page back rather than the tab.
    if (page == DBGrid1)
        restoreGridLayout(m_layoutSection, m_designColumns, 100);
    else if (m_savedByEditCommands || !controller->isEditing())
        saveGridLayout(m_layoutSection);
}

void EditWindowFrame::keepGridLayoutByPage(
    const QString &section, const QList<GridColumn> &design, bool savedByEditCommands)
{
    m_layoutSection = section;
    m_designColumns = design;
    m_savedByEditCommands = savedByEditCommands;
}

void EditWindowFrame::restoreGridLayout(
    const QString &section, QList<GridColumn> design, int fallbackWidth)
{
    const QList<ColumnLayoutEntry> saved = parseCaptionedColumnLayout(
        IniFile(m_state.settingsFile()).readString(section, kLayoutKey));
    // When no entry is parsed, every design column takes fallbackWidth; a fallback of 0 keeps the
    // design widths.
    if (saved.isEmpty() && fallbackWidth > 0)
        for (GridColumn &column : design)
            column.width = fallbackWidth;
    // Each column in turn takes its saved entry; the rest keep their own.
    for (int i = 0; i < design.size() && i < saved.size(); ++i)
        design[i] = GridColumn { saved.at(i).field, saved.at(i).caption, saved.at(i).width };
    applyGridColumns(DBGrid1, design);
}

void EditWindowFrame::saveGridLayout(const QString &section) const
{
    // Written through saveSettings with the window as parent, only the one layout key changed.
    lectora::saveSettings(m_window, m_state.settingsFile(),
        IniChanges().setString(section, kLayoutKey, currentCaptionedColumnLayout(DBGrid1)));
}

QSqlQueryModel *EditWindowFrame::printQuery()
{
    // Made once, parented to the window; the query is set again on every call, so each print sees
    // the table as it is now.
    if (!m_printQuery)
        m_printQuery = new QSqlQueryModel(m_window);
    // The table name is the window's own, never the operator's.
    m_printQuery->setQuery(QStringLiteral("SELECT * FROM %1").arg(controller->table()), m_db);
    // Every row is fetched, not only the first batches a query model reads, so the print lists the
    // whole table.
    fetchAllRows(*m_printQuery);
    return m_printQuery;
}

void EditWindowFrame::printGrid(const QString &section, const QString &title)
{
    // A table that cannot be read is refused, not printed as an empty list.
    QSqlQueryModel *rows = nullptr;
    if (!runAction(m_window, [&] { rows = printQuery(); }))
        return;
    GridPrintParams params;
    params.GridPrintKey = section;
    params.GridPrintGrid = DBGrid1;
    params.GridPrintQuery = rows;
    params.GridPrintTitle = title;
    // The dialog lives on the stack and runs modally through the current Interaction.
    GridPrintDialog dialog(params, m_state, m_db, m_window);
    Interaction::current().exec(dialog);
}

} // namespace lectora
