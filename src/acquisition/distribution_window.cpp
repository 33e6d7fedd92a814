/*
 * Runs the 图书发放记帐 window over TSG_TSFF: an EditWindowFrame supplies the browse grid, the edit page
 * and the standard commands, and this window adds the field panel, the 选择新书, 统计 and 排序 buttons,
 * and the rules for a row. A new row is filled by newRowDefaults, which starts from a register row
 * while m_fromRegister is set, or else from the current row when 复制当前记录 is ticked. Saving goes
 * through write, which checks the row and asks before saving when overDistributionQuestion returns
 * a question. The grid's column layout is read from the LLNAME setting when the window opens and
 * written back on close.
 */
#include "acquisition/distribution_window.h"

#include "acquisition/acquisition_list_print_dialogs.h"
#include "acquisition/distribution.h"
#include "acquisition/distribution_dialogs.h"
#include "acquisition/distribution_statistics_window.h"
#include "acquisition/order_fields_panel.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/button_menu.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/list_print_dialog.h"
#include "shell/money_delegate.h"
#include "shell/query_builder_dialog.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/tool_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {

const QString kDistributionSection = QStringLiteral("Formtsgtsff");
const QString kDistributionTable = QStringLiteral("TSG_TSFF");
constexpr int kDistributionHelpContext = 90007;

const QStringList kDistributionDefaultColumns { "TITLE", "ZDH", "FKFS", "ZPBH", "YDJG", "FBS",
    "JINE", "GMDW", "ADDR", "SJR", "ZIP", "JZRQ" };

} // namespace

// The frame writes rows through write(), keyed on FFSJH, and calls newRowDefaults for a new row;
// query and print are tied to the table having rows.
DistributionWindow::DistributionWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(kDistributionSection, QStringLiteral("图书发放记帐"), parent)
    , frame(this, db, state, kDistributionTable,
          EditWindowFrame::Options { .query = true, .print = true, .queryAndPrintNeedRows = true },
          { .messages = PostMessages::standard(QStringLiteral("  记录号重复，请重新输入！  "),
                QStringLiteral("  必填字段不能为空！  ")),
              .newRowDefaults = [this] { newRowDefaults(); },
              .writerKey = QStringLiteral("FFSJH"),
              .writer = [this] { return write(); } })
    , m_state(state)
    , m_db(db)
{
    setHelpContext(kDistributionHelpContext);
    // Order matters: wireCommands connects to the panel edits and buttons that buildControls
    // creates, and showRows ends with updateButtons, which reads both the panel and the copy
    // checkbox.
    buildControls();
    wireCommands();
    showRows();
}

void DistributionWindow::buildControls()
{
    BrowseEditController *c = frame.controller;

    SpeedButtonxzxs = toolPanel()->addCommand(QStringLiteral("选择新书"),
        QStringLiteral("SpeedButtonxzxs"), this, &DistributionWindow::selectNewBook,
        style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButtontj
        = toolPanel()->addCommand(QStringLiteral("统计"), QStringLiteral("SpeedButtontj"), this,
            &DistributionWindow::statistics, style()->standardIcon(QStyle::SP_FileDialogInfoView));
    SpeedButtonpx = toolPanel()->addCommand(QStringLiteral("排序"), QStringLiteral("SpeedButtonpx"),
        this, &DistributionWindow::sort, style()->standardIcon(QStyle::SP_ArrowDown));
    // 选择新书 leads the row; 统计 and 排序 stand before 打印.
    toolPanel()->moveButton(SpeedButtonxzxs, 0);
    toolPanel()->moveButton(SpeedButtontj, 5);
    toolPanel()->moveButton(SpeedButtonpx, 6);
    toolPanel()->LayoutToolPanel(false);
    c->enableWhileBrowsing(SpeedButtonxzxs);
    c->enableWhileBrowsing(SpeedButtontj, true);
    c->enableWhileBrowsing(SpeedButtonpx);

    Panel1 = new OrderFieldsPanel(
        {
            { .caption = "正题名", .field = "TITLE" },
            { .caption = "总括登记号", .field = "ZDH" },
            { .caption = "单价", .field = "YDJG" },
            { .caption = "数量", .field = "FBS" },
            { .caption = "金额", .field = "JINE" },
            { .caption = "购发单位", .field = "GMDW", .withPicker = true },
            // The payment method in its place on the screen, so Enter and Tab visit it
            // between the unit and the cheque number.
            { .caption = "支付方式",
                .make =
                    [this, c](QWidget *parent) {
                        // Editable, so a method other than the two offered ones can be typed; the
                        // chosen or typed text is bound to FKFS.
                        DBComboBoxFKFS = new QComboBox(parent);
                        DBComboBoxFKFS->setObjectName(QStringLiteral("DBComboBoxFKFS"));
                        DBComboBoxFKFS->setEditable(true);
                        DBComboBoxFKFS->addItems(
                            { QStringLiteral("银行转帐"), QStringLiteral("内部转帐") });
                        c->bindField(DBComboBoxFKFS, QStringLiteral("FKFS"));
                        return DBComboBoxFKFS;
                    } },
            { .caption = "支票号", .field = "ZPBH" },
            { .caption = "地址", .field = "ADDR" },
            { .caption = "邮编", .field = "ZIP" },
            { .caption = "收件人", .field = "SJR" },
            { .caption = "记帐日期", .field = "JZRQ" },
        },
        2, c, frame.editPage);
    // The amount follows copies and price. The entry date is never typed: entering its
    // field dates the row on the working date, and a key there goes on to "确定".
    QLineEdit *amount = Panel1->edit(QStringLiteral("JINE"));
    // Only updateAmount sets this field, so it is read-only and Tab skips it.
    amount->setReadOnly(true);
    amount->setFocusPolicy(Qt::NoFocus);
    Panel1->edit(QStringLiteral("JZRQ"))->setReadOnly(true);
    // The window's eventFilter watches this field to date it and to pass the next key on.
    Panel1->edit(QStringLiteral("JZRQ"))->installEventFilter(this);
    QLineEdit *zip = Panel1->edit(QStringLiteral("ZIP"));
    // Accepts up to ten digits or hyphens, and also an empty field.
    zip->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]{0,10}")), zip));

    LabelDistributed = new QLabel(frame.editPage);
    LabelDistributed->setObjectName(QStringLiteral("LabelDistributed"));
    auto *page = new QVBoxLayout(frame.editPage);
    page->addWidget(Panel1);
    page->addWidget(LabelDistributed);
    page->addStretch();

    // Sits in the navigator's row so it can be reached while browsing; newRowDefaults reads it.
    CheckBoxCopy = new QCheckBox(QStringLiteral("复制当前记录"), this);
    CheckBoxCopy->setObjectName(QStringLiteral("CheckBoxCopy"));
    frame.DBNavigator1->parentWidget()->layout()->addWidget(CheckBoxCopy);
}

