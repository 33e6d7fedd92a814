/*
 * Edit window for the subscription table, built on EditWindowFrame. The constructor builds the
 * controls, wires the commands and only then selects rows, since showRows needs the grid and
 * fields in place. Adding and the duplicate check both end in startRow, which adds a row and fills
 * it from a map; the transfer hands off to SubscriptionService and reads the row again. The grid's
 * column layout is restored under kSubscriptionSection after the first select and saved on close.
 * The frame calls checkBeforePost through its postCheck hook.
 */
#include "subscription_window.h"

#include "duplicate_check_dialog.h"
#include "periodical_fields.h"
#include "periodical_list_prints.h"
#include "periodical_tables.h"
#include "shell/date_mask.h"
#include "shell/field_panel.h"
#include "shell/guarded_action.h"

#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/code_table_picker.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include "shell/enter_moves_focus.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora::periodicals {

namespace {

// Matches the object name given to FeatureWindow, so saved column layouts stay under one section.
const QString kSubscriptionSection = QStringLiteral("Formtsgqkzd");

// The 21 fields passed to restoreColumnLayout; CGSJH and ZKBJ are not among them.
const QStringList kDesignFields { "TITLE", "ISSN", "CN", "QKLX", "CGFS", "QZDQ", "DGDJ", "DGZJ",
    "DJCS", "YDRQ", "YFDH", "ZRZ", "ZPYZ", "CKN", "TKN", "BJB", "BJBLXR", "BJBKHYH", "BJBTXDZ",
    "BJBZH", "BJBDH" };

} // namespace

