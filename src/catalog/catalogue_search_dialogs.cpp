/*
 * One dialog class serves two kinds, a duplicate check and a new-book pick, which differ in title,
 * button captions, ISBN upper-casing, Esc handling and whether a double-click accepts. search
 * fills the caller's model m_target from duplicateCheckStatement or newBookStatement, and result()
 * hands back the typed boxes, whether a search is open and the current grid row. m_open tracks
 * whether m_target holds this dialog's query; cancel clears it again. The four subclasses only
 * pick the kind and set an object name.
 */
#include "catalogue_search_dialogs.h"

#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/read_only_grid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>

namespace lectora {

bool CatalogueSearchResult::foundNothing() const
{
    // A result counts as empty both when no row was taken and when the taken row has a NULL TITLE.
    return !current || current->value(QStringLiteral("TITLE")).isNull();
}

CatalogueSearchDialog::CatalogueSearchDialog(Kind kind, QSqlDatabase db, QSqlQueryModel *target,
    const QList<GridColumn> &columns, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_db(db)
    , m_target(target)
    , m_columns(columns)
{
    const bool duplicate = kind == Kind::DuplicateCheck;
    setWindowTitle(duplicate ? QStringLiteral("查重") : QStringLiteral("选择新书"));
    resize(760, 480);

    auto *layout = new QVBoxLayout(this);
    auto *boxes = new QGridLayout;
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    Edit4 = new QLineEdit(this);
    boxes->addWidget(new QLabel(QStringLiteral("正题名："), this), 0, 0);
    boxes->addWidget(Edit1, 0, 1);
    boxes->addWidget(new QLabel(QStringLiteral("责任者："), this), 0, 2);
    boxes->addWidget(Edit2, 0, 3);
    boxes->addWidget(new QLabel(QStringLiteral("ISBN："), this), 1, 0);
    boxes->addWidget(Edit3, 1, 1);
    boxes->addWidget(new QLabel(QStringLiteral("丛编名："), this), 1, 2);
    boxes->addWidget(Edit4, 1, 3);
    Button3
        = new QPushButton(duplicate ? QStringLiteral("查重(&C)") : QStringLiteral("选择"), this);
    Button4
        = new QPushButton(duplicate ? QStringLiteral("清除(&D)") : QStringLiteral("清除"), this);
    boxes->addWidget(Button3, 0, 4);
    boxes->addWidget(Button4, 1, 4);
    layout->addLayout(boxes);
    if (duplicate) {
        // The duplicate check searches the ISBN in upper case, as it is catalogued.
        onAction(Edit3, &QLineEdit::textEdited, this, [this](const QString &text) {
            const int pos = Edit3->cursorPosition();
            Edit3->setText(text.toUpper());
            Edit3->setCursorPosition(pos);
        });
    }

    // The grid shows the caller's model directly, so its rows remain in that model after the
    // dialog closes unless cancel clears it.
    DBGrid1 = readOnlyGrid(this, {});
    DBGrid1->setModel(m_target);
    layout->addWidget(DBGrid1, 1);

    Button2
        = new QPushButton(duplicate ? QStringLiteral("确定(&Y)") : QStringLiteral("确定"), this);
    Button1 = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton *button : { Button1, Button2, Button3, Button4 })
        button->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Button2);
    bottom->addWidget(Button1);
    layout->addLayout(bottom);

    auto *enter = new EnterMovesFocus(this);
    for (QWidget *box : { Edit1, Edit2, Edit3, Edit4 })
        enter->watch(box);

    onAction(Button3, &QPushButton::clicked, this, &CatalogueSearchDialog::search);
    onAction(Button4, &QPushButton::clicked, this, &CatalogueSearchDialog::clearBoxes);
    onAction(Button2, &QPushButton::clicked, this, &QDialog::accept);
    onAction(Button1, &QPushButton::clicked, this, &CatalogueSearchDialog::cancel);
    if (!duplicate)
        onAction(DBGrid1, &QTableView::doubleClicked, this, &QDialog::accept);
}

