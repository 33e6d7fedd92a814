/*
 * Runs the periodical write-off window. A tab bar chooses held or written-off volumes; beneath it,
 * an edit page of read-only fields and a browse grid share one query model that lists the tab's
 * volumes. reread() reloads the whole tab and shows the current row in the fields, while query()
 * narrows the list through the query-builder dialog. Writing off one volume enters a writing
 * state, in which only the number, date and reason fields and "确定"/"取消" are live. Batch write-off
 * and batch restore act on the selected rows or, after a question, on the whole list, and every
 * change ends with reread().
 */
#include "volume_write_off_window.h"

#include "catalog/batch_write_off_dialog.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/date_mask.h"
#include "shell/enter_moves_focus.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/tool_panel.h"
#include "shell/typed_values.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora::periodicals {

namespace {

constexpr int kVolumeWriteOffHelpContext = 91006;
// These indexes follow the order in which buildPages adds the pages: the edit page first, then the
// grid.
constexpr int kEditPage = 0;
constexpr int kBrowsePage = 1;
// The ini section in which the browse grid's column layout is stored under LLNAME.
const QString kVolumeWriteOffSection = QStringLiteral("TSGQKZX");
// Caret-delimited TSG_QKBM fields that are kept out of the query dialog. The same list is passed
// to the request and to loadQueryFields.
const QString kExcludedFields
    = QStringLiteral("^BBBC^BJB^BMRQ^CGSJH^CKN^DGYEAR^FLH^FZ^HDCS^KB^QKLX^RKSJH^TKN^WXZS^XGSJ^"
                     "YFDH^ZRZ^ZRZDW^");

const QList<GridColumn> &listColumns()
{
    // Built once and shared by reread() and query(). The names must match the columns of
    // volumeListStatement.
    static const QList<GridColumn> columns {
        { QStringLiteral("SKH"), QStringLiteral("索刊号"), 100 },
        { QStringLiteral("TITLE"), QStringLiteral("题名"), 160 },
        { QStringLiteral("CN"), QStringLiteral("统一刊号"), 90 },
        { QStringLiteral("FTITLE"), QStringLiteral("副题名"), 100 },
        { QStringLiteral("ISSN"), QStringLiteral("ISSN"), 90 },
        { QStringLiteral("HDXH"), QStringLiteral("合刊序号"), 60 },
        { QStringLiteral("BINDBH"), QStringLiteral("登记号(条码)"), 130 },
        { QStringLiteral("NF"), QStringLiteral("年份"), 50 },
        { QStringLiteral("JH"), QStringLiteral("卷期"), 50 },
        { QStringLiteral("QH"), QStringLiteral("期"), 80 },
        { QStringLiteral("DGDJ"), QStringLiteral("价格"), 70 },
        { QStringLiteral("QQH"), QStringLiteral("缺期号"), 80 },
        { QStringLiteral("ZXDATE"), QStringLiteral("注销日期"), 80 },
        { QStringLiteral("ZXNO"), QStringLiteral("注销号"), 80 },
        { QStringLiteral("ZXREASON"), QStringLiteral("注销原因"), 120 },
    };
    return columns;
}

} // namespace

VolumeWriteOffQueryDialog::VolumeWriteOffQueryDialog(
    const AppState &state, QSqlDatabase db, VolumeTab tab, QSqlQueryModel *target, QWidget *parent)
    : QueryBuilderDialog(QueryDialogLook { .objectName = QStringLiteral("Formtsgqkzxquery"),
                             .pubDir = state.PubDir,
                             .okFromStart = true,
                             .centredTitles = false,
                             .doubleClickAccepts = false },
        QueryRequest { .dictTable = QStringLiteral("TSG_QKBM"),
            .fromTable = QStringLiteral("tsg_qkbm"),
            .excludeFields = kExcludedFields },
        target, db, parent)
    , m_tab(tab)
{
    // Only TSG_QKBM fields are offered, because the conditions are placed on the title side of the
    // join.
    offerFields(loadQueryFields(db, QStringLiteral("TSG_QKBM"), kExcludedFields));
}

BuiltStatement VolumeWriteOffQueryDialog::buildStatement(const QStringList &allowedFields)
{
    // The dialog's search therefore runs the joined volume query for this tab, not a plain table
    // query, with fields limited to allowedFields.
    return volumeListStatement(m_db, m_tab, conditions().conditions(), allowedFields);
}

