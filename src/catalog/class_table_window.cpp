/*
 * Shows the class tree beside a grid of TSG_LMB rows. Choosing a tree node filters the grid to
 * that class's children, or to level-1 classes at the root, and loads the node's branch. With 编辑
 * on, Insert, or Down on the last row, adds a row pre-filled from the selected class. Leaving a
 * changed row stores it through storeRow, which checks the code against the parent, submits, and
 * mirrors the result into the tree. Esc reverts the changes. Shared state ties this together:
 * m_selected is the chosen node, m_insertedRow the pending new row, m_rowCode the code of the
 * current row when it became current, and m_storing the flag that stops rowChanged during
 * programmatic moves. Closing asks about unsaved changes and saves the grid's column layout.
 */
#include "class_table_window.h"

#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/enter_moves_focus.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/library_table_model.h"
#include "shell/list_print_dialog.h"
#include "shell/locate_dialog.h"
#include "shell/post_messages.h"
#include "shell/settings.h"
#include "shell/tool_panel.h"

#include <QAbstractItemDelegate>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace lectora {

namespace {

// The settings section from which the grid's column layout (key LLNAME) is read and to which it is
// saved.
const QString kClassTableSection = QStringLiteral("Formtsgtslm");

} // namespace

ClassTableWindow::ClassTableWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgtslm"), QStringLiteral("图书类目表"), parent)
    , m_state(state)
    , m_db(db)
    , m_tree(std::make_unique<ClassTree>(db))
{
    setLogsActivity(false);
    setHelpContext(91008);

    // Tools must exist before the popup menu, because its items are bound to these buttons, and
    // before updateButtons runs.
    buildTools();
    buildPopupMenu();
    TreeViewlmb = new QTreeView(this);
    TreeViewlmb->setHeaderHidden(true);
    TreeViewlmb->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewlmb->setIndentation(19);
    TreeViewlmb->setMouseTracking(true);
    TreeViewlmb->setModel(m_tree->model());

    TableTSG_LMB = new LibraryTableModel(db, this);
    TableTSG_LMB->setTable(QStringLiteral("TSG_LMB"));
    DBGridlmb = new QTableView(this);
    tabLeavesGrid(DBGridlmb);
    DBGridlmb->setModel(TableTSG_LMB);
    DBGridlmb->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Key presses on the grid reach eventFilter, which handles Insert, Down and Esc in edit mode.
    DBGridlmb->installEventFilter(this);
    installGridEnterRule(DBGridlmb);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(TreeViewlmb);
    splitter->addWidget(DBGridlmb);
    splitter->setStretchFactor(1, 1);
    body()->addWidget(splitter);

    // No node is selected yet, so the first select() shows the whole table until a node is chosen.
    m_tree->load();
    TableTSG_LMB->select();
    const QSqlRecord record = TableTSG_LMB->record();
    // Hides every column except LMBH and LMMC; the field names are compared case-insensitively.
    for (int c = 0; c < record.count(); ++c) {
        const QString name = record.fieldName(c);
        DBGridlmb->setColumnHidden(c,
            name.compare(QLatin1String("LMBH"), Qt::CaseInsensitive) != 0
                && name.compare(QLatin1String("LMMC"), Qt::CaseInsensitive) != 0);
    }
    SetupGridColumns(
        IniFile(state.settingsFile()).readString(kClassTableSection, QStringLiteral("LLNAME")),
        DBGridlmb, GridDictionary::load(db, QStringLiteral("TSG_LMB")));

    splitter->setSizes({ 260, 540 });
    resize(820, 560);

    // The views' selection models exist only after setModel, so wiring has to come after both
    // models are set.
    wireViews();
    updateButtons();
}

void ClassTableWindow::buildTools()
{
    ToolPanel *panel = toolPanel();
    panel->letTabReachButtons();
    SpeedButtonedit = panel->addCommand(
        QStringLiteral("编辑"), QStringLiteral("SpeedButtonedit"), this, &ClassTableWindow::edit);
    SpeedButtonedit->setToolTip(QStringLiteral("修改"));
    // The checked state follows m_editable through updateButtons.
    SpeedButtonedit->setCheckable(true);
    SpeedButtondelet = panel->addCommand(QStringLiteral("删除"), QStringLiteral("SpeedButtondelet"),
        this, &ClassTableWindow::remove);
    SpeedButtonLocate = panel->addCommand(QStringLiteral("定位"),
        QStringLiteral("SpeedButtonLocate"), this, &ClassTableWindow::locate);
    SpeedButtonLocate->setToolTip(QStringLiteral("定位查找"));
    SpeedButtonPrint = panel->addCommand(
        QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"), this, &ClassTableWindow::print);
    SpeedButtonHelp = panel->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this, [this] { showHelp(); });
    SpeedButtonClose = panel->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"),
        this, &FeatureWindow::closeWindow);
    panel->LayoutToolPanel();
}

