/*
 * A window that maintains the code table TSG_DMB one category at a time, together with the small
 * dialog in which a row is added or modified. The combo box picks a category, and chooseCategory
 * filters the BrowseEditController on LB and resets the grid columns. Add and modify both go
 * through runEntryDialog: it binds the dialog's two boxes to DM and MC, starts an add or an edit
 * on the controller, and posts or cancels by how the dialog closes. New rows get LB from the
 * current category through newRowDefaults. A repeated code is refused in the dialog's accept by a
 * case-insensitive search of the category.
 */
#include "dictionary_window.h"

#include "shell/browse_edit_controller.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/record_navigator.h"
#include "shell/table_row_source.h"
#include "shell/tool_panel.h"

#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/enter_moves_focus.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {
constexpr int kDictionaryHelpContext = 95004;
}

DictionaryEntryDialog::DictionaryEntryDialog(
    int mode, std::function<bool(const QString &)> codeTaken, QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_codeTaken(std::move(codeTaken))
{
    setObjectName(QStringLiteral("Formtsgxtzd1"));
    // Mode 0 adds; any other mode modifies.
    setWindowTitle(mode == 0 ? QStringLiteral("增加") : QStringLiteral("修改"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setMinimumWidth(240);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter moves from the code to the name to "确定", and presses the button it is on.
    BitBtn2->setAutoDefault(false);
    auto *enter = new EnterMovesFocus(this);
    enter->watch(Edit1);
    enter->watch(Edit3);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("代码："), Edit1);
    form->addRow(QStringLiteral("名称："), Edit3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    onAction(BitBtn1, &QPushButton::clicked, this, &DictionaryEntryDialog::accept);
    onAction(BitBtn2, &QPushButton::clicked, this, &DictionaryEntryDialog::reject);
    // When modifying, the code cannot change, so focus starts on the name.
    Edit1->setEnabled(mode == 0);
    (mode == 0 ? Edit1 : Edit3)->setFocus();
}

void DictionaryEntryDialog::accept()
{
    // Only add mode checks for a repeated code, and only when a callback was given. On a repeat
    // the dialog stays open and focus returns to the code.
    if (m_mode == 0 && m_codeTaken && m_codeTaken(Edit1->text())) {
        showMessage(this, QStringLiteral("代码重复！"), MessageIcon::Error);
        Edit1->setFocus();
        return;
    }
    QDialog::accept();
}

const QList<DictionaryWindow::Category> &DictionaryWindow::categories()
{
    // The combo box adds these in this order, and chooseCategory maps a combo index back through
    // categories().value(index), so the two orders must match. Each code is the value stored in
    // LB.
    static const QList<Category> list {
        { QStringLiteral("馆藏地"), QStringLiteral("CFD") },
        { QStringLiteral("尺寸"), QStringLiteral("KS") },
        { QStringLiteral("文献类型"), QStringLiteral("WXLX") },
        { QStringLiteral("采购方式"), QStringLiteral("CGFS") },
        { QStringLiteral("出版物语种"), QStringLiteral("ZPYZ") },
        { QStringLiteral("付款方式"), QStringLiteral("FKFS") },
    };
    return list;
}

DictionaryWindow::DictionaryWindow(QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgxtzd"), QStringLiteral("系统字典维护"), parent)
{
    setHelpContext(kDictionaryHelpContext);
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonadd = tools->addCommand(QStringLiteral("增加"), QStringLiteral("SpeedButtonadd"),
        this, &DictionaryWindow::addEntry, QIcon::fromTheme(QStringLiteral("list-add")));
    SpeedButtonedit = tools->addCommand(QStringLiteral("修改"), QStringLiteral("SpeedButtonedit"),
        this, &DictionaryWindow::modifyEntry, QIcon::fromTheme(QStringLiteral("document-edit")));
    SpeedButtondel = tools->addCommand(QStringLiteral("删除"), QStringLiteral("SpeedButtondel"),
        this, &DictionaryWindow::deleteEntry, QIcon::fromTheme(QStringLiteral("list-remove")));
    // The same two commands as every window's, under this window's own names.
    SpeedButtonhelp = tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonhelp"), this, [this] { showHelp(); },
        QIcon::fromTheme(QStringLiteral("help-contents")));
    SpeedButtonexit = tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonexit"),
        this, &FeatureWindow::closeWindow, QIcon::fromTheme(QStringLiteral("application-exit")));

    ComboBoxzd = new QComboBox(this);
    ComboBoxzd->setObjectName(QStringLiteral("ComboBoxzd"));
    // The code is kept as item data, and categoryCode reads it back from there.
    for (const Category &c : categories())
        ComboBoxzd->addItem(c.caption, c.code);
    ComboBoxzd->setMinimumWidth(160);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("字典表："), this));
    top->addWidget(ComboBoxzd);
    top->addStretch();
    body()->addLayout(top);

    DBGridzd = new QTableView(this);
    tabLeavesGrid(DBGridzd);
    DBGridzd->setObjectName(QStringLiteral("DBGridzd"));
    DBGridzd->setAlternatingRowColors(true);
    body()->addWidget(DBGridzd, 1);
    StatusBar = makeStatusPanels(this, 0).bar;
    layout()->addWidget(StatusBar);

    m_controller = new BrowseEditController(
        std::make_unique<TableRowSource>(db, QStringLiteral("TSG_DMB")), this,
        { .newRowDefaults
            = [this] { m_controller->setValue(QStringLiteral("LB"), categoryCode()); } });
    m_controller->attachGrid(DBGridzd);
    m_controller->attachCommands(SpeedButtonadd, SpeedButtonedit, SpeedButtondel);
    m_controller->setEditKeys(true, false);
    connect(m_controller, &BrowseEditController::statusText, StatusBar,
        [this](const QString &text) { StatusBar->showMessage(text); });

    // The first addItem above already made index 0 current before this connection existed, which
    // is why the constructor calls chooseCategory(0) itself.
    onAction(ComboBoxzd, &QComboBox::currentIndexChanged, this, &DictionaryWindow::chooseCategory);
    onAction(DBGridzd, &QTableView::doubleClicked, this, [this] {
        // A double-click edits only when the controller has left the modify command enabled.
        if (SpeedButtonedit->isEnabled())
            modifyEntry();
    });

    tools->LayoutToolPanel(false);
    chooseCategory(0);
    resize(520, 420);
}