VolumeWriteOffWindow::VolumeWriteOffWindow(QSqlDatabase db, const AppState &state, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgqkzx"), QStringLiteral("期刊注销 "), parent)
    , m_db(db)
    , m_state(state)
    , m_list(new QSqlQueryModel(this))
{
    setHelpContext(kVolumeWriteOffHelpContext);
    // The order matters: the tab and write-off lambdas need the buttons, setWriting needs the page
    // widgets, and tabChanged both enables the buttons and loads the first list.
    buildTools();
    buildPages();
    wireCommands();
    setWriting(false);
    tabChanged();
    resize(780, 520);
}

// The commands; "注销" and "恢复" open their menus under the button.
void VolumeWriteOffWindow::buildTools()
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    // Opens the menu at the button's lower-left corner.
    auto popUp = [](QToolButton *button, QMenu *menu) {
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    };
    auto add = [&](const QString &caption, const char *icon, const char *name, auto slot) {
        return tools->addCommand(caption, QString::fromLatin1(name), this, std::move(slot),
            QIcon::fromTheme(QString::fromLatin1(icon)));
    };
    SpeedButtoncx
        = add(QStringLiteral("查询"), "edit-find", "SpeedButtoncx", &VolumeWriteOffWindow::query);
    // The lambdas read the menu members through `this` at click time, so the menus can be created
    // after the buttons.
    SpeedButtonzx = add(QStringLiteral("注销"), "edit-delete", "SpeedButtonzx",
        [=, this] { popUp(SpeedButtonzx, PopupMenuzx); });
    SpeedButtonhf = add(QStringLiteral("恢复"), "edit-undo", "SpeedButtonhf",
        [=, this] { popUp(SpeedButtonhf, PopupMenuRv); });
    const HelpAndClose helpAndClose = addHelpAndCloseCommands();
    SpeedButtonHelp = helpAndClose.help;
    SpeedButtonClose = helpAndClose.close;
    tools->LayoutToolPanel(false);
    PopupMenuzx = new QMenu(this);
    QAction *current = PopupMenuzx->addAction(QStringLiteral("注销当前期刊"));
    QAction *batch = PopupMenuzx->addAction(QStringLiteral("批量注销期刊"));
    PopupMenuRv = new QMenu(this);
    QAction *restoreOne = PopupMenuRv->addAction(QStringLiteral("恢复当前期刊"));
    QAction *restoreAll = PopupMenuRv->addAction(QStringLiteral("批量恢复期刊"));
    onAction(current, &QAction::triggered, this, &VolumeWriteOffWindow::writeOffCurrent);
    onAction(batch, &QAction::triggered, this, &VolumeWriteOffWindow::writeOffBatch);
    onAction(restoreOne, &QAction::triggered, this, &VolumeWriteOffWindow::restoreCurrent);
    onAction(restoreAll, &QAction::triggered, this, &VolumeWriteOffWindow::restoreBatch);
}