// The commands again on the right button, with their keys; each item and key works
// exactly while its button is enabled (at the root 编辑 and 删除 are off, and so is F2).
void ClassTableWindow::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(addCommandKey(this, Qt::Key_F2, SpeedButtonedit, QStringLiteral("修改")));
    PopupMenu1->addAction(
        addCommandKey(this, Qt::CTRL | Qt::Key_Delete, SpeedButtondelet, QStringLiteral("删除")));
    PopupMenu1->addAction(
        addCommandKey(this, Qt::Key_F3, SpeedButtonLocate, QStringLiteral("定位查找")));
    PopupMenu1->addAction(addCommandKey(this, {}, SpeedButtonPrint, QStringLiteral("打印")));
    // The menu opens at the click point, mapped from window coordinates to screen coordinates.
    setContextMenuPolicy(Qt::CustomContextMenu);
    onAction(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &pos) { PopupMenu1->popup(mapToGlobal(pos)); });
}

void ClassTableWindow::wireViews()
{
    onAction(TreeViewlmb->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &index) { selectNode(m_tree->model()->itemFromIndex(index)); });
    onAction(DBGridlmb->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &ClassTableWindow::rowChanged);
    // Esc in a cell of a new row gives the whole row up, as Esc on the grid does; once the
    // view has closed the editor.
    onAction(DBGridlmb->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
        [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
            if (hint == QAbstractItemDelegate::RevertModelCache && m_insertedRow >= 0)
                QTimer::singleShot(0, this, [this] {
                    // This is checked again because a store or a cancel may have ended the new row
                    // before the deferred call runs.
                    if (m_insertedRow >= 0)
                        cancelEdit();
                });
        });
}

ClassTableWindow::~ClassTableWindow()
{
    // The views let go of the tree's model before it goes.
    TreeViewlmb->setModel(nullptr);
}

void ClassTableWindow::selectNode(QStandardItem *node)
{
    // While the grid has unsaved changes the node is ignored, because refiltering would reload the
    // grid over them.
    if (!node || TableTSG_LMB->isDirty())
        return;
    m_selected = node;
    const QModelIndex index = m_tree->model()->indexFromItem(node);
    // The index is set only when it differs, so the call that arrives through currentChanged does
    // not set it again.
    if (TreeViewlmb->currentIndex() != index)
        TreeViewlmb->setCurrentIndex(index);
    setFilter();
    // The node is expanded only when its branch was read just now.
    if (m_tree->select(node, TreeViewlmb->isExpanded(index)))
        TreeViewlmb->expand(index);
    updateButtons();
}

void ClassTableWindow::setFilter()
{
    // At the root the grid shows every level-1 class, whatever its parent.
    if (ClassTree::isRoot(m_selected)) {
        TableTSG_LMB->setFilter(QStringLiteral("LMNL = 1"));
    } else {
        QSqlField value(QStringLiteral("PLMH"), QMetaType(QMetaType::QString));
        value.setValue(ClassTree::codeOf(m_selected));
        // The driver's formatValue turns the code into a literal for the filter, so a quote mark
        // in a code does not break it.
        TableTSG_LMB->setFilter(QStringLiteral("PLMH = ") + m_db.driver()->formatValue(value));
    }
    TableTSG_LMB->select();
}

void ClassTableWindow::updateButtons()
{
    // Example: with the root selected and 5 rows, 编辑 and 删除 are off and 打印 is on. While any change
    // is pending, every one of these four buttons is off.
    const bool editing = TableTSG_LMB->isDirty();
    const bool isClass = m_selected && !ClassTree::isRoot(m_selected);
    const bool rows = TableTSG_LMB->rowCount() > 0;
    SpeedButtonedit->setEnabled(!editing && isClass);
    SpeedButtondelet->setEnabled(!editing && isClass && rows);
    SpeedButtonPrint->setEnabled(!editing && rows);
    SpeedButtonClose->setEnabled(!editing);
    SpeedButtonedit->setChecked(m_editable);
}

