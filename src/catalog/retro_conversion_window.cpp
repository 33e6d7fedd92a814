/*
 * Builds the retrospective-conversion window on the shared title-record window, adding the
 * cataloguer box and the filter, transfer and count commands. Its overrides hand the base window
 * the staged tables, record builders, dialogs and delete. Which staged rows are listed depends on
 * m_filtered, the filter button's state and the chosen cataloguer. ComboBox2Change and
 * filterByCataloguer set m_filtered and reload, and recordsSource then picks the condition.
 * Transfer calls transferStagedRecord once without repeat and, after a yes, again with repeat. The
 * count dialog fills its grid from countByCataloguer over the two picked dates.
 */
#include "retro_conversion_window.h"

#include "catalog/catalogue_edit_panel.h"
#include "catalog/catalogue_search_dialogs.h"
#include "catalog/retro_conversion.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/date_picker.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/paged_table_model.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

RetroConversionWindow::RetroConversionWindow(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : TitleRecordWindow(QStringLiteral("Formtsgsmyb"), QStringLiteral("回溯建库"),
        TitleTables::staged(), state, db, parent)
{
    setHelpContext(91001);
    addRecordCommands();
    SpeedButton3 = addToolButton(
        "过滤", "SpeedButton3", [this] { filterByCataloguer(); }, "过滤出选择编目人的记录");
    SpeedButton4 = addToolButton("转库", "SpeedButton4", [this] { transfer(); });
    SpeedButton5 = addToolButton(
        "统计", "SpeedButton5", [this] { countPerCataloguer(); }, "帮助");
    addCheckAndPrintCommands();
    addHelpAndCloseButtons();
    // Checkable, because its down state selects the untransferred-only condition in recordsSource.
    SpeedButton3->setCheckable(true);

    auto *cataloguer = new QWidget(this);
    auto *cataloguerLayout = new QHBoxLayout(cataloguer);
    cataloguerLayout->setContentsMargins(0, 0, 0, 0);
    cataloguerLayout->addWidget(new QLabel(QStringLiteral("编目人"), cataloguer));
    ComboBox2 = new QComboBox(cataloguer);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setMinimumContentsLength(8);
    cataloguerLayout->addWidget(ComboBox2);
    buildBody(cataloguer);
    Panel3->setTexts({ QStringLiteral("尺寸"), QStringLiteral("ISBN号是新号，需要保存吗？  "),
        QStringLiteral("  关键字重复，录入失败！  ") });

    // The cataloguer box and the filter would change the rows under an open edit.
    m_editLocked = { SpeedButtoncc, SpeedButtonadd, SpeedButtonClose, SpeedButtonPrint,
        SpeedButtonedit, SpeedButtondelet, SpeedButtonxz, SpeedButton2, SpeedButton3, SpeedButton4,
        SpeedButton5, ComboBox2 };

    // Names come from the operator accounts. If the operator is not among them, findText gives -1
    // and the box starts with no selection.
    ComboBox2->addItems(cataloguerNames(m_db));
    // The operator is preselected, but the window starts with every staged record.
    ComboBox2->setCurrentIndex(ComboBox2->findText(m_state.OperatorName));

    // activated fires only on a user's choice, not on the setCurrentIndex above, so the window
    // starts unfiltered.
    onAction(ComboBox2, &QComboBox::activated, this, &RetroConversionWindow::ComboBox2Change);

    start();
    resize(980, 640);
}

PagedTableModel::Source RetroConversionWindow::recordsSource() const
{
    // Every staged record is listed until a cataloguer has been chosen and while the filter is up.
    // Otherwise the current cataloguer's records are listed, limited to untransferred ones only
    // while the filter is down. For example, pressing the filter before any choice lists the
    // preselected operator's untransferred rows.
    const SearchStatement condition = !m_filtered && !SpeedButton3->isChecked()
        ? stagedRecordsCondition({}, false)
        : stagedRecordsCondition(ComboBox2->currentText(), SpeedButton3->isChecked());
    const QString table = QStringLiteral("TSG_SMYB");
    return { table, m_db.record(table), {}, condition.sql, condition.values,
        QStringLiteral("SJHRK"), Qt::AscendingOrder };
}

void RetroConversionWindow::ComboBox2Change(int index)
{
    // Ignored while editing, so the listed rows never change under an open edit.
    if (isEditing() || index < 0)
        return;
    m_filtered = true;
    reload();
}

void RetroConversionWindow::filterByCataloguer()
{
    if (isEditing())
        return;
    m_filtered = true;
    reload();
    UpdateContentButtons();
}

void RetroConversionWindow::transfer()
{
    // The enabled check also guards calls that do not come through the button.
    if (isEditing() || !SpeedButton4->isEnabled())
        return;
    const QString key = currentKey();
    // With no current row the key is empty and nothing happens.
    if (key.isEmpty())
        return;
    TransferOutcome outcome = transferStagedRecord(m_db, key, false);
    if (outcome.status == TransferOutcome::Status::NeedsConfirmation) {
        // Declining writes nothing, because the first call returned before opening its
        // transaction.
        if (!askYesNo(this, outcome.message)) {
            UpdateContentButtons();
            return;
        }
        outcome = transferStagedRecord(m_db, key, true);
    }
    switch (outcome.status) {
    case TransferOutcome::Status::Refused:
        // An empty message means an unknown key or an unreadable date, and that refusal is passed
        // over silently.
        if (!outcome.message.isEmpty()) {
            showMessage(this, outcome.message, MessageIcon::Information, kTransferDateTitle);
            focusField(outcome.focusField);
        }
        break;
    case TransferOutcome::Status::Transferred:
        // The list is reloaded before the message appears, so it already shows the new transferred
        // flag.
        reload(key);
        showMessage(this, outcome.message, MessageIcon::Information);
        break;
    // The repeat call never returns this status; it is listed to keep the switch complete.
    case TransferOutcome::Status::NeedsConfirmation:
        break;
    }
    UpdateContentButtons();
}

void RetroConversionWindow::countPerCataloguer()
{
    if (isEditing() || !SpeedButton5->isEnabled())
        return;
    // The dialog's two pickers start at the work date.
    RetroConversionCountDialog dialog(m_db, m_state.WorkDate, this);
    Interaction::current().exec(dialog);
}

CatalogueRecord RetroConversionWindow::addedRecord(
    const CatalogueRecord &previous, bool copyPrevious) const
{
    return newStagedRecord(m_state, previous, copyPrevious);
}

CatalogueRecord RetroConversionWindow::registerRecord(const QSqlRecord &registerRow) const
{
    return stagedRecordFromNewBook(m_state, registerRow);
}

CatalogueSearchResult RetroConversionWindow::runSearch(
    bool newBook, const QList<GridColumn> &columns)
{
    return runSearchDialog<RetroNewBookPickerDialog, RetroDuplicateCheckDialog>(newBook, columns);
}

bool RetroConversionWindow::deleteRecord(const QString &key)
{
    // deleteStagedRecord throws on failure, so reaching the return means the delete was committed.
    deleteStagedRecord(m_db, key);
    return true;
}

CopiesDialogResult RetroConversionWindow::runCopies(
    const QString &key, RecordEditState state, const QString &contentFile)
{
    return StagedCopiesDialog::run(m_db, m_state, key, state, contentFile, this);
}

QList<QWidget *> RetroConversionWindow::contentControls() const
{
    return { SpeedButtondelet, SpeedButtonPrint, SpeedButton2, SpeedButton4, SpeedButton5,
        ButtonTXM };
}

RetroConversionCountDialog::RetroConversionCountDialog(
    QSqlDatabase db, const QDate &workDate, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("Formtsgsmybtj"));
    setWindowTitle(QStringLiteral("统计"));
    setSizeGripEnabled(true);

    DateTimePicker1 = new DatePicker(workDate, this);
    DateTimePicker2 = new DatePicker(workDate, this);
    for (QDateEdit *picker : { DateTimePicker1, DateTimePicker2 }) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(kDateFormat);
    }
    DBGrid1 = new QTableWidget(0, 2, this);
    tabLeavesGrid(DBGrid1);
    DBGrid1->setHorizontalHeaderLabels({ QStringLiteral("编目人"), QStringLiteral("工作量") });
    DBGrid1->setColumnWidth(0, 123);
    DBGrid1->setColumnWidth(1, 93);
    // The grid only shows results; its cells are not editable.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    Button1 = new QPushButton(QStringLiteral("统计"), this);
    Button2 = new QPushButton(QStringLiteral("关闭"), this);

    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("编目时间："), this));
    period->addWidget(DateTimePicker1);
    period->addWidget(new QLabel(QStringLiteral("——"), this));
    period->addWidget(DateTimePicker2);
    period->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(period);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(360, 320);

    onAction(Button1, &QPushButton::clicked, this, &RetroConversionCountDialog::count);
    onAction(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void RetroConversionCountDialog::count()
{
    const QList<CataloguerCount> counts
        = countByCataloguer(m_db, committedDate(DateTimePicker1), committedDate(DateTimePicker2));
    // The grid is resized to the result first, so a count that finds no rows clears the earlier
    // results.
    DBGrid1->setRowCount(int(counts.size()));
    for (int row = 0; row < counts.size(); ++row) {
        DBGrid1->setItem(row, 0, new QTableWidgetItem(counts.at(row).cataloguer));
        // Counts are right-aligned so their digits line up in the workload column.
        auto *records = new QTableWidgetItem(QString::number(counts.at(row).records));
        records->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DBGrid1->setItem(row, 1, records);
    }
}

} // namespace lectora
