/*
 * Three small modal dialogs for the distribution window, each leaving a result that the caller
 * reads after exec. The book picker runs the new-book search into a query model and hands back the
 * register row the operator stands on. It accepts only once a search has opened a result. The unit
 * picker lists TSG_FXDW and keeps the clicked or confirmed unit's name, address and contact, and
 * it clears that choice on any rejection. The sort dialog copies captions from a fixed source list
 * into an order list, and on 确认 it reports the first one, trimmed, as the ordering caption.
 */
#include "acquisition/distribution_dialogs.h"

#include "acquisition/distribution.h"
#include "acquisition/list_controls.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/enter_moves_focus.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/sort_order.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lectora {

namespace {

// Buttons here are never auto-default, so Enter in a line edit or the grid does not click
// whichever button last had focus. Enter is left to EnterMovesFocus, the grid rule or
// keyPressEvent.
QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// --- New-book selection ---------------------------------------------------------------

DistributionBookPickerDialog::DistributionBookPickerDialog(QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("Formtsffxzxs1"));
    setWindowTitle(QStringLiteral("选择新书"));
    auto *inputs = new QGridLayout;
    auto *enter = new EnterMovesFocus(this);
    // Builds one labelled line edit in the given grid row and registers it with EnterMovesFocus,
    // so Enter moves focus on from it.
    auto input = [&](const QString &caption, const QString &name, int row) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        inputs->addWidget(new QLabel(caption, this), row, 0);
        inputs->addWidget(edit, row, 1);
        enter->watch(edit);
        return edit;
    };
    Edittitle = input(QStringLiteral("正题名"), QStringLiteral("Edittitle"), 0);
    Editzdh = input(QStringLiteral("总括登记号"), QStringLiteral("Editzdh"), 1);
    Editcbd = input(QStringLiteral("出版地"), QStringLiteral("Editcbd"), 2);
    Buttonxz = button(QStringLiteral("选择"), this);
    Buttonok = button(QStringLiteral("确定"), this);
    Buttoncancel = button(QStringLiteral("取消"), this);
    Buttonclear = button(QStringLiteral("清除"), this);
    // 确定 stays disabled until search() has filled the grid. keep() also checks m_open, so a
    // double-click on the still empty grid does nothing.
    Buttonok->setEnabled(false);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : { Buttonxz, Buttonok, Buttoncancel, Buttonclear })
        buttons->addWidget(b);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(inputs, 1);
    top->addLayout(buttons);

    m_rows = new QSqlQueryModel(this);
    DBGrid1 = readOnlyGrid(
        this, QStringLiteral("DBGrid1"), QAbstractItemView::SingleSelection, kGridRowHeight);
    DBGrid1->setModel(m_rows);
    installGridEnterRule(DBGrid1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    resize(720, 440);

    onAction(Buttonxz, &QPushButton::clicked, this, &DistributionBookPickerDialog::search);
    onAction(Buttonok, &QPushButton::clicked, this, &DistributionBookPickerDialog::keep);
    onAction(DBGrid1, &QTableView::doubleClicked, this, &DistributionBookPickerDialog::keep);
    // Cancel closes the result as well as the dialog, so resultOpen() reads false afterwards and
    // the grid is empty for a later exec.
    onAction(Buttoncancel, &QPushButton::clicked, this, [this] {
        m_open = false;
        m_rows->clear();
        reject();
    });
    // 清除 empties only the three criteria; the rows of the last search stay in the grid and can
    // still be chosen.
    onAction(Buttonclear, &QPushButton::clicked, this, [this] {
        Edittitle->clear();
        Editzdh->clear();
        Editcbd->clear();
    });
}

