/*
 * Builds the twin windows that describe periodical titles on top of an EditWindowFrame, whose
 * controller holds the current title row. The constructor builds the tools, the fields and the
 * volume grid, then wires the commands and loads the rows. Saves go through the frame:
 * checkBeforePost runs the service's checks on the widget texts, then writeTitle hands the row to
 * PeriodicalCatalogueService::saveTitle. Every command reads the current row through the
 * controller and calls the service. After a change that can touch the title or its volumes, the
 * row is found again by RKSJH and showVolumes refills the lower grid.
 */
#include "periodical_catalogue_window.h"

#include "bound_volume_dialogs.h"
#include "periodical_fields.h"
#include "periodical_list_prints.h"
#include "periodical_tables.h"
#include "shell/date_mask.h"
#include "shell/field_panel.h"
#include "shell/guarded_action.h"
#include "title_picker_dialog.h"

#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/money_delegate.h"
#include "shell/query_builder_dialog.h"
#include "shell/read_only_grid.h"
#include "shell/tool_panel.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora::periodicals {

namespace {

// Both windows keep their grid layout here.
const QString kPeriodicalCatalogueLayoutSection = QStringLiteral("TSGQKBM");

} // namespace

// The base and the frame take their texts from the `kind` argument, not kind(). kind() reads
// m_service, which is declared, and so initialised, after frame.
PeriodicalCatalogueWindow::PeriodicalCatalogueWindow(
    CatalogueKind kind, QSqlDatabase db, const AppState &state, QWidget *parent)
    : FeatureWindow(catalogueTexts(kind).formName, catalogueTexts(kind).caption, parent)
    , frame(this, db, state, catalogueTexts(kind).table,
          EditWindowFrame::Options { .query = true,
              .print = true,
              .editKeys = false,
              .confirmText = QStringLiteral("确定(&Y)") },
          { .postCheck = [this] { return checkBeforePost(); },
              .writerKey = QStringLiteral("RKSJH"),
              .writer = [this] { return writeTitle(); } })
    , m_db(db)
    , m_state(state)
    , m_service(db, state, kind)
    , m_volumes(new QSqlQueryModel(this))
{
    // The order is required: wireCommands uses the buttons made in buildTools, and showRows calls
    // showVolumes, which needs DBGrid2 from buildControls.
    buildControls();
    wireCommands();
    showRows();
}

void PeriodicalCatalogueWindow::buildControls()
{
    const CatalogueTexts &texts = catalogueTexts(kind());
    setHelpContext(texts.helpContext);
    BrowseEditController *c = frame.controller;
    c->setEditKeys(false, true);

    buildTools();
    buildFields();
    // The bound volumes of the current title below the pages.
    GroupBox1 = new QGroupBox(QStringLiteral("馆藏信息"), this);
    auto *volumesLayout = new QVBoxLayout(GroupBox1);
    DBGrid2
        = readOnlyGrid(GroupBox1, QStringLiteral("DBGrid2"), QAbstractItemView::ExtendedSelection);
    DBGrid2->setModel(m_volumes);
    volumesLayout->addWidget(DBGrid2);
    placeBelowPages(this, frame.PageControl1, GroupBox1, 3);
}

