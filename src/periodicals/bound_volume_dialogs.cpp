/*
 * Builds the three dialogs that keep a periodical title's bound volumes: a list window, a batch
 * entry dialog and a single-volume editor. The list window reads the title's TSG_QKBIND rows into
 * a read-only grid. It opens the other two modally and rereads after each returns, so the count,
 * selection and button states follow the database. The batch dialog turns a typed count into
 * entries prefilled with proposed registration numbers and the last volume's 卷 and 年份. It inserts
 * one entry per 确定, with a sequence number following the title's highest. All reading and writing
 * of rows goes through the bound-volume functions such as addBoundVolume and
 * registrationNumberUsed.
 */
#include "bound_volume_dialogs.h"

#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/code_field.h"
#include "shell/enter_moves_focus.h"
#include "shell/field_validators.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/read_only_grid.h"
#include "shell/text_routines.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora::periodicals {

namespace {

// A maxLength of 0 or less leaves QLineEdit's own length limit unchanged.
QLineEdit *newEdit(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QLineEdit *newNumberEdit(QWidget *parent, const char *name, int maxLength)
{
    QLineEdit *edit = newEdit(parent, name, maxLength);
    edit->setValidator(newDigitsValidator(edit));
    return edit;
}

// Trims first so surrounding spaces never reach PadNumber, which is given the barcode length from
// the shared state.
QString padded(const AppState &state, const QString &typed)
{
    return PadNumber(typed.trimmed(), state.BarcodeLength);
}

// The six fields of a volume, the registration number padded when it is left.
void makeVolumeEdits(QWidget *parent, const AppState &state, QLineEdit *&JH, QLineEdit *&NF,
    QLineEdit *&QH, QLineEdit *&QQH, QLineEdit *&DJ, QLineEdit *&BH)
{
    // 卷 is limited to 10 characters, 年份 to 4, and 期 and 缺期 to 40 each; 单价 gets a money validator
    // instead of a length, and the registration number follows the copy-code rule of the state.
    JH = newEdit(parent, "EditJH", 10);
    NF = newEdit(parent, "EditNF", 4);
    QH = newEdit(parent, "EditQH", 40);
    QQH = newEdit(parent, "EditQQH", 40);
    DJ = newEdit(parent, "EditDJ");
    DJ->setValidator(newMoneyValidator(DJ));
    BH = newEdit(parent, "EditBH");
    setUpCopyCodeField(BH, copyCodeRule(state));
    // The lambda holds the state by reference, so the AppState must outlive the editor; an empty
    // field is left empty rather than padded.
    onAction(BH, &QLineEdit::editingFinished, BH, [BH, &state] {
        if (!BH->text().trimmed().isEmpty())
            BH->setText(padded(state, BH->text()));
    });
}

// For example, position 2 and number 000125 give 第2装订本（000125）.
QString entryCaption(int position, const QString &number)
{
    return QStringLiteral("第%1装订本（%2）").arg(position).arg(number);
}

} // namespace

BoundVolumesDialog::BoundVolumesDialog(
    const BindingTitle &title, QSqlDatabase db, const AppState &state, QWidget *parent)
    : QDialog(parent)
    , m_title(title)
    , m_db(db)
    , m_state(state)
    , m_volumes(new QSqlQueryModel(this))
{
    setObjectName(QStringLiteral("Formqkbmzd"));
    setWindowTitle(QStringLiteral("期刊合订登到"));
    auto *tools = new QHBoxLayout;
    // Each button gets its text under a standard icon and a minimum width of 50, and is added to
    // the toolbar in call order.
    auto tool = [&](QToolButton *&button, const QString &text, QStyle::StandardPixmap icon,
                    const char *name) {
        button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setIcon(style()->standardIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setMinimumWidth(50);
        tools->addWidget(button);
    };
    tool(SpeedButtonadd, QStringLiteral("增加"), QStyle::SP_FileIcon, "SpeedButtonadd");
    tool(SpeedButtonedit, QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView,
        "SpeedButtonedit");
    tool(SpeedButtondelet, QStringLiteral("删除"), QStyle::SP_TrashIcon, "SpeedButtondelet");
    tool(
        SpeedButtonClose, QStringLiteral("退出"), QStyle::SP_DialogCloseButton, "SpeedButtonClose");
    tools->addStretch();
    DBGrid1 = readOnlyGrid(this);
    DBGrid1->setModel(m_volumes);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(DBGrid1);
    resize(640, 380);

    onAction(SpeedButtonadd, &QToolButton::clicked, this, &BoundVolumesDialog::addVolumes);
    onAction(SpeedButtonedit, &QToolButton::clicked, this, &BoundVolumesDialog::editVolume);
    onAction(SpeedButtondelet, &QToolButton::clicked, this, &BoundVolumesDialog::deleteVolume);
    onAction(SpeedButtonClose, &QToolButton::clicked, this, &QDialog::accept);
    // A double-click goes through the same enablement as 修改, so an empty grid opens no editor.
    onAction(DBGrid1, &QTableView::doubleClicked, this, [this] {
        if (SpeedButtonedit->isEnabled())
            editVolume();
    });
    // reread runs last because it enables buttons and selects rows, which needs the buttons and
    // grid created above.
    reread();
}

int BoundVolumesDialog::volumeCount() const
{
    return m_volumes->rowCount();
}

void BoundVolumesDialog::reread()
{
    // The current row is kept to restore the selection; with no current row (-1) it falls back to
    // row 0.
    const int row = qMax(0, DBGrid1->currentIndex().row());
    m_volumes->setQuery(execScrollableSql(m_db,
        QStringLiteral("SELECT HDXH, NF, JH, QH, DGDJ, QQH, BINDBH FROM TSG_QKBIND "
                       "WHERE RKSJH = ? ORDER BY HDXH"),
        { m_title.RKSJH }));
    // QSqlQueryModel fetches rows lazily; all rows are fetched so that rowCount, and thus
    // volumeCount, is the full count rather than a first batch.
    fetchAllRows(*m_volumes);
    applyGridColumns(DBGrid1,
        { { QStringLiteral("HDXH"), QStringLiteral("合订序号"), 70 },
            { QStringLiteral("NF"), QStringLiteral("年份"), 50 },
            { QStringLiteral("JH"), QStringLiteral("卷"), 50 },
            { QStringLiteral("QH"), QStringLiteral("期"), 100 },
            { QStringLiteral("DGDJ"), QStringLiteral("价格"), 70 },
            { QStringLiteral("QQH"), QStringLiteral("缺期"), 90 },
            { QStringLiteral("BINDBH"), QStringLiteral("登记号或条码"), 140 } });
    // The money delegate is attached to whatever position DGDJ has in the new result.
    DBGrid1->setItemDelegateForColumn(
        m_volumes->record().indexOf(QStringLiteral("DGDJ")), new MoneyDelegate(DBGrid1));
    const bool any = volumeCount() > 0;
    SpeedButtonedit->setEnabled(any);
    SpeedButtondelet->setEnabled(any);
    // The kept row is clamped: if row 5 of 6 was deleted, 5 rows remain and row 4 is selected.
    if (any)
        DBGrid1->selectRow(qMin(row, volumeCount() - 1));
}

void BoundVolumesDialog::keyPressEvent(QKeyEvent *event)
{
    // Insert, Delete and F12 stand for 增加, 删除 and 修改; the key is consumed even when its button is
    // disabled, so it never reaches QDialog.
    QToolButton *button = event->key() == Qt::Key_Insert ? SpeedButtonadd
        : event->key() == Qt::Key_Delete                 ? SpeedButtondelet
        : event->key() == Qt::Key_F12                    ? SpeedButtonedit
                                                         : nullptr;
    if (button) {
        if (button->isEnabled())
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BoundVolumesDialog::addVolumes()
{
    // The grid is reread whatever the batch dialog returns, because each 确定 there has already
    // written a row; selecting the last row afterwards shows the newest volume.
    if (volumeCount() > 0)
        DBGrid1->selectRow(volumeCount() - 1);
    BoundVolumeBatchDialog dialog(m_title, m_db, m_state, this);
    Interaction::current().exec(dialog);
    reread();
    if (volumeCount() > 0)
        DBGrid1->selectRow(volumeCount() - 1);
}

void BoundVolumesDialog::editVolume()
{
    // The volume is passed to the editor by the HDXH of the current row, not by its grid position.
    const int row = DBGrid1->currentIndex().row();
    if (row < 0)
        return;
    BoundVolumeEditDialog dialog(m_title.RKSJH,
        m_volumes->record(row).value(QStringLiteral("HDXH")).toInt(), m_db, m_state, this);
    Interaction::current().exec(dialog);
    reread();
}

void BoundVolumesDialog::deleteVolume()
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0)
        return;
    const QSqlRecord volume = m_volumes->record(row);
    if (!askYesNo(this,
            QStringLiteral("确认删除期刊合订本《") + volume.value(QStringLiteral("QH")).toString()
                + QStringLiteral("》的记录吗?")))
        return;
    // Passing the title table lets the delete also refresh the title's stored volume count.
    deleteBoundVolume(
        m_db, m_title.table, m_title.RKSJH, volume.value(QStringLiteral("HDXH")).toInt());
    reread();
}

BoundVolumeBatchDialog::BoundVolumeBatchDialog(
    const BindingTitle &title, QSqlDatabase db, const AppState &state, QWidget *parent)
    : QDialog(parent)
    , m_title(title)
    , m_db(db)
    , m_state(state)
{
    setObjectName(QStringLiteral("Formreaddlg2"));
    setWindowTitle(QStringLiteral("Vantry软件"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMinimumWidth(260);
    // 新装册数 takes at most three digits, so a batch holds 0 to 999 entries.
    Editcs = newNumberEdit(this, "Editcs", 3);
    makeVolumeEdits(this, state, EditJH, EditNF, EditQH, EditQQH, EditDJ, EditBH);
    ButtonOK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonClose = new QPushButton(QStringLiteral("关闭"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    // With autoDefault off, neither button becomes a default button that Enter in a field would
    // press.
    for (QPushButton *b : { ButtonOK, ButtonClose })
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("请输入..."), this));
    form->addRow(QStringLiteral("新装册数"), Editcs);
    form->addRow(QStringLiteral("卷"), EditJH);
    form->addRow(QStringLiteral("年  份"), EditNF);
    form->addRow(QStringLiteral("期"), EditQH);
    form->addRow(QStringLiteral("缺  期"), EditQQH);
    form->addRow(QStringLiteral("单  价"), EditDJ);
    form->addRow(QStringLiteral("登记号(条形码)"), EditBH);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonClose);
    form->addRow(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(ListBox1);
    layout->addLayout(form);
    resize(620, 320);

    auto *enter = new EnterMovesFocus(this);
    for (QLineEdit *edit : { Editcs, EditJH, EditNF, EditQH, EditQQH, EditDJ })
        enter->watch(edit);
    // Enter on the registration number only moves focus to 确定; it does not save.
    onAction(EditBH, &QLineEdit::returnPressed, ButtonOK, [this] { ButtonOK->setFocus(); });
    // The list is built when 新装册数 loses focus or gets Enter, not on each keystroke.
    onAction(Editcs, &QLineEdit::editingFinished, this, &BoundVolumeBatchDialog::buildList);
    onAction(ListBox1, &QListWidget::currentRowChanged, this, &BoundVolumeBatchDialog::showEntry);
    onAction(ButtonOK, &QPushButton::clicked, this, &BoundVolumeBatchDialog::save);
    onAction(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    // Read once here: each entry's sequence number is this value plus its row plus one.
    m_firstVolumeNo = highestVolumeNo(db, title.RKSJH);
    Editcs->setFocus();
}

void BoundVolumeBatchDialog::buildList()
{
    // An empty or unreadable count gives 0 and clears the list; an unchanged count keeps the
    // entries and whatever was already typed or saved.
    const int count = Editcs->text().trimmed().toInt();
    if (count == m_entries.size())
        return;
    QStringList numbers;
    BoundVolume model;
    // Proposed numbers and the 卷/年份 defaults are fetched anew for each rebuild; one number comes
    // back per entry.
    numbers = proposedRegistrationNumbers(m_db, m_state.BarcodeLength, count);
    model = lastVolume(m_db, m_title.RKSJH);
    m_entries.clear();
    // Signals are blocked while the list is refilled, so currentRowChanged does not reach
    // showEntry; showEntry(0) is therefore called directly below.
    const QSignalBlocker blocker(ListBox1);
    ListBox1->clear();
    for (int i = 0; i < count; ++i) {
        Entry entry;
        entry.volume.BINDBH = numbers.at(i);
        entry.volume.JH = model.JH;
        entry.volume.NF = model.NF;
        entry.volume.DGDJ = QStringLiteral("0.00");
        m_entries << entry;
        ListBox1->addItem(entryCaption(i + 1, entry.volume.BINDBH));
    }
    if (count > 0) {
        ListBox1->setCurrentRow(0);
        showEntry(0);
    }
}

void BoundVolumeBatchDialog::showEntry(int row)
{
    // Only 登记号, 卷, 年份 and 单价 are filled; 期 and 缺期 keep what they hold, and save clears them before
    // moving on.
    if (row < 0 || row >= m_entries.size())
        return;
    const BoundVolume &v = m_entries.at(row).volume;
    EditBH->setText(v.BINDBH);
    EditJH->setText(v.JH);
    EditNF->setText(v.NF);
    EditDJ->setText(v.DGDJ);
    EditJH->setFocus();
    EditJH->selectAll();
}

void BoundVolumeBatchDialog::save()
{
    // Checks run in order: a selected entry, a non-empty 新装册数, a non-empty 卷 (not trimmed), then a
    // registration number; a blank number returns without a message.
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= m_entries.size())
        return;
    if (Editcs->text().trimmed().isEmpty()) {
        showMessage(this, QStringLiteral("装订册数为空，请重新输入！"), MessageIcon::Information);
        Editcs->setFocus();
        return;
    }
    if (EditJH->text().isEmpty()) {
        showMessage(this, QStringLiteral("卷为空，请重新输入！"), MessageIcon::Information);
        EditJH->setFocus();
        return;
    }
    if (EditBH->text().trimmed().isEmpty())
        return;
    const QString number = padded(m_state, EditBH->text());
    EditBH->setText(number);
    bool repeated = false;
    // Duplicates are looked for only in earlier entries and then in the database; for example,
    // with entries 000124 and 000125, typing 000124 on the second is refused.
    for (int i = 0; i < row && !repeated; ++i)
        repeated = m_entries.at(i).volume.BINDBH == number;
    repeated = repeated || registrationNumberUsed(m_db, number);
    if (repeated) {
        showMessage(this, QStringLiteral("财产登记号重复，请重新输入！"), MessageIcon::Information);
        EditBH->setFocus();
        return;
    }
    // The entry and its caption take the typed values before the insert, so they show them even
    // when the insert fails.
    Entry &entry = m_entries[row];
    entry.volume = { number, EditJH->text(), EditNF->text(), EditQH->text(), EditQQH->text(),
        EditDJ->text() };
    ListBox1->item(row)->setText(entryCaption(row + 1, number));
    // A failure of the engine is told after the dialog's own words; the entry stays unsaved.
    withLeadOnFailure(QStringLiteral("  增加合订本失败!   "), [&] {
        // For example, with a highest HDXH of 4 before the batch, row 0 is stored as 5 and row 2
        // as 7.
        addBoundVolume(m_db, m_title.table, m_title.RKSJH, m_firstVolumeNo + row + 1, entry.volume);
    });
    entry.saved = true;
    if (row + 1 < m_entries.size()) {
        // Changing the row fires currentRowChanged, so showEntry fills the next entry; 期 and 缺期
        // are cleared here because showEntry leaves them.
        ListBox1->setCurrentRow(row + 1);
        EditQH->clear();
        EditQQH->clear();
        EditJH->setFocus();
        EditJH->selectAll();
    } else {
        ButtonClose->setFocus();
    }
}

BoundVolumeEditDialog::BoundVolumeEditDialog(
    const QString &RKSJH, int HDXH, QSqlDatabase db, const AppState &state, QWidget *parent)
    : QDialog(parent)
    , m_RKSJH(RKSJH)
    , m_HDXH(HDXH)
    , m_db(db)
    , m_state(state)
{
    setObjectName(QStringLiteral("Formtsgqkbmzdxg"));
    setWindowTitle(QStringLiteral("装订修改"));
    makeVolumeEdits(this, state, EditJH, EditNF, EditQH, EditQQH, EditDJ, EditBH);
    // This dialog asks for the issues before the year.
    setTabOrder(EditJH, EditQH);
    setTabOrder(EditQH, EditNF);
    setTabOrder(EditNF, EditQQH);
    ButtonOK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = new QPushButton(QStringLiteral("取消"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    for (QPushButton *b : { ButtonOK, ButtonCancel })
        b->setAutoDefault(false);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("卷"), EditJH);
    form->addRow(QStringLiteral("期"), EditQH);
    form->addRow(QStringLiteral("年  份"), EditNF);
    form->addRow(QStringLiteral("缺  期"), EditQQH);
    form->addRow(QStringLiteral("价  格"), EditDJ);
    form->addRow(QStringLiteral("登记号"), EditBH);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    form->addRow(buttons);
    auto *enter = new EnterMovesFocus(this);
    for (QLineEdit *edit : { EditJH, EditQH, EditNF, EditQQH, EditDJ, EditBH })
        enter->watch(edit);
    onAction(ButtonOK, &QPushButton::clicked, this, &BoundVolumeEditDialog::save);
    onAction(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The volume is loaded after the fields exist; if no row matches RKSJH and HDXH, the fields
    // stay empty.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT * FROM TSG_QKBIND WHERE RKSJH = ? AND HDXH = ?"), { RKSJH, HDXH });
    if (q.next()) {
        EditJH->setText(q.value(QStringLiteral("JH")).toString());
        EditQH->setText(q.value(QStringLiteral("QH")).toString());
        EditNF->setText(q.value(QStringLiteral("NF")).toString());
        EditQQH->setText(q.value(QStringLiteral("QQH")).toString());
        EditDJ->setText(moneyFieldText(q.value(QStringLiteral("DGDJ"))));
        EditBH->setText(q.value(QStringLiteral("BINDBH")).toString());
    }
    EditJH->setFocus();
}

void BoundVolumeEditDialog::save()
{
    // Unlike the batch dialog, there is no check for a blank number here before padding.
    const QString number = padded(m_state, EditBH->text());
    EditBH->setText(number);
    // The volume's own row is excepted, so keeping its current number is not taken as a duplicate.
    if (registrationNumberUsed(m_db, number, m_RKSJH, m_HDXH)) {
        showMessage(this, QStringLiteral("登记号重复，请重新输入！"), MessageIcon::Information);
        EditBH->setFocus();
        return;
    }
    // No recount is needed, because an update does not change the title's number of volumes.
    updateBoundVolume(m_db, m_RKSJH, m_HDXH,
        { number, EditJH->text(), EditNF->text(), EditQH->text(), EditQQH->text(),
            EditDJ->text() });
    accept();
}

} // namespace lectora::periodicals