// The tabs of holdings and written-off volumes; the volume's fields and the list below them.
void VolumeWriteOffWindow::buildPages()
{
    // Index 0 is the held tab and index 1 the written-off tab, as tab() and setTab() expect.
    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->addTab(QStringLiteral("馆藏期刊"));
    TabControl1->addTab(QStringLiteral("注销期刊"));
    body()->addWidget(TabControl1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    auto *editPage = new QWidget(PageControl1);
    auto *grid = new QGridLayout(editPage);
    // Each edit starts read-only and carries a "field" property naming its list column.
    // showCurrent fills every child QLineEdit that has one.
    auto field = [&](const QString &caption, const QString &name, int row, int col) {
        auto *e = new QLineEdit(editPage);
        e->setObjectName(QStringLiteral("DBEdit") + name);
        e->setReadOnly(true);
        e->setProperty("field", name);
        grid->addWidget(new QLabel(caption, editPage), row, col * 2);
        grid->addWidget(e, row, col * 2 + 1);
        return e;
    };
    m_shown << field(QStringLiteral("索刊号"), QStringLiteral("SKH"), 0, 0)
            << field(QStringLiteral("题名"), QStringLiteral("TITLE"), 0, 1)
            << field(QStringLiteral("合订序号"), QStringLiteral("HDXH"), 1, 0)
            << field(QStringLiteral("登记号(条码)"), QStringLiteral("BINDBH"), 1, 1)
            << field(QStringLiteral("统一刊号"), QStringLiteral("CN"), 2, 0)
            << field(QStringLiteral("副题名"), QStringLiteral("FTITLE"), 2, 1)
            << field(QStringLiteral("ISSN"), QStringLiteral("ISSN"), 3, 0)
            << field(QStringLiteral("年"), QStringLiteral("NF"), 3, 1)
            << field(QStringLiteral("卷期"), QStringLiteral("JH"), 4, 0)
            << field(QStringLiteral("期"), QStringLiteral("QH"), 4, 1)
            << field(QStringLiteral("缺期"), QStringLiteral("QQH"), 5, 0);
    // The three write-off edits are kept separately because setWriting makes only these writable.
    DBEditZXNO = field(QStringLiteral("注销号"), QStringLiteral("ZXNO"), 6, 0);
    DBEditZXDATE = field(QStringLiteral("注销日期"), QStringLiteral("ZXDATE"), 6, 1);
    DBEditZXREASON = field(QStringLiteral("注销原因"), QStringLiteral("ZXREASON"), 7, 0);
    // Twenty characters, the same limit the batch dialog is given for write-off numbers.
    DBEditZXNO->setMaxLength(20);
    DBEditZXREASON->setMaxLength(60);
    useDateMask(DBEditZXDATE, QLatin1Char(' '));
    Buttonyes = new QPushButton(QStringLiteral("确定(&Y)"), editPage);
    Buttonyes->setObjectName(QStringLiteral("Buttonyes"));
    Buttonno = new QPushButton(QStringLiteral("取消"), editPage);
    Buttonno->setObjectName(QStringLiteral("Buttonno"));
    Buttonno->setShortcut(Qt::Key_Escape);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Buttonyes);
    buttons->addWidget(Buttonno);
    grid->addLayout(buttons, 8, 0, 1, 4);
    grid->setRowStretch(9, 1);
    PageControl1->addTab(editPage, QStringLiteral("编辑"));

    // Extended selection allows several rows, which is what selectedVolumes and the batch commands
    // act on.
    DBGrid1 = readOnlyGrid(
        PageControl1, QStringLiteral("DBGrid1"), QAbstractItemView::ExtendedSelection);
    DBGrid1->setModel(m_list);
    PageControl1->addTab(DBGrid1, QStringLiteral("浏览"));
    body()->addWidget(PageControl1, 1);
    DBNavigator1 = new RecordNavigator(DBGrid1, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    body()->addWidget(DBNavigator1);
}

void VolumeWriteOffWindow::wireCommands()
{
    auto *enter = new EnterMovesFocus(this);
    // Enter steps through the three writable edits only.
    for (QLineEdit *e : { DBEditZXNO, DBEditZXDATE, DBEditZXREASON })
        enter->watch(e);
    onAction(Buttonyes, &QPushButton::clicked, this, &VolumeWriteOffWindow::confirmWriteoff);
    onAction(Buttonno, &QPushButton::clicked, this, &VolumeWriteOffWindow::cancelWriteoff);
    onAction(TabControl1, &QTabBar::currentChanged, this, &VolumeWriteOffWindow::tabChanged);
    onAction(PageControl1, &QTabWidget::currentChanged, this, &VolumeWriteOffWindow::pageChanged);
    // showCurrent ignores the call while writing, so the typed values survive.
    onAction(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this] { showCurrent(); });
}

VolumeWriteOffWindow::~VolumeWriteOffWindow() = default;

VolumeTab VolumeWriteOffWindow::tab() const
{
    // Any index other than 1 counts as the held tab.
    return TabControl1->currentIndex() == 1 ? VolumeTab::WrittenOff : VolumeTab::Holdings;
}

void VolumeWriteOffWindow::setTab(VolumeTab tab)
{
    TabControl1->setCurrentIndex(tab == VolumeTab::WrittenOff ? 1 : 0);
}

void VolumeWriteOffWindow::reread()
{
    // No conditions are given, so any earlier query result is replaced by the whole tab.
    const BuiltStatement statement = volumeListStatement(m_db, tab());
    m_list->setQuery(execScrollableSql(m_db, statement.sql, statement.values));
    // Every row is fetched, so rowCount() covers the full list that allVolumes and the batch
    // question rely on.
    fetchAllRows(*m_list);
    applyGridColumns(DBGrid1, listColumns());
    // The price column is found by name in the record, not by its position.
    DBGrid1->setItemDelegateForColumn(
        m_list->record().indexOf(QStringLiteral("DGDJ")), new MoneyDelegate(DBGrid1));
    // applyGridColumns has just reset the widths, so the saved browse layout is applied again.
    if (PageControl1->currentIndex() == kBrowsePage)
        pageChanged();
    // On an empty list no row is selected, and showCurrent clears every field.
    if (m_list->rowCount() > 0)
        DBGrid1->selectRow(0);
    showCurrent();
}