void PeriodicalCatalogueWindow::buildTools()
{
    const bool pre = kind() == CatalogueKind::PreCatalogue;
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonxz = tools->addCommand(QStringLiteral("选择期刊"), QStringLiteral("SpeedButtonxz"),
        this, &PeriodicalCatalogueWindow::pickTitle, style()->standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButtonxz->setToolTip(QStringLiteral("从登到库/编目选择期刊"));
    tools->moveButton(SpeedButtonxz, 0);
    // In the pre-catalogue, 转库 takes slot 4, so 合订登到 goes to 5. In the catalogue, 合订登到 takes slot
    // 4.
    if (pre) {
        SpeedButtonzk = tools->addCommand(QStringLiteral("转库"), QStringLiteral("SpeedButtonzk"),
            this, &PeriodicalCatalogueWindow::transferToCatalogue,
            style()->standardIcon(QStyle::SP_ArrowForward));
        tools->moveButton(SpeedButtonzk, 4);
    } else {
        // The catalogue starts titles only through 选择期刊; addTitle also returns early for this
        // kind.
        frame.SpeedButtonadd->hide();
    }
    SpeedButtonhd = tools->addCommand(QStringLiteral("合订登到"), QStringLiteral("SpeedButtonhd"),
        this, &PeriodicalCatalogueWindow::bindVolumes,
        style()->standardIcon(QStyle::SP_FileDialogListView));
    tools->moveButton(SpeedButtonhd, pre ? 5 : 4);
    tools->LayoutToolPanel(false);
}

// The title's fields on the edit page.
void PeriodicalCatalogueWindow::buildFields()
{
    BrowseEditController *c = frame.controller;
    addTitlePage(frame,
        {
            { .caption = "题名", .field = "TITLE", .row = 0, .span = 2, .edit = &DBEditTITLE },
            { .caption = "责任者", .field = "ZRZ", .row = 0, .column = 2, .edit = &DBEditZRZ },
            { .caption = "副题名", .field = "FTITLE", .row = 1, .span = 2, .edit = &DBEditFTITLE },
            { .caption = "统一刊号", .field = "CN", .row = 1, .column = 2, .edit = &DBEditCN },
            { .caption = "ISSN", .field = "ISSN", .row = 2, .edit = &DBEditISSN },
            { .caption = "邮发代号", .field = "YFDH", .row = 2, .column = 1, .edit = &DBEditYFDH },
            frequencyField(c, 2, 2, DBComboBoxQKLX),
            { .caption = "版本", .field = "BBBC", .row = 3, .edit = &DBEditBBBC },
            { .caption = "尺寸", .field = "KB", .row = 3, .column = 1, .edit = &DBEditKB },
            { .caption = "文献总数", .field = "WXZS", .row = 3, .column = 2, .edit = &DBEditWXZS },
            { .caption = "创刊年", .field = "CKN", .row = 4, .edit = &DBEditCKN },
            { .caption = "停刊年", .field = "TKN", .row = 4, .column = 1, .edit = &DBEditTKN },
            { .caption = "分类号", .field = "FLH", .row = 4, .column = 2, .edit = &DBEditFLH },
            { .caption = "排架号", .field = "PJH", .row = 5, .edit = &DBEditPJH },
            { .caption = "索刊号", .field = "SKH", .row = 5, .column = 1, .edit = &DBEditSKH },
            { .caption = "合订册数", .field = "HDCS", .row = 5, .column = 2, .edit = &DBEditHDCS },
            { .caption = "编目日期", .field = "BMRQ", .row = 6, .edit = &DBEditBMRQ },
            { .caption = "附注",
                .row = 7,
                .span = 3,
                .make =
                    [&](QWidget *parent) {
                        DBMemoFZ = new QPlainTextEdit(parent);
                        DBMemoFZ->setObjectName(QStringLiteral("DBMemoFZ"));
                        DBMemoFZ->setMaximumHeight(60);
                        c->bindField(DBMemoFZ, QStringLiteral("FZ"));
                        return DBMemoFZ;
                    } },
        });
    // BMRQ is filled with the work date in ISO form by newRowDefaults, and the mask is applied to
    // that text.
    useDateMask(DBEditBMRQ);
    // The call number is made on saving and the volume count by the volume register.
    DBEditSKH->setReadOnly(true);
    DBEditHDCS->setReadOnly(true);
    DBEditSKH->setFocusPolicy(Qt::NoFocus);
    DBEditHDCS->setFocusPolicy(Qt::NoFocus);
    keepTitleCodes(c, DBEditISSN, DBEditCN, DBEditFLH);
    enterFocuses(DBMemoFZ, frame.Buttonyes);
}

void PeriodicalCatalogueWindow::wireCommands()
{
    const bool pre = kind() == CatalogueKind::PreCatalogue;
    BrowseEditController *c = frame.controller;
    // 选择期刊 is enabled only while browsing; pickTitle also returns if a row is open.
    c->enableWhileBrowsing(SpeedButtonxz);
    c->enableWhileBrowsing(frame.SpeedButtonPrint, true);
    if (SpeedButtonzk)
        c->enableWhileBrowsing(SpeedButtonzk, true);
    // "增加" and "修改" fill their own values; "增加" also saves an open row first.
    QObject::disconnect(frame.SpeedButtonadd, &QToolButton::clicked, c, nullptr);
    QObject::disconnect(frame.SpeedButtonedit, &QToolButton::clicked, c, nullptr);
    // addTitle and editTitle replace the controller's own slots, which were cut off just above.
    onAction(
        frame.SpeedButtonadd, &QToolButton::clicked, this, &PeriodicalCatalogueWindow::addTitle);
    onAction(
        frame.SpeedButtonedit, &QToolButton::clicked, this, &PeriodicalCatalogueWindow::editTitle);
    if (pre) {
        // Stays usable while a row is open.
        c->attachCommands(nullptr, frame.SpeedButtonedit, frame.SpeedButtondelet, frame.Buttonyes,
            frame.Buttonno);
    }
    c->enableWhileBrowsing(SpeedButtonhd, true);
    // Deletion goes through the service, not the controller, so the bound volumes are removed in
    // the same transaction.
    frame.onRemove([this] { deleteTitle(); });
    frame.onQuery([this] { queryTitles(); });
    // A new print dialog is built on each click, using the window's kind.
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this, [this] {
        PeriodicalCatalogueListPrintDialog dialog(this->kind(), m_state, m_db, this);
        Interaction::current().exec(dialog);
    });
}