SubscriptionWindow::SubscriptionWindow(QSqlDatabase db, const AppState &state, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgqkzd"), QStringLiteral("期刊征订"), parent)
    , frame(this, db, state, kSubscriptions,
          EditWindowFrame::Options { .print = true,
              .queryAndPrintNeedRows = true,
              .confirmText = QStringLiteral("确定(&Y)"),
              .confirmEnterMovesOn = true },
          { .postCheck = [this] { return checkBeforePost(); } })
    , m_db(db)
    , m_state(state)
    , m_service(db, state)
{
    // The help context number is passed as it stands.
    setHelpContext(90004);
    buildControls();
    wireCommands();
    showRows();
}

void SubscriptionWindow::buildControls()
{
    buildTools();
    buildFields();
    CheckBoxcopy = new QCheckBox(QStringLiteral("复制前条记录"), this);
    CheckBoxcopy->setObjectName(QStringLiteral("CheckBoxcopy"));
    // The copy box is put at the left of the navigator's bar only when that bar is a QHBoxLayout;
    // otherwise it is left out of any layout.
    if (auto *bottom = qobject_cast<QHBoxLayout *>(frame.DBNavigator1->parentWidget()->layout()))
        bottom->insertWidget(0, CheckBoxcopy);
    // The Enter walk passes 确定 and 取消 to this box, the last control; from here it goes
    // round to the first field instead of stopping.
    enterFocuses(CheckBoxcopy, DBEditTITLE, Qt::TabFocusReason);
}

void SubscriptionWindow::buildTools()
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtoncc = tools->addCommand(QStringLiteral("查重"), QStringLiteral("SpeedButtoncc"), this,
        &SubscriptionWindow::checkDuplicates,
        style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButtonzk = tools->addCommand(QStringLiteral("转库"), QStringLiteral("SpeedButtonzk"), this,
        &SubscriptionWindow::transfer, style()->standardIcon(QStyle::SP_ArrowForward));
    // Moved after both are added, so the positions count the frame's own buttons too.
    tools->moveButton(SpeedButtoncc, 0);
    tools->moveButton(SpeedButtonzk, 4);
    tools->LayoutToolPanel(false);
}

// The order's fields on the edit page, the publisher's in a box of their own.
void SubscriptionWindow::buildFields()
{
    BrowseEditController *c = frame.controller;
    const auto [panel, grid] = addTitlePage(frame,
        {
            { .caption = "题  名", .field = "TITLE", .row = 0, .span = 2, .edit = &DBEditTITLE },
            { .caption = "ISSN", .field = "ISSN", .row = 0, .column = 2, .edit = &DBEditISSN },
            { .caption = "统一刊号", .field = "CN", .row = 1, .edit = &DBEditCN },
            frequencyField(c, 1, 1, DBComboBoxQKLX),
            { .caption = "采购方式",
                .field = "CGFS",
                .row = 1,
                .column = 2,
                .edit = &DBEditCGFS,
                .picker = &SpeedButtonCGFS },
            { .caption = "起止订期", .field = "QZDQ", .row = 2, .edit = &DBEditQZDQ },
            { .caption = "年订价", .field = "DGZJ", .row = 2, .column = 1, .edit = &DBEditDGZJ },
            { .caption = "订购份数", .field = "DJCS", .row = 2, .column = 2, .edit = &DBEditDJCS },
            { .caption = "单价", .field = "DGDJ", .row = 3, .edit = &DBEditDGDJ },
            { .caption = "预订时间", .field = "YDRQ", .row = 3, .column = 1, .edit = &DBEditYDRQ },
            { .caption = "邮发代码", .field = "YFDH", .row = 3, .column = 2, .edit = &DBEditYFDH },
            { .caption = "责任者", .field = "ZRZ", .row = 4, .edit = &DBEditZRZ },
            languageField(4, 1, DBEditZPYZ, SpeedButtonZPYZ),
            { .caption = "创刊年", .field = "CKN", .row = 4, .column = 2, .edit = &DBEditCKN },
            { .caption = "停刊年", .field = "TKN", .row = 5, .edit = &DBEditTKN },
        });
    // The validator still lets intermediate text such as "0" stand in the box; checkBeforePost
    // refuses it when posting.
    DBEditDJCS->setValidator(new QIntValidator(1, 99999, DBEditDJCS));
    useDateMask(DBEditYDRQ);
    DBCheckBoxZKBJ = new QCheckBox(QStringLiteral("转库标记"), panel);
    DBCheckBoxZKBJ->setObjectName(QStringLiteral("DBCheckBoxZKBJ"));
    // Shown, never changed by hand: only the transfer sets it.
    DBCheckBoxZKBJ->setAttribute(Qt::WA_TransparentForMouseEvents);
    DBCheckBoxZKBJ->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(DBCheckBoxZKBJ, 5, 3);
    // Mapped to the ZKBJ column, so the box shows the current row's flag without being editable.
    frame.controller->mapper()->addMapping(DBCheckBoxZKBJ, c->columnOf(QStringLiteral("ZKBJ")));

    auto *publisher = new QGroupBox(QStringLiteral("出版者"), panel);
    auto *pub = new QGridLayout(publisher);
    FieldPanel(c, publisher, pub)
        .add({
            { .caption = "编辑部", .field = "BJB", .row = 0, .edit = &DBEditBJB },
            { .caption = "电话", .field = "BJBDH", .row = 0, .column = 1, .edit = &DBEditBJBDH },
            { .caption = "联系人",
                .field = "BJBLXR",
                .row = 0,
                .column = 2,
                .edit = &DBEditBJBLXR },
            { .caption = "开户行", .field = "BJBKHYH", .row = 1, .edit = &DBEditBJBKHYH },
            { .caption = "帐  号", .field = "BJBZH", .row = 1, .column = 1, .edit = &DBEditBJBZH },
            { .caption = "通信地址",
                .field = "BJBTXDZ",
                .row = 2,
                .span = 3,
                .edit = &DBEditBJBTXDZ },
        });
    grid->addWidget(publisher, 6, 0, 1, 6);
    keepTitleCodes(c, DBEditISSN, DBEditCN);
    new AnnualPriceRule(c, DBEditDGDJ, DBEditDGZJ, DBComboBoxQKLX);
}

void SubscriptionWindow::wireCommands()
{
    BrowseEditController *c = frame.controller;
    c->enableWhileBrowsing(SpeedButtoncc);
    c->enableWhileBrowsing(SpeedButtonzk, true);
    // "增加" may carry the current row into the new one, so it runs here.
    QObject::disconnect(frame.SpeedButtonadd, &QToolButton::clicked, c, nullptr);
    onAction(
        frame.SpeedButtonadd, &QToolButton::clicked, this, &SubscriptionWindow::addSubscription);
    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    f2->setContext(Qt::WidgetWithChildrenShortcut);
    // F2 follows the same enabled state as the 查重 button, so it does nothing while that button is
    // disabled.
    onAction(f2, &QShortcut::activated, this, [this] {
        if (SpeedButtoncc->isEnabled())
            checkDuplicates();
    });
    frame.onRemoveAsking(
        [c] { return subscriptionDeleteQuestion(c->value(QStringLiteral("TITLE")).toString()); });
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this, [this] {
        SubscriptionListPrintDialog dialog(m_state, m_db, this);
        Interaction::current().exec(dialog);
    });
    onAction(SpeedButtonCGFS, &QToolButton::clicked, this, [this] {
        // The picker fills the field only while a row is being edited; in browsing it does
        // nothing.
        if (!controller()->isEditing())
            return;
        if (const std::optional<QString> name
            = pickName(this, m_db, QStringLiteral("采购方式"), QStringLiteral("CGFS")))
            DBEditCGFS->setText(*name);
    });
    pickLanguageWith(this, c, SpeedButtonZPYZ, DBEditZPYZ, DBEditCKN);
}

