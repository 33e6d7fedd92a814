#include "subscription_window.h"

#include "duplicate_check_dialog.h"
#include "periodical_fields.h"
#include "periodical_list_prints.h"
#include "periodical_tables.h"
#include "shell/date_mask.h"
#include "shell/guarded_action.h"

#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/code_table_picker.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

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

const QString kSubscriptionSection = QStringLiteral("Formtsgqkzd");

const QStringList kDesignFields { "TITLE", "ISSN", "CN", "QKLX", "CGFS", "QZDQ", "DGDJ", "DGZJ",
    "DJCS", "YDRQ", "YFDH", "ZRZ", "ZPYZ", "CKN", "TKN", "BJB", "BJBLXR", "BJBKHYH", "BJBTXDZ",
    "BJBZH", "BJBDH" };

} // namespace

TFormtsgqkzd::TFormtsgqkzd(QSqlDatabase db, const AppState &state, QWidget *parent)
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
    setHelpContext(90004);
    buildControls();
    wireCommands();
    showRows();
}

void TFormtsgqkzd::buildControls()
{
    ToolPanel *tools = toolPanel();
    SpeedButtoncc = tools->addButton(QStringLiteral("查重"),
        style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("SpeedButtoncc"));
    SpeedButtonzk = tools->addButton(QStringLiteral("转库"),
        style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("SpeedButtonzk"));
    tools->moveButton(SpeedButtoncc, 0);
    tools->moveButton(SpeedButtonzk, 4);
    tools->LayoutToolPanel(false);

    BrowseEditController *c = frame.controller;
    auto *page = new QVBoxLayout(frame.editPage);
    auto *panel = new QWidget(frame.editPage);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(panel);
    page->addWidget(panel);
    auto line = [&](QLineEdit *&edit, const char *name, const char *field) {
        return boundLine(c, panel, edit, name, field);
    };
    addGridField(
        grid, 0, 0, QStringLiteral("题  名"), line(DBEditTITLE, "DBEditTITLE", "TITLE"), 2);
    addGridField(grid, 0, 2, QStringLiteral("ISSN"), line(DBEditISSN, "DBEditISSN", "ISSN"));
    addGridField(grid, 1, 0, QStringLiteral("统一刊号"), line(DBEditCN, "DBEditCN", "CN"));
    DBComboBoxQKLX = boundFrequencyList(c, panel);
    addGridField(grid, 1, 1, QStringLiteral("出版频率"), DBComboBoxQKLX);
    line(DBEditCGFS, "DBEditCGFS", "CGFS");
    addGridField(grid, 1, 2, QStringLiteral("采购方式"),
        withPickerButton(DBEditCGFS, SpeedButtonCGFS, QStringLiteral("SpeedButtonCGFS")));
    addGridField(grid, 2, 0, QStringLiteral("起止订期"), line(DBEditQZDQ, "DBEditQZDQ", "QZDQ"));
    addGridField(grid, 2, 1, QStringLiteral("年订价"), line(DBEditDGZJ, "DBEditDGZJ", "DGZJ"));
    addGridField(grid, 2, 2, QStringLiteral("订购份数"), line(DBEditDJCS, "DBEditDJCS", "DJCS"));
    DBEditDJCS->setValidator(new QIntValidator(1, 99999, DBEditDJCS));
    addGridField(grid, 3, 0, QStringLiteral("单价"), line(DBEditDGDJ, "DBEditDGDJ", "DGDJ"));
    addGridField(grid, 3, 1, QStringLiteral("预订时间"), line(DBEditYDRQ, "DBEditYDRQ", "YDRQ"));
    useDateMask(DBEditYDRQ);
    addGridField(grid, 3, 2, QStringLiteral("邮发代码"), line(DBEditYFDH, "DBEditYFDH", "YFDH"));
    addGridField(grid, 4, 0, QStringLiteral("责任者"), line(DBEditZRZ, "DBEditZRZ", "ZRZ"));
    line(DBEditZPYZ, "DBEditZPYZ", "ZPYZ");
    addGridField(grid, 4, 1, QStringLiteral("出版物语种"),
        withPickerButton(DBEditZPYZ, SpeedButtonZPYZ, QStringLiteral("SpeedButtonZPYZ")));
    addGridField(grid, 4, 2, QStringLiteral("创刊年"), line(DBEditCKN, "DBEditCKN", "CKN"));
    addGridField(grid, 5, 0, QStringLiteral("停刊年"), line(DBEditTKN, "DBEditTKN", "TKN"));
    DBCheckBoxZKBJ = new QCheckBox(QStringLiteral("转库标记"), panel);
    DBCheckBoxZKBJ->setObjectName(QStringLiteral("DBCheckBoxZKBJ"));
    // Shown, never changed by hand: only the transfer sets it.
    DBCheckBoxZKBJ->setAttribute(Qt::WA_TransparentForMouseEvents);
    DBCheckBoxZKBJ->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(DBCheckBoxZKBJ, 5, 3);
    frame.controller->mapper()->addMapping(DBCheckBoxZKBJ, c->columnOf(QStringLiteral("ZKBJ")));

    auto *publisher = new QGroupBox(QStringLiteral("出版者"), panel);
    auto *pub = new QGridLayout(publisher);
    auto pubLine = [&](QLineEdit *&edit, const char *name, const char *field) {
        edit = new QLineEdit(publisher);
        edit->setObjectName(QLatin1String(name));
        c->bindField(edit, QLatin1String(field));
        return edit;
    };
    addGridField(pub, 0, 0, QStringLiteral("编辑部"), pubLine(DBEditBJB, "DBEditBJB", "BJB"));
    addGridField(pub, 0, 1, QStringLiteral("电话"), pubLine(DBEditBJBDH, "DBEditBJBDH", "BJBDH"));
    addGridField(
        pub, 0, 2, QStringLiteral("联系人"), pubLine(DBEditBJBLXR, "DBEditBJBLXR", "BJBLXR"));
    addGridField(
        pub, 1, 0, QStringLiteral("开户行"), pubLine(DBEditBJBKHYH, "DBEditBJBKHYH", "BJBKHYH"));
    addGridField(pub, 1, 1, QStringLiteral("帐  号"), pubLine(DBEditBJBZH, "DBEditBJBZH", "BJBZH"));
    addGridField(pub, 2, 0, QStringLiteral("通信地址"),
        pubLine(DBEditBJBTXDZ, "DBEditBJBTXDZ", "BJBTXDZ"), 3);
    grid->addWidget(publisher, 6, 0, 1, 6);
    page->addStretch();
    c->enableWhileEditing(panel);

    keepUpperCase(DBEditCN);
    filterIssnKeys(DBEditISSN);
    prefixCnOnLeave(c, DBEditCN);
    new AnnualPriceRule(c, DBEditDGDJ, DBEditDGZJ, DBComboBoxQKLX);

    CheckBoxcopy = new QCheckBox(QStringLiteral("复制前条记录"), this);
    CheckBoxcopy->setObjectName(QStringLiteral("CheckBoxcopy"));
    if (auto *bottom = qobject_cast<QHBoxLayout *>(frame.DBNavigator1->parentWidget()->layout()))
        bottom->insertWidget(0, CheckBoxcopy);
}

