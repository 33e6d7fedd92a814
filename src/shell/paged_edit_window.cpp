/*
 * Builds a two-tab window over one table: the edit tab holds a form of line edits bound through a
 * BrowseEditController, and the browse tab holds a grid attached to the same controller. Tool
 * buttons, "确定" and "取消" forward to the controller, and its stateChanged signal drives
 * editingChanged, which brings the edit tab forward and locks the tabs, navigator, print and close
 * while a row is edited. A subclass calls addField and setDesignColumns after construction and
 * then finishSetup. Showing the browse tab reapplies the column layout read from the settings
 * file, and showing the edit tab writes it back.
 */
#include "paged_edit_window.h"

#include "app_state.h"
#include "browse_edit_controller.h"
#include "grid_print_dialog.h"
#include "settings.h"
#include "tool_panel.h"

#include "platform/interaction.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace lectora {

namespace {
// Tab indexes, matching the order of the two addTab calls below.
constexpr int kEditPage = 0;
constexpr int kBrowsePage = 1;
const QString kLayoutKey = QStringLiteral("LLNAME");
} // namespace

PagedEditWindow::PagedEditWindow(const QString &formName, const QString &caption,
    const Options &options, QSqlDatabase db, const AppState &state, QWidget *parent)
    : FeatureWindow(formName, caption, parent)
    , m_options(options)
    , m_db(db)
    , m_state(state)
{
    setHelpContext(options.helpContext);
    ToolPanel *tools = toolPanel();
    // Each tool button gets a standard style icon and an object name equal to its member's name.
    auto tool = [&](const QString &caption, QStyle::StandardPixmap pixmap, const QString &name) {
        return tools->addButton(caption, style()->standardIcon(pixmap), name);
    };
    SpeedButtonadd
        = tool(QStringLiteral("增加"), QStyle::SP_FileIcon, QStringLiteral("SpeedButtonadd"));
    SpeedButtonedit = tool(QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView,
        QStringLiteral("SpeedButtonedit"));
    SpeedButtondel
        = tool(QStringLiteral("删除"), QStyle::SP_TrashIcon, QStringLiteral("SpeedButtondel"));
    SpeedButtonprint = tool(QStringLiteral("打印"), QStyle::SP_FileDialogContentsView,
        QStringLiteral("SpeedButtonprint"));
    SpeedButtonHelp = tool(
        QStringLiteral("帮助"), QStyle::SP_DialogHelpButton, QStringLiteral("SpeedButtonHelp"));
    SpeedButtonClose = tool(
        QStringLiteral("退出"), QStyle::SP_DialogCloseButton, QStringLiteral("SpeedButtonClose"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Tabs sit at the bottom of the window.
    PageControl1->setTabPosition(QTabWidget::South);
    auto *editPage = new QWidget;
    Panel3 = new QWidget(editPage);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    m_form = new QFormLayout(Panel3);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto *editLayout = new QVBoxLayout(editPage);
    editLayout->addWidget(Panel3);
    // The stretch keeps the form at the top of the edit tab instead of spread over its height.
    editLayout->addStretch();
    PageControl1->addTab(editPage, QStringLiteral("编辑"));
    DBGrid1 = new QTableView;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    PageControl1->addTab(DBGrid1, QStringLiteral("浏览"));
    body()->addWidget(PageControl1, 1);

    auto *bar = new QHBoxLayout;
    // Entry i of this list and of pixmaps belongs to button i, and i goes to moveTo: 0 first, 1
    // prior, 2 next, 3 last.
    const QList<QPair<Qt::ArrowType, QString>> moves { { Qt::LeftArrow, QStringLiteral("第一条") },
        { Qt::LeftArrow, QStringLiteral("上一条") }, { Qt::RightArrow, QStringLiteral("下一条") },
        { Qt::RightArrow, QStringLiteral("最后一条") } };
    const QList<QStyle::StandardPixmap> pixmaps { QStyle::SP_MediaSkipBackward,
        QStyle::SP_MediaSeekBackward, QStyle::SP_MediaSeekForward, QStyle::SP_MediaSkipForward };
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        b->setIcon(style()->standardIcon(pixmaps.at(i)));
        b->setToolTip(moves.at(i).second);
        b->setAutoRaise(false);
        connect(b, &QToolButton::clicked, this, [this, i] { moveTo(i); });
        navigator << b;
        bar->addWidget(b);
    }
    bar->addStretch();
    Buttonyes = new QPushButton(QStringLiteral("确定"), this);
    Buttonyes->setObjectName(QStringLiteral("Buttonyes"));
    Buttonno = new QPushButton(QStringLiteral("取消"), this);
    Buttonno->setObjectName(QStringLiteral("Buttonno"));
    // With autoDefault off, neither button becomes the default button that Enter would press.
    for (QPushButton *b : { Buttonyes, Buttonno })
        b->setAutoDefault(false);
    // The filter turns Enter on "确定" into a focus move; see eventFilter.
    Buttonyes->installEventFilter(this);
    bar->addWidget(Buttonyes);
    bar->addWidget(Buttonno);
    body()->addLayout(bar);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    layout()->addWidget(StatusBar1);

    // The controller exists from here on, which addField relies on, so fields can only be added
    // after construction.
    m_controller = new BrowseEditController(db, options.table, this);
    m_controller->attachGrid(DBGrid1);
    m_controller->attachCommands(
        SpeedButtonadd, SpeedButtonedit, SpeedButtondel, Buttonyes, Buttonno);
    // The single editKeys option is passed for both parameters.
    m_controller->setEditKeys(options.editKeys, options.editKeys);
    // Routes the controller's pre-post check to the subclass's checkBeforePost; the lambda runs
    // only when the controller calls it, not during construction.
    m_controller->setPostCheck([this] { return checkBeforePost(); });
    connect(m_controller, &BrowseEditController::statusText, StatusBar1,
        [this](const QString &text) { StatusBar1->showMessage(text); });
    // Every state other than Browse counts as editing.
    connect(m_controller, &BrowseEditController::stateChanged, this,
        [this](BrowseEditController::State s) {
            editingChanged(s != BrowseEditController::State::Browse);
        });

    connect(SpeedButtonadd, &QToolButton::clicked, m_controller, [this] { m_controller->add(); });
    connect(SpeedButtonedit, &QToolButton::clicked, m_controller, [this] { m_controller->edit(); });
    // Delete goes through deleteRow for its guard and confirmation rather than straight to the
    // controller.
    connect(SpeedButtondel, &QToolButton::clicked, this, &PagedEditWindow::deleteRow);
    connect(Buttonyes, &QPushButton::clicked, m_controller, [this] { m_controller->post(); });
    connect(Buttonno, &QPushButton::clicked, m_controller, [this] { m_controller->cancel(); });
    connect(SpeedButtonprint, &QToolButton::clicked, this, &PagedEditWindow::printList);
    connect(SpeedButtonHelp, &QToolButton::clicked, this, [this] { showHelp(); });
    connect(SpeedButtonClose, &QToolButton::clicked, this, &QWidget::close);
    connect(PageControl1, &QTabWidget::currentChanged, this, &PagedEditWindow::pageChanged);
}

// Appends a labelled row to the form; the first row added is the field that gets focus when
// editing starts.
QLineEdit *PagedEditWindow::addField(
    const QString &name, const QString &label, const QString &field)
{
    auto *edit = new QLineEdit(Panel3);
    edit->setObjectName(name);
    m_form->addRow(label, edit);
    m_controller->bindField(edit, field);
    return edit;
}

void PagedEditWindow::setDesignColumns(const QList<GridColumn> &columns)
{
    // Only stored here; finishSetup applies the columns after the first select.
    m_designColumns = columns;
}

void PagedEditWindow::finishSetup()
{
    // Selecting first gives the grid its columns, which applyGridColumns then sets to the design
    // list.
    m_controller->select();
    applyGridColumns(DBGrid1, m_designColumns);
    toolPanel()->LayoutToolPanel(false);
    // Puts the controls in their browse state: form disabled, tabs, navigator, print and close
    // enabled.
    editingChanged(false);
    resize(560, 400);
}

void PagedEditWindow::editingChanged(bool editing)
{
    if (editing && PageControl1->currentIndex() != kEditPage) {
        // currentChanged fires inside setCurrentIndex, so pageChanged sees this flag and knows the
        // switch came from an edit, not from the operator's tab click.
        m_pageForEdit = true;
        PageControl1->setCurrentIndex(kEditPage);
        m_pageForEdit = false;
    }
    // The pages stay where they are while a row is being edited.
    PageControl1->tabBar()->setEnabled(!editing);
    // The form only accepts input during an edit.
    Panel3->setEnabled(editing);
    for (QToolButton *b : std::as_const(navigator))
        b->setEnabled(!editing);
    SpeedButtonprint->setEnabled(!editing);
    SpeedButtonClose->setEnabled(!editing);
    if (editing) {
        // The form's first field row, or null when no field was added.
        if (QWidget *first = m_form->itemAt(0, QFormLayout::FieldRole)
                ? m_form->itemAt(0, QFormLayout::FieldRole)->widget()
                : nullptr)
            first->setFocus();
    }
}

void PagedEditWindow::pageChanged(int index)
{
    // Going to the browse tab optionally hides "确定" and "取消" and loads the saved column layout.
    if (index == kBrowsePage) {
        if (m_options.hideButtonsOnBrowse) {
            Buttonyes->hide();
            Buttonno->hide();
        }
        applySavedLayout();
        return;
    }
    Buttonyes->show();
    Buttonno->show();
    // Showing the edit tab saves the grid layout, except when saveLayoutOnlyByTab is set and the
    // switch was forced by an edit.
    if (!(m_options.saveLayoutOnlyByTab && m_pageForEdit))
        saveLayout();
}

void PagedEditWindow::applySavedLayout()
{
    const QList<ColumnLayoutEntry> saved = parseCaptionedColumnLayout(
        ReadPubIniString(m_state.PubDir, kSettingsFileName, m_options.settingsSection, kLayoutKey));
    QList<GridColumn> columns = gridColumns(DBGrid1);
    // With no saved layout, every column is set to a width of 100.
    if (saved.isEmpty()) {
        for (GridColumn &c : columns)
            c.width = 100;
    } else {
        // Each shown column in turn takes its saved entry; the rest keep their own.
        for (int i = 0; i < columns.size() && i < saved.size(); ++i)
            columns[i] = GridColumn { saved.at(i).field, saved.at(i).caption, saved.at(i).width };
    }
    applyGridColumns(DBGrid1, columns);
}

void PagedEditWindow::saveLayout()
{
    // Writes the grid's current fields, captions and widths under LLNAME of the window's settings
    // section.
    WritePubIniString(m_state.PubDir, kSettingsFileName, m_options.settingsSection, kLayoutKey,
        currentCaptionedColumnLayout(DBGrid1));
}

void PagedEditWindow::moveTo(int which)
{
    const int rows = m_controller->model()->rowCount();
    // Nothing to move to without rows, and moving is ignored during an edit.
    if (rows == 0 || m_controller->isEditing())
        return;
    // A negative current row counts as row 0, so with 10 rows and no current row, "next" goes to
    // row 1 and "prior" stays at row 0.
    const int current = qMax(0, m_controller->currentRow());
    const int target = which == 0 ? 0
        : which == 1              ? qMax(0, current - 1)
        : which == 2              ? qMin(rows - 1, current + 1)
                                  : rows - 1;
    // Moves by selecting the row in the grid the controller is attached to.
    DBGrid1->selectRow(target);
}

void PagedEditWindow::deleteRow()
{
    // Deleting is ignored during an edit or when there is no row to delete.
    if (m_controller->isEditing() || !m_controller->hasRows())
        return;
    if (!askYesNo(this, deleteQuestion(), MessageIcon::Question))
        return;
    m_controller->remove();
}

QSqlQueryModel *PagedEditWindow::printQuery()
{
    // The model is created on first use, parented to the window, and reused afterwards.
    if (!m_printQuery)
        m_printQuery = new QSqlQueryModel(this);
    // Read again each time, so rows added meanwhile are printed.
    m_printQuery->setQuery(QStringLiteral("SELECT * FROM %1").arg(m_options.table), m_db);
    // Fetches every batch so the print dialog gets all rows, not only the first batch the model
    // reads.
    while (m_printQuery->canFetchMore())
        m_printQuery->fetchMore();
    return m_printQuery;
}

void PagedEditWindow::printList()
{
    GridPrintParams params;
    params.GridPrintKey = m_options.printSection;
    params.GridPrintGrid = DBGrid1;
    params.GridPrintQuery = printQuery();
    params.GridPrintTitle = m_options.printTitle;
    // The dialog lives on the stack and is shown modally through the current Interaction.
    TFormtsgltcxsz dialog(params, m_state, m_db, this);
    Interaction::current().exec(dialog);
}

bool PagedEditWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on "确定" moves on like in the fields; the button is pressed by click or Space.
    if (watched == Buttonyes && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // The key press is consumed so the button does not act on it.
            return true;
        }
    }
    // Every other event goes to the base class filter.
    return FeatureWindow::eventFilter(watched, event);
}

} // namespace lectora