void ClassTableWindow::edit()
{
    m_editable = !m_editable;
    // In edit mode a double click, the platform edit key, or any typed key opens a cell editor.
    DBGridlmb->setEditTriggers(m_editable ? QAbstractItemView::DoubleClicked
                | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                          : QAbstractItemView::NoEditTriggers);
    updateButtons();
}

void ClassTableWindow::appendClass()
{
    // Only one pending row at a time: nothing is added while changes are unsaved.
    if (!m_editable || TableTSG_LMB->isDirty())
        return;
    // Example: with class "A1" at level 2 selected, the new row gets LMBH "A1", PLMH "A1" and LMNL
    // 3.
    const ClassRow row = newClassRow(ClassTree::codeOf(m_selected), ClassTree::levelOf(m_selected));
    const int r = TableTSG_LMB->rowCount();
    if (!TableTSG_LMB->insertRow(r))
        return;
    TableTSG_LMB->setData(
        TableTSG_LMB->index(r, TableTSG_LMB->fieldIndex(QStringLiteral("LMBH"))), row.code);
    TableTSG_LMB->setData(
        TableTSG_LMB->index(r, TableTSG_LMB->fieldIndex(QStringLiteral("PLMH"))), row.parent);
    TableTSG_LMB->setData(
        TableTSG_LMB->index(r, TableTSG_LMB->fieldIndex(QStringLiteral("LMNL"))), row.level);
    m_insertedRow = r;
    m_rowCode = row.code;
    // Moving the current cell to the new row must not make rowChanged store the row it came from.
    m_storing = true;
    DBGridlmb->setCurrentIndex(
        TableTSG_LMB->index(r, TableTSG_LMB->fieldIndex(QStringLiteral("LMBH"))));
    m_storing = false;
    updateButtons();
}

// Returns the highest row with any dirty cell, or -1 when there is none.
int ClassTableWindow::editedRow() const
{
    // An edited row is dirty in the columns that changed only.
    for (int r = TableTSG_LMB->rowCount() - 1; r >= 0; --r)
        for (int c = 0; c < TableTSG_LMB->columnCount(); ++c)
            if (TableTSG_LMB->isDirty(TableTSG_LMB->index(r, c)))
                return r;
    return -1;
}

void ClassTableWindow::cancelEdit()
{
    // Row by row, from the last: reverting all at once trips over rows it removes. The
    // grid's current row moves meanwhile, which must not store anything.
    const QScopedValueRollback<bool> guard(m_storing, true);
    // Loops until no edited row is left; reverting an inserted row removes it from the model.
    for (int r = editedRow(); r >= 0; r = editedRow())
        TableTSG_LMB->revertRow(r);
    m_insertedRow = -1;
    updateButtons();
}

