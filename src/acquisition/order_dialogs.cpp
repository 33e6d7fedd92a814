/*
 * Provides the small dialogs used around an order: a publisher picker over TSG_D_CBS, a duplicate
 * check that searches the order store and falls back to the holdings store, a read-only browse
 * grid whose column layout is read from and written back to one settings key, and a query builder
 * narrowed to orders not yet accepted. None of them emits a result signal; callers read public
 * flags and accessors after exec, such as PublisherChosen with chosenName and chosenPlace, or the
 * duplicate check's result model through currentFound. Each grid gets its model first and its
 * GridColumn list afterwards.
 */
#include "acquisition/order_dialogs.h"

#include "acquisition/list_controls.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/settings.h"
#include "shell/wait_box.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace lectora {

namespace {

// Return on the main keyboard and Enter on the keypad count alike, so both key handlers below
// react the same to either key.
bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

// --- Publisher picker -------------------------------------------------------------

PublisherPickerDialog::PublisherPickerDialog(QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formtsgcbs_chose"));
    setWindowTitle(QStringLiteral("出版单位"));
    m_publishers = new QSqlQueryModel(this);
    m_publishers->setQuery(
        execScrollableSql(db, QStringLiteral("SELECT CBS, CBD FROM TSG_D_CBS ORDER BY CBS, Mey")));
    // QSqlQueryModel fetches lazily, so all rows are loaded here; otherwise rowCount below would
    // count only the first batch.
    fetchAllRows(*m_publishers);
    DBGrid1 = readOnlyGrid(
        this, QStringLiteral("DBGrid1"), QAbstractItemView::SingleSelection, kGridRowHeight);
    DBGrid1->setModel(m_publishers);
    applyGridColumns(
        DBGrid1, { GridColumn { QStringLiteral("CBS"), QStringLiteral("出版社"), 280 } });
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Preselecting the first row lets "确定" choose at once; with an empty table no index is current
    // and choose() does nothing.
    if (m_publishers->rowCount() > 0)
        DBGrid1->selectRow(0);
    Buttonok = new QPushButton(QStringLiteral("确定"), this);
    Buttoncancel = new QPushButton(QStringLiteral("取消"), this);
    // With auto-default off, Enter reaches keyPressEvent, which chooses only when the grid has
    // focus, instead of pressing a focused button.
    Buttonok->setAutoDefault(false);
    Buttoncancel->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Buttonok);
    buttons->addWidget(Buttoncancel);
    layout->addLayout(buttons);
    resize(360, 420);
    onAction(Buttonok, &QPushButton::clicked, this, &PublisherPickerDialog::choose);
    onAction(Buttoncancel, &QPushButton::clicked, this, &QDialog::reject);
    onAction(DBGrid1, &QTableView::doubleClicked, this, &PublisherPickerDialog::choose);
}

void PublisherPickerDialog::choose()
{
    // PublisherChosen is set only here, so cancel, Esc or the close box leave it false and
    // pickPublisher returns nothing.
    if (!DBGrid1->currentIndex().isValid())
        return;
    PublisherChosen = true;
    accept();
}

QString PublisherPickerDialog::chosenName() const
{
    // Without a current index the row is -1 and both accessors return an empty string.
    const int row = DBGrid1->currentIndex().row();
    return row < 0 ? QString() : m_publishers->record(row).value(QStringLiteral("CBS")).toString();
}

QString PublisherPickerDialog::chosenPlace() const
{
    const int row = DBGrid1->currentIndex().row();
    return row < 0 ? QString() : m_publishers->record(row).value(QStringLiteral("CBD")).toString();
}

