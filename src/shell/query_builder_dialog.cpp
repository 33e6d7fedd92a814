/*
 * Runs the query builder dialog. On its conditions page a field, a relation and a value are picked
 * and added to a QueryConditionList; its results page shows the caller's model in a grid. Moving
 * to the results tab, or confirming before any search, runs search. search builds the statement
 * and fills the target through KeyedListModel or a scrollable query, then restores the caller's
 * grid columns. done empties the target on any result other than Accepted and writes the use
 * counts. pickQueryRow and runQueryBuilder run the dialog and hand back the chosen record or the
 * built statement.
 */
#include "query_builder_dialog.h"

#include "app_state.h"
#include "enter_moves_focus.h"
#include "gbk_length_validator.h"
#include "grid_columns.h"
#include "shell/date_mask.h"
#include "shell/guarded_action.h"
#include "shell/keyed_list_model.h"
#include "text_routines.h"
#include "wait_box.h"

#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/read_only_grid.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace lectora {

namespace {

const QString kRelationError = QStringLiteral("选择关系错误！");

} // namespace

// The delegating constructor builds and wires the controls first, so the field list can then be
// loaded into dbcomboboxzd.
QueryBuilderDialog::QueryBuilderDialog(const AppState &state, QSqlDatabase db,
    const QueryRequest &request, QSqlQueryModel *target, QWidget *parent)
    : QueryBuilderDialog(QueryDialogLook { .objectName = QStringLiteral("Formtsgquery"),
                             .cancelCaption = QStringLiteral("取消(&N)"),
                             .pubDir = state.PubDir },
        request, target, std::move(db), parent)
{
    // padCardNumber pads to this length.
    m_cardNoLength = state.CardNoLength;
    // The offered fields, most used first.
    offerFields(loadQueryFields(m_db, request.dictTable, request.excludeFields));
    // Padding happens when editing of editstr finishes, and only for the ZJNO field.
    onAction(editstr, &QLineEdit::editingFinished, this, &QueryBuilderDialog::padCardNumber);
}

QueryBuilderDialog::QueryBuilderDialog(const QueryDialogLook &look, const QueryRequest &request,
    QSqlQueryModel *target, QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_request(request)
    , m_target(target)
    , m_db(db)
    , m_pubDir(look.pubDir)
{
    setObjectName(look.objectName);
    setWindowTitle(QStringLiteral("数据查询"));
    buildControls(look);
    wireCommands(look);
    dbcomboboxzd->setFocus();
}

void QueryBuilderDialog::buildControls(const QueryDialogLook &look)
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setTabPosition(QTabWidget::South);
    auto *conditionsPage = new QWidget;
    conditionsPage->setObjectName(QStringLiteral("TabSheettj"));
    auto *resultPage = new QWidget;
    resultPage->setObjectName(QStringLiteral("TabSheetjg"));
    PageControl1->addTab(conditionsPage, QStringLiteral("查询条件"));
    PageControl1->addTab(resultPage, QStringLiteral("查询结果"));
    buildConditionsPage(conditionsPage);

    // Created without a parent; the result page's layout adopts it below.
    DBGridcxjg
        = readOnlyGrid(nullptr, QStringLiteral("DBGridcxjg"), QAbstractItemView::ExtendedSelection);
    if (look.centredTitles)
        DBGridcxjg->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Row height is the font's line height plus 6 pixels.
    DBGridcxjg->verticalHeader()->setDefaultSectionSize(DBGridcxjg->fontMetrics().height() + 6);
    // The grid shows the caller's own model, so each search fills what the caller sees.
    DBGridcxjg->setModel(m_target);
    auto *resultLayout = new QVBoxLayout(resultPage);
    resultLayout->addWidget(DBGridcxjg);

    Button1 = new QPushButton(QStringLiteral("确定(&Y)"));
    // With okFromStart false, OK stays disabled until the first tab change enables it.
    Button1->setEnabled(look.okFromStart);
    Button2 = new QPushButton(look.cancelCaption);
    // Buttonzj and Buttonsc already exist because buildConditionsPage ran above. Turning
    // autoDefault off keeps each button from becoming the default when it takes focus.
    for (QPushButton *b : { Buttonzj, Buttonsc, Button1, Button2 })
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    resize(560, 440);
}