void TFormtsgqkzd::wireCommands()
{
    BrowseEditController *c = frame.controller;
    c->enableWhileBrowsing(SpeedButtoncc);
    c->enableWhileBrowsing(SpeedButtonzk, true);
    // "增加" may carry the current row into the new one, so it runs here.
    QObject::disconnect(frame.SpeedButtonadd, &QToolButton::clicked, c, nullptr);
    onAction(frame.SpeedButtonadd, &QToolButton::clicked, this, &TFormtsgqkzd::addSubscription);
    onAction(SpeedButtoncc, &QToolButton::clicked, this, &TFormtsgqkzd::checkDuplicates);
    onAction(SpeedButtonzk, &QToolButton::clicked, this, &TFormtsgqkzd::transfer);
    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    f2->setContext(Qt::WidgetWithChildrenShortcut);
    onAction(f2, &QShortcut::activated, this, [this] {
        if (SpeedButtoncc->isEnabled())
            checkDuplicates();
    });
    frame.onRemoveAsking(
        [c] { return subscriptionDeleteQuestion(c->value(QStringLiteral("TITLE")).toString()); });
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this, [this] {
        TFormtsgqkzdsz dialog(m_state, m_db, this);
        Interaction::current().exec(dialog);
    });
    onAction(SpeedButtonCGFS, &QToolButton::clicked, this, [this] {
        if (!controller()->isEditing())
            return;
        if (const std::optional<QString> name
            = pickName(this, QStringLiteral("采购方式"), QStringLiteral("CGFS")))
            DBEditCGFS->setText(*name);
    });
    onAction(SpeedButtonZPYZ, &QToolButton::clicked, this, [this] {
        if (!controller()->isEditing())
            return;
        if (const std::optional<QString> code
            = pickCode(this, QStringLiteral("出版物语种"), QStringLiteral("ZPYZ")))
            DBEditZPYZ->setText(*code);
        DBEditCKN->setFocus();
    });
}

