/*
 * Gives the title record windows their shared body: an edit page holding the catalogue edit panel
 * and a read-only browse grid over a paged model, tabbed at the bottom, plus a bottom panel of
 * buttons and a status bar. A BrowseEditController switches between browsing and editing. It reads
 * rows through readRows, shows the current one through currentChanged, writes through writeRecord
 * (which calls saveTitleRecord) and clears up after a cancel through editCancelled. startEdit and
 * takeSearchResult set m_isNew, m_before, m_adding and m_registerMark, and writeRecord reads them.
 * A subclass adds its tool buttons, then calls buildBody and then start.
 */
#include "title_record_window.h"

#include "catalog/accession_number_dialogs.h"
#include "catalog/catalogue_edit_panel.h"
#include "catalog/catalogue_print_dialog.h"
#include "catalog/catalogue_search_dialogs.h"
#include "catalog/cnmarc_template.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/browse_edit_controller.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/paged_table_model.h"
#include "shell/query_row_source.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/tool_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace lectora {

namespace {

// The settings section and key under which closeEvent stores the grid's column layout and
// setupGridColumns reads it back.
const QString kTitleRecordSection = QStringLiteral("TSGTSBM");
const QString kLayoutKey = QStringLiteral("LLNAME");
// The key field that the grid model, the controller, the edit panel and the copies dialog all use
// to identify a title record.
const QString kTitleRecordKey = QStringLiteral("SJHRK");

// The new-book register's fields that its pick shows, as the title grid has them.
const QStringList kNewBookFields { "ZPYZ", "YSJS", "WXLX", "TS_TXM", "TITLE", "KB", "ISBN", "DYZRZ",
    "CBS", "CBRQ", "CBD", "BBBC", "FLH", "CBM", "FTITLE" };

// WidgetWithChildrenShortcut makes the key fire only while the focus is inside this window, so two
// open windows do not take each other's keys; the caller connects activated itself, so no receiver
// is given.
QShortcut *commandKey(QWidget *window, const QKeySequence &key)
{
    return new QShortcut(key, window, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
}

} // namespace

TitleRecordWindow::TitleRecordWindow(const QString &name, const QString &caption,
    const TitleTables &tables, const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(name, caption, parent)
    , m_state(state)
    , m_db(db)
    , m_tables(tables)
{
    // Both models are parented to the window and made here, before buildBody, because buildPages
    // binds the grid to Tabletsgc and the search dialogs fill Querytsgc.
    Querytsgc = new QSqlQueryModel(this);
    Tabletsgc = new PagedTableModel(db, this);
}

void TitleRecordWindow::addRecordCommands()
{
    // Each button is kept in a member because its command checks isEnabled() first, so keyboard
    // shortcuts obey the same enabling as the buttons.
    SpeedButtonxz = addToolButton("选择新书", "SpeedButtonxz", &TitleRecordWindow::pickNewBook);
    SpeedButtoncc = addToolButton("查重", "SpeedButtoncc", &TitleRecordWindow::checkDuplicates);
    SpeedButtonadd
        = addToolButton("增加", "SpeedButtonadd", &TitleRecordWindow::add, "增加(ALT+A)");
    SpeedButtonedit = addToolButton("修改", "SpeedButtonedit", &TitleRecordWindow::edit);
    SpeedButtondelet = addToolButton("删除", "SpeedButtondelet", &TitleRecordWindow::remove);
}

void TitleRecordWindow::addCheckAndPrintCommands()
{
    SpeedButton2 = addToolButton("检测", "SpeedButton2", &TitleRecordWindow::checkAccessionNumber);
    SpeedButtonPrint = addToolButton("打印", "SpeedButtonPrint", &TitleRecordWindow::print);
}

void TitleRecordWindow::addHelpAndCloseButtons()
{
    SpeedButtonHelp = addToolButton("帮助", "SpeedButtonHelp", [this] { showHelp(); });
    SpeedButtonClose = addToolButton("退出", "SpeedButtonClose", &FeatureWindow::closeWindow);
}

// Must follow addRecordCommands, since SpeedButtonadd is dereferenced here; buildPages must run
// before buildBottom because the navigator is bound to DBGrid1.
void TitleRecordWindow::buildBody(QWidget *afterCheckBox)
{
    toolPanel()->letTabReachButtons();
    toolPanel()->LayoutToolPanel(false);
    SpeedButtonadd->setShortcut(Qt::ALT | Qt::Key_A);
    buildPages();
    buildBottom(afterCheckBox);
}

void TitleRecordWindow::buildPages()
{
    // The edit page has to stay tab 0: EnterEditState, startEdit and focusField switch to index 0
    // to reach it.
    PageControl1 = new QTabWidget(this);
    PageControl1->setTabPosition(QTabWidget::South);

    Panel3 = new CatalogueEditPanel(m_state, m_db);
    auto *editPage = new QScrollArea;
    editPage->setWidget(Panel3);
    editPage->setWidgetResizable(true);
    editPage->setFrameShape(QFrame::NoFrame);
    PageControl1->addTab(editPage, QStringLiteral("编辑"));
    // Field-entered notices are passed to the subclass only while editing, so focus moving in the
    // disabled panel while browsing never reaches the hook.
    connect(Panel3, &CatalogueEditPanel::fieldEntered, this, [this](const QString &field) {
        if (isEditing())
            editFieldEntered(field);
    });
    connect(Panel3, &CatalogueEditPanel::fieldLeft, this, &TitleRecordWindow::fieldLeft);

    DBGrid1 = readOnlyGrid(nullptr, {}, QAbstractItemView::ExtendedSelection, kGridRowHeight);
    DBGrid1->setModel(Tabletsgc);
    installGridEnterRule(DBGrid1);
    PageControl1->addTab(DBGrid1, QStringLiteral(" 浏览"));

    // The home table lets the controller refuse to save a record deleted elsewhere.
    m_controller = new BrowseEditController(
        std::make_unique<PagedQueryRowSource>(m_db, Tabletsgc,
            QueryRowSetup {
                .keyField = kTitleRecordKey,
                .homeTable = recordsSource().table,
                .read = [this] { readRows(); },
                .show = [this](int) { currentChanged(); },
                .remove = [this](const QVariant &key) { return deleteRecord(key.toString()); },
            }),
        this,
        { .writerKey = kTitleRecordKey,
            .writer = [this] { return writeRecord(); },
            .afterCancel = [this] { editCancelled(); } });
    // The controller follows the grid's current row and calls currentChanged through its show
    // callback; the row number it passes is not used.
    m_controller->attachGrid(DBGrid1);
    // The edit page cannot be left while a record is edited.
    m_controller->attachTabs(PageControl1, editPage);
    // Each state change sets the enabling of every control, so the browse and edit layouts follow
    // the controller and never the reverse.
    onAction(m_controller, &BrowseEditController::stateChanged, this,
        [this](BrowseEditController::State state) {
            if (state == BrowseEditController::State::Browse)
                LeaveEditState();
            else
                EnterEditState();
        });
    body()->addWidget(PageControl1, 1);
}

BrowseEditController::WriteOutcome TitleRecordWindow::writeRecord()
{
    // The default outcome is returned on both refusals, unlike the saved outcome below, which
    // carries true and the stored key; save() then reports false.
    if (!Panel3->checkTyped())
        return BrowseEditController::WriteOutcome {};
    CatalogueSaveRequest request;
    request.record = Panel3->record();
    // The register row is marked only by a save that succeeds; the flag is cleared just when the
    // outcome says the marking happened, so a refused save marks it on the next attempt.
    request.markNewBook = m_registerMark;
    request.adding = m_isNew;
    // m_before is filled by startEdit only for edits of stored records, so a new record never
    // carries a prior shelf registration.
    request.before = m_isNew ? std::nullopt : m_before;
    const CatalogueSaveOutcome outcome = saveTitleRecord(m_db, m_state, m_tables, request);
    switch (outcome.status) {
    case CatalogueSaveOutcome::Status::Refused:
        showMessage(this, outcome.message, MessageIcon::Information);
        focusField(outcome.focusField);
        return BrowseEditController::WriteOutcome {};
    case CatalogueSaveOutcome::Status::Saved:
        break;
    }
    if (outcome.newBookMarked)
        m_registerMark = false;
    // The key comes from the saved record in the outcome, not from the panel, so the controller
    // reselects the row as it was stored.
    return BrowseEditController::WriteOutcome { true, outcome.record.value(kTitleRecordKey), {} };
}

void TitleRecordWindow::editCancelled()
{
    // Copies entered for a record that was never stored go with it. A failure is told,
    // and the cancel goes on: the copies stay noted for the next opening to remove.
    const QString key = Panel3->record().value(kTitleRecordKey).toString();
    // A record that never got a key has no copies to discard.
    if (!key.isEmpty())
        runAction(this, [&] { discardUnsavedTitle(m_db, m_tables, key); });
    reload(currentKey());
}

void TitleRecordWindow::buildBottom(QWidget *afterCheckBox)
{
    auto *bottom = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("复制前条记录"), this);
    bottom->addWidget(CheckBox1);
    bottom->addSpacing(20);
    if (afterCheckBox) {
        bottom->addWidget(afterCheckBox);
        bottom->addSpacing(20);
    }

    // The navigator moves through DBGrid1, which buildPages must already have created.
    DBNavigator1 = new RecordNavigator(DBGrid1, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    bottom->addWidget(DBNavigator1);
    bottom->addStretch();

    ButtonTXM = new QPushButton(QStringLiteral("条  码"), this);
    Buttonyes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    Buttonno = new QPushButton(QStringLiteral("取消"), this);
    ButtonTXM->setObjectName(QStringLiteral("ButtonTXM"));
    Buttonyes->setObjectName(QStringLiteral("Buttonyes"));
    Buttonno->setObjectName(QStringLiteral("Buttonno"));
    for (QPushButton *button : { ButtonTXM, Buttonyes, Buttonno }) {
        // With auto-default off, Enter in an edit field does not press one of these buttons.
        button->setAutoDefault(false);
        bottom->addWidget(button);
    }
    // Cancelling does not check the field being left; Enter on it moves on. The copies'
    // dialog behind "条  码" opens by a click or Space: Enter there walks on to "确定".
    Buttonno->setFocusPolicy(Qt::TabFocus);
    (new EnterMovesFocus(Buttonno))->watchButton(Buttonno);
    (new EnterMovesFocus(ButtonTXM))->watchButton(ButtonTXM);
    // Esc presses the cancel button while it is enabled.
    onAction(commandKey(this, QKeySequence(Qt::Key_Escape)), &QShortcut::activated, this, [this] {
        if (Buttonno->isEnabled())
            Buttonno->click();
    });
    body()->addLayout(bottom);

    // Three status panels; the subclass writes to them through m_statusPanels.
    const StatusPanels status = makeStatusPanels(this, 3);
    StatusBar1 = status.bar;
    m_statusPanels = status.panels;
    body()->addWidget(StatusBar1);

    // The buttons run through onAction, the guarded action path, like the tool buttons.
    onAction(ButtonTXM, &QPushButton::clicked, this, &TitleRecordWindow::editCopies);
    onAction(Buttonyes, &QPushButton::clicked, this, &TitleRecordWindow::save);
    onAction(Buttonno, &QPushButton::clicked, this, &TitleRecordWindow::cancel);

    // While browsing, Insert, Delete, F12 and F2 run the commands of their buttons.
    addCommandKey(Qt::Key_Insert, [this] { add(); });
    // Each of these methods returns at once while editing or while its button is disabled, so the
    // keys need no check of their own.
    addCommandKey(Qt::Key_Delete, [this] { remove(); });
    addCommandKey(Qt::Key_F12, [this] { edit(); });
    addCommandKey(Qt::Key_F2, [this] { checkDuplicates(); });
}

void TitleRecordWindow::addCommandKey(const QKeySequence &key, const std::function<void()> &command)
{
    onAction(commandKey(this, key), &QShortcut::activated, this, command);
}

void TitleRecordWindow::start()
{
    // Copies left by a new record a crash broke off go before the rows are read: they
    // would hold their accession numbers for ever.
    removeAndTellCopiesOfUnsavedTitles(this, m_db, m_tables.kind);
    reload();
    // Columns are built after the first read, so the stored layout is applied to the columns the
    // model actually has; LeaveEditState then enables the browse controls and sets the content
    // buttons.
    setupGridColumns();
    LeaveEditState();
}

// Column captions come from the field dictionary of the catalogue table named here, whatever table
// the subclass's records come from.
void TitleRecordWindow::setupGridColumns()
{
    // One column per dictionary field of the catalogue, in the dictionary's order.
    QSqlQuery fields = execSql(m_db,
        QStringLiteral("SELECT Ffield, Fcname FROM fsysdata WHERE Ftable = ? ORDER BY KEY"),
        { QStringLiteral("TSG_TSGC") });
    const QStringList hidden { "XSZR", "SJHRK", "BMR", "MEY" };
    QList<GridColumn> columns;
    while (fields.next()) {
        // Names are trimmed and matched in upper case, so a dictionary entry " sjhrk " becomes
        // "SJHRK" and is hidden. The default width of 100 is later overridden by the saved layout.
        const QString field = fields.value(QStringLiteral("Ffield")).toString().trimmed();
        if (!hidden.contains(field.toUpper()))
            columns << GridColumn { field, fields.value(QStringLiteral("Fcname")).toString(), 100 };
    }
    applyGridColumns(DBGrid1, columns);
    applyCaptionedColumnLayout(
        IniFile(m_state.settingsFile()).readString(kTitleRecordSection, kLayoutKey), DBGrid1);
}

bool TitleRecordWindow::isEditing() const
{
    return m_controller->isEditing();
}

void TitleRecordWindow::reload(const QString &key)
{
    // The current key is taken before the re-read, so reloading without a key stays on the same
    // record.
    m_controller->reselect(kTitleRecordKey, key.isEmpty() ? currentKey() : key);
}

void TitleRecordWindow::readRows()
{
    // A new statement resets the header; the operator's column layout is put back.
    const QList<GridColumn> columns = gridColumns(DBGrid1);
    // The columns and the current row are read before setSource, which resets both; on the very
    // first read there are no columns yet, so nothing is reapplied.
    const int oldRow = DBGrid1->currentIndex().row();
    Tabletsgc->setSource(recordsSource());
    Tabletsgc->refresh();
    if (!columns.isEmpty())
        applyGridColumns(DBGrid1, columns);
    const int money = Tabletsgc->record().indexOf(QStringLiteral("HDFS"));
    // The money delegate is installed only once for the HDFS column, however often the rows are
    // re-read.
    if (money >= 0 && !DBGrid1->itemDelegateForColumn(money))
        DBGrid1->setItemDelegateForColumn(money, new MoneyDelegate(DBGrid1));
    // Without the wanted record the grid stays about where it was.
    if (Tabletsgc->rowCount() > 0)
        DBGrid1->selectRow(std::clamp(oldRow, 0, Tabletsgc->rowCount() - 1));
}

QString TitleRecordWindow::currentKey() const
{
    const int row = DBGrid1->currentIndex().row();
    // An empty string comes back when nothing is current or the row is past the model's end, as
    // with an empty table.
    if (row < 0 || row >= Tabletsgc->rowCount())
        return {};
    return Tabletsgc->record(row).value(kTitleRecordKey).toString();
}

bool TitleRecordWindow::moveToKey(const QString &key)
{
    if (key.isEmpty())
        return false;
    int row = -1;
    // findRow gives a negative row when no record has the key.
    row = Tabletsgc->findRow(kTitleRecordKey, key);
    if (row < 0)
        return false;
    DBGrid1->selectRow(row);
    return true;
}

CatalogueRecord TitleRecordWindow::currentRecord() const
{
    const int row = DBGrid1->currentIndex().row();
    // An empty record stands for "no current row"; add() passes it on as the previous record when
    // the table is empty.
    if (row < 0 || row >= Tabletsgc->rowCount())
        return {};
    return catalogRowFrom(Tabletsgc->record(row));
}

void TitleRecordWindow::currentChanged()
{
    // While editing, a moving grid must not overwrite the record in the panel.
    if (isEditing())
        return;
    const CatalogueRecord record = currentRecord();
    Panel3->setRecord(record);
    recordShown(record);
    UpdateContentButtons();
}

void TitleRecordWindow::UpdateContentButtons()
{
    if (isEditing())
        return;
    const bool rows = Tabletsgc->rowCount() > 0;
    for (QWidget *control : contentControls())
        control->setEnabled(rows);
    // Editing needs rows and an enabled add button, so a subclass that disables 增加 disables 修改
    // with it.
    SpeedButtonedit->setEnabled(rows && SpeedButtonadd->isEnabled());
}

void TitleRecordWindow::EnterEditState()
{
    // The controls in m_editLocked are chosen by the subclass; the navigator and the grid are
    // always locked here.
    for (QWidget *control : std::as_const(m_editLocked))
        control->setEnabled(false);
    DBNavigator1->setEnabled(false);
    DBGrid1->setEnabled(false);
    Panel3->setEnabled(true);
    Buttonyes->setEnabled(true);
    Buttonno->setEnabled(true);
    // A new record gets its copies before its first save, also in an empty table.
    ButtonTXM->setEnabled(true);
    PageControl1->setCurrentIndex(0);
    Panel3->DBEdit9->setFocus();
}

void TitleRecordWindow::LeaveEditState()
{
    // Dropping the TitleBeingAdded guard releases the key, so a later opening may clear the copies
    // of a new record that was never saved.
    m_adding.reset();
    for (QWidget *control : std::as_const(m_editLocked))
        control->setEnabled(true);
    DBNavigator1->setEnabled(true);
    DBGrid1->setEnabled(true);
    // The focus leaves the disabled edit page for the grid, where the browse keys work.
    const QWidget *focus = QApplication::focusWidget();
    const bool focusInPanel
        = focus && (Panel3->isAncestorOf(focus) || focus == Buttonyes || focus == Buttonno);
    Panel3->setEnabled(false);
    Buttonyes->setEnabled(false);
    Buttonno->setEnabled(false);
    if (!focus || focusInPanel) {
        if (DBGrid1->isVisible())
            DBGrid1->setFocus();
        else
            PageControl1->setFocus();
    }
    UpdateContentButtons();
}

void TitleRecordWindow::startEdit(const CatalogueRecord &record, bool isNew)
{
    // The edit state is set before the controller is told, because its stateChanged triggers
    // EnterEditState, and writeRecord later reads m_isNew and m_before.
    m_isNew = isNew;
    m_adding.reset();
    m_before.reset();
    if (isNew)
        m_adding.emplace(record.value(kTitleRecordKey).toString());
    else
        m_before = shelfRegistrationOf(m_state, record);
    editStarting();
    PageControl1->setCurrentIndex(0);
    // The panel is filled before add()/edit(), so the edit begins on this record and not on the
    // grid's current row.
    Panel3->setRecord(record);
    if (isNew)
        m_controller->add();
    else
        m_controller->edit();
}

void TitleRecordWindow::focusField(const QString &field)
{
    // The copies count is reached through the 条  码 button, which opens the copies dialog that sets
    // FBS.
    if (field == QLatin1String("FBS")) {
        ButtonTXM->setFocus();
        return;
    }
    if (QWidget *editor = Panel3->editorFor(field)) {
        PageControl1->setCurrentIndex(0);
        editor->setFocus();
    }
}

void TitleRecordWindow::fieldLeft(const QString &field)
{
    if (!isEditing())
        return;
    // Leaving BMRQ moves on to the copies button, and the subclass's hook is not called for it.
    if (field == QLatin1String("BMRQ")) {
        ButtonTXM->setFocus();
        return;
    }
    editFieldLeft(field);
}

void TitleRecordWindow::add()
{
    if (isEditing() || !SpeedButtonadd->isEnabled())
        return;
    // A disabled checkbox means "do not copy" even when it is ticked.
    const bool copyPrevious = CheckBox1->isEnabled() && CheckBox1->isChecked();
    startEdit(addedRecord(currentRecord(), copyPrevious), true);
}

void TitleRecordWindow::edit()
{
    if (isEditing() || !SpeedButtonedit->isEnabled() || currentKey().isEmpty())
        return;
    startEdit(currentRecord(), false);
}

bool TitleRecordWindow::save()
{
    // Outside an edit there is nothing to save, and the controller is not called.
    return isEditing() && m_controller->post();
}

void TitleRecordWindow::cancel()
{
    m_controller->cancel();
}

void TitleRecordWindow::remove()
{
    if (isEditing() || !SpeedButtondelet->isEnabled() || currentKey().isEmpty())
        return;
    // The key is taken before the question, so a failed removal can reload to the same record.
    const QString key = currentKey();
    const QString title = currentRecord().value(QStringLiteral("TITLE")).toString();
    if (!askYesNo(this, deleteTitleQuestion(title)))
        return;
    // When the removal fails, the re-read brings the grid back in line with the table.
    if (!m_controller->remove())
        reload(key);
}

void TitleRecordWindow::takeSearchResult(bool newBook)
{
    // The result model is cleared first, so the dialog never shows rows from an earlier search.
    Querytsgc->clear();
    QList<GridColumn> columns = gridColumns(DBGrid1);
    if (newBook) {
        // The new-book pick shows only the grid columns that appear in kNewBookFields, matched in
        // upper case; a grid column "hdfs", for example, is dropped.
        columns.erase(std::remove_if(columns.begin(), columns.end(),
                          [](const GridColumn &column) {
                              return !kNewBookFields.contains(column.field.toUpper());
                          }),
            columns.end());
    }
    const CatalogueSearchResult result = runSearch(newBook, columns);
    // A dialog closed without a choice starts no edit.
    if (!result.open)
        return;

    CatalogueRecord record;
    if (result.foundNothing()) {
        record = typedTitleRecord(m_state, result.typed);
    } else if (newBook) {
        record = registerRecord(*result.current);
        // The register row becomes catalogued with the record's first save.
        m_registerMark = true;
    } else {
        record = recordFromDuplicate(m_state, *result.current);
    }
    // Each record not taken from the register, including one typed into a duplicate check that
    // found nothing, gets 平装本 in ZD.
    if (!newBook)
        record.insert(QStringLiteral("ZD"), QStringLiteral("平装本"));
    startEdit(record, true);
}

CatalogueSearchResult TitleRecordWindow::runSearchDialog(CatalogueSearchDialog &&dialog)
{
    // The dialog runs modally through the current Interaction, and its result is read after it
    // closes.
    Interaction::current().exec(dialog);
    return dialog.result();
}

void TitleRecordWindow::pickNewBook()
{
    if (isEditing() || !SpeedButtonxz->isEnabled())
        return;
    takeSearchResult(true);
}

void TitleRecordWindow::checkDuplicates()
{
    if (isEditing() || !SpeedButtoncc->isEnabled())
        return;
    takeSearchResult(false);
}

void TitleRecordWindow::checkAccessionNumber()
{
    // Unlike the other commands, the check also runs during an edit; only the button's enabling
    // decides.
    if (!SpeedButton2->isEnabled())
        return;
    AccessionNumberCheckDialog::run(m_db, m_state, this);
}

void TitleRecordWindow::print()
{
    if (isEditing() || !SpeedButtonPrint->isEnabled())
        return;
    CataloguePrintDialog::run(m_state, m_db, this);
}

void TitleRecordWindow::editCopies()
{
    if (!ButtonTXM->isEnabled())
        return;
    // While editing, the panel's record is used, so a new record not yet in the grid still has its
    // copies.
    const CatalogueRecord record = isEditing() ? Panel3->record() : currentRecord();
    const QString key = record.value(kTitleRecordKey).toString();
    if (key.isEmpty())
        return;
    // The dialog is told whether the record is being browsed, added or edited.
    const RecordEditState state = !isEditing() ? RecordEditState::Browsing
        : m_isNew                              ? RecordEditState::Adding
                                               : RecordEditState::Editing;
    const CopiesDialogResult result
        = runCopies(key, state, record.value(QStringLiteral("CONTFILE")).toString());
    // When the dialog asks for it, a browsed record goes into an edit as a stored record, never as
    // a new one.
    if (result.enterEditState && !isEditing())
        startEdit(record, false);
    // After a save in the dialog, FBS shows the copy count, for example "3" when three copies are
    // entered.
    if (result.saved)
        Panel3->setText(QStringLiteral("FBS"), QString::number(result.copies));
    if (result.contentFileChosen)
        Panel3->setText(QStringLiteral("CONTFILE"), result.contentFile);
}

void TitleRecordWindow::closeEvent(QCloseEvent *event)
{
    // An open edit was settled by the controller's question before the close came here.
    saveSettings(this, m_state.settingsFile(),
        IniChanges().setString(
            kTitleRecordSection, kLayoutKey, currentCaptionedColumnLayout(DBGrid1)));
    FeatureWindow::closeEvent(event);
}

} // namespace lectora