void DistributionWindow::wireCommands()
{
    BrowseEditController *c = frame.controller;
    // The popup menu repeats the main commands in the order of the buttons.
    addButtonMenu(this, QStringLiteral("PopupMenu1"),
        { { SpeedButtonxzxs, QStringLiteral("N1") }, { frame.SpeedButtonadd, QStringLiteral("N2") },
            { frame.SpeedButtonedit, QStringLiteral("N3") },
            { frame.SpeedButtondelet, QStringLiteral("N4") },
            { frame.SpeedButtoncx, QStringLiteral("N5") }, { SpeedButtontj, QStringLiteral("N6") },
            { frame.SpeedButtonPrint, QStringLiteral("N7") },
            { frame.SpeedButtonClose, QStringLiteral("N8") } });

    // Deleting asks a question that names the title of the current row.
    frame.onRemoveAsking(
        [this] { return distributionDeleteQuestion(frame.controller->value("TITLE").toString()); });
    frame.onQuery([this] { query(); });
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this, &DistributionWindow::printList);
    onAction(Panel1->pickerButton(QStringLiteral("GMDW")), &QToolButton::clicked, this,
        &DistributionWindow::pickUnit);
    // textEdited fires only when the user types, so a row loaded from the table keeps its stored
    // amount; only a change typed into copies or price recomputes it.
    for (const char *field : { "FBS", "YDJG" })
        onAction(Panel1->edit(QLatin1String(field)), &QLineEdit::textEdited, this,
            &DistributionWindow::updateAmount);
    // textChanged also fires when the fields are filled from the model or by newRowDefaults, so
    // the label follows row moves as well as typing.
    for (const char *field : { "TITLE", "ZDH", "FBS" })
        onAction(Panel1->edit(QLatin1String(field)), &QLineEdit::textChanged, this,
            &DistributionWindow::updateDistributed);
    // Each change of the controller's state refreshes the copy box and the count label.
    onAction(c, &BrowseEditController::stateChanged, this, [this] { updateButtons(); });
}

