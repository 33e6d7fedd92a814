/*
 * Builds the frame of a browse-and-edit window and hands its commands to one BrowseEditController.
 * The constructor creates the tool buttons, the edit and grid pages, the confirm and cancel
 * buttons, the navigator row and the status bar, and then wires each of them to the controller.
 * onRemove and onQuery connect the delete and query buttons to callbacks supplied after
 * construction, and each callback is skipped while the controller is editing.
 * dictionaryGridColumns derives grid columns from the fsysdata dictionary. restoreGridLayout and
 * saveGridLayout keep the grid's captioned layout under the LLNAME key of a settings section.
 */
#include "circulation/edit_window_frame.h"

#include "platform/database.h"
#include "platform/ini_file.h"
#include "shell/app_state.h"
#include "shell/data_module.h"
#include "shell/feature_window.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

QList<GridColumn> dictionaryGridColumns(
    QSqlDatabase db, const QString &table, const QStringList &except, int gridWidth)
{
    QList<GridColumn> columns;
    // The table name is matched case-insensitively, and ORDER BY KEY makes the columns follow the
    // dictionary's own order.
    QSqlQuery rows = execSql(db,
        QStringLiteral("SELECT Ffield, Fcname, Flength FROM fsysdata WHERE UPPER(Ftable) = "
                       "UPPER(?) ORDER BY KEY"),
        { table });
    while (rows.next()) {
        const QString field = rows.value(0).toString().trimmed();
        // The Mey row-key field is always dropped; names in `except` are also dropped, compared
        // without regard to case.
        if (field.compare(QLatin1String("Mey"), Qt::CaseInsensitive) == 0
            || except.contains(field, Qt::CaseInsensitive))
            continue;
        // Seven pixels per character of the field's length, but never under 80: Flength 30 gives
        // 210, Flength 5 gives 35 and so 80, and a null length reads as 0 and gives 80.
        int width = qMax(80, rows.value(2).toInt() * 7);
        // A column that would come within 60 pixels of the grid's width is capped: with gridWidth
        // 600 and Flength 80, 560 >= 540, so the width becomes 600 / 3 * 2 = 400 (integer division
        // first).
        if (width >= gridWidth - 60)
            width = gridWidth / 3 * 2;
        const QString caption = rows.value(1).toString();
        // An empty caption falls back to the field name as the title.
        columns << GridColumn { field, caption.isEmpty() ? field : caption, width };
    }
    return columns;
}

