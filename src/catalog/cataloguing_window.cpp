/*
 * Builds the catalogue's title record window: a TitleRecordWindow over TSG_TSGC that adds toolbar
 * commands, a CMARC tab and popup menu, shelf-number handling in the edit panel, query and locate,
 * and MARC import and export. The base window calls the overrides here to page records, build
 * added and register records, run the search dialogs, delete a title, open the copies dialog and
 * react to fields entered and left. The constructor creates the toolbar, then the body, and only
 * then takes StatusPanel2 and connects Panel3. start() runs last.
 */
#include "cataloguing_window.h"

#include "catalog/catalogue_edit_panel.h"
#include "catalog/catalogue_search_dialogs.h"
#include "catalog/cnmarc_template.h"
#include "catalog/given_number_browse_dialog.h"
#include "catalog/marc_exchange_commands.h"
#include "catalog/marc_record_view.h"
#include "platform/clock.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"
#include "shell/locate_dialog.h"
#include "shell/paged_table_model.h"
#include "shell/query_builder_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace lectora {

namespace {

const QString kCataloguingKey = QStringLiteral("SJHRK");

} // namespace

CataloguingWindow::CataloguingWindow(
    const AppState &state, QSqlDatabase db, const Clock &clock, QWidget *parent)
    : TitleRecordWindow(QStringLiteral("Formtsgtsbm"), QStringLiteral("图书编目"),
        TitleTables::catalogue(), state, db, parent)
    , m_clock(clock)
{
    setHelpContext(91002);
    addRecordCommands();
    SpeedButtonbmcx = addToolButton("查询", "SpeedButtonbmcx", [this] { query(); });
    SpeedButtonLocate = addToolButton(
        "定位", "SpeedButtonLocate", [this] { locate(); }, "定位查找");
    addCheckAndPrintCommands();
    SpeedButtonmarc = addToolButton(
        "CMARC", "SpeedButtonmarc",
        [this] {
            // The CMARC button opens the same popup just below itself with marcOnly set, so only
            // the CMARC submenu is enabled there.
            popupAt(SpeedButtonmarc->mapToGlobal(QPoint(0, SpeedButtonmarc->height())), true);
        },
        "CMARC 数据接口");
    addHelpAndCloseButtons();
    // Lists buttons created just above, so this must follow every addToolButton call.
    m_editLocked = { SpeedButtoncc, SpeedButtonadd, SpeedButtonClose, SpeedButtonPrint,
        SpeedButtonedit, SpeedButtondelet, SpeedButtonxz, SpeedButtonbmcx, SpeedButtonLocate };
    BuildMarcTemplate(m_marcTags, m_marcSubfields);
    buildBody();
    StatusPanel2 = m_statusPanels.at(1);

    connect(Panel3, &CatalogueEditPanel::shelfNumberBrowseRequested, this,
        &CataloguingWindow::showShelfNumberBrowse);
    addCommandKey(Qt::Key_F3, [this] { query(); });

    // The MARC view tab is added after the body's tabs; recordShown fills it for each record
    // shown.
    ScrollBoxMarc = new QScrollArea;
    ScrollBoxMarc->setObjectName(QStringLiteral("ScrollBoxMarc"));
    PageControl1->addTab(ScrollBoxMarc, QStringLiteral("机读格式"));

    buildPopupMenu();
    start();
    resize(980, 640);
}