void PeriodicalCatalogueWindow::showRows()
{
    const CatalogueTexts &texts = catalogueTexts(kind());
    BrowseEditController *c = frame.controller;
    // Rows are sorted by the key RKSJH before the first select, so row 0 is the lowest key.
    c->setSort(QStringLiteral("RKSJH"));
    c->select();
    m_columns = dictionaryGridColumns(m_db, texts.table,
        { QStringLiteral("RKSJH"), QStringLiteral("XGSJ"), QStringLiteral("ZRZDW"),
            QStringLiteral("CGSJH") },
        740);
    applyGridColumns(frame.DBGrid1, m_columns);
    frame.keepGridLayoutByPage(kPeriodicalCatalogueLayoutSection, m_columns);
    // The volume grid follows both a change of current row and a change of controller state, so it
    // is refilled after add, edit, save or cancel.
    onAction(frame.DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &PeriodicalCatalogueWindow::showVolumes);
    onAction(c, &BrowseEditController::stateChanged, this, &PeriodicalCatalogueWindow::showVolumes);
    // Selecting the first row makes the volume grid show that title's volumes as soon as the
    // window opens.
    if (c->hasRows())
        frame.DBGrid1->selectRow(0);
    showVolumes();
    resize(760, 600);
}

PeriodicalCatalogueWindow::~PeriodicalCatalogueWindow() = default;

void PeriodicalCatalogueWindow::showVolumes()
{
    // The key of the current row, bound as a parameter, selects that title's volumes in HDXH
    // order.
    const QString key = controller()->value(QStringLiteral("RKSJH")).toString();
    m_volumes->setQuery(execScrollableSql(
        m_db, QStringLiteral("SELECT * FROM TSG_QKBIND WHERE RKSJH = ? ORDER BY HDXH"), { key }));
    // Captions and widths are applied after every query, so each new result has the same columns.
    // The last caption depends on the kind.
    applyGridColumns(DBGrid2,
        { { QStringLiteral("HDXH"), QStringLiteral("合订序号"), 70 },
            { QStringLiteral("NF"), QStringLiteral("年份"), 60 },
            { QStringLiteral("JH"), QStringLiteral("卷"), 60 },
            { QStringLiteral("QH"), QStringLiteral("期"), 100 },
            { QStringLiteral("QQH"), QStringLiteral("缺期"), 100 },
            { QStringLiteral("DGDJ"), QStringLiteral("价格"), 80 },
            { QStringLiteral("BINDBH"), catalogueTexts(kind()).volumeKeyCaption, 130 } });
    // Only the catalogue shows prices through MoneyDelegate. The column is found by field name in
    // the fresh result.
    if (kind() == CatalogueKind::Catalogue)
        DBGrid2->setItemDelegateForColumn(
            m_volumes->record().indexOf(QStringLiteral("DGDJ")), new MoneyDelegate(DBGrid2));
}

// Switches to the edit page and opens a new row; if add() refuses, no values are written.
void PeriodicalCatalogueWindow::startRow(const QVariantMap &values)
{
    BrowseEditController *c = controller();
    frame.PageControl1->setCurrentWidget(frame.editPage);
    if (!c->add())
        return;
    // The values go in only after add(), so they fill the new row and not the current one.
    c->setValues(values);
    DBEditTITLE->setFocus();
}