void TFormtsgqkzd::showRows()
{
    BrowseEditController *c = frame.controller;
    c->select();
    restoreColumnLayout(
        m_state, kSubscriptionSection, frame.DBGrid1, m_db, kSubscriptions, kDesignFields);
    if (c->hasRows())
        frame.DBGrid1->selectRow(0);
    resize(760, 520);
}

TFormtsgqkzd::~TFormtsgqkzd() = default;

void TFormtsgqkzd::closeEvent(QCloseEvent *event)
{
    saveColumnLayout(m_state, kSubscriptionSection, frame.DBGrid1);
    FeatureWindow::closeEvent(event);
}

void TFormtsgqkzd::startRow(const QVariantMap &values)
{
    BrowseEditController *c = controller();
    if (!c->add())
        return;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        c->setValue(it.key(), it.value());
    DBEditTITLE->setFocus();
}

void TFormtsgqkzd::addSubscription()
{
    BrowseEditController *c = controller();
    if (c->isEditing())
        return;
    QVariantMap values;
    if (CheckBoxcopy->isChecked() && !c->value(QStringLiteral("TITLE")).toString().isEmpty())
        for (const QString &field : copiedSubscriptionFields())
            values.insert(field, c->value(field));
    const QVariantMap defaults = m_service.newRowDefaults();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        values.insert(it.key(), it.value());
    startRow(values);
}

void TFormtsgqkzd::checkDuplicates()
{
    if (controller()->isEditing())
        return;
    TFormqkzdfindone dialog(m_service, m_db, this);
    if (Interaction::current().exec(dialog) != QDialog::Accepted || dialog.chosen().isEmpty())
        return;
    startRow(m_service.rowFromDuplicate(dialog.chosen()));
}

void TFormtsgqkzd::transfer()
{
    BrowseEditController *c = controller();
    if (c->isEditing() || c->currentRow() < 0)
        return;
    const QString key = c->value(QStringLiteral("CGSJH")).toString();
    if (!askYesNo(this, subscriptionTransferQuestion(c->value(QStringLiteral("TITLE")).toString())))
        return;
    const SubscriptionTransfer out = m_service.transfer(key);
    if (out.ok)
        c->reselect(QStringLiteral("CGSJH"), key);
    showMessage(this, out.message, MessageIcon::Information);
}

bool TFormtsgqkzd::checkBeforePost()
{
    if (!DBEditDJCS->text().trimmed().isEmpty() && !isCopyCount(DBEditDJCS->text())) {
        showMessage(this, kBadCopyCount, MessageIcon::Information);
        DBEditDJCS->setFocus();
        return false;
    }
    return true;
}

} // namespace lectora::periodicals