void ClassTableWindow::commitOpenEditor()
{
    const QModelIndex current = DBGridlmb->currentIndex();
    QWidget *editor = current.isValid() ? DBGridlmb->indexWidget(current) : nullptr;
    if (!editor)
        return;
    QAbstractItemDelegate *delegate = DBGridlmb->itemDelegate();
    // The delegate's own signals make the view write the editor's text into the model and then
    // close it. NoHint keeps the closeEditor handler in wireViews from cancelling the row.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool ClassTableWindow::closeWhileEditing()
{
    const QMessageBox::StandardButton answer = Interaction::current().message(this, kMessageTitle,
        kMsgCloseWhileEditing, MessageIcon::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        const int row = editedRow();
        // Yes closes only if the store succeeds and nothing is left dirty; with no edited row it
        // closes at once. No reverts everything and closes. Any other answer keeps the window
        // open.
        return row < 0 || (storeRow(row) && !TableTSG_LMB->isDirty());
    }
    if (answer == QMessageBox::No) {
        cancelEdit();
        return true;
    }
    return false;
}

bool ClassTableWindow::storeRow(int row)
{
    if (!TableTSG_LMB->isDirty())
        return true;
    // setData and submitAll can move the grid's current row; this guard keeps rowChanged from
    // storing again in the middle.
    const QScopedValueRollback<bool> guard(m_storing, true);
    const int codeColumn = TableTSG_LMB->fieldIndex(QStringLiteral("LMBH"));
    const QSqlRecord record = TableTSG_LMB->record(row);
    const QString code = record.value(QStringLiteral("LMBH")).toString().trimmed();
    // The parent code is taken from the selected tree node, not from the row's PLMH.
    const QString parentCode = ClassTree::codeOf(m_selected);
    const bool inserted = row == m_insertedRow;
    switch (checkClassCode(code, parentCode)) {
    case ClassCodeCheck::Blank:
        // A class without a code is never stored: the row is given up.
        cancelEdit();
        // Reports success so that callers such as the close question go ahead with the row
        // discarded.
        return true;
    case ClassCodeCheck::Borrowed:
        if (!askYesNo(this, borrowedCodeQuestion(), MessageIcon::Question, true))
            return false;
        break;
    case ClassCodeCheck::Fits:
        break;
    }
    // The trimmed code is written back before submitting, so " A12 " is stored as "A12".
    TableTSG_LMB->setData(TableTSG_LMB->index(row, codeColumn), code);
    const ClassRow stored { code, record.value(QStringLiteral("LMMC")).toString(),
        record.value(QStringLiteral("LMNL")).toInt(),
        record.value(QStringLiteral("PLMH")).toString() };
    // submitAll writes every pending change in the model, not only `row`.
    if (!TableTSG_LMB->submitAll()) {
        // The engine's failure told in the one Chinese reason, the file named.
        showMessage(this,
            storeClassFailedMessage(databaseFailure(TableTSG_LMB->lastError(), m_db).text()),
            MessageIcon::Error);
        return false;
    }
    // The tree is changed only after the write succeeds. An edited row is found by m_rowCode, its
    // code when it became current, so a class whose code was just changed is still found.
    if (m_selected) {
        if (inserted)
            m_tree->addChild(m_selected, stored);
        else
            m_tree->updateChild(m_selected, m_rowCode, stored);
    }
    m_insertedRow = -1;
    updateButtons();
    return true;
}

void ClassTableWindow::rowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Programmatic moves inside storing, appending and cancelling are ignored here.
    if (m_storing)
        return;
    if (previous.isValid() && TableTSG_LMB->isDirty()) {
        const bool stored = storeRow(previous.row());
        if (!stored) {
            // The row stays open for editing.
            QTimer::singleShot(0, this, [this, previous] {
                m_storing = true;
                DBGridlmb->setCurrentIndex(previous);
                m_storing = false;
            });
            return;
        }
    }
    if (current.isValid())
        m_rowCode = TableTSG_LMB->record(current.row()).value(QStringLiteral("LMBH")).toString();
    updateButtons();
}

bool ClassTableWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGridlmb && event->type() == QEvent::KeyPress && m_editable) {
        auto *key = static_cast<QKeyEvent *>(event);
        // With an empty grid both sides are -1, so Down there adds the first row.
        const bool atLast = DBGridlmb->currentIndex().row() == TableTSG_LMB->rowCount() - 1;
        if (key->key() == Qt::Key_Insert
            || (key->key() == Qt::Key_Down && atLast && !TableTSG_LMB->isDirty())) {
            appendClass();
            return true;
        }
        // Esc reverts all pending changes, not only the current row.
        if (key->key() == Qt::Key_Escape && TableTSG_LMB->isDirty()) {
            cancelEdit();
            return true;
        }
    }
    return FeatureWindow::eventFilter(watched, event);
}

void ClassTableWindow::remove()
{
    const QModelIndex current = DBGridlmb->currentIndex();
    if (!current.isValid())
        return;
    const QSqlRecord record = TableTSG_LMB->record(current.row());
    const QString code = record.value(QStringLiteral("LMBH")).toString();
    if (!askYesNo(this, deleteClassQuestion(record.value(QStringLiteral("LMMC")).toString())))
        return;
    // A blank code has no subclasses to count, so the second question is skipped.
    if (!code.trimmed().isEmpty()) {
        // Its subclasses stay in the table, so the operator is told how many there are.
        const int subclasses = countSubclasses(m_db, code);
        if (subclasses > 0 && !askYesNo(this, deleteSubclassesQuestion(subclasses)))
            return;
    }
    m_tree->removeChild(m_selected, code);
    // The row's own PLMH picks which row goes, so the same code under a different parent is kept.
    deleteClass(m_db, code, record.value(QStringLiteral("PLMH")).toString());
    TableTSG_LMB->select();
    updateButtons();
}