void SubscriptionWindow::showRows()
{
    BrowseEditController *c = frame.controller;
    c->select();
    restoreColumnLayout(
        m_state, kSubscriptionSection, frame.DBGrid1, m_db, kSubscriptions, kDesignFields);
    // An empty table leaves nothing selected.
    if (c->hasRows())
        frame.DBGrid1->selectRow(0);
    resize(760, 520);
}

SubscriptionWindow::~SubscriptionWindow() = default;

void SubscriptionWindow::closeEvent(QCloseEvent *event)
{
    // Saved before the base class handles the close, while the grid is still in place.
    saveColumnLayout(this, m_state, kSubscriptionSection, frame.DBGrid1);
    FeatureWindow::closeEvent(event);
}

void SubscriptionWindow::startRow(const QVariantMap &values)
{
    BrowseEditController *c = controller();
    // If the controller refuses to add, nothing is filled in. Otherwise the given values overwrite
    // whatever the new row starts with.
    if (!c->add())
        return;
    c->setValues(values);
    DBEditTITLE->setFocus();
}

void SubscriptionWindow::addSubscription()
{
    BrowseEditController *c = controller();
    if (c->isEditing())
        return;
    QVariantMap values;
    // Copying needs a current row with a title; on an empty list or a blank row only the defaults
    // are used.
    if (CheckBoxcopy->isChecked() && !c->value(QStringLiteral("TITLE")).toString().isEmpty())
        for (const QString &field : copiedSubscriptionFields())
            values.insert(field, c->value(field));
    // Inserted after the copied fields, so the key, transfer flag and order date are always fresh.
    const QVariantMap defaults = m_service.newRowDefaults();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        values.insert(it.key(), it.value());
    startRow(values);
}

void SubscriptionWindow::checkDuplicates()
{
    if (controller()->isEditing())
        return;
    PeriodicalDuplicateCheckDialog dialog(m_service, m_db, this);
    // A cancelled dialog, or one closed without a chosen row, starts no row.
    if (Interaction::current().exec(dialog) != QDialog::Accepted || dialog.chosen().isEmpty())
        return;
    startRow(m_service.rowFromDuplicate(dialog.chosen()));
}

void SubscriptionWindow::transfer()
{
    BrowseEditController *c = controller();
    if (c->isEditing() || c->currentRow() < 0)
        return;
    // The key is taken before the question, from the row that was current when 转库 was pressed.
    const QString key = c->value(QStringLiteral("CGSJH")).toString();
    if (!askYesNo(this, subscriptionTransferQuestion(c->value(QStringLiteral("TITLE")).toString())))
        return;
    const SubscriptionTransfer out = m_service.transfer(key);
    // Read again also after a refusal: a row deleted at another station leaves the list.
    if (!out.alreadyTransferred)
        c->reselect(QStringLiteral("CGSJH"), key);
    showMessage(this, out.message, MessageIcon::Information);
}

bool SubscriptionWindow::checkBeforePost()
{
    // An empty copy count is allowed through; text such as "0" or "1.5" is refused, and focus goes
    // back to the box.
    if (!DBEditDJCS->text().trimmed().isEmpty() && !isCopyCount(DBEditDJCS->text())) {
        showMessage(this, kBadCopyCount, MessageIcon::Information);
        DBEditDJCS->setFocus();
        return false;
    }
    return true;
}

} // namespace lectora::periodicals
