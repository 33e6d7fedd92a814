/*
 * Provides a dialog that looks for a periodical using the text of Edittitle, Editzrz and Editissn.
 * SubscriptionService::findDuplicates fills the dialog's result model and reports which source
 * answered, and the radio pair only shows that source. The grid's columns are worked out once from
 * the catalogue's dictionary rows and re-applied after every search, so the layout stays the same
 * whichever table filled the model. Accepting stores the current row, or the first one when none
 * is current, as chosen().
 */
#include "duplicate_check_dialog.h"

#include "periodical_tables.h"
#include "shell/guarded_action.h"

#include "periodical_fields.h"

#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/edit_window_frame.h"
#include "shell/enter_moves_focus.h"
#include "shell/read_only_grid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lectora::periodicals {

PeriodicalDuplicateCheckDialog::PeriodicalDuplicateCheckDialog(
    SubscriptionService &service, QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("Formqkzdfindone"));
    setWindowTitle(QStringLiteral("查重"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    QGridLayout *boxes
        = makeSearchBoxes(this, QStringLiteral("刊名："), Edittitle, Editzrz, Editissn);
    top->addLayout(boxes, 1);
    auto *source = new QGroupBox(QStringLiteral("查重库"), this);
    auto *sourceLayout = new QVBoxLayout(source);
    RadioHoldings = new QRadioButton(QStringLiteral("馆藏库"), source);
    RadioSubscriptions = new QRadioButton(QStringLiteral("征订库"), source);
    sourceLayout->addWidget(RadioHoldings);
    sourceLayout->addWidget(RadioSubscriptions);
    // Shows where the rows came from; the operator does not choose it.
    source->setAttribute(Qt::WA_TransparentForMouseEvents);
    source->setFocusPolicy(Qt::NoFocus);
    RadioHoldings->setFocusPolicy(Qt::NoFocus);
    RadioSubscriptions->setFocusPolicy(Qt::NoFocus);
    top->addWidget(source);
    auto *buttons = new QVBoxLayout;
    Buttoncc = new QPushButton(QStringLiteral("查重(&C)"), this);
    Buttonclear = new QPushButton(QStringLiteral("清除(&D)"), this);
    Buttonyes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    Buttonno = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton *b : { Buttoncc, Buttonclear, Buttonyes, Buttonno }) {
        // No button becomes the default for Enter; in the three edits, Enter is handled by
        // EnterMovesFocus instead.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);
    layout->addLayout(top);

    result = new QSqlQueryModel(this);
    DBGrid1 = readOnlyGrid(this);
    DBGrid1->setModel(result);
    layout->addWidget(DBGrid1, 1);
    installGridEnterRule(DBGrid1);
    auto *enter = new EnterMovesFocus(this);
    for (QWidget *w : { Edittitle, Editzrz, Editissn })
        enter->watch(w);

    // The columns of the catalogue's dictionary rows, whichever table answered.
    m_columns = dictionaryGridColumns(
        db, kCatalogue, { QStringLiteral("RKSJH"), QStringLiteral("CGSJH") }, 760);
    // A condition that is never true gives the model its column set with no rows, so the grid
    // shows headers before the first search.
    result->setQuery(execScrollableSql(db, QStringLiteral("SELECT * FROM TSG_QKBM WHERE 0")));
    applyGridColumns(DBGrid1, m_columns);

    onAction(Buttoncc, &QPushButton::clicked, this, &PeriodicalDuplicateCheckDialog::search);
    onAction(Buttonclear, &QPushButton::clicked, this, [this] {
        Edittitle->clear();
        Editzrz->clear();
        Editissn->clear();
    });
    onAction(Buttonyes, &QPushButton::clicked, this, &PeriodicalDuplicateCheckDialog::accept);
    onAction(Buttonno, &QPushButton::clicked, this, &QDialog::reject);
    onAction(DBGrid1, &QTableView::doubleClicked, this, &PeriodicalDuplicateCheckDialog::accept);
    resize(780, 460);
}

void PeriodicalDuplicateCheckDialog::search()
{
    const DuplicateSource source
        = m_service.findDuplicates(Edittitle->text(), Editzrz->text(), Editissn->text(), result);
    (source == DuplicateSource::Holdings ? RadioHoldings : RadioSubscriptions)->setChecked(true);
    // Re-applied so the dictionary layout survives whatever query the service put into the model.
    applyGridColumns(DBGrid1, m_columns);
    if (result->rowCount() > 0)
        DBGrid1->selectRow(0);
}

void PeriodicalDuplicateCheckDialog::accept()
{
    const QModelIndex current = DBGrid1->currentIndex();
    // With no rows, m_chosen is left empty, so chosen() returns an empty record even though the
    // dialog is accepted.
    if (result->rowCount() > 0)
        m_chosen = result->record(current.isValid() ? current.row() : 0);
    QDialog::accept();
}

} // namespace lectora::periodicals