void ClassTableWindow::locate()
{
    // Does nothing while the button is off, however the call arrives.
    if (!SpeedButtonLocate->isEnabled())
        return;
    int column = DBGridlmb->currentIndex().column();
    // When no cell is current, or the current column is hidden, the search uses LMBH.
    if (column < 0 || DBGridlmb->isColumnHidden(column))
        column = TableTSG_LMB->fieldIndex(QStringLiteral("LMBH"));
    if (column < 0)
        return;
    LocateRequest request;
    request.LocateField = TableTSG_LMB->record().fieldName(column);
    request.columnTitle = TableTSG_LMB->headerData(column, Qt::Horizontal).toString();
    const QSqlField field = TableTSG_LMB->record().field(column);
    // A maximum length is passed only for text fields whose length the driver reports.
    if (field.metaType().id() == QMetaType::QString && field.length() > 0)
        request.valueMaxLength = field.length();
    // Classes have no barcodes.
    request.barcodeEnabled = false;
    request.BarcodeLength = m_state.BarcodeLength;
    request.settingsFile = m_state.settingsFile();
    const LocateChoice choice = runLocateDialog(request, this);
    if (choice.kind != LocateChoice::Kind::Value)
        return;
    const int row = findLocateRow(*TableTSG_LMB, column, choice.value, choice.match);
    // Moving the current row goes through rowChanged, which stores a row with unsaved changes
    // first.
    if (row >= 0)
        DBGridlmb->setCurrentIndex(TableTSG_LMB->index(row, column));
}

void ClassTableWindow::print()
{
    if (TableTSG_LMB->rowCount() == 0) {
        showMessage(this, kMsgNoPrintRows, MessageIcon::Error);
        return;
    }
    QSqlQuery query(m_db);
    // The rows printed follow the same choice as the grid filter: the whole table with no node,
    // level-1 classes at the root, and otherwise the children of the selected class.
    if (!m_selected) {
        query.prepare(QStringLiteral("SELECT * FROM TSG_LMB"));
    } else if (ClassTree::isRoot(m_selected)) {
        query.prepare(QStringLiteral("SELECT * FROM TSG_LMB WHERE LMNL = 1"));
    } else {
        query.prepare(QStringLiteral("SELECT * FROM TSG_LMB WHERE PLMH = ?"));
        query.addBindValue(ClassTree::codeOf(m_selected));
    }
    if (!query.exec()) {
        showMessage(this, queryFailure(query).text(), MessageIcon::Error);
        return;
    }
    // The model is a local, so it stays valid only while ListPrintDialog::run executes.
    QSqlQueryModel Querymain;
    Querymain.setQuery(std::move(query));
    ListPrintParams params;
    params.ListPrintTable = QStringLiteral("TSG_LMB");
    params.ListPrintKey = objectName();
    params.ListPrintQuery = &Querymain;
    params.ListPrintGrid = DBGridlmb;
    params.ListPrintTitle = QStringLiteral("图书类目表");
    ListPrintDialog::run(params, m_state, m_db, this);
}

bool ClassTableWindow::holdsOpenRecord() const
{
    // Unsaved grid changes count as an open record.
    return TableTSG_LMB->isDirty() || FeatureWindow::holdsOpenRecord();
}

void ClassTableWindow::closeEvent(QCloseEvent *event)
{
    // Typing still in a cell goes into its row first, so the question sees it and the
    // editor is not left behind by the closing grid.
    commitOpenEditor();
    // Saving the open row writes the library: a failure is told and the window stays.
    bool settled = false;
    runAction(this, [&] { settled = !TableTSG_LMB->isDirty() || closeWhileEditing(); });
    // Ignoring the event keeps the window open with its row unchanged.
    if (!settled) {
        event->ignore();
        return;
    }
    // The column layout is saved only when the close goes ahead.
    saveSettings(this, m_state.settingsFile(),
        IniChanges().setString(
            kClassTableSection, QStringLiteral("LLNAME"), currentColumnLayout(DBGridlmb)));
    FeatureWindow::closeEvent(event);
}

} // namespace lectora
