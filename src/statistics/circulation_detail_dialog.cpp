/*
 * Shows the circulation detail of one class code in a read-only grid with print and close buttons.
 * The constructor computes circulationDetail and writes its rows into a StatResultTable work
 * table. It then reads them back through a QSqlQueryModel. print hands that table, the model and
 * the grid to ListPrintDialog.
 */
#include "statistics/circulation_detail_dialog.h"

#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/guarded_action.h"
#include "shell/list_print_dialog.h"
#include "shell/money_delegate.h"
#include "shell/read_only_grid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lectora {

CirculationDetailDialog::CirculationDetailDialog(const QString &DetailClassCode,
    const StatPeriod &period, const AppState &state, QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_db(db)
{
    setObjectName(QStringLiteral("Formtsglttjdetail"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    m_model = new QSqlQueryModel(this);
    DBGrid1 = readOnlyGrid(this, QStringLiteral("DBGrid1"), QAbstractItemView::ExtendedSelection);
    DBGrid1->setModel(m_model);
    ButtonPrint = new QPushButton(QStringLiteral("打印"), this);
    ButtonClose = new QPushButton(QStringLiteral("退出"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonPrint);
    buttons->addWidget(ButtonClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    onAction(ButtonPrint, &QPushButton::clicked, this, &CirculationDetailDialog::print);
    onAction(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 460);

    m_table = std::make_unique<StatResultTable>(
        db, QStringLiteral("READLX CHAR(90),N1 INTEGER,N2 INTEGER,N3 INTEGER"));
    QList<QVariantList> values;
    // The detail is computed here, so a DbError leaves the constructor and no dialog is made.
    for (const CirculationDetailRow &row : circulationDetail(db, DetailClassCode, period))
        values << QVariantList { row.label, row.lent, row.returned, row.out };
    m_table->refillRows({ "READLX", "N1", "N2", "N3" }, values);
    // ORDER BY rowid reads the rows back in the order they were written, which keeps each class
    // entry above its reader types.
    m_model->setQuery(execScrollableSql(db,
        QStringLiteral("SELECT READLX, N1, N2, N3 FROM %1 ORDER BY rowid")
            .arg(m_table->qualifiedName())));
    fetchAllRows(*m_model);
    const char *titles[4] = { "图书/读者类型", "借出量", "还书量", "未还量" };
    for (int i = 0; i < 4; ++i)
        m_model->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(titles[i]));
    // Columns 1 to 3 hold the counts and use the ",0" number format.
    for (int i = 1; i < 4; ++i)
        DBGrid1->setItemDelegateForColumn(i, new NumberDelegate(QStringLiteral(",0"), DBGrid1));
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGrid1->setColumnWidth(0, 260);
    // Print is enabled only when the detail produced at least one row.
    ButtonPrint->setEnabled(values.size() > 0);
}

CirculationDetailDialog::~CirculationDetailDialog()
{
    // Clears the model's query while m_table still exists; m_table is destroyed right after this
    // body, before QDialog deletes the child model.
    m_model->clear();
}

void CirculationDetailDialog::print()
{
    ListPrintParams params;
    params.ListPrintTable = m_table->name();
    params.ListPrintKey = QStringLiteral("TSGLTMXTJ");
    params.ListPrintQuery = m_model;
    params.ListPrintGrid = DBGrid1;
    params.ListPrintTitle = QStringLiteral("图书流通统计明细清单");
    params.ListPrintSums = false;
    ListPrintDialog::run(params, m_state, m_db, this);
}

} // namespace lectora