void DistributionWindow::showRows()
{
    BrowseEditController *c = frame.controller;
    // Rows are read in FFSJH order until 排序 sets another order.
    c->setSort(QStringLiteral("FFSJH"));
    c->select();
    // Prices and amounts show grouped with two decimals; copies show as grouped whole numbers.
    for (const char *money : { "YDJG", "JINE" })
        frame.DBGrid1->setItemDelegateForColumn(c->columnOf(QLatin1String(money)),
            new NumberDelegate(QStringLiteral(",0.00"), frame.DBGrid1));
    frame.DBGrid1->setItemDelegateForColumn(c->columnOf(QStringLiteral("FBS")),
        new NumberDelegate(QStringLiteral(",0"), frame.DBGrid1));
    // The default design gives each field of kDistributionDefaultColumns a width of 80; a layout
    // saved under LLNAME in this window's section is applied over it, using the dictionary loaded
    // for TSG_TSFF.
    QList<GridColumn> design;
    for (const QString &field : kDistributionDefaultColumns)
        design << GridColumn { field, field, 80 };
    applyGridColumns(frame.DBGrid1,
        layoutGridColumns(IniFile(m_state.settingsFile())
                              .readString(kDistributionSection, QStringLiteral("LLNAME")),
            design, GridDictionary::load(m_db, kDistributionTable), 860));
    frame.PageControl1->setCurrentWidget(frame.DBGrid1);
    updateButtons();
    resize(880, 540);
}

DistributionWindow::~DistributionWindow() = default;

void DistributionWindow::closeEvent(QCloseEvent *event)
{
    // Writes the grid's current layout to the same LLNAME key that showRows reads, so the next
    // opening restores it.
    saveSettings(this, m_state.settingsFile(),
        IniChanges().setString(
            kDistributionSection, QStringLiteral("LLNAME"), currentColumnLayout(frame.DBGrid1)));
    FeatureWindow::closeEvent(event);
}

bool DistributionWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Panel1 is tested for null, so an event that reaches the filter before the panel exists
    // passes through.
    QLineEdit *date = Panel1 ? Panel1->edit(QStringLiteral("JZRQ")) : nullptr;
    // Outside editing, the date field acts as a plain read-only edit.
    if (watched != date || !frame.controller->isEditing())
        return FeatureWindow::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn)
        date->setText(dateText(m_state.WorkDate));
    if (event->type() == QEvent::KeyPress) {
        // The key is consumed and never reaches the field.
        frame.Buttonyes->setFocus();
        return true;
    }
    return FeatureWindow::eventFilter(watched, event);
}

void DistributionWindow::updateButtons()
{
    // With no rows there is nothing to copy, so the box is cleared.
    if (!frame.controller->hasRows())
        CheckBoxCopy->setChecked(false);
    updateDistributed();
}

void DistributionWindow::newRowDefaults()
{
    BrowseEditController *c = frame.controller;
    AcquisitionRecord row;
    // This branch runs only while selectNewBook has set m_fromRegister: the new row is derived
    // from the picked register row, its title and its register number.
    if (m_fromRegister) {
        row = distributionFromRegister(
            m_state, m_fromRegister->row, m_fromRegister->title, m_fromRegister->registerNumber);
    } else {
        AcquisitionRecord current;
        // The grid's current row is the source for a copy; with no valid current row, current
        // stays empty.
        const int r = frame.DBGrid1->currentIndex().row();
        if (r >= 0 && r < c->rowCount()) {
            const QSqlRecord record = c->rowRecord(r);
            for (const QString &field : distributionFields())
                current.insert(field, record.value(field));
        }
        // A copy is asked for only when the box is ticked and a current row was read.
        row = newDistribution(m_state, current, CheckBoxCopy->isChecked() && !current.isEmpty());
    }
    c->setValues(row);
}

void DistributionWindow::updateAmount()
{
    // distributionAmountFen yields nothing when copies or price cannot be read; the amount is then
    // cleared rather than left stale.
    const auto amount = distributionAmountFen(
        Panel1->edit(QStringLiteral("FBS"))->text(), Panel1->edit(QStringLiteral("YDJG"))->text());
    Panel1->edit(QStringLiteral("JINE"))->setText(amount ? moneyText(*amount) : QString());
}

void DistributionWindow::updateDistributed()
{
    const QString title = Panel1->edit(QStringLiteral("TITLE"))->text();
    const QString number = Panel1->edit(QStringLiteral("ZDH"))->text();
    // Both the title and the register number are needed to count earlier copies; without either,
    // the label is emptied.
    if (title.trimmed().isEmpty() || number.trimmed().isEmpty()) {
        LabelDistributed->clear();
        return;
    }
    // While a row is edited its own copies are the ones about to be handed out.
    const BrowseEditController *c = frame.controller;
    // The row's FFSJH is passed only while editing; when browsing, an empty key is sent.
    const QString editedKey = c->isEditing() ? c->value("FFSJH").toString() : QString();
    // Copies that cannot be counted are told; no earlier count stays beside this row.
    LabelDistributed->clear();
    LabelDistributed->setText(
        distributedCopiesText(distributedCopies(m_db, title, number, editedKey)));
}