void VolumeWriteOffWindow::showCurrent()
{
    if (m_writing)
        return;
    const int row = DBGrid1->currentIndex().row();
    // Row -1 yields an empty record whose values convert to empty text, so every field is blanked.
    const QSqlRecord record = row >= 0 ? m_list->record(row) : QSqlRecord();
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        const QString name = e->property("field").toString();
        if (!name.isEmpty())
            e->setText(record.value(name).toString());
    }
}

void VolumeWriteOffWindow::setWriting(bool writing)
{
    m_writing = writing;
    Buttonyes->setEnabled(writing);
    Buttonno->setEnabled(writing);
    for (QLineEdit *e : { DBEditZXNO, DBEditZXDATE, DBEditZXREASON })
        e->setReadOnly(!writing);
    // The grid and navigator are frozen so the current row, which confirmWriteoff writes to,
    // cannot change mid-edit.
    DBNavigator1->setEnabled(!writing);
    DBGrid1->setEnabled(!writing);
    if (writing)
        DBEditZXNO->setFocus();
}

void VolumeWriteOffWindow::tabChanged()
{
    // A half-typed write-off is dropped before the list changes under it.
    if (m_writing)
        cancelWriteoff();
    const bool held = tab() == VolumeTab::Holdings;
    SpeedButtonzx->setEnabled(held);
    SpeedButtonhf->setEnabled(!held);
    reread();
}

void VolumeWriteOffWindow::pageChanged()
{
    IniFile ini(m_state.settingsFile());
    // Entering the browse page restores the saved layout, or 100 pixels per column if none is
    // saved. Leaving it saves the layout and refreshes the fields.
    if (PageControl1->currentIndex() == kBrowsePage) {
        const QString saved = ini.readString(kVolumeWriteOffSection, QStringLiteral("LLNAME"));
        if (saved.isEmpty())
            for (int c = 0; c < m_list->columnCount(); ++c)
                DBGrid1->setColumnWidth(c, 100);
        else
            applyCaptionedColumnLayout(saved, DBGrid1);
    } else {
        saveSettings(this, m_state.settingsFile(),
            IniChanges().setString(kVolumeWriteOffSection, QStringLiteral("LLNAME"),
                currentCaptionedColumnLayout(DBGrid1)));
        showCurrent();
    }
}

void VolumeWriteOffWindow::keyPressEvent(QKeyEvent *event)
{
    // F3 acts as the "查询" button.
    if (event->key() == Qt::Key_F3) {
        SpeedButtoncx->click(); // told like the button's own failures
        return;
    }
    // Delete opens the write-off menu only on the held tab and only when no write-off is being
    // typed.
    if (event->key() == Qt::Key_Delete && !m_writing && SpeedButtonzx->isEnabled()) {
        PopupMenuzx->popup(SpeedButtonzx->mapToGlobal(QPoint(0, SpeedButtonzx->height())));
        return;
    }
    FeatureWindow::keyPressEvent(event);
}

std::optional<VolumeKey> VolumeWriteOffWindow::currentVolume() const
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0)
        return std::nullopt;
    const QSqlRecord r = m_list->record(row);
    return VolumeKey { r.value(QStringLiteral("RKSJH")).toString(),
        r.value(QStringLiteral("HDXH")).toInt() };
}

QList<VolumeKey> VolumeWriteOffWindow::selectedVolumes() const
{
    QList<VolumeKey> keys;
    for (const QModelIndex &index : DBGrid1->selectionModel()->selectedRows()) {
        const QSqlRecord r = m_list->record(index.row());
        keys << VolumeKey { r.value(QStringLiteral("RKSJH")).toString(),
            r.value(QStringLiteral("HDXH")).toInt() };
    }
    return keys;
}

QList<VolumeKey> VolumeWriteOffWindow::allVolumes() const
{
    QList<VolumeKey> keys;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QSqlRecord r = m_list->record(row);
        keys << VolumeKey { r.value(QStringLiteral("RKSJH")).toString(),
            r.value(QStringLiteral("HDXH")).toInt() };
    }
    return keys;
}