EditWindowFrame::EditWindowFrame(
    FeatureWindow *window, const QString &table, const Options &options)
    : m_window(window)
{
    ToolPanel *tools = window->toolPanel();
    // Each button gets no icon, and its object name equals the given name, so the buttons can be
    // found by name.
    auto button = [tools](const char *caption, const char *name) {
        return tools->addButton(QString::fromUtf8(caption), {}, QString::fromLatin1(name));
    };
    SpeedButtonadd = button("增加", "SpeedButtonadd");
    SpeedButtonedit = button("修改", "SpeedButtonedit");
    SpeedButtondelet = button("删除", "SpeedButtondelet");
    // Query and print exist only when their options are set; otherwise their pointers stay null,
    // and the rest of the code checks for that.
    if (options.query)
        SpeedButtoncx = button("查询", "SpeedButtoncx");
    if (options.print)
        SpeedButtonPrint = button("打印", "SpeedButtonPrint");
    SpeedButtonHelp = button("帮助", "SpeedButtonHelp");
    SpeedButtonClose = button("退出", "SpeedButtonClose");
    // The panel is laid out once, after every button has been added.
    tools->LayoutToolPanel(false);

    PageControl1 = new QTabWidget(window);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    editPage = new QWidget;
    PageControl1->addTab(editPage, QStringLiteral("编辑"));
    DBGrid1 = new QTableView;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    PageControl1->addTab(DBGrid1, QStringLiteral("浏览"));
    // Stretch factor 1 gives the pages all the spare height above the bottom row and the status
    // bar.
    window->body()->addWidget(PageControl1, 1);

    Buttonyes = new QPushButton(options.confirmText, window);
    Buttonyes->setObjectName(QStringLiteral("Buttonyes"));
    Buttonno = new QPushButton(QStringLiteral("取消"), window);
    Buttonno->setObjectName(QStringLiteral("Buttonno"));
    for (QPushButton *b : { Buttonyes, Buttonno })
        b->setAutoDefault(false);
    // The bottom row: the record navigator, and the two buttons when they sit under the
    // pages (they belong to the edit page and are hidden with it).
    auto *row = new QWidget(window);
    auto *bottom = new QHBoxLayout(row);
    bottom->setContentsMargins(0, 2, 0, 2);
    // Kept so the navigator can be put in front of the stretch once the controller that needs it
    // exists.
    m_navigatorRow = bottom;
    bottom->addStretch();
    // When this option is off, both buttons are only parented to the window; the window itself
    // must place them.
    if (options.buttonsUnderPages) {
        bottom->addWidget(Buttonno);
        bottom->addWidget(Buttonyes);
        // This runs only when the tab changes. The edit page was added first, so it is current at
        // the start, which matches the buttons being visible.
        QObject::connect(PageControl1, &QTabWidget::currentChanged, row, [this] {
            const bool onEditPage = PageControl1->currentWidget() == editPage;
            Buttonyes->setVisible(onEditPage);
            Buttonno->setVisible(onEditPage);
        });
    }
    window->body()->addWidget(row);
    StatusBar1 = new QStatusBar(window);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    window->body()->addWidget(StatusBar1);

    controller = new BrowseEditController(TDtsgData::instance().tsg(), table, window);
    controller->attachGrid(DBGrid1);
    DBNavigator1 = new RecordNavigator(DBGrid1, window);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // Index 0 puts the navigator before the stretch, at the left, with the buttons pushed to the
    // right.
    m_navigatorRow->insertWidget(0, DBNavigator1);
    controller->enableWhileBrowsing(DBNavigator1);
    controller->attachTabs(PageControl1, editPage, options.lockEditPage);
    controller->attachCommands(
        SpeedButtonadd, SpeedButtonedit, SpeedButtondelet, Buttonyes, Buttonno);
    controller->setEditKeys(true, true);
    // Null buttons (options off) are skipped; the second argument makes them depend on the grid
    // having rows when the option asks for it.
    for (QToolButton *b : { SpeedButtoncx, SpeedButtonPrint })
        if (b)
            controller->enableWhileBrowsing(b, options.queryAndPrintNeedRows);
    controller->enableWhileBrowsing(SpeedButtonClose);
    QObject::connect(controller, &BrowseEditController::statusText, StatusBar1,
        [status = StatusBar1](const QString &text) { status->showMessage(text); });
    QObject::connect(
        SpeedButtonadd, &QToolButton::clicked, controller, [c = controller] { c->add(); });
    QObject::connect(
        SpeedButtonedit, &QToolButton::clicked, controller, [c = controller] { c->edit(); });
    QObject::connect(Buttonyes, &QPushButton::clicked, controller, [c = controller] { c->post(); });
    QObject::connect(
        Buttonno, &QPushButton::clicked, controller, [c = controller] { c->cancel(); });
    QObject::connect(
        SpeedButtonHelp, &QToolButton::clicked, window, [window] { window->showHelp(); });
    QObject::connect(SpeedButtonClose, &QToolButton::clicked, window, &QWidget::close);
}

// Each call adds one more connection, so calling this twice runs both callbacks on a single click.
void EditWindowFrame::onRemove(std::function<void()> remove)
{
    QObject::connect(SpeedButtondelet, &QToolButton::clicked, controller, [c = controller, remove] {
        if (!c->isEditing())
            remove();
    });
}

void EditWindowFrame::onQuery(std::function<void()> query)
{
    // Without the query option, nothing is connected and no F3 shortcut is made.
    if (!SpeedButtoncx)
        return;
    QObject::connect(SpeedButtoncx, &QToolButton::clicked, controller, [c = controller, query] {
        if (!c->isEditing())
            query();
    });
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), m_window);
    // F3 fires only while the focus is inside this window, so other windows' F3 keys are not
    // taken.
    f3->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(f3, &QShortcut::activated, controller, [b = SpeedButtoncx] {
        // Going through the button means that a disabled query button, for example one disabled by
        // the controller, also blocks F3.
        if (b->isEnabled())
            b->click();
    });
}

} // namespace lectora

namespace lectora {

void EditWindowFrame::restoreGridLayout(
    const QString &section, QList<GridColumn> fallback, int fallbackWidth)
{
    const QString spec
        = IniFile(appState().settingsFile()).readString(section, QStringLiteral("LLNAME"));
    // The saved layout is used only when it parses to at least one column; an empty or unparsable
    // setting falls back.
    if (!parseCaptionedColumnLayout(spec).isEmpty()) {
        applyCaptionedColumnLayout(spec, DBGrid1);
        return;
    }
    // A fallbackWidth of 0 or less keeps each column's own width, for example the widths computed
    // by dictionaryGridColumns.
    if (fallbackWidth > 0)
        for (GridColumn &column : fallback)
            column.width = fallbackWidth;
    applyGridColumns(DBGrid1, fallback);
}

void EditWindowFrame::saveGridLayout(const QString &section) const
{
    // Writes under the same LLNAME key that restoreGridLayout reads, in the same captioned form.
    IniFile(appState().settingsFile())
        .writeString(section, QStringLiteral("LLNAME"), currentCaptionedColumnLayout(DBGrid1));
}

} // namespace lectora