BrowseEditController::WriteOutcome DistributionWindow::write()
{
    const BrowseEditController *c = frame.controller;
    AcquisitionRecord row;
    // The row that is checked and saved holds exactly the fields distributionFields lists, read
    // from the controller.
    for (const QString &field : distributionFields())
        row.insert(field, c->value(field));
    const EntryCheck check = checkDistribution(row);
    // A refused row is not written: the message is shown, focus goes to the field the check names,
    // and an empty outcome reports that nothing was saved.
    if (!check.ok) {
        showMessage(this, check.message, MessageIcon::Information);
        Panel1->focusField(check.focusField);
        return {};
    }
    // A copy count that is not a whole number is passed on as 0.
    const auto copies = wholeNumber(row.value("FBS"));
    // The earlier copies are counted for this title and register number with the row's own FFSJH
    // passed along; an empty question means no warning.
    const QString question
        = overDistributionQuestion(distributedCopies(m_db, row.value("TITLE").toString(),
                                       row.value("ZDH").toString(), row.value("FFSJH").toString()),
            copies ? *copies : 0);
    // Declining the warning leaves the row unsaved and puts focus back on the copies field.
    if (!question.isEmpty() && !askYesNo(this, question, MessageIcon::Question)) {
        Panel1->focusField(QStringLiteral("FBS"));
        return {};
    }
    saveDistribution(m_db, row);
    // Success carries the row's FFSJH as the key of the written row.
    return { true, row.value("FFSJH"), {} };
}

void DistributionWindow::selectNewBook()
{
    // Ignored while a row is being edited.
    if (frame.controller->isEditing())
        return;
    DistributionBookPickerDialog dialog(m_db, this);
    Interaction::current().exec(dialog);
    if (!dialog.resultOpen() || dialog.result() != QDialog::Accepted)
        return;
    // newRowDefaults takes the register path only while m_fromRegister is set; it is set just
    // around add() and reset at once, so rows added later take the copy-or-blank path.
    m_fromRegister
        = FromRegister { dialog.currentRow(), dialog.Edittitle->text(), dialog.Editzdh->text() };
    frame.controller->add();
    m_fromRegister.reset();
    frame.controller->mapper()->revert();
    // The count is refreshed for the new title and number.
    updateDistributed();
    Panel1->focusField(QStringLiteral("TITLE"));
}

void DistributionWindow::pickUnit()
{
    // Only while editing, since the chosen unit goes into the edit fields.
    if (!frame.controller->isEditing())
        return;
    IssuingUnitPickerDialog picker(m_db, this);
    picker.setWindowTitle(QStringLiteral("购发单位"));
    Interaction::current().exec(picker);
    // A chosen unit fills the name, address and contact; on cancel these fields keep their text.
    if (const auto unit = picker.chosen()) {
        Panel1->edit(QStringLiteral("GMDW"))->setText(unit->name);
        Panel1->edit(QStringLiteral("ADDR"))->setText(unit->ChosenUnitAddress);
        Panel1->edit(QStringLiteral("SJR"))->setText(unit->ChosenUnitContact);
    }
    // Focus moves on to the register number in either case.
    Panel1->focusField(QStringLiteral("ZDH"));
}

void DistributionWindow::query()
{
    QSqlQueryModel target;
    // FFSJH is kept out of the fields the query builder offers, but it is still read back to
    // locate the picked row.
    const QueryRequest request { .dictTable = kDistributionTable,
        .fromTable = kDistributionTable,
        .excludeFields = QStringLiteral("^FFSJH^") };
    const QSqlRecord picked = pickQueryRow(this, m_state, m_db, request, &target);
    // Nothing is located when no row was picked.
    if (!picked.isEmpty())
        frame.controller->locate(QStringLiteral("FFSJH"), picked.value(QStringLiteral("FFSJH")));
}

void DistributionWindow::statistics()
{
    DistributionStatisticsDialog dialog(m_state, m_db, this);
    Interaction::current().exec(dialog);
}

void DistributionWindow::sort()
{
    DistributionSortDialog dialog(this);
    Interaction::current().exec(dialog);
    // With no column chosen, the order stays as it was.
    if (const auto column = dialog.chosen())
        orderBy(*column);
}

void DistributionWindow::orderBy(const QString &column)
{
    // Only the order of the read changes; the table's indexes stay as they are. The rows
    // are read again at once.
    frame.controller->setSort(distributionOrderField(column));
    // An empty column clears the status bar; otherwise the bar names the column the list is sorted
    // by.
    frame.StatusBar1->showMessage(
        column.isEmpty() ? QString() : QStringLiteral("     当前图书的排序列  ") + column);
}

void DistributionWindow::printList()
{
    // Printing needs rows; with none, an error box is shown and no dialog opens.
    if (!frame.controller->hasRows()) {
        showMessage(this, kMsgNoPrintRows, MessageIcon::Error, QStringLiteral("提示框"));
        return;
    }
    DistributionListPrintDialog dialog(m_state, m_db, this);
    Interaction::current().exec(dialog);
}

} // namespace lectora