void PeriodicalCatalogueWindow::pickTitle()
{
    // Does nothing while a row is open, because starting a new one would abandon it.
    if (controller()->isEditing())
        return;
    frame.PageControl1->setCurrentWidget(frame.editPage);
    // The picker shows the grid's current columns, or the dictionary columns when the grid has
    // none.
    PeriodicalTitlePickerDialog picker(m_service,
        gridColumns(frame.DBGrid1).isEmpty() ? m_columns : gridColumns(frame.DBGrid1), this);
    // Cancelling, or closing without a search, starts no row.
    if (Interaction::current().exec(picker) != QDialog::Accepted || !picker.searched())
        return;
    QVariantMap values;
    // A search with nothing chosen still starts a row, but one holding only the defaults.
    if (!picker.chosen().isEmpty()) {
        const QSqlRecord arrival = picker.chosen();
        bool described = false;
        described = m_service.alreadyDescribed(
            arrival.value(QStringLiteral("CGSJH")), arrival.value(QStringLiteral("DGYEAR")));
        // The operator can stop here if this subscription and year is already in either table.
        if (described && !askYesNo(this, kAlreadyDescribedQuestion))
            return;
        values = m_service.rowFromArrival(arrival);
    }
    // Defaults are inserted after the arrival values and replace any of the same name. RKSJH and
    // BMRQ therefore always come from newRowDefaults, never from the arrival.
    const QVariantMap defaults = m_service.newRowDefaults(false);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        values.insert(it.key(), it.value());
    startRow(values);
}

void PeriodicalCatalogueWindow::addTitle()
{
    if (kind() != CatalogueKind::PreCatalogue)
        return;
    // An open row is saved first. If that save is refused, the open row stays and no new one
    // starts.
    if (controller()->isEditing() && !controller()->post())
        return;
    startRow(m_service.newRowDefaults(true));
}

void PeriodicalCatalogueWindow::editTitle()
{
    BrowseEditController *c = controller();
    frame.PageControl1->setCurrentWidget(frame.editPage);
    // XGSJ is set to the work date only if edit() actually opened the row.
    if (c->edit())
        c->setValue(QStringLiteral("XGSJ"), m_state.WorkDate.toString(Qt::ISODate));
}

bool PeriodicalCatalogueWindow::checkBeforePost()
{
    // The check uses the widget texts, that is, what the operator typed.
    const QVariantMap row { { QStringLiteral("TITLE"), DBEditTITLE->text() },
        { QStringLiteral("ZRZ"), DBEditZRZ->text() }, { QStringLiteral("FLH"), DBEditFLH->text() },
        { QStringLiteral("PJH"), DBEditPJH->text() } };
    const TitleCheck check = m_service.checkTitle(row);
    if (check.ok())
        return true;
    showMessage(this, check.message, MessageIcon::Information);
    // Focus goes to the field that failed. The last branch covers ShelfNumber, since ok() has
    // already returned for None.
    QLineEdit *field = check.field == TitleField::Title ? DBEditTITLE
        : check.field == TitleField::Responsible        ? DBEditZRZ
        : check.field == TitleField::ClassNumber        ? DBEditFLH
                                                        : DBEditPJH;
    field->setFocus();
    return false;
}

BrowseEditController::WriteOutcome PeriodicalCatalogueWindow::writeTitle()
{
    BrowseEditController *c = controller();
    QVariantMap row;
    // rowRecord(-1) gives the table's field list, and the values are read from the controller by
    // name. The field Mey is skipped in any letter case.
    const QSqlRecord record = c->rowRecord(-1); // the table's fields
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(QLatin1String("Mey"), Qt::CaseInsensitive) != 0)
            row.insert(record.fieldName(i), c->value(record.fieldName(i)));
    BrowseEditController::WriteOutcome out;
    // The key lets the controller find the saved row again.
    out.key = row.value(QStringLiteral("RKSJH"));
    out.ok = runAction(
        this, [&] { m_service.saveTitle(row, c->state() == BrowseEditController::State::Insert); });
    out.statusText = out.ok ? QStringLiteral("写数据成功") : QStringLiteral("写数据失败");
    return out;
}