void QueryBuilderDialog::buildConditionsPage(QWidget *conditionsPage)
{
    dbcomboboxzd = new QComboBox;
    dbcomboboxzd->setObjectName(QStringLiteral("dbcomboboxzd"));
    dbcomboboxzd->setMinimumWidth(180);
    dbcomboboxzd->setMaxVisibleItems(20);
    dbcomboboxgx = new QComboBox;
    dbcomboboxgx->setObjectName(QStringLiteral("dbcomboboxgx"));
    dbcomboboxgx->addItems(queryRelationCaptions());
    // No relation is selected at first, so addCondition asks for one.
    dbcomboboxgx->setCurrentIndex(-1);

    nottime = new QStackedWidget;
    editstr = new QLineEdit;
    editstr->setObjectName(QStringLiteral("editstr"));
    edittime = new QLineEdit;
    edittime->setObjectName(QStringLiteral("edittime"));
    useDateMask(edittime, QLatin1Char(' '));
    editint = new QLineEdit;
    editint->setObjectName(QStringLiteral("editint"));
    // Added in ValuePage order Str, Time, Int, so the stack index equals the page.
    for (QLineEdit *e : { editstr, edittime, editint })
        nottime->addWidget(e);

    SpeedButtonbq = new QToolButton;
    SpeedButtonbq->setText(QStringLiteral("并且(&A)"));
    SpeedButtonhz = new QToolButton;
    SpeedButtonhz->setText(QStringLiteral("或者(&O)"));
    auto *joins = new QButtonGroup(this);
    for (QToolButton *b : { SpeedButtonbq, SpeedButtonhz }) {
        b->setCheckable(true);
        b->setMinimumWidth(80);
        // Speed buttons, set by Alt+A and Alt+O: Enter in the value walks on to "增加"
        // rather than stopping on a toggle that Enter only presses again.
        b->setFocusPolicy(Qt::NoFocus);
        joins->addButton(b);
    }
    // And is the connective until Or is chosen.
    SpeedButtonbq->setChecked(true);
    Buttonzj = new QPushButton(QStringLiteral("增加（&I）"));
    Buttonsc = new QPushButton(QStringLiteral("删除（&D）"));
    ListBoxzz = new QListWidget;
    ListBoxzz->setObjectName(QStringLiteral("ListBoxzz"));

    auto *heading = new QLabel(QStringLiteral("查询准则"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("检索字段")), 0, 0);
    grid->addWidget(dbcomboboxzd, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("关系")), 1, 0);
    grid->addWidget(dbcomboboxgx, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("值")), 2, 0);
    grid->addWidget(nottime, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *commands = new QHBoxLayout;
    commands->addWidget(SpeedButtonbq);
    commands->addWidget(SpeedButtonhz);
    commands->addStretch();
    commands->addWidget(Buttonzj);
    commands->addWidget(Buttonsc);
    auto *conditionsLayout = new QVBoxLayout(conditionsPage);
    conditionsLayout->addWidget(heading);
    conditionsLayout->addLayout(grid);
    conditionsLayout->addLayout(commands);
    conditionsLayout->addWidget(ListBoxzz, 1);
}