CatalogueSearch CatalogueSearchDialog::typed() const
{
    return { Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text() };
}

void CatalogueSearchDialog::search()
{
    // The old rows are dropped and m_open is reset before the statement runs, so result() does not
    // report a search until the new query is in place.
    m_target->clear();
    m_open = false;
    const CatalogueSearch search = typed();
    const SearchStatement statement = m_kind == Kind::DuplicateCheck
        ? duplicateCheckStatement(search)
        : newBookStatement(search);
    QSqlQuery query = execScrollableSql(m_db, statement.sql, statement.values);
    m_target->setQuery(std::move(query));
    // All rows are fetched so rowCount gives the full count rather than only the first batch.
    fetchAllRows(*m_target);
    m_open = true;
    applyGridColumns(DBGrid1, m_columns);
    const int width = DBGrid1->viewport()->width();
    QHeaderView *header = DBGrid1->horizontalHeader();
    // Any column wider than the viewport minus 5 is cut to the viewport minus 50, at least 20;
    // with a 700-pixel viewport a 720-pixel column becomes 650.
    for (int i = 0; i < header->count(); ++i)
        if (header->sectionSize(i) > width - 5)
            header->resizeSection(i, qMax(20, width - 50));
    // The first row is selected so that result() has a current row even if the operator picks
    // none.
    if (m_target->rowCount() > 0)
        DBGrid1->selectRow(0);
}

void CatalogueSearchDialog::clearBoxes()
{
    for (QLineEdit *box : { Edit1, Edit2, Edit3, Edit4 })
        box->clear();
}

void CatalogueSearchDialog::cancel()
{
    // Clearing the model on cancel leaves the caller with no rows from this search.
    m_target->clear();
    m_open = false;
    reject();
}

void CatalogueSearchDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc is consumed in both kinds, so QDialog never rejects on it; with any modifiers the
    // duplicate check still cancels.
    if (event->key() == Qt::Key_Escape) {
        // Esc cancels the duplicate check; the new-book pick ignores it.
        if (m_kind == Kind::DuplicateCheck)
            Button1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

CatalogueSearchResult CatalogueSearchDialog::result() const
{
    CatalogueSearchResult result;
    result.typed = typed();
    result.open = m_open;
    if (m_open && m_target->rowCount() > 0) {
        const QModelIndex current = DBGrid1->currentIndex();
        // Without a valid current index the first row is taken.
        result.current = m_target->record(current.isValid() ? current.row() : 0);
    }
    return result;
}

CatalogueDuplicateCheckDialog::CatalogueDuplicateCheckDialog(
    QSqlDatabase db, QSqlQueryModel *target, const QList<GridColumn> &columns, QWidget *parent)
    : CatalogueSearchDialog(Kind::DuplicateCheck, db, target, columns, parent)
{
    // Each subclass gives the dialog its own object name; the behaviour comes only from the kind
    // passed to the base.
    setObjectName(QStringLiteral("Formtsbmfindone"));
}

CatalogueNewBookPickerDialog::CatalogueNewBookPickerDialog(
    QSqlDatabase db, QSqlQueryModel *target, const QList<GridColumn> &columns, QWidget *parent)
    : CatalogueSearchDialog(Kind::NewBook, db, target, columns, parent)
{
    setObjectName(QStringLiteral("Formtsbmxzxs1"));
}

RetroDuplicateCheckDialog::RetroDuplicateCheckDialog(
    QSqlDatabase db, QSqlQueryModel *target, const QList<GridColumn> &columns, QWidget *parent)
    : CatalogueDuplicateCheckDialog(db, target, columns, parent)
{
    setObjectName(QStringLiteral("formtsbmfindoneYB"));
}

RetroNewBookPickerDialog::RetroNewBookPickerDialog(
    QSqlDatabase db, QSqlQueryModel *target, const QList<GridColumn> &columns, QWidget *parent)
    : CatalogueNewBookPickerDialog(db, target, columns, parent)
{
    setObjectName(QStringLiteral("formtsbmxzxsYB"));
}

} // namespace lectora