void PeriodicalCatalogueWindow::deleteTitle()
{
    BrowseEditController *c = controller();
    // With no current row there is nothing to delete or ask about.
    if (c->currentRow() < 0)
        return;
    if (!askYesNo(
            this, catalogueDeleteQuestion(kind(), c->value(QStringLiteral("TITLE")).toString())))
        return;
    // The row index is kept so the selection stays close. For example, deleting index 4 of 5 rows
    // leaves 4 rows, and qMin(4, 3) selects index 3.
    const int row = c->currentRow();
    // Rolled back on a failure: the title and its volumes stay.
    if (!runAction(
            this, [&] { m_service.deleteTitle(c->value(QStringLiteral("RKSJH")).toString()); }))
        frame.StatusBar1->showMessage(QStringLiteral("写数据失败"));
    // The rows are reloaded whether or not the delete succeeded.
    c->select();
    if (c->hasRows())
        frame.DBGrid1->selectRow(qMin(row, c->rowCount() - 1));
    showVolumes();
}

void PeriodicalCatalogueWindow::transferToCatalogue()
{
    BrowseEditController *c = controller();
    // Transfer is refused in the catalogue, while a row is open, and with no current row.
    if (kind() != CatalogueKind::PreCatalogue || c->isEditing() || c->currentRow() < 0)
        return;
    const QString key = c->value(QStringLiteral("RKSJH")).toString();
    bool confirmed = false;
    // A nonzero XKZR marks an earlier transfer. The question is asked here, and `confirmed` is
    // passed so the service does not stop for confirmation.
    if (c->value(QStringLiteral("XKZR")).toInt() != 0) {
        if (!askYesNo(this, retransferQuestion(c->value(QStringLiteral("TITLE")).toString())))
            return;
        confirmed = true;
    }
    // A failed transfer writes nothing: it is told with the window's words and why.
    const CatalogueTransfer out = withLeadOnFailure(
        kTransferToCatalogueFailed, [&] { return m_service.transferToCatalogue(key, confirmed); });
    // The title was deleted elsewhere. Reselecting by key refreshes the grid, which no longer has
    // the row.
    if (!out.goneMessage.isEmpty()) {
        showMessage(this, out.goneMessage, MessageIcon::Information);
        c->reselect(QStringLiteral("RKSJH"), key);
        showVolumes();
        return;
    }
    // A stored row that fails the save checks is not transferred; only the message is shown.
    if (!out.check.ok()) {
        showMessage(this, out.check.message, MessageIcon::Information);
        return;
    }
    if (out.ok)
        showMessage(this, kTransferredToCatalogue, MessageIcon::Information);
    // Reselecting shows the new XKZR and SKH that the transfer wrote.
    c->reselect(QStringLiteral("RKSJH"), key);
    showVolumes();
}

void PeriodicalCatalogueWindow::bindVolumes()
{
    BrowseEditController *c = controller();
    // Volumes are registered only for a saved, current title.
    if (c->isEditing() || c->currentRow() < 0)
        return;
    const QString key = c->value(QStringLiteral("RKSJH")).toString();
    BoundVolumesDialog dialog(
        BindingTitle { catalogueTexts(kind()).table, key }, m_db, m_state, this);
    Interaction::current().exec(dialog);
    // The volume count changed with the volumes.
    c->reselect(QStringLiteral("RKSJH"), key);
    showVolumes();
}

void PeriodicalCatalogueWindow::queryTitles()
{
    const CatalogueTexts &texts = catalogueTexts(kind());
    // The query dialog fills this local model, which lives only for this call.
    QSqlQueryModel result;
    QueryBuilderDialog dialog(m_state, m_db,
        QueryRequest { texts.table, texts.queryFromTable, {},
            QStringLiteral("^BBBC^BJB^BMRQ^CGSJH^CKN^DGYEAR^FLH^FZ^HDCS^KB^QKLX^"
                           "QKTXM^RKSJH^TKN^WXZS^XGSJ^ZRZDW^") },
        &result, this);
    Interaction::current().exec(dialog);
    const QSqlRecord picked = dialog.pickedRecord();
    // With nothing picked, the current row stays. Otherwise the controller moves to the picked
    // title by RKSJH.
    if (!picked.isEmpty())
        controller()->locate(QStringLiteral("RKSJH"), picked.value(QStringLiteral("RKSJH")));
}

} // namespace lectora::periodicals