void QueryBuilderDialog::wireCommands(const QueryDialogLook &look)
{
    m_enterMoves = new EnterMovesFocus(this);
    for (QWidget *w : { static_cast<QWidget *>(dbcomboboxzd), static_cast<QWidget *>(dbcomboboxgx),
             static_cast<QWidget *>(editstr), static_cast<QWidget *>(edittime),
             static_cast<QWidget *>(editint) })
        m_enterMoves->watch(w);
    // Enter on the add button takes the focus to the page tabs.
    enterFocuses(Buttonzj, PageControl1->tabBar(), Qt::TabFocusReason);

    // activated fires only when the user picks an item. With currentIndexChanged, any change of
    // the index counts as a pick.
    if (look.pickOnActivation)
        onAction(dbcomboboxzd, &QComboBox::activated, this, &QueryBuilderDialog::pickField);
    else
        onAction(
            dbcomboboxzd, &QComboBox::currentIndexChanged, this, &QueryBuilderDialog::pickField);
    onAction(
        dbcomboboxgx, &QComboBox::currentIndexChanged, this, &QueryBuilderDialog::pickRelation);
    onAction(Buttonzj, &QPushButton::clicked, this, &QueryBuilderDialog::addCondition);
    onAction(Buttonsc, &QPushButton::clicked, this, &QueryBuilderDialog::removeCondition);
    // Any tab change enables OK; reaching the results page (index 1) searches at once.
    onAction(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        Button1->setEnabled(true);
        if (page == 1)
            search();
    });
    onAction(Button1, &QPushButton::clicked, this, &QueryBuilderDialog::confirm);
    onAction(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // With doubleClickAccepts, a double-click in the result grid accepts the dialog with the
    // clicked row current.
    if (look.doubleClickAccepts)
        onAction(DBGridcxjg, &QTableView::doubleClicked, this, &QDialog::accept);
}

void QueryBuilderDialog::offerFields(const QList<QueryField> &fields)
{
    m_fields = fields;
    // Signals are blocked so that clearing the list and resetting it to -1 neither call pickField
    // nor count a pick.
    const QSignalBlocker blocker(dbcomboboxzd);
    dbcomboboxzd->clear();
    for (const QueryField &f : std::as_const(m_fields))
        dbcomboboxzd->addItem(f.caption);
    dbcomboboxzd->setCurrentIndex(-1);
}

void QueryBuilderDialog::showValuePageOf(const QueryField &field)
{
    nottime->setCurrentIndex(int(valuePageOf(field.type)));
    // Each pick sets a new validator, parented to editstr, that limits the text to the field's
    // length as GbkLengthValidator counts it.
    editstr->setValidator(new GbkLengthValidator(field.length, editstr));
}

void QueryBuilderDialog::pickField(int index)
{
    if (index < 0 || index >= m_fields.size())
        return;
    QueryField &field = m_fields[index];
    showValuePageOf(field);
    // The count rises in memory only; m_picked makes storeUseCounts write the counts when the
    // dialog closes.
    countQueryFieldPick(field);
    m_picked = true;
}

void QueryBuilderDialog::pickRelation(int index)
{
    // Index -1 and the text page are left alone. On date and number pages, Contains and BeginsWith
    // are refused with kRelationError and the relation goes back to Equal (index 0).
    if (index < 0 || nottime->currentIndex() == int(ValuePage::Str))
        return;
    if (isPatternRelation(static_cast<QueryRelation>(index))) {
        showMessage(this, kRelationError, MessageIcon::Information);
        dbcomboboxgx->setCurrentIndex(0);
    }
}

void QueryBuilderDialog::padCardNumber()
{
    const int index = dbcomboboxzd->currentIndex();
    // Only the ZJNO field is padded, compared case-insensitively.
    if (index < 0
        || m_fields.at(index).field.compare(QLatin1String("ZJNO"), Qt::CaseInsensitive) != 0)
        return;
    editstr->setText(PadNumber(editstr->text().trimmed(), m_cardNoLength));
}

QueryBuilderDialog::TypedValue QueryBuilderDialog::typedValue() const
{
    const auto page = static_cast<ValuePage>(nottime->currentIndex());
    switch (page) {
    case ValuePage::Time:
        // Date text is trimmed, as the mask is set with a space character. Number text passes as
        // typed and is trimmed later by numberValue.
        return { page, edittime->text().trimmed() };
    case ValuePage::Int:
        return { page, editint->text() };
    case ValuePage::Str:
        break;
    }
    return { ValuePage::Str, editstr->text() };
}

