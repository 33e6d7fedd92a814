/*
 * Shows the entries of one TSG_DMB category in a grid and turns the operator's moves, clicks and
 * keys into an optional choice. The constructor runs the query and selects the first row;
 * afterScroll, cellClick, doubleClick and the button and key handlers then keep m_current (the
 * row's value, echoed in Label1) and m_hint (what choice() returns) in step. The Code and Name
 * variants differ in which column valueAt reads and in whether a move or an Enter sets the hint.
 * pickCode and pickName run one modally and return its choice.
 */
#include "code_table_picker.h"

#include "shell/guarded_action.h"

#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/read_only_grid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lectora {

CodeTablePicker::CodeTablePicker(Returns returns, QSqlDatabase db, const QString &caption,
    const QString &category, QWidget *parent)
    : QDialog(parent)
    , m_returns(returns)
    , m_category(category)
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("请选择") : caption);
    QFont songti(QStringLiteral("宋体"));
    songti.setStyleHint(QFont::Serif);

    DBGrid1 = readOnlyGrid(this);
    DBGrid1->setFont(songti);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The dialog filters the grid's keys so Esc and Enter are handled before the grid uses them.
    DBGrid1->installEventFilter(this);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: blue;"));
    Button_ok = new QPushButton(QStringLiteral("确定"), this);
    Button_ok->setObjectName(QStringLiteral("Button_ok"));
    Fm_choice_cancel = new QPushButton(QStringLiteral("取消"), this);
    Fm_choice_cancel->setObjectName(QStringLiteral("Fm_choice_cancel"));
    for (QPushButton *b : { Button_ok, Fm_choice_cancel }) {
        b->setStyleSheet(QStringLiteral("color: red;"));
        // With auto-default off, neither button becomes the dialog's default one, so Enter does
        // not press it by itself.
        b->setAutoDefault(false);
        b->installEventFilter(this);
    }

    auto *panel = new QHBoxLayout;
    panel->addWidget(Label1, 1);
    // The button order is reversed for the code picker: 取消 before 确定.
    if (returns == Returns::Code) {
        panel->addWidget(Fm_choice_cancel);
        panel->addWidget(Button_ok);
    } else {
        panel->addWidget(Button_ok);
        panel->addWidget(Fm_choice_cancel);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(panel);
    resize(340, 300);

    onAction(Button_ok, &QPushButton::clicked, this, &CodeTablePicker::okClicked);
    onAction(Fm_choice_cancel, &QPushButton::clicked, this, &CodeTablePicker::cancelClicked);
    onAction(DBGrid1, &QTableView::clicked, this,
        [this](const QModelIndex &index) { cellClick(index.row()); });
    onAction(DBGrid1, &QTableView::doubleClicked, this,
        [this](const QModelIndex &index) { doubleClick(index.row()); });

    // Showing: the category is kept and shown, the entries are read, and the hint says
    // "nothing chosen" until the operator moves, clicks or confirms.
    Label1->setText(category);
    m_query = new QSqlQueryModel(this);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select dm,mc from tsg_dmb where lb=:lbvalue"));
    query.bindValue(QStringLiteral(":lbvalue"), category);
    // A failed query throws out of the constructor, so no dialog is shown.
    if (!query.exec())
        throw DbError(query.lastError());
    m_query->setQuery(std::move(query));
    // All rows are fetched so rowCount, used by valueAt's bounds check, covers the whole category.
    fetchAllRows(*m_query);
    m_query->setHeaderData(0, Qt::Horizontal, QStringLiteral("代码"));
    m_query->setHeaderData(1, Qt::Horizontal, QStringLiteral("代表值"));
    DBGrid1->setModel(m_query);
    DBGrid1->setColumnWidth(0, 90);
    if (m_query->rowCount() > 0) {
        DBGrid1->setCurrentIndex(m_query->index(0, 0));
        // Called by hand: the row-change signal is connected only below, after this first
        // selection.
        afterScroll(0);
    }
    // afterScroll sets the hint for the code picker, so it is cleared here: no choice counts until
    // the operator acts.
    m_hint.reset();
    onAction(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) { afterScroll(current.row()); });
    // Activation: the current row is the choice "确定" would take.
    m_current = valueAt(DBGrid1->currentIndex().row());
    Label1->setText(m_current + QLatin1Char('*'));
}

QString CodeTablePicker::valueAt(int row) const
{
    if (row < 0 || row >= m_query->rowCount())
        return {};
    // Column 0 holds dm (the code), column 1 mc (the name).
    return m_query->data(m_query->index(row, m_returns == Returns::Code ? 0 : 1)).toString();
}

void CodeTablePicker::afterScroll(int row)
{
    m_current = valueAt(row);
    Label1->setText(m_current + QLatin1Char('*'));
    // Only the code picker takes a mere move as a choice; the name picker waits for a click, Enter
    // or 确定.
    if (m_returns == Returns::Code)
        m_hint = m_current;
}

void CodeTablePicker::cellClick(int row)
{
    m_current = valueAt(row);
    m_hint = m_current;
    Label1->setText(m_current + QLatin1Char('*'));
}

void CodeTablePicker::doubleClick(int row)
{
    m_current = valueAt(row);
    // "++" marks a double-click choice in the label, "*" the current row.
    Label1->setText(m_current + QStringLiteral("++"));
    m_hint = m_current;
    accept();
}

void CodeTablePicker::okClicked()
{
    m_hint = m_current;
    accept();
}

void CodeTablePicker::cancelClicked()
{
    m_hint.reset();
    // The hint is cleared first, so the choice after this reject is nothing.
    QDialog::reject();
}

void CodeTablePicker::enterInGrid()
{
    // For the code picker Enter accepts with the hint from the last move or click; pressed before
    // any, it returns nothing.
    if (m_returns == Returns::Name)
        m_hint = m_current;
    accept();
}

bool CodeTablePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Esc is the form's before any control sees it.
    if (key == Qt::Key_Escape) {
        cancelClicked();
        return true;
    }
    if (watched == DBGrid1 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        enterInGrid();
        return true;
    }
    return false;
}

void CodeTablePicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancelClicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {

std::optional<QString> runPicker(CodeTablePicker &picker)
{
    Interaction::current().exec(picker);
    return picker.choice();
}

} // namespace

std::optional<QString> pickCode(
    QWidget *parent, QSqlDatabase db, const QString &caption, const QString &category)
{
    CodeTableCodePicker picker(std::move(db), caption, category, parent);
    return runPicker(picker);
}

std::optional<QString> pickName(
    QWidget *parent, QSqlDatabase db, const QString &caption, const QString &category)
{
    CodeTableNamePicker picker(std::move(db), caption, category, parent);
    return runPicker(picker);
}

} // namespace lectora
