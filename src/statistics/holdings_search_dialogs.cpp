/*
 * Two dialogs of the holdings search. The conditions dialog reads five text boxes and an exact or
 * fuzzy choice. conditions() turns them into a HoldingsConditions: ISBN and class number are put
 * in capitals, and in exact mode a barcode that is not empty is padded with the barcode length
 * copied from the copy code rule at construction. An event filter makes Return step through the
 * boxes and go from the radio buttons to 确认. The copies dialog shows the rows of
 * holdingsCopiesStatement for one title in a read-only grid, and its model rewrites the lent flag
 * column through lentFlagText.
 */
#include "statistics/holdings_search_dialogs.h"

#include "platform/sql_query.h"
#include "shell/code_field.h"
#include "shell/guarded_action.h"
#include "shell/read_only_grid.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace lectora {

namespace {

// The lent flag as the copy list shows it.
class CopyListModel : public QSqlQueryModel
{
public:
    using QSqlQueryModel::QSqlQueryModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Column 2 is the lent flag, the third field of holdingsCopiesStatement. Only its display
        // text is replaced, so every other role still gives the raw value from the query.
        if (role == Qt::DisplayRole && index.column() == 2)
            return lentFlagText(QSqlQueryModel::data(index, role));
        return QSqlQueryModel::data(index, role);
    }
};

} // namespace

// Only the length of the rule is kept, as an int, so the dialog does not depend on `barcodes`
// after construction.
HoldingsSearchConditionsDialog::HoldingsSearchConditionsDialog(
    const CopyCodeRule &barcodes, QWidget *parent)
    : QDialog(parent)
    , m_barcodeLength(barcodes.length)
{
    setObjectName(QStringLiteral("Formtscx1"));
    setWindowTitle(QStringLiteral("查询"));
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    auto *form = new QFormLayout(page);
    Editsm = new QLineEdit(page);
    Editzz = new QLineEdit(page);
    Editisbn = new QLineEdit(page);
    Editflh = new QLineEdit(page);
    Edittxm = new QLineEdit(page);
    form->addRow(QStringLiteral("书名"), Editsm);
    form->addRow(QStringLiteral("作者"), Editzz);
    form->addRow(QStringLiteral("ISBN"), Editisbn);
    form->addRow(QStringLiteral("分类号"), Editflh);
    form->addRow(QStringLiteral("条码号"), Edittxm);
    auto *mode = new QGroupBox(page);
    auto *modeLayout = new QHBoxLayout(mode);
    RadioExact = new QRadioButton(QStringLiteral("精确"), mode);
    RadioFuzzy = new QRadioButton(QStringLiteral("模糊"), mode);
    // Exact is checked first, matching the default of HoldingsConditions::exact.
    RadioExact->setChecked(true);
    modeLayout->addWidget(RadioExact);
    modeLayout->addWidget(RadioFuzzy);
    form->addRow(mode);
    tabs->addTab(page, QStringLiteral("查询条件"));

    ButtonOk = new QPushButton(QStringLiteral("确认"), this);
    ButtonCancel = new QPushButton(QStringLiteral("放弃"), this);
    // With autoDefault off, neither button becomes the dialog's default, so a Return typed in a
    // box is not taken as a click of 确认.
    ButtonOk->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    onAction(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    onAction(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The padded barcode is shown in the box once editing ends. conditions() pads again, so a
    // barcode still being typed when 确认 is clicked is padded as well.
    onAction(
        Edittxm, &QLineEdit::editingFinished, this, &HoldingsSearchConditionsDialog::padBarcode);
    // Only the five boxes and the two radio buttons are filtered; the push buttons keep their own
    // key handling.
    for (QWidget *w : { static_cast<QWidget *>(Editsm), static_cast<QWidget *>(Editzz),
             static_cast<QWidget *>(Editisbn), static_cast<QWidget *>(Editflh),
             static_cast<QWidget *>(Edittxm), static_cast<QWidget *>(RadioExact),
             static_cast<QWidget *>(RadioFuzzy) })
        w->installEventFilter(this);
    setUpCopyCodeField(Edittxm, barcodes);
    // ISBN and class number are kept in capitals.
    for (QLineEdit *edit : { Editisbn, Editflh })
        onAction(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            // setText moves the cursor to the end, so the position is saved and restored to let
            // typing in the middle of the text stay in place.
            const int cursor = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(cursor);
        });
    Editsm->setFocus();
}

bool HoldingsSearchConditionsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true keeps the key from the watched widget, so Return never confirms straight
        // from a box. Any other key goes on to QDialog's filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == RadioExact || watched == RadioFuzzy)
                ButtonOk->setFocus();
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void HoldingsSearchConditionsDialog::padBarcode()
{
    // Fuzzy mode keeps the typed text, because it is matched as contained. An empty box stays
    // empty.
    if (RadioExact->isChecked() && !Edittxm->text().isEmpty())
        Edittxm->setText(padHoldingsBarcode(Edittxm->text(), m_barcodeLength));
}

HoldingsConditions HoldingsSearchConditionsDialog::conditions() const
{
    HoldingsConditions c;
    c.title = Editsm->text();
    c.author = Editzz->text();
    // Put in capitals again here because textEdited fires only on typing, not on text set by code.
    c.isbn = Editisbn->text().toUpper();
    c.callNumber = Editflh->text().toUpper();
    c.exact = RadioExact->isChecked();
    // For example, with a barcode length of 8, "123" in exact mode becomes "00000123", following
    // padHoldingsBarcode's declared rule. In fuzzy mode "123" stays as typed.
    c.barcode = c.exact && !Edittxm->text().isEmpty()
        ? padHoldingsBarcode(Edittxm->text(), m_barcodeLength)
        : Edittxm->text();
    return c;
}

HoldingsCopiesDialog::HoldingsCopiesDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormtsgTSCX_TXM"));
    setWindowTitle(QStringLiteral("复本明细"));
    m_model = new CopyListModel(this);
    auto *tabs = new QTabWidget(this);
    DBGrid1 = readOnlyGrid(tabs, QStringLiteral("DBGrid1"), QAbstractItemView::ExtendedSelection);
    DBGrid1->setModel(m_model);
    tabs->addTab(DBGrid1, QStringLiteral("财产登记号明细"));
    ButtonReturn = new QPushButton(QStringLiteral("返回"), this);
    onAction(ButtonReturn, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonReturn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    resize(680, 360);
}

void HoldingsCopiesDialog::showCopies(QSqlDatabase db, const QString &sjhrk)
{
    const BuiltStatement copies = holdingsCopiesStatement(sjhrk);
    // Throws DbError when the statement fails, as the header states. The seven titles below follow
    // the seven fields of that statement, in order.
    m_model->setQuery(execScrollableSql(db, copies.sql, copies.values));
    const char *titles[]
        = { "条形码", "序号", "借出否", "注销号", "注销日期", "注销原因", "存放地" };
    for (int c = 0; c < 7; ++c)
        m_model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(titles[c]));
    DBGrid1->resizeColumnsToContents();
    // Column 2 is set to 47 here, and the loop then keeps max(47, 47), so the lent flag column
    // always ends at 47. Every other column keeps its fitted width, but no less than 80: a fitted
    // 60 becomes 80, while a fitted 120 stays 120.
    DBGrid1->setColumnWidth(2, 47);
    for (int c = 0; c < 7; ++c)
        DBGrid1->setColumnWidth(c, qMax(DBGrid1->columnWidth(c), c == 2 ? 47 : 80));
}

} // namespace lectora
