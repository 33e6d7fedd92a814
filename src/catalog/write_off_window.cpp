/*
 * Window for writing off catalogue copies and restoring them. A condition query fills one list of
 * copies joined with their titles, and the tab bar hides either the copies without a write-off
 * number (stock) or those that have one; buttons, menus and selections act only on the rows shown.
 * A single copy is written off on the edit page through the browse-edit controller, with the
 * write-off service as its writer. Batches and restores call the service directly and then read
 * the list again. The sort field, sort caption and column layout are kept in the settings file's
 * write-off section.
 */
#include "catalog/write_off_window.h"

#include "catalog/batch_write_off_dialog.h"
#include "catalog/write_off.h"
#include "catalog/write_off_condition_dialog.h"
#include "catalog/written_off_print.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/browse_edit_controller.h"
#include "shell/date_mask.h"
#include "shell/enter_moves_focus.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/query_row_source.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/tool_panel.h"
#include "shell/typed_values.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {

constexpr int kHelpContext = 91003;
// Indexes of TabControlgczx: stock shows copies without a write-off number, the other tab the
// copies that have one.
constexpr int kStockTab = 0;
constexpr int kWrittenOffTab = 1;
// Indexes of PageControlqpll, fixed by the order of addTab: buildEditPage adds the edit page
// before the grid is added.
constexpr int kEditPage = 0;
constexpr int kBrowsePage = 1;

QString rowText(const QSqlQueryModel *model, int row, const QString &field)
{
    // The column is found by field name in the model's header record; a field the model lacks, as
    // after clear, gives an empty string.
    const int column = model->record().indexOf(field);
    return column < 0 ? QString() : model->record(row).value(column).toString();
}

} // namespace