void QueryBuilderDialog::addCondition()
{
    const int field = dbcomboboxzd->currentIndex();
    if (field < 0) {
        showMessage(this, QStringLiteral("   请选择好检索字段。 "), MessageIcon::Information);
        dbcomboboxzd->setFocus();
        return;
    }
    const int relation = dbcomboboxgx->currentIndex();
    if (relation < 0) {
        showMessage(this, QStringLiteral("   请选择好检索关系。 "), MessageIcon::Information);
        dbcomboboxgx->setFocus();
        return;
    }
    const TypedValue value = typedValue();
    // Or only when its button is checked, otherwise And; add drops it for the first condition.
    const Connective connective = SpeedButtonhz->isChecked() ? Connective::Or : Connective::And;
    try {
        m_conditions.add(connective, m_fields.at(field), static_cast<QueryRelation>(relation),
            value.page, value.text);
    } catch (const QueryBuildError &error) {
        // A condition the typed value cannot make is refused, the value named under the
        // dialog's words.
        showMessage(
            this, kRelationError + QLatin1Char('\n') + error.reason, MessageIcon::Information);
        return;
    }
    conditionAdded(field);
    // The newly added condition's line becomes current.
    showConditionLines(int(m_conditions.size()) - 1);
}

void QueryBuilderDialog::removeCondition()
{
    const int row = ListBoxzz->currentRow();
    // Nothing happens when no line is selected.
    if (row < 0)
        return;
    m_conditions.remove(row);
    // The line above the removed one becomes current, or the first line when row 0 was removed.
    showConditionLines(qMax(row - 1, 0));
}

void QueryBuilderDialog::showConditionLines(int current)
{
    // The list is rebuilt from the conditions each time, so the lines always match m_conditions.
    ListBoxzz->clear();
    ListBoxzz->addItems(m_conditions.lines());
    if (ListBoxzz->count() > 0)
        ListBoxzz->setCurrentRow(current);
}

BuiltStatement QueryBuilderDialog::buildStatement(const QStringList &allowedFields)
{
    // The order may also name fields of the result table that are not offered.
    const QStringList allowed = allowedFields
        + stringColumn(m_db, QStringLiteral("SELECT Ffield FROM fsysdata WHERE Ftable = ?"),
            { m_request.fromTable });
    return buildQueryStatement(
        m_db, m_request.fromTable, m_conditions.conditions(), m_request.orderClause, allowed);
}

void QueryBuilderDialog::confirm()
{
    // A search that has already run, for example from the results tab, is not repeated. Otherwise
    // a failed search keeps the dialog open.
    if (!m_searched && !search())
        return;
    accept();
}

bool QueryBuilderDialog::search()
{
    m_searched = true;
    // The unique_ptr closes the wait box on every exit. It is reset early before a message so that
    // the box is gone when the message shows.
    std::unique_ptr<WaitBox> wait(ShowWaitBox(
        QStringLiteral("FINDCOMPUTER"), QStringLiteral("正在进行查询,请稍侯..."), m_pubDir));
    // The caller's grid columns are recorded once, before the target is first cleared.
    keepGridsBehind();
    m_target->clear();
    // The model is cleared and the statement forgotten first, so a failed search leaves an empty
    // model and no statement.
    m_statement.reset();
    try {
        QStringList allowed;
        for (const QueryField &f : std::as_const(m_fields))
            allowed << f.field;
        const BuiltStatement statement = buildStatement(allowed);
        // A list that may be long reads the rows drawn by their keys.
        if (auto *keyed = qobject_cast<KeyedListModel *>(m_target)) {
            keyed->setStatement(statement, rowKeys());
        } else {
            m_target->setQuery(execScrollableSql(m_db, statement.sql, statement.values));
            // Every row is fetched so the grid and rowCount see the whole result.
            fetchAllRows(*m_target);
        }
        // The statement is kept only when the search succeeded.
        m_statement = statement;
    } catch (const QueryBuildError &error) {
        wait.reset();
        showMessage(
            this, kRelationError + QLatin1Char('\n') + error.reason, MessageIcon::Information);
        return false;
    } catch (const DbError &error) {
        // The dialog's own words, and under them why the engine refused the search.
        m_target->clear();
        // The engine's error is rethrown with kRelationError as its lead, after the target is
        // cleared; the wait box closes as the stack unwinds.
        throw error.withLead(kRelationError);
    }
    // Restores the columns of each remembered grid; a null grid is skipped.
    for (const GridBehind &behind : std::as_const(m_behind))
        if (behind.grid)
            applyGridColumns(behind.grid, behind.columns);
    showResultColumns();
    return true;
}

