/*
 * Shows, in a read-only grid, the rows that the SQL and values from givenNumberBrowse select for
 * the class number and first author, with a count of them below. The query runs once, in the
 * constructor, and all its rows are fetched before they are counted. Both the close button and a
 * double-click on the grid reject the dialog, since it hands nothing back.
 */
#include "given_number_browse_dialog.h"

#include "catalog/call_numbers.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/guarded_action.h"
#include "shell/read_only_grid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lectora {

GivenNumberBrowseDialog::GivenNumberBrowseDialog(const AppState &state, QSqlDatabase db,
    const QString &classNumber, const QString &firstAuthor, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formtsgtsbmpjh"));
    setWindowTitle(QStringLiteral("图书馆种次信息浏览"));
    resize(720, 420);
    auto *layout = new QVBoxLayout(this);
    m_query = new QSqlQueryModel(this);
    DBGrid1 = readOnlyGrid(this, {}, QAbstractItemView::ExtendedSelection);
    DBGrid1->setModel(m_query);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    layout->addWidget(DBGrid1, 1);
    Label1 = new QLabel(this);
    Button1 = new QPushButton(QStringLiteral("关闭"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label1);
    bottom->addStretch();
    bottom->addWidget(Button1);
    layout->addLayout(bottom);
    onAction(Button1, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click only closes the dialog; the row clicked is not used.
    onAction(DBGrid1, &QTableView::doubleClicked, this, &QDialog::reject);

    const GivenNumberBrowse browse = givenNumberBrowse(state, classNumber, firstAuthor);
    m_query->setQuery(execScrollableSql(db, browse.sql, browse.values));
    // A QSqlQueryModel fetches rows in batches, and its rowCount covers only the rows already
    // fetched, so every row is fetched here before the count label is set.
    fetchAllRows(*m_query);
    const QStringList captions { browse.numberCaption, QStringLiteral("ISBN"),
        QStringLiteral("正题名"), QStringLiteral("第一责任者"), QStringLiteral("价格"),
        QStringLiteral("出版者") };
    // Captions are matched to columns by position. If the query returns fewer columns than six
    // captions, the extra captions are skipped.
    for (int i = 0; i < captions.size() && i < m_query->columnCount(); ++i)
        m_query->setHeaderData(i, Qt::Horizontal, captions.at(i));
    // The price is selected but not one of the listed columns.
    DBGrid1->setColumnHidden(4, true);
    DBGrid1->setColumnWidth(2, 220);
    DBGrid1->setColumnWidth(5, 180);
    Label1->setText(givenNumberCountText(m_query->rowCount()));
}

} // namespace lectora