bool DistributionBookPickerDialog::search()
{
    // m_open drops before the query and rises only after every row is fetched, so resultOpen() and
    // keep() see an open result only after a finished search.
    m_open = false;
    const BuiltStatement s
        = newBookSearchStatement(Edittitle->text(), Editzdh->text(), Editcbd->text());
    m_rows->setQuery(execScrollableSql(m_db, s.sql, s.values));
    // QSqlQueryModel fetches lazily; loading every row makes rowCount() the full hit count, which
    // the row-0 selection and the range check in currentRow() rely on.
    fetchAllRows(*m_rows);
    m_open = true;
    Buttonok->setEnabled(m_open);
    // Column captions come from the TSG_TSDJ field dictionary; TITLE gets 220 pixels and the six
    // other fields 90 each.
    const GridDictionary dict = GridDictionary::load(m_db, QStringLiteral("TSG_TSDJ"));
    QList<GridColumn> columns;
    for (const char *field : { "TITLE", "ZDH", "YDJG", "SDSL", "CBS", "CBD", "DGRQ" })
        columns << GridColumn { QLatin1String(field), dict.captionOf(QLatin1String(field)),
            QLatin1String(field) == QLatin1String("TITLE") ? 220 : 90 };
    applyGridColumns(DBGrid1, columns);
    showMoneyColumns(DBGrid1, m_db, QStringLiteral("TSG_TSDJ"));
    // Standing on the first hit lets 确定 take it at once; with no hits currentRow() returns an
    // empty record.
    if (m_rows->rowCount() > 0)
        DBGrid1->selectRow(0);
    return m_open;
}

void DistributionBookPickerDialog::keep()
{
    if (m_open)
        accept();
}

QSqlRecord DistributionBookPickerDialog::currentRow() const
{
    // currentIndex() gives row -1 when nothing is selected, and the upper bound covers a model
    // emptied by 取消; both cases return an empty QSqlRecord.
    const int row = DBGrid1->currentIndex().row();
    return row < 0 || row >= m_rows->rowCount() ? QSqlRecord() : m_rows->record(row);
}

// --- Unit picker ------------------------------------------------------------------------

IssuingUnitPickerDialog::IssuingUnitPickerDialog(QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formtsgtsffdw"));
    setWindowTitle(QStringLiteral("请选择单位名称"));
    m_units = new QSqlQueryModel(this);
    m_units->setQuery(execScrollableSql(
        db, QStringLiteral("SELECT DH, MC, DZ, LXR FROM TSG_FXDW ORDER BY MC, Mey")));
    // The units are read once at construction and fully fetched, so rowCount() is exact for
    // chooseRow().
    fetchAllRows(*m_units);
    DBGrid1 = readOnlyGrid(
        this, QStringLiteral("DBGrid1"), QAbstractItemView::SingleSelection, kGridRowHeight);
    DBGrid1->setModel(m_units);
    applyGridColumns(DBGrid1,
        { { QStringLiteral("MC"), QStringLiteral("单位名称"), 200 },
            { QStringLiteral("DZ"), QStringLiteral("地址"), 220 },
            { QStringLiteral("LXR"), QStringLiteral("联系人"), 90 } });
    Buttonok = button(QStringLiteral("确定"), this);
    Buttoncancel = button(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Buttonok);
    buttons->addWidget(Buttoncancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(560, 380);
    if (m_units->rowCount() > 0)
        DBGrid1->selectRow(0);

    // A single click already records the unit, and a later accept keeps that choice.
    onAction(DBGrid1, &QTableView::clicked, this,
        [this](const QModelIndex &index) { chooseRow(index.row()); });
    // Takes the current row and accepts even when there is none. chooseRow() then leaves m_chosen
    // as it was, so chosen() can be empty after an accept.
    auto chooseAndClose = [this] {
        chooseRow(DBGrid1->currentIndex().row());
        accept();
    };
    onAction(DBGrid1, &QTableView::doubleClicked, this, chooseAndClose);
    onAction(Buttonok, &QPushButton::clicked, this, chooseAndClose);
    onAction(Buttoncancel, &QPushButton::clicked, this, &IssuingUnitPickerDialog::reject);
}

void IssuingUnitPickerDialog::chooseRow(int row)
{
    // Out-of-range rows, including -1 for no current index, are ignored and the previous choice
    // stays.
    if (row < 0 || row >= m_units->rowCount())
        return;
    const QSqlRecord r = m_units->record(row);
    m_chosen = ChosenUnit { r.value(QStringLiteral("MC")).toString(),
        r.value(QStringLiteral("DZ")).toString(), r.value(QStringLiteral("LXR")).toString() };
}

void IssuingUnitPickerDialog::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter choose the current row and accept, as 确定 does, instead of going to
    // QDialog's own key handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        chooseRow(DBGrid1->currentIndex().row());
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void IssuingUnitPickerDialog::reject()
{
    // QDialog routes 取消, Escape and the window's close box through reject(), so chosen() is empty
    // after any of them.
    m_chosen.reset();
    QDialog::reject();
}

// --- Sort -------------------------------------------------------------------------------

DistributionSortDialog::DistributionSortDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formtsgtsffpx"));
    setWindowTitle(QStringLiteral("发放排序"));
    ListBoxSource = new QListWidget(this);
    ListBoxSource->setObjectName(QStringLiteral("ListBoxSource"));
    ListBoxSource->addItems({ QStringLiteral("购发单位"), QStringLiteral("总括登记号"),
        QStringLiteral("正题名"), QStringLiteral(" ") });
    ListBoxOrder = new QListWidget(this);
    ListBoxOrder->setObjectName(QStringLiteral("ListBoxOrder"));
    BitBtnAdd = button(QStringLiteral("增加"), this);
    BitBtnAdd->setToolTip(QStringLiteral("增加一排序列"));
    BitBtnDel = button(QStringLiteral("移去"), this);
    BitBtnDel->setToolTip(QStringLiteral("删除一排序列"));
    BitBtnOK = button(QStringLiteral("确认"), this);
    BitBtnCancel = button(QStringLiteral("放弃"), this);

    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("输出列："), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("排序列："), this), 0, 2);
    lists->addWidget(ListBoxSource, 1, 0);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(BitBtnAdd);
    moves->addWidget(BitBtnDel);
    moves->addStretch();
    lists->addLayout(moves, 1, 1);
    lists->addWidget(ListBoxOrder, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(buttons);
    resize(520, 300);

    onAction(BitBtnAdd, &QPushButton::clicked, this, &DistributionSortDialog::addSelected);
    onAction(
        ListBoxSource, &QListWidget::itemDoubleClicked, this, &DistributionSortDialog::addSelected);
    onAction(BitBtnDel, &QPushButton::clicked, this, &DistributionSortDialog::removeSelected);
    onAction(ListBoxOrder, &QListWidget::itemDoubleClicked, this,
        &DistributionSortDialog::removeSelected);
    onAction(BitBtnOK, &QPushButton::clicked, this, &DistributionSortDialog::confirm);
    onAction(BitBtnCancel, &QPushButton::clicked, this, [this] {
        m_chosen = QString(); // back to the key order
        reject();
    });
}