void PublisherPickerDialog::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event) && DBGrid1->hasFocus()) {
        choose();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Runs the picker modally through Interaction and returns the publisher (CBS) and its place (CBD)
// of the current row, or nullopt when nothing was chosen.
std::optional<std::pair<QString, QString>> pickPublisher(QWidget *parent, QSqlDatabase db)
{
    PublisherPickerDialog picker(db, parent);
    Interaction::current().exec(picker);
    if (!picker.PublisherChosen)
        return std::nullopt;
    return std::make_pair(picker.chosenName(), picker.chosenPlace());
}

// --- Duplicate check --------------------------------------------------------------

OrderDuplicateCheckDialog::OrderDuplicateCheckDialog(
    QSqlDatabase db, const QList<GridColumn> &columns, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_columns(columns)
{
    setObjectName(QStringLiteral("Formtszdfindone"));
    setWindowTitle(QStringLiteral("查重"));
    m_result = new QSqlQueryModel(this);

    auto *inputs = new QGridLayout;
    // Creates the edit, stores it through the reference into the member pointer, and puts its
    // label in column 0 and the edit in column 1 of the given row.
    auto input = [&](int row, const char *label, QLineEdit *&edit, const char *name) {
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        inputs->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        inputs->addWidget(edit, row, 1);
    };
    input(0, "正题名：", Edittitle, "Edittitle");
    input(1, "责任者：", Editauthor, "Editauthor");
    input(2, "ISBN：", Editisbn, "Editisbn");
    input(3, "丛编名：", Editseries, "Editseries");
    // Each of the four inputs is watched by EnterMovesFocus, so Enter there is handled by that
    // object rather than by the dialog.
    auto *enter = new EnterMovesFocus(this);
    for (QLineEdit *edit : { Edittitle, Editauthor, Editisbn, Editseries })
        enter->watch(edit);

    auto *source = new QGroupBox(QStringLiteral("查重书库"), this);
    RadioOrders = new QRadioButton(QStringLiteral("征订库"), source);
    RadioHoldings = new QRadioButton(QStringLiteral("馆藏库"), source);
    RadioOrders->setChecked(true);
    auto *sourceLayout = new QVBoxLayout(source);
    sourceLayout->addWidget(RadioOrders);
    sourceLayout->addWidget(RadioHoldings);
    // The operator reads the source here; the check chooses it.
    source->setAttribute(Qt::WA_TransparentForMouseEvents);
    source->setFocusPolicy(Qt::NoFocus);
    for (QRadioButton *radio : { RadioOrders, RadioHoldings })
        radio->setFocusPolicy(Qt::NoFocus);

    ButtonCheck = new QPushButton(QStringLiteral("查重(&C)"), this);
    ButtonClear = new QPushButton(QStringLiteral("清除(&D)"), this);
    ButtonOk = new QPushButton(QStringLiteral("确定(&Y)"), this);
    ButtonCancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : { ButtonCheck, ButtonClear, ButtonOk, ButtonCancel }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    DBGrid1 = readOnlyGrid(
        this, QStringLiteral("DBGrid1"), QAbstractItemView::SingleSelection, kGridRowHeight);
    DBGrid1->setModel(m_result);

    auto *top = new QHBoxLayout;
    top->addLayout(inputs, 1);
    top->addWidget(source);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    resize(760, 480);

    onAction(ButtonCheck, &QPushButton::clicked, this, [this] { runCheck(); });
    onAction(ButtonClear, &QPushButton::clicked, this, [this] {
        for (QLineEdit *edit : { Edittitle, Editauthor, Editisbn, Editseries })
            edit->clear();
    });
    // Both "确定" and a double-click mark the search as open before accepting; reject() clears the
    // mark.
    onAction(ButtonOk, &QPushButton::clicked, this, [this] {
        m_open = true;
        accept();
    });
    onAction(DBGrid1, &QTableView::doubleClicked, this, [this] {
        m_open = true;
        accept();
    });
    onAction(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void OrderDuplicateCheckDialog::reject()
{
    // Esc and the close box are "取消": the search is closed and no order is started.
    m_open = false;
    // Emptying the model makes currentFound() return an empty record after a cancel.
    m_result->clear();
    QDialog::reject();
}

DuplicateSearch OrderDuplicateCheckDialog::search() const
{
    return { Edittitle->text(), Editauthor->text(), Editisbn->text(), Editseries->text() };
}

DuplicateSource OrderDuplicateCheckDialog::runCheck()
{
    // The unique_ptr deletes the wait box on every exit from runCheck, including an exception
    // thrown by the query.
    std::unique_ptr<WaitBox> wait(
        ShowWaitBox(QString(), QStringLiteral("正在查找数据，请稍候..."), QString()));
    DuplicateSource source = DuplicateSource::Orders;
    // Searches the order store first and moves on to holdings only when it found nothing, checking
    // the radio of each store as it is searched. The returned source is the one whose rows are
    // shown; when neither store matches it is Holdings with an empty grid. For example, no match
    // in orders and two in holdings returns Holdings with two rows.
    for (;;) {
        (source == DuplicateSource::Orders ? RadioOrders : RadioHoldings)->setChecked(true);
        const BuiltStatement statement = duplicateStatement(source, search());
        m_result->setQuery(execScrollableSql(m_db, statement.sql, statement.values));
        fetchAllRows(*m_result);
        if (m_result->rowCount() > 0 || source == DuplicateSource::Holdings)
            break;
        source = DuplicateSource::Holdings;
    }
    // A designed column wider than the viewport minus 5 is cut to the viewport minus 50: with a
    // 700-pixel viewport, a 720 or 696 column becomes 650, while 695 stays.
    QList<GridColumn> columns = m_columns;
    const int width = DBGrid1->viewport()->width();
    for (GridColumn &c : columns)
        if (c.width > width - 5)
            c.width = width - 50;
    applyGridColumns(DBGrid1, columns);
    if (m_result->rowCount() > 0)
        DBGrid1->selectRow(0);
    // The search counts as open even when no rows were found.
    m_open = true;
    return source;
}

QSqlRecord OrderDuplicateCheckDialog::currentFound() const
{
    // Without a current index row 0 is used; with no rows at all an empty QSqlRecord is returned.
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    return row < m_result->rowCount() ? m_result->record(row) : QSqlRecord();
}

// --- Browse dialog ------------------------------------------------------------------

ListBrowseDialog::ListBrowseDialog(const QString &objectName, const QString &caption,
    QSqlQueryModel *rows, const QList<GridColumn> &design, const QString &settingsFile,
    const QString &section, const QString &key, QWidget *parent)
    : QDialog(parent)
    , m_settingsFile(settingsFile)
    , m_section(section)
    , m_key(key)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    DBGrid1 = readOnlyGrid(
        this, QStringLiteral("DBGrid1"), QAbstractItemView::SingleSelection, kGridRowHeight);
    DBGrid1->setModel(rows);
    Buttonclose = new QPushButton(QStringLiteral("关闭"), this);
    Buttonclose->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Buttonclose);
    layout->addLayout(buttons);
    resize(900, 520);

    // An empty saved layout means the grid was never closed before, so every designed column is
    // shown 100 wide. Otherwise saved entries replace the designed columns position by position,
    // field and caption included, for as many positions as both lists have; extra saved entries
    // are ignored and extra designed columns keep their design.
    const QList<ColumnLayoutEntry> saved
        = parseCaptionedColumnLayout(IniFile(settingsFile).readString(section, key));
    QList<GridColumn> columns = design;
    if (saved.isEmpty())
        for (GridColumn &c : columns)
            c.width = 100;
    for (int i = 0; i < columns.size() && i < saved.size(); ++i)
        columns[i] = GridColumn { saved.at(i).field, saved.at(i).caption, saved.at(i).width };
    applyGridColumns(DBGrid1, columns);
    onAction(Buttonclose, &QPushButton::clicked, this, &QDialog::accept);
    onAction(DBGrid1, &QTableView::doubleClicked, this, &QDialog::accept);
}

void ListBrowseDialog::keyPressEvent(QKeyEvent *event)
{
    // Unlike the publisher picker, Enter closes this dialog whichever widget has focus.
    if (isEnter(event)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// accept, reject (Esc) and the close box all end in done(), so the grid's current column layout is
// saved however the dialog closes.
void ListBrowseDialog::done(int result)
{
    saveSettings(this, m_settingsFile,
        IniChanges().setString(m_section, m_key, currentCaptionedColumnLayout(DBGrid1)));
    QDialog::done(result);
}

// The designed columns of the register browse grid, each 100 wide; ListBrowseDialog uses them when
// no layout has been saved for its key.
QList<GridColumn> registerBrowseColumns()
{
    const std::pair<const char *, const char *> columns[] = { { "TITLE", "正题名" },
        { "FTITLE", "副题名" }, { "DYZRZ", "责任者" }, { "ISBN", "ISBN号" }, { "CBS", "出版者" },
        { "CBD", "出版地" }, { "CBRQ", "出版时间" }, { "KB", "尺寸" }, { "YSJS", "页数" },
        { "YDJG", "价格" }, { "SDSL", "实到册数" }, { "BBBC", "版本版次" }, { "WXLX", "文献类型" },
        { "DGRQ", "到馆时间" }, { "ZDH", "总括登记号" }, { "CBM", "丛编名" },
        { "CBBZ", "丛编编者" } };
    QList<GridColumn> result;
    for (const auto &[field, title] : columns)
        result << GridColumn { QLatin1String(field), QString::fromUtf8(title), 100 };
    return result;
}

// --- Query of the orders not yet accepted ---------------------------------------------

BuiltStatement unacceptedOrdersStatement(QSqlDatabase db, const QString &table,
    const QList<QueryCondition> &conditions, const QStringList &allowedFields)
{
    // The built query is wrapped as a subquery and only rows whose ZKYF is null or 0 are kept; the
    // bound values are left as built, so its placeholders still line up.
    BuiltStatement statement = buildQueryStatement(db, table, conditions, {}, allowedFields);
    statement.sql = QStringLiteral("SELECT * FROM (") + statement.sql
        + QStringLiteral(") WHERE IFNULL(ZKYF, 0) = 0");
    return statement;
}

PendingOrdersQueryDialog::PendingOrdersQueryDialog(const QueryRequest &request,
    QSqlQueryModel *target, QSqlDatabase db, const QString &pubDir, QWidget *parent)
    : QueryBuilderDialog(
        QueryDialogLook { .objectName = QStringLiteral("FormtsgXSDJquery1"), .pubDir = pubDir },
        request, target, db, parent)
{
    // The fields offered are those of the request's dictionary table minus its excluded fields.
    offerFields(loadQueryFields(db, request.dictTable, request.excludeFields));
}

// Every statement built by this dialog reads from the request's source table and goes through the
// not-yet-accepted filter.
BuiltStatement PendingOrdersQueryDialog::buildStatement(const QStringList &allowedFields)
{
    return unacceptedOrdersStatement(
        m_db, m_request.fromTable, conditions().conditions(), allowedFields);
}

} // namespace lectora