WriteOffSortDialog::WriteOffSortDialog(const QStringList &captions, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formtsgtszxpx"));
    setWindowTitle(QStringLiteral("排序"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(captions);
    // With no captions nothing is current, and sort then sees index -1.
    ComboBox1->setCurrentIndex(captions.isEmpty() ? -1 : 0);
    Button1 = new QPushButton(QStringLiteral("排序"), this);
    Button2 = new QPushButton(QStringLiteral("关闭"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("排序项目"), this));
    layout->addWidget(ComboBox1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    onAction(Button1, &QPushButton::clicked, this, &QDialog::accept);
    onAction(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

WriteOffWindow::WriteOffWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgtszx"), QStringLiteral("图书注销"), parent)
    , m_state(state)
    , m_db(db)
{
    setHelpContext(kHelpContext);
    // The widgets come first: wireCommands attaches the controller to them, and showInitialState
    // writes to StatusBar1 and reads the tabs.
    buildControls();
    wireCommands();
    showInitialState();
}

void WriteOffWindow::buildControls()
{
    buildTools();

    TabControlgczx = new QTabBar(this);
    TabControlgczx->setObjectName(QStringLiteral("TabControlgczx"));
    TabControlgczx->addTab(QStringLiteral("馆藏图书"));
    TabControlgczx->addTab(QStringLiteral("注销图书"));
    body()->addWidget(TabControlgczx);

    PageControlqpll = new QTabWidget(this);
    PageControlqpll->setObjectName(QStringLiteral("PageControlqpll"));
    PageControlqpll->setTabPosition(QTabWidget::South);
    // Called before the grid's addTab, so the edit page is page 0 and the browse page is page 1.
    buildEditPage();

    DBGrid1 = readOnlyGrid(
        PageControlqpll, QStringLiteral("DBGrid1"), QAbstractItemView::ExtendedSelection);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_list = new QSqlQueryModel(this);
    DBGrid1->setModel(m_list);
    PageControlqpll->addTab(DBGrid1, QStringLiteral("浏览"));
    body()->addWidget(PageControlqpll, 1);

    DBNavigator1 = new RecordNavigator(DBGrid1, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    body()->addWidget(DBNavigator1);
    // Moving through the records refreshes the edit fields; showCurrent skips this during an edit.
    connect(DBNavigator1, &RecordNavigator::moved, this, [this] { showCurrent(); });
    const StatusPanels status = makeStatusPanels(this, 1);
    StatusBar1 = status.panels.first();
    layout()->addWidget(status.bar);

    // This runs after buildEditPage, so every line edit of Panelbj already exists.
    auto *enter = new EnterMovesFocus(this);
    for (QLineEdit *e : Panelbj->findChildren<QLineEdit *>())
        enter->watch(e);
}

void WriteOffWindow::buildTools()
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    auto popUp = [](QToolButton *button, QMenu *menu, int less) {
        // Below the button, moved left by its place on the tool bar less a margin.
        const QPoint at = button->mapToGlobal(QPoint(button->x() - less, button->y() + 30));
        menu->popup(at);
    };
    auto add = [&](const QString &caption, const char *icon, const char *name, auto slot) {
        QToolButton *b = tools->addCommand(caption, QString::fromLatin1(name), this,
            std::move(slot), QIcon::fromTheme(QString::fromLatin1(icon)));
        b->setToolTip(caption);
        return b;
    };
    SpeedButtoncx
        = add(QStringLiteral("查询"), "edit-find", "SpeedButtoncx", &WriteOffWindow::query);
    SpeedButtonzx = add(QStringLiteral("注销"), "edit-delete", "SpeedButtonzx",
        [=, this] { popUp(SpeedButtonzx, PopupMenuzx, 40); });
    SpeedButtonhf = add(QStringLiteral("恢复"), "edit-undo", "SpeedButtonhf",
        [=, this] { popUp(SpeedButtonhf, PopupMenuRv, 70); });
    SpeedButtonpx = add(
        QStringLiteral("排序"), "view-sort-ascending", "SpeedButtonpx", &WriteOffWindow::sort);
    SpeedButtonpx->setToolTip(QStringLiteral("排序检索"));
    SpeedButtonPrint = add(
        QStringLiteral("打印"), "document-print", "SpeedButtonPrint", &WriteOffWindow::printList);
    const HelpAndClose helpAndClose = addHelpAndCloseCommands();
    SpeedButtonHelp = helpAndClose.help;
    SpeedButtonClose = helpAndClose.close;
    SpeedButtonHelp->setToolTip(SpeedButtonHelp->text());
    SpeedButtonClose->setToolTip(SpeedButtonClose->text());

    // The pop-up lambdas read PopupMenuzx and PopupMenuRv through this only when clicked, so the
    // menus can be made after the buttons.
    PopupMenuzx = new QMenu(this);
    Nzxcurr = PopupMenuzx->addAction(QStringLiteral("注销当前图书"));
    Nzxselall = PopupMenuzx->addAction(QStringLiteral("批量注销图书"));
    PopupMenuRv = new QMenu(this);
    NRvcurr = PopupMenuRv->addAction(QStringLiteral("恢复当前图书"));
    NRvall = PopupMenuRv->addAction(QStringLiteral("批量图书恢复"));
}

void WriteOffWindow::buildEditPage()
{
    m_editPage = new QWidget(PageControlqpll);
    QWidget *editPage = m_editPage;
    auto *editLayout = new QVBoxLayout(editPage);
    Panelbj = new QWidget(editPage);
    auto *grid = new QGridLayout(Panelbj);
    // Each field takes two grid columns, the caption at col*2 and the edit at col*2+1; only the
    // date, number and reason are editable.
    auto field = [&](const QString &caption, const char *name, int row, int col, bool editable) {
        auto *e = new QLineEdit(Panelbj);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(!editable);
        grid->addWidget(new QLabel(caption, Panelbj), row, col * 2);
        grid->addWidget(e, row, col * 2 + 1);
        return e;
    };
    DBEditssh = field(QStringLiteral("索书号"), "DBEditssh", 0, 0, false);
    DBEditisbn = field(QStringLiteral("ISBN号"), "DBEditisbn", 0, 1, false);
    DBEdittitle = field(QStringLiteral("书名"), "DBEdittitle", 1, 0, false);
    DBEditdyzrz = field(QStringLiteral("第一责任者"), "DBEditdyzrz", 1, 1, false);
    DBEditzxrq = field(QStringLiteral("注销日期"), "DBEditzxrq", 2, 0, true);
    useDateMask(DBEditzxrq, QLatin1Char(' '));
    DBEdittxmbh = field(QStringLiteral("财产登记号"), "DBEdittxmbh", 2, 1, false);
    DBEditzxh = field(QStringLiteral("注销号"), "DBEditzxh", 3, 0, true);
    DBEditzxyy = field(QStringLiteral("注销原因"), "DBEditzxyy", 3, 1, true);
    editLayout->addWidget(Panelbj);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Buttonyes = new QPushButton(QStringLiteral("确定(&Y)"), editPage);
    Buttonyes->setObjectName(QStringLiteral("Buttonyes"));
    Buttonno = new QPushButton(QStringLiteral("取消"), editPage);
    Buttonno->setObjectName(QStringLiteral("Buttonno"));
    buttons->addWidget(Buttonyes);
    buttons->addWidget(Buttonno);
    editLayout->addLayout(buttons);
    editLayout->addStretch();
    PageControlqpll->addTab(editPage, QStringLiteral("编辑"));
}

void WriteOffWindow::wireCommands()
{
    // The controller reads rows through readRows and shows them through showRow, with TXMBH as the
    // row key.
    QueryRowSetup rows {
        .keyField = QStringLiteral("TXMBH"),
        .homeTable = QStringLiteral("TSG_TXM"),
        .read = [this] { readRows(); },
        .show = [this](int row) { showRow(row); },
    };
    // Writing off is the only edit; it is written by the catalogue's own service.
    m_controller = new BrowseEditController(
        std::make_unique<QueryModelRowSource>(m_db, m_list, std::move(rows)), this,
        { .writerKey = QStringLiteral("TXMBH"), .writer = [this] { return writeOff(); } });
    m_controller->attachGrid(DBGrid1);
    // The edit page is held while a copy is being written off.
    m_controller->attachTabs(PageControlqpll, m_editPage);
    m_controller->attachCommands(nullptr, nullptr, nullptr, Buttonyes, Buttonno);
    // Panelbj is enabled only during an edit, and the navigator and the tab bar only while
    // browsing.
    m_controller->enableWhileEditing(Panelbj);
    m_controller->enableWhileBrowsing(DBNavigator1);
    m_controller->enableWhileBrowsing(TabControlgczx);
    m_controller->setEditKeys(false, true);

    onAction(Nzxcurr, &QAction::triggered, this, &WriteOffWindow::writeOffCurrent);
    onAction(Nzxselall, &QAction::triggered, this, &WriteOffWindow::writeOffBatch);
    onAction(NRvcurr, &QAction::triggered, this, &WriteOffWindow::restoreCurrent);
    onAction(NRvall, &QAction::triggered, this, &WriteOffWindow::restoreBatch);
    onAction(Buttonyes, &QPushButton::clicked, this, &WriteOffWindow::save);
    onAction(Buttonno, &QPushButton::clicked, this, &WriteOffWindow::cancel);
    onAction(TabControlgczx, &QTabBar::currentChanged, this, &WriteOffWindow::tabChanged);
    onAction(PageControlqpll, &QTabWidget::currentChanged, this, &WriteOffWindow::pagesChanged);
    // A click moves the current row, which the edit page shows unless an edit is open.
    onAction(DBGrid1, &QTableView::clicked, this, [this] { showCurrent(); });
}

BrowseEditController::WriteOutcome WriteOffWindow::writeOff()
{
    const QString barcode = DBEdittxmbh->text();
    const std::optional<QVariant> date
        = checkedDate(DBEditzxrq, QStringLiteral("注销日期"), DBEditzxrq->text());
    // A date that checkedDate does not accept ends the write with the default outcome, and nothing
    // is written.
    if (!date)
        return BrowseEditController::WriteOutcome {};
    // The number and reason go as typed; writeOffCopy trims the number only to check it.
    const WriteoffEntry entry { DBEditzxh->text(), dateFromField(*date), DBEditzxyy->text() };
    const WriteoffOutcome outcome = writeOffCopy(m_db, barcode, entry);
    if (outcome.status != WriteoffOutcome::Status::Done) {
        tellFailure(outcome);
        // On a refusal the message is shown and focus goes to the number field.
        DBEditzxh->setFocus();
        return BrowseEditController::WriteOutcome {};
    }
    // On success the copy's barcode, the value of the writer key TXMBH, goes back with the
    // outcome.
    return BrowseEditController::WriteOutcome { true, barcode, {} };
}

void WriteOffWindow::showInitialState()
{
    ToolPanel *tools = toolPanel();
    const IniFile ini(m_state.settingsFile());
    // Only the sort caption is restored; no statement is set, so the list stays empty until a
    // query or a sort.
    showSortCaption(
        ini.readString(kWriteoffSection, QStringLiteral("PXFSC"), QStringLiteral("登记号")));
    updateButtons();
    tools->LayoutToolPanel(false);
    resize(760, 480);
}

void WriteOffWindow::showSortCaption(const QString &caption)
{
    StatusBar1->setText(QStringLiteral("排序方式：") + caption);
}

void WriteOffWindow::setListStatement(const BuiltStatement &statement)
{
    m_statement = statement;
    reread();
}

void WriteOffWindow::reread()
{
    // select reads through the row source, whose read is readRows, and the buttons then follow the
    // rows shown.
    m_controller->select();
    updateButtons();
}

void WriteOffWindow::readRows()
{
    // Without a statement the list is cleared, and applyFilter still runs to clear the current
    // row.
    if (!m_statement) {
        m_list->clear();
    } else {
        fillListModel(m_list, m_db, m_statement->sql, m_statement->values);
        QList<GridColumn> columns;
        for (const WriteoffListColumn &c : kWriteoffListColumns)
            columns << GridColumn { QString::fromLatin1(c.field), QString::fromUtf8(c.caption),
                c.width };
        applyGridColumns(DBGrid1, columns);
        // The saved column layout is applied only while the browse page is up; pagesChanged
        // applies it when that page is entered.
        if (PageControlqpll->currentIndex() == kBrowsePage) {
            const IniFile ini(m_state.settingsFile());
            applyCaptionedColumnLayout(
                ini.readString(kWriteoffSection, QStringLiteral("LLNAME")), DBGrid1);
        }
    }
    applyFilter();
}

void WriteOffWindow::applyFilter()
{
    const bool writtenOff = TabControlgczx->currentIndex() == kWrittenOffTab;
    int first = -1;
    for (int r = 0; r < m_list->rowCount(); ++r) {
        const bool hasNumber = !rowText(m_list, r, QStringLiteral("ZXNO")).isEmpty();
        // A row is shown when having a ZXNO matches the tab, so the stock tab shows only rows with
        // an empty number. The first row shown becomes current, or none when every row is hidden.
        const bool shown = hasNumber == writtenOff;
        DBGrid1->setRowHidden(r, !shown);
        if (shown && first < 0)
            first = r;
    }
    DBGrid1->clearSelection();
    DBGrid1->setCurrentIndex(first < 0 ? QModelIndex() : m_list->index(first, 0));
    DBNavigator1->refresh();
}

int WriteOffWindow::shownRows() const
{
    int rows = 0;
    for (int r = 0; r < m_list->rowCount(); ++r)
        rows += DBGrid1->isRowHidden(r) ? 0 : 1;
    return rows;
}

QStringList WriteOffWindow::shownBarcodes() const
{
    QStringList barcodes;
    for (int r = 0; r < m_list->rowCount(); ++r)
        if (!DBGrid1->isRowHidden(r))
            barcodes << rowText(m_list, r, QStringLiteral("TXMBH"));
    return barcodes;
}

QStringList WriteOffWindow::selectedBarcodes() const
{
    QList<int> rows;
    for (const QModelIndex &index : DBGrid1->selectionModel()->selectedRows())
        if (!DBGrid1->isRowHidden(index.row()))
            rows << index.row();
    // Rows are put in list order, so a batch numbers its copies in the order the grid shows them,
    // not the order they were picked; hidden rows in the selection are left out.
    std::sort(rows.begin(), rows.end());
    QStringList barcodes;
    for (const int r : std::as_const(rows))
        barcodes << rowText(m_list, r, QStringLiteral("TXMBH"));
    return barcodes;
}

QString WriteOffWindow::currentBarcode() const
{
    const QModelIndex current = DBGrid1->currentIndex();
    // A hidden current row counts as none.
    if (!current.isValid() || DBGrid1->isRowHidden(current.row()))
        return {};
    return rowText(m_list, current.row(), QStringLiteral("TXMBH"));
}

void WriteOffWindow::updateButtons()
{
    const bool stock = TabControlgczx->currentIndex() == kStockTab;
    const bool hasRows = shownRows() > 0;
    // Writing off is offered only on the stock tab and restoring only on the written-off tab, each
    // only when a row is shown; printing needs the written-off tab and a statement.
    SpeedButtonzx->setEnabled(stock && hasRows);
    SpeedButtonhf->setEnabled(!stock && hasRows);
    SpeedButtonPrint->setEnabled(!stock && m_statement.has_value());
}

void WriteOffWindow::showCurrent()
{
    // During an edit the fields hold the operator's input, so they are not overwritten.
    if (!m_controller->isEditing())
        showRow(m_controller->currentRow());
}

void WriteOffWindow::showRow(int row)
{
    const std::pair<QLineEdit *, const char *> edits[]
        = { { DBEditssh, "SSH" }, { DBEditisbn, "ISBN" }, { DBEdittitle, "TITLE" },
              { DBEditdyzrz, "DYZRZ" }, { DBEditzxrq, "ZXDATE" }, { DBEdittxmbh, "TXMBH" },
              { DBEditzxh, "ZXNO" }, { DBEditzxyy, "ZXREASON" } };
    for (const auto &[edit, name] : edits)
        edit->setText(row < 0 ? QString() : rowText(m_list, row, QLatin1String(name)));
}

void WriteOffWindow::pagesChanged(int page)
{
    // The controller holds the edit page while a copy is being written off.
    if (m_controller->isEditing() && page != kEditPage)
        return;
    // Leaving the browse page stores the grid's column layout under LLNAME, and entering it
    // applies the stored one; both happen only once a statement exists.
    if (m_lastPage == kBrowsePage && page != kBrowsePage && m_statement)
        saveSettings(this, m_state.settingsFile(),
            IniChanges().setString(
                kWriteoffSection, QStringLiteral("LLNAME"), currentCaptionedColumnLayout(DBGrid1)));
    if (page == kBrowsePage && m_statement)
        applyCaptionedColumnLayout(
            IniFile(m_state.settingsFile()).readString(kWriteoffSection, QStringLiteral("LLNAME")),
            DBGrid1);
    m_lastPage = page;
    if (page == kEditPage)
        showCurrent();
}

void WriteOffWindow::tabChanged(int)
{
    // An open edit is cancelled before rows are hidden, since its row may go out of view.
    m_controller->cancel();
    applyFilter();
    updateButtons();
    showCurrent();
}

void WriteOffWindow::query()
{
    // The dialog fills m_list itself, as the target named in the request.
    m_list->clear();
    const CopyQueryRequest request { kWriteoffQueryExcludeFields, QStringLiteral("TSG_TSGC"),
        m_list };
    WriteOffConditionDialog dialog(m_state, m_db, request, this);
    Interaction::current().exec(dialog);
    // The copy the operator picked in the result grid, read before the list is read again.
    const QVariant picked = dialog.pickedRecord().value(QStringLiteral("TXMBH"));
    m_statement = dialog.statement();
    // The list is read again with the new statement through the controller, given the picked
    // copy's TXMBH.
    m_controller->reselect(QStringLiteral("TXMBH"), picked);
    updateButtons();
}

QString WriteOffWindow::currentCopy()
{
    // The edit page comes up first, so the copy's fields are in view for the question or the edit
    // that follows.
    PageControlqpll->setCurrentIndex(kEditPage);
    const QString barcode = currentBarcode();
    // A copy deleted since the list was read is left alone.
    if (barcode.isEmpty()
        || !scalar(m_db, QStringLiteral("SELECT 1 FROM TSG_TXM WHERE TXMBH = ?"), { barcode })
                .isValid())
        return {};
    return barcode;
}

void WriteOffWindow::tellFailure(const WriteoffOutcome &outcome)
{
    // A Done outcome stays silent; a refusal's message is shown with the information icon.
    if (outcome.status != WriteoffOutcome::Status::Done)
        showMessage(this, outcome.message, MessageIcon::Information);
}

void WriteOffWindow::writeOffCurrent()
{
    const QString barcode = currentCopy();
    if (barcode.isEmpty())
        return;
    // The fields are filled from the row before the edit starts; if the controller does not start
    // it, nothing else changes.
    showCurrent();
    if (!m_controller->edit())
        return;
    // The work date is put in as the write-off date once the edit has started.
    DBEditzxrq->setText(dateText(m_state.WorkDate));
    DBEditzxh->setFocus();
}

void WriteOffWindow::save()
{
    PageControlqpll->setCurrentIndex(kEditPage);
    if (m_controller->post())
        updateButtons();
}

void WriteOffWindow::cancel()
{
    PageControlqpll->setCurrentIndex(kEditPage);
    m_controller->cancel();
}

void WriteOffWindow::writeOffBatch()
{
    QStringList barcodes = selectedBarcodes();
    // Fewer than two selected rows mean the whole list: the operator says so first.
    if (barcodes.size() < 2) {
        barcodes = shownBarcodes();
        if (barcodes.isEmpty() || !askYesNo(this, batchWriteoffQuestion(int(barcodes.size()))))
            return;
    }
    QSqlDatabase db = m_db;
    WriteoffBatchRequest request;
    request.rowCount = int(barcodes.size());
    // The number limit is read once and given to both the dialog and writeOffCopies, so both check
    // the same length.
    request.numberMaxLength = writeoffNumberMaxLength(db);
    // The dialog checks a range against stored numbers through this lambda, which holds its own
    // copy of the database handle.
    request.usedNumber
        = [db](const QStringList &numbers) { return usedWriteoffNumber(db, numbers); };
    const WriteoffBatchResult result = BatchWriteOffDialog::run(request, this);
    if (!result.confirmed)
        return;
    // writeOffCopies checks lent copies and numbers again before writing, and the copies take the
    // work date; the list is read again whatever the outcome.
    const WriteoffOutcome outcome = writeOffCopies(
        db, barcodes, result.firstNumber, m_state.WorkDate, result.reason, request.numberMaxLength);
    tellFailure(outcome);
    reread();
}

void WriteOffWindow::restoreCurrent()
{
    const QString barcode = currentCopy();
    if (barcode.isEmpty())
        return;
    if (!askYesNo(this, restoreCopyQuestion(barcode)))
        return;
    const WriteoffOutcome outcome = restoreCopies(m_db, { barcode });
    tellFailure(outcome);
    reread();
}

void WriteOffWindow::restoreBatch()
{
    QStringList barcodes = selectedBarcodes();
    // Unlike a batch write-off, a single selected row is restored alone; only an empty selection
    // means the whole list.
    if (barcodes.isEmpty()) {
        barcodes = shownBarcodes();
        if (barcodes.isEmpty() || !askYesNo(this, batchRestoreQuestion(int(barcodes.size()))))
            return;
    }
    const WriteoffOutcome outcome = restoreCopies(m_db, barcodes);
    tellFailure(outcome);
    // Grid repaints are held while the list is read again and rows are hidden.
    DBGrid1->setUpdatesEnabled(false);
    reread();
    DBGrid1->setUpdatesEnabled(true);
}

void WriteOffWindow::sort()
{
    // The captions of the grid's columns in their order, all but the last.
    QList<GridColumn> columns = gridColumns(DBGrid1);
    if (columns.isEmpty())
        for (const WriteoffListColumn &c : kWriteoffListColumns)
            columns << GridColumn { QString::fromLatin1(c.field), QString::fromUtf8(c.caption),
                c.width };
    if (!columns.isEmpty())
        columns.removeLast();
    QStringList captions;
    for (const GridColumn &c : std::as_const(columns))
        captions << c.title;
    WriteOffSortDialog dialog(captions, this);
    const bool sorted = Interaction::current().exec(dialog) == QDialog::Accepted;
    const int chosen = dialog.ComboBox1->currentIndex();
    // `chosen` indexes `columns`, which is in the same order as the captions.
    const QString field = chosen >= 0 ? columns.at(chosen).field : QString();
    if (sorted && chosen >= 0) {
        // A field the sort statement refuses leaves the list and m_sortCaption as they were.
        if (const auto sql = writeoffSortStatement(m_db, field)) {
            setListStatement({ *sql, {} });
            m_sortCaption = columns.at(chosen).title;
        }
    }
    showSortCaption(m_sortCaption);
    // The settings are written on every close of the dialog: PXFS takes the chosen field even when
    // no sort was run, and PXFSC takes the caption last applied.
    saveSettings(this, m_state.settingsFile(),
        IniChanges()
            .setString(kWriteoffSection, QStringLiteral("PXFS"), field)
            .setString(kWriteoffSection, QStringLiteral("PXFSC"), m_sortCaption));
}

void WriteOffWindow::printList()
{
    // Printing needs a statement, set by a query or a sort.
    if (!m_statement)
        return;
    WrittenOffPrintDialog dialog(m_state, m_db, this);
    Interaction::current().exec(dialog);
}

void WriteOffWindow::keyPressEvent(QKeyEvent *event)
{
    // F3 runs the query like its button, and only while the button is enabled.
    if (event->key() == Qt::Key_F3 && SpeedButtoncx->isEnabled()) {
        SpeedButtoncx->click(); // told like the button's own failures
        return;
    }
    FeatureWindow::keyPressEvent(event);
}

} // namespace lectora