void VolumeWriteOffWindow::query()
{
    if (m_writing)
        return;
    // The dialog writes its result into m_list, the same model the grid shows.
    VolumeWriteOffQueryDialog dialog(m_state, m_db, tab(), m_list, this);
    Interaction::current().exec(dialog);
    if (!dialog.isOpen()) {
        // "取消" lists every volume of the tab again.
        reread();
        return;
    }
    // The column captions and widths are applied again to the list the dialog left in m_list.
    applyGridColumns(DBGrid1, listColumns());
    // The volume the operator picked in the result grid.
    const QSqlRecord picked = dialog.pickedRecord();
    int row = 0;
    // The row is matched on RKSJH and HDXH; an empty pick or no match selects row 0.
    for (int r = 0; r < m_list->rowCount() && !picked.isEmpty(); ++r) {
        const QSqlRecord listed = m_list->record(r);
        if (listed.value(QStringLiteral("RKSJH")) == picked.value(QStringLiteral("RKSJH"))
            && listed.value(QStringLiteral("HDXH")) == picked.value(QStringLiteral("HDXH"))) {
            row = r;
            break;
        }
    }
    if (m_list->rowCount() > 0)
        DBGrid1->selectRow(row);
    showCurrent();
}

void VolumeWriteOffWindow::writeOffCurrent()
{
    // The edit page is shown even when the command is refused.
    PageControl1->setCurrentIndex(kEditPage);
    // Refused on the written-off tab and on an empty list.
    if (tab() != VolumeTab::Holdings || !currentVolume())
        return;
    setWriting(true);
    // The work date is offered as the default; the operator may change it before confirming.
    DBEditZXDATE->setText(dateText(m_state.WorkDate));
}

void VolumeWriteOffWindow::confirmWriteoff()
{
    if (!m_writing)
        return;
    const QString number = DBEditZXNO->text().trimmed();
    if (number.isEmpty()) {
        showMessage(this, QStringLiteral("注销号为空，不能注销！    "), MessageIcon::Information);
        DBEditZXNO->setFocus();
        return;
    }
    const std::optional<VolumeKey> volume = currentVolume();
    if (!volume)
        return;
    // The date as typed: blank stays blank, anything not a date is refused.
    const std::optional<QVariant> date
        = checkedDate(DBEditZXDATE, QStringLiteral("注销日期"), DBEditZXDATE->text());
    if (!date)
        return;
    // One volume is written off through the batch call, with single-element lists.
    writeOffVolumes(m_db, { *volume }, { number }, dateFromField(*date), DBEditZXREASON->text());
    // Writing is ended before reread, because showCurrent would otherwise skip the refresh.
    setWriting(false);
    reread();
}

void VolumeWriteOffWindow::cancelWriteoff()
{
    setWriting(false);
    // The row's stored values replace whatever was typed.
    showCurrent();
}

void VolumeWriteOffWindow::writeOffBatch()
{
    if (m_writing || tab() != VolumeTab::Holdings)
        return;
    QList<VolumeKey> volumes = selectedVolumes();
    // Fewer than two selected rows mean the whole list: the operator says so first.
    if (volumes.size() < 2) {
        // For example, 1 row selected out of 30 asks about all 30; an empty list does nothing.
        volumes = allVolumes();
        if (volumes.isEmpty() || !askYesNo(this, wholeListWriteoffQuestion(int(volumes.size()))))
            return;
    }
    WriteoffBatchRequest request;
    request.rowCount = int(volumes.size());
    request.numberMaxLength = 20; // the size of the volumes' write-off number field
    QSqlDatabase db = m_db;
    request.usedNumber
        = [db](const QStringList &numbers) { return usedVolumeWriteoffNumber(db, numbers); };
    const WriteoffBatchResult result = BatchWriteOffDialog::run(request, this);
    // Unless there is exactly one number per volume, nothing is written.
    if (!result.confirmed || result.numbers.size() != volumes.size())
        return;
    // A batch always uses the work date, never a typed date.
    writeOffVolumes(m_db, volumes, result.numbers, m_state.WorkDate, result.reason);
    reread();
}

void VolumeWriteOffWindow::restoreCurrent()
{
    if (tab() != VolumeTab::WrittenOff)
        return;
    const std::optional<VolumeKey> volume = currentVolume();
    if (!volume)
        return;
    const QString number
        = m_list->record(DBGrid1->currentIndex().row()).value(QStringLiteral("BINDBH")).toString();
    if (!askYesNo(this, restoreVolumeQuestion(number)))
        return;
    restoreVolumes(m_db, { *volume });
    reread();
}

void VolumeWriteOffWindow::restoreBatch()
{
    if (tab() != VolumeTab::WrittenOff)
        return;
    QList<VolumeKey> volumes = selectedVolumes();
    // Unlike write-off, a single selected row is restored on its own; only an empty selection
    // falls back to the whole list.
    if (volumes.isEmpty()) {
        volumes = allVolumes();
        if (volumes.isEmpty() || !askYesNo(this, wholeListRestoreQuestion(int(volumes.size()))))
            return;
    }
    restoreVolumes(m_db, volumes);
    reread();
}

} // namespace lectora::periodicals