void QueryBuilderDialog::keepGridsBehind()
{
    // The caller's own grids over the model it lends the builder: while the builder lists
    // its rows in it they keep the caller's columns and captions, never the rows' bare
    // field names and keys.
    if (m_behindKnown)
        return;
    m_behindKnown = true;
    // Among all the application's widgets, only table views other than the result grid that show
    // m_target and have columns are remembered.
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *grid = qobject_cast<QTableView *>(widget);
        if (!grid || grid == DBGridcxjg || grid->model() != m_target)
            continue;
        const QList<GridColumn> columns = gridColumns(grid);
        if (!columns.isEmpty())
            m_behind << GridBehind { grid, columns };
    }
}

void QueryBuilderDialog::showResultColumns()
{
    // The offered fields as columns, titled with their captions.
    QList<GridColumn> columns;
    const int gridWidth = DBGridcxjg->viewport()->width();
    for (const QueryField &f : std::as_const(m_fields)) {
        // For example, length 30 gives 180 pixels. Length 10 or less gives 64, and 67 or more
        // gives 400. A width within 5 pixels of the viewport's width becomes two thirds of it.
        int width = qBound(64, f.length * 6, 400);
        if (width >= gridWidth - 5)
            width = gridWidth / 3 * 2;
        columns << GridColumn { f.field, f.caption, width };
    }
    applyGridColumns(DBGridcxjg, columns);
}

void QueryBuilderDialog::storeUseCounts()
{
    // The counts are written only after at least one field pick.
    if (!m_picked)
        return;
    // The use counts only order the field list; a search is never lost for them.
    runLoggingFailure(
        kUseCountsNotKept, [this] { saveQueryUseCounts(m_db, m_request.dictTable, m_fields); });
    // Cleared so that a second close does not write the counts again.
    m_picked = false;
}

void QueryBuilderDialog::done(int result)
{
    // Any result other than Accepted empties the caller's model and forgets the statement, so a
    // cancelled dialog hands back nothing.
    if (result != QDialog::Accepted) {
        m_target->clear();
        m_statement.reset();
    }
    // Use counts are stored on every close, accepted or not.
    storeUseCounts();
    QDialog::done(result);
}

QSqlRecord QueryBuilderDialog::pickedRecord() const
{
    // An empty record unless the dialog was accepted with at least one row.
    if (!isOpen() || result() != QDialog::Accepted || m_target->rowCount() == 0)
        return {};
    int row = DBGridcxjg->currentIndex().row();
    // The first row is used when no row is current.
    if (row < 0 || row >= m_target->rowCount())
        row = 0;
    // A KeyedListModel gives the record through its own record(), otherwise the query model's
    // record is used.
    if (const auto *keyed = qobject_cast<const KeyedListModel *>(m_target))
        return keyed->record(row);
    return m_target->record(row);
}

QSqlRecord pickQueryRow(QWidget *parent, const AppState &state, QSqlDatabase db,
    const QueryRequest &request, QSqlQueryModel *target)
{
    QueryBuilderDialog dialog(state, std::move(db), request, target, parent);
    Interaction::current().exec(dialog);
    return dialog.pickedRecord();
}

std::optional<BuiltStatement> runQueryBuilder(QWidget *parent, const AppState &state,
    QSqlDatabase db, const QueryRequest &request, QSqlQueryModel *target)
{
    QueryBuilderDialog dialog(state, std::move(db), request, target, parent);
    Interaction::current().exec(dialog);
    if (!dialog.isOpen())
        target->clear();
    // Holds a statement only when the last search succeeded and the dialog was not closed without
    // being accepted.
    return dialog.statement();
}

} // namespace lectora