void CataloguingWindow::buildPopupMenu()
{
    PopupMenus = new QMenu(this);
    // An item that has a key also adds its action to the window itself, scoped to the window and
    // its children, so the key works without opening the menu.
    auto item = [this](const char *caption, void (CataloguingWindow::*command)(),
                    const QKeySequence &key = {}) {
        QAction *action = PopupMenus->addAction(QString::fromUtf8(caption), this, command);
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        return action;
    };
    QAction *xz = item("选择新书", &CataloguingWindow::pickNewBook);
    QAction *cc = item("编目查重", &CataloguingWindow::checkDuplicates);
    PopupMenus->addSeparator();
    QAction *add = item("增加", &CataloguingWindow::add, Qt::SHIFT | Qt::Key_Insert);
    QAction *edit = item("修改", &CataloguingWindow::edit, Qt::SHIFT | Qt::Key_F2);
    QAction *del = item("删除", &CataloguingWindow::remove, Qt::SHIFT | Qt::Key_Delete);
    PopupMenus->addSeparator();
    QAction *query = item("查询", &CataloguingWindow::query);
    QAction *locate = item("定位查找", &CataloguingWindow::locate, Qt::SHIFT | Qt::Key_F3);
    PopupMenus->addSeparator();
    QAction *print = item("打印", &CataloguingWindow::print);
    QMenu *marc = PopupMenus->addMenu(QStringLiteral("CMARC格式"));
    // The item names are swapped against their captions, as the exchange code knows them.
    NExport = marc->addAction(kMarcImportCaption, this, &CataloguingWindow::importMarc);
    NImport = marc->addAction(kMarcExportCaption, this, &CataloguingWindow::exportMarc);

    // Each menu item is paired with the toolbar button for the same command, so the menu follows
    // the buttons' enabled state every time it opens.
    const QList<std::pair<QAction *, QToolButton *>> pairs { { xz, SpeedButtonxz },
        { cc, SpeedButtoncc }, { add, SpeedButtonadd }, { edit, SpeedButtonedit },
        { del, SpeedButtondelet }, { query, SpeedButtonbmcx }, { locate, SpeedButtonLocate },
        { print, SpeedButtonPrint }, { marc->menuAction(), SpeedButtonmarc } };
    // With marcOnly, every item except the CMARC submenu is disabled; otherwise each item mirrors
    // its button. For example, a disabled delete button greys out "删除".
    onAction(PopupMenus, &QMenu::aboutToShow, this, [this, pairs] {
        const bool marcOnly = PopupMenus->property("marcOnly").toBool();
        for (const auto &[action, button] : pairs)
            action->setEnabled(
                button == SpeedButtonmarc ? button->isEnabled() : !marcOnly && button->isEnabled());
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click opens the full menu with marcOnly cleared.
    onAction(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &pos) { popupAt(mapToGlobal(pos), false); });
}

void CataloguingWindow::popupAt(const QPoint &globalPos, bool marcOnly)
{
    // The flag is stored on the menu, so the aboutToShow handler run by popup() reads the current
    // value.
    PopupMenus->setProperty("marcOnly", marcOnly);
    PopupMenus->popup(globalPos);
}

PagedTableModel::Source CataloguingWindow::recordsSource() const
{
    const QString table = QStringLiteral("TSG_TSGC");
    // Pages TSG_TSGC with all its columns, sorted by SJHRK ascending.
    return { table, m_db.record(table), {}, {}, {}, kCataloguingKey, Qt::AscendingOrder };
}

CatalogueRecord CataloguingWindow::addedRecord(
    const CatalogueRecord &previous, bool copyPrevious) const
{
    return newTitleRecord(m_state, previous, copyPrevious);
}

CatalogueRecord CataloguingWindow::registerRecord(const QSqlRecord &registerRow) const
{
    return recordFromNewBook(m_state, registerRow);
}

CatalogueSearchResult CataloguingWindow::runSearch(bool newBook, const QList<GridColumn> &columns)
{
    return runSearchDialog<CatalogueNewBookPickerDialog, CatalogueDuplicateCheckDialog>(
        newBook, columns);
}

bool CataloguingWindow::deleteRecord(const QString &key)
{
    const DeleteTitleOutcome outcome = deleteCatalogueRecord(m_db, m_state, key);
    if (outcome.status == DeleteTitleOutcome::Status::Lent)
        showMessage(this, outcome.message, MessageIcon::Error);
    return outcome.status == DeleteTitleOutcome::Status::Deleted;
}

CopiesDialogResult CataloguingWindow::runCopies(
    const QString &key, RecordEditState state, const QString &contentFile)
{
    return CopiesDialog::run(
        m_db, m_state, CopyStore::catalogue(m_db), key, state, contentFile, this);
}

QList<QWidget *> CataloguingWindow::contentControls() const
{
    return { SpeedButtondelet, SpeedButtonPrint, SpeedButtonbmcx, ButtonTXM, CheckBox1 };
}

void CataloguingWindow::recordShown(const CatalogueRecord &record)
{
    ShowMarcRecord(record, m_marcTags, m_marcSubfields, ScrollBoxMarc, m_clock.nowLocal());
}

void CataloguingWindow::editStarting()
{
    // Clears the remembered key, so leaving a field before entering FLH or DYZRZ compares against
    // an empty key.
    m_rememberedKey.clear();
}

// Remembers the text the numbering key is built from when its field is entered: FLH in mode "1",
// DYZRZ in mode "2". Any other field or mode leaves the remembered key as it is.
void CataloguingWindow::editFieldEntered(const QString &field)
{
    const QString &mode = m_state.ShelfNoMode;
    if (field == QLatin1String("FLH") && mode == QLatin1String("1"))
        m_rememberedKey = Panel3->text(field).trimmed();
    else if (field == QLatin1String("DYZRZ") && mode == QLatin1String("2"))
        m_rememberedKey = Panel3->text(field).trimmed();
}

// Leaving FLH or DYZRZ lets shelfNumberOnLeave compare the remembered key with the current texts;
// PJH is overwritten only when it reports a change.
void CataloguingWindow::editFieldLeft(const QString &field)
{
    if (field != QLatin1String("FLH") && field != QLatin1String("DYZRZ"))
        return;
    const ShelfNumberOnLeave given = shelfNumberOnLeave(m_db, m_state,
        field == QLatin1String("FLH") ? ShelfNumberField::ClassNumber
                                      : ShelfNumberField::FirstAuthor,
        m_rememberedKey, Panel3->text(QStringLiteral("FLH")), Panel3->text(QStringLiteral("DYZRZ")),
        Panel3->text(QStringLiteral("PJH")));
    if (given.changed)
        Panel3->setText(QStringLiteral("PJH"), given.shelfNumber);
}

void CataloguingWindow::query()
{
    // Ignored while editing or while the button is disabled, so F3 follows the button's state.
    if (isEditing() || !SpeedButtonbmcx->isEnabled())
        return;
    const QueryRequest request { QStringLiteral("TSG_TSGC"), QStringLiteral("tsg_TSGC"), {},
        QStringLiteral("^SJHRK^XSZR^") };
    // A picked row moves the window to its key; an empty record leaves the position unchanged.
    if (const QSqlRecord picked = pickQueryRow(this, m_state, m_db, request, Querytsgc);
        !picked.isEmpty())
        moveToKey(picked.value(kCataloguingKey).toString());
}

void CataloguingWindow::locate()
{
    if (isEditing() || !SpeedButtonLocate->isEnabled())
        return;
    LocateRequest request;
    request.LocateField = QStringLiteral("TITLE");
    request.columnTitle = QStringLiteral("正题名");
    // The locate field follows the grid's current column when the grid page is shown and that
    // column is visible; otherwise the title is searched.
    const int column = DBGrid1->currentIndex().column();
    if (PageControl1->currentWidget() == DBGrid1 && column >= 0
        && !DBGrid1->isColumnHidden(column)) {
        request.LocateField = Tabletsgc->record().fieldName(column);
        request.columnTitle = Tabletsgc->headerData(column, Qt::Horizontal).toString();
    }
    request.BarcodeLength = m_state.BarcodeLength;
    request.settingsFile = m_state.settingsFile();
    const LocateChoice choice = runLocateDialog(request, this);
    if (choice.kind == LocateChoice::Kind::None)
        return;
    QString field = request.LocateField;
    QString value = choice.value;
    LocateMatch match = choice.match;
    // A barcode is resolved to its title key, or to the padded text in the caller's field, and is
    // always matched exactly.
    if (choice.kind == LocateChoice::Kind::Barcode) {
        const LocateTarget target = locateByBarcode(m_db, m_state, choice.value, field);
        field = target.field;
        value = target.value;
        match = LocateMatch::Exact;
    }
    const int searched = Tabletsgc->record().indexOf(field);
    const int row = findLocateRow(*Tabletsgc, searched, value, match);
    // A value that is not found leaves the selection as it was.
    if (row >= 0)
        DBGrid1->selectRow(row);
}

void CataloguingWindow::showShelfNumberBrowse()
{
    // Only while a record is edited, since the browse uses the panel's FLH and DYZRZ texts.
    if (!isEditing())
        return;
    GivenNumberBrowseDialog dialog(m_state, m_db, Panel3->text(QStringLiteral("FLH")),
        Panel3->text(QStringLiteral("DYZRZ")), this);
    Interaction::current().exec(dialog);
}

void CataloguingWindow::importMarc()
{
    // The grid does not follow the table while the file is read.
    DBGrid1->setUpdatesEnabled(false);
    runMarcImport(this, m_db, m_state, m_clock, StatusPanel2);
    DBGrid1->setUpdatesEnabled(true);
    // Reloads at the current key, so rows added by the import appear in the grid.
    reload(currentKey());
}

void CataloguingWindow::exportMarc()
{
    QModelIndexList selected = DBGrid1->selectionModel()->selectedRows();
    QStringList keys;
    // Only a selection of two or more rows is exported by key, in grid order; one selected row or
    // none leaves keys empty.
    if (selected.size() >= 2) {
        std::sort(selected.begin(), selected.end(),
            [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        for (const QModelIndex &index : std::as_const(selected))
            keys << Tabletsgc->record(index.row()).value(kCataloguingKey).toString();
    }
    const QString current = currentKey();
    if (runMarcExport(this, m_db, keys, m_clock, m_state.TempDir)) {
        // After an export with no keys, the last row is selected; otherwise the window returns to
        // the row that was current before the export.
        if (keys.isEmpty() && Tabletsgc->rowCount() > 0)
            DBGrid1->selectRow(Tabletsgc->rowCount() - 1);
        else
            moveToKey(current);
    }
}

} // namespace lectora