QString DictionaryWindow::categoryCode() const
{
    return ComboBoxzd->currentData().toString();
}

void DictionaryWindow::chooseCategory(int index)
{
    // The index is -1 when the combo box has no current item.
    if (index < 0)
        return;
    // Repainting stays off while the filter and the columns change, so the grid is not drawn
    // between the two steps.
    DBGridzd->setUpdatesEnabled(false);
    m_controller->setFilterEquals(QStringLiteral("LB"), categories().value(index).code);
    applyGridColumns(DBGridzd,
        { { QStringLiteral("DM"), QStringLiteral("代  码"), 120 },
            { QStringLiteral("MC"), QStringLiteral("名   称"), 300 } });
    DBGridzd->horizontalHeader()->setStretchLastSection(true);
    DBGridzd->setUpdatesEnabled(true);
}

bool DictionaryWindow::codeTaken(const QString &code) const
{
    // Every code of the category is read and compared without case, so "ab" counts as taken when
    // "AB" exists.
    QSqlQuery rows = execSql(m_controller->database(),
        QStringLiteral("SELECT DM FROM TSG_DMB WHERE LB = ?"), { categoryCode() });
    while (rows.next())
        if (rows.value(QStringLiteral("DM")).toString().compare(code, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool DictionaryWindow::runEntryDialog(int mode)
{
    // The dialog lives on the stack, so every return path clears the controller's bindings before
    // the boxes are destroyed. Bindings are also cleared before binding, so none are left over
    // from earlier.
    DictionaryEntryDialog dialog(
        mode, [this](const QString &code) { return codeTaken(code); }, this);
    m_controller->clearBindings();
    m_controller->bindField(dialog.Edit1, QStringLiteral("DM"));
    m_controller->bindField(dialog.Edit3, QStringLiteral("MC"));
    const bool started = mode == 0 ? m_controller->add() : m_controller->edit();
    // add or edit may refuse to start; the dialog is then never shown.
    if (!started) {
        m_controller->clearBindings();
        return false;
    }
    dialog.Edit1->setEnabled(mode == 0);
    (mode == 0 ? dialog.Edit1 : dialog.Edit3)->setFocus();
    bool saved = false;
    if (Interaction::current().exec(dialog) == QDialog::Accepted)
        saved = m_controller->post();
    // A rejected dialog and a failed post both cancel, so the controller is never left in add or
    // edit state.
    if (!saved)
        m_controller->cancel();
    m_controller->clearBindings();
    DBGridzd->setFocus();
    return saved;
}

void DictionaryWindow::addEntry()
{
    runEntryDialog(0);
}

void DictionaryWindow::modifyEntry()
{
    // Modify and delete do nothing when the category has no rows.
    if (m_controller->hasRows())
        runEntryDialog(1);
}

void DictionaryWindow::deleteEntry()
{
    if (!m_controller->hasRows())
        return;
    const QString name = m_controller->value(QStringLiteral("MC")).toString();
    // The confirmation text passed to remove names the entry by its MC.
    m_controller->remove(QStringLiteral("真的要删除\"") + name + QStringLiteral("\"吗?"));
}

} // namespace lectora