void DistributionSortDialog::addSelected()
{
    const int row = ListBoxSource->currentRow();
    // With nothing selected in the source list, only a notice is shown and the order list is
    // unchanged.
    if (row < 0) {
        showMessage(this, QStringLiteral("    您没有选择要移动的输出列，请选择．"),
            MessageIcon::Information);
        return;
    }
    // Each caption enters the order list at most once. A line already present is not added again,
    // but the selection still moves to the last line.
    const QString line = sortEntryLine(SortEntry { ListBoxSource->item(row)->text(), false });
    if (ListBoxOrder->findItems(line, Qt::MatchExactly).isEmpty())
        ListBoxOrder->addItem(line);
    ListBoxOrder->setCurrentRow(ListBoxOrder->count() - 1);
    // Moving the source selection down lets repeated 增加 clicks add the captions one after another.
    if (row + 1 < ListBoxSource->count())
        ListBoxSource->setCurrentRow(row + 1);
}

void DistributionSortDialog::removeSelected()
{
    const int row = ListBoxOrder->currentRow();
    if (row < 0)
        return;
    // takeItem() hands over the item, so it is deleted here. The selection then falls back one
    // row, or stays at 0 after the first row is removed.
    delete ListBoxOrder->takeItem(row);
    if (ListBoxOrder->count() > 0)
        ListBoxOrder->setCurrentRow(qMax(0, row - 1));
}

void DistributionSortDialog::confirm()
{
    // With more than one line the notice is shown, but the dialog still accepts and only the first
    // line counts.
    if (ListBoxOrder->count() > 1)
        showMessage(this, QStringLiteral("您只能为图书选折一个输出列"), MessageIcon::Information,
            QStringLiteral("提示框"));
    // An empty order list gives an empty caption, meaning the key order. Otherwise the first line
    // is parsed back to its caption and trimmed, so the blank source entry also yields an empty
    // caption.
    m_chosen = ListBoxOrder->count() == 0
        ? QString()
        : sortEntryOfLine(ListBoxOrder->item(0)->text()).caption.trimmed();
    accept();
}

} // namespace lectora
