/*
 * Builds the title-picking dialog: three search boxes, four buttons and a read-only grid over a
 * query model. The first constructor plugs the catalogue service's arrival search into the general
 * constructor, which takes any search function and object name. "选择" runs the search into the
 * model and marks the dialog as searched. "确定" or a double click then records the grid's current
 * row (or row 0) as the choice, while accepting before any search rejects the dialog instead.
 * Callers read searched() and chosen() once it closes.
 */
#include "title_picker_dialog.h"

#include "periodical_fields.h"
#include "shell/guarded_action.h"

#include "platform/interaction.h"
#include "shell/enter_moves_focus.h"
#include "shell/read_only_grid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lectora::periodicals {

// The lambda captures `service` by reference, so the service must outlive the dialog.
PeriodicalTitlePickerDialog::PeriodicalTitlePickerDialog(
    const PeriodicalCatalogueService &service, const QList<GridColumn> &columns, QWidget *parent)
    : PeriodicalTitlePickerDialog(
        QStringLiteral("Formqkbmxzxs1"),
        [&service](const QString &title, const QString &responsible, const QString &issn,
            QSqlQueryModel *result) { service.searchArrivals(title, responsible, issn, result); },
        columns, parent)
{ }

PeriodicalTitlePickerDialog::PeriodicalTitlePickerDialog(const QString &objectName,
    TitlePickSearch search, const QList<GridColumn> &columns, QWidget *parent)
    : QDialog(parent)
    , m_search(std::move(search))
    , m_columns(columns)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("选择新刊"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    QGridLayout *boxes
        = makeSearchBoxes(this, QStringLiteral("题名："), Edittitle, Editzrz, Editissn);
    top->addLayout(boxes, 1);
    auto *buttons = new QGridLayout;
    Buttonxz = new QPushButton(QStringLiteral("选择(&C)"), this);
    Buttonclear = new QPushButton(QStringLiteral("清除(&D)"), this);
    Buttonyes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    Buttonno = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(Buttonxz, 0, 0);
    buttons->addWidget(Buttonclear, 0, 1);
    buttons->addWidget(Buttonyes, 1, 0);
    buttons->addWidget(Buttonno, 1, 1);
    // A focused button is not made the dialog's default, so Enter in a box cannot click it as a
    // default button.
    for (QPushButton *b : { Buttonxz, Buttonclear, Buttonyes, Buttonno })
        b->setAutoDefault(false);
    top->addLayout(buttons);
    layout->addLayout(top);
    TitlePickQuery = new QSqlQueryModel(this);
    DBGrid1 = readOnlyGrid(this);
    DBGrid1->setModel(TitlePickQuery);
    layout->addWidget(DBGrid1, 1);
    auto *enter = new EnterMovesFocus(this);
    for (QWidget *w : { Edittitle, Editzrz, Editissn })
        enter->watch(w);
    for (QPushButton *b : { Buttonxz, Buttonclear })
        enter->watchButton(b);

    onAction(Buttonxz, &QPushButton::clicked, this, &PeriodicalTitlePickerDialog::search);
    onAction(Buttonclear, &QPushButton::clicked, this, [this] {
        Edittitle->clear();
        Editzrz->clear();
        Editissn->clear();
    });
    onAction(Buttonyes, &QPushButton::clicked, this, &PeriodicalTitlePickerDialog::accept);
    onAction(Buttonno, &QPushButton::clicked, this, &QDialog::reject);
    // A double click takes the same path as "确定", including the rejection when no search has been
    // made yet.
    onAction(DBGrid1, &QTableView::doubleClicked, this, &PeriodicalTitlePickerDialog::accept);
    resize(720, 420);
}

void PeriodicalTitlePickerDialog::search()
{
    // The flag is set only after the search returns: if the search throws, the dialog stays
    // unsearched and "确定" still rejects.
    m_search(Edittitle->text(), Editzrz->text(), Editissn->text(), TitlePickQuery);
    m_searched = true;
    // A column about as wide as the grid is narrowed so the others stay in sight.
    QList<GridColumn> columns = m_columns;
    const int width = DBGrid1->viewport()->width();
    for (GridColumn &column : columns)
        if (column.width > width - 5)
            column.width = width - 50;
    applyGridColumns(DBGrid1, columns);
    // The catalogue's columns are wide: a title centred over one that starts near the
    // right edge lies out of sight and the column looks untitled. Each title starts
    // where its column does.
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The first row is preselected, so "确定" has a current row without a click.
    if (TitlePickQuery->rowCount() > 0)
        DBGrid1->selectRow(0);
}

void PeriodicalTitlePickerDialog::accept()
{
    // Accepting before any search closes the dialog as rejected, which the caller sees as a
    // cancel.
    if (!m_searched)
        return QDialog::reject();
    const QModelIndex current = DBGrid1->currentIndex();
    // On an empty result m_chosen is not assigned and stays an empty record, yet the dialog is
    // still accepted.
    if (TitlePickQuery->rowCount() > 0)
        m_chosen = TitlePickQuery->record(current.isValid() ? current.row() : 0);
    QDialog::accept();
}

} // namespace lectora::periodicals
