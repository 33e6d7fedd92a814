/*
 * Provides the article search window: a read-only grid and full-record page over a KeyedListModel,
 * filled either by the simple condition dialog or by the query builder. The condition dialog keeps
 * its condition in a function-local static, so the last condition outlives each dialog, and
 * condition() returns it even after a cancel. showResult fetches every row, applies the saved or
 * the design columns, shows the count and selects the first row. m_open records that a search has
 * run; it gates the record boxes, printing and the layout save in the destructor.
 */
#include "article_search_window.h"

#include "periodical_fields.h"
#include "periodical_tables.h"
#include "shell/guarded_action.h"
#include "shell/settings.h"

#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/enter_moves_focus.h"
#include "shell/grid_columns.h"
#include "shell/list_print_dialog.h"
#include "shell/query_builder_dialog.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora::periodicals {

namespace {

const QString kArticleSearchSection = QStringLiteral("Formtsgztccx");
constexpr int kArticleSearchHelpContext = 93003;

// Made on first use and shared by every dialog; until a dialog is confirmed it is empty, which
// searchArticles reads as all articles.
TitleSearchCondition &kept()
{
    static TitleSearchCondition condition;
    return condition;
}

} // namespace

ArticleSearchConditionsDialog::ArticleSearchConditionsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formztccx1"));
    setWindowTitle(QStringLiteral("查询"));
    auto *pages = new QTabWidget(this);
    auto *page = new QWidget(pages);
    pages->addTab(page, QStringLiteral("查询条件"));
    auto *form = new QFormLayout(page);
    auto *enter = new EnterMovesFocus(this);
    // Each box is added to the form and watched, so Enter moves focus on to the next one.
    auto edit = [&](QLineEdit *&e, const char *name, const QString &caption) {
        e = new QLineEdit(page);
        e->setObjectName(QLatin1String(name));
        form->addRow(caption, e);
        enter->watch(e);
    };
    edit(EditWZZTC, "EditWZZTC", QStringLiteral("主题词"));
    edit(EditWZPM, "EditWZPM", QStringLiteral("篇名"));
    edit(EditTITLE, "EditTITLE", QStringLiteral("刊名"));
    edit(EditSKH, "EditSKH", QStringLiteral("索刊号"));
    keepUpperCase(EditSKH);
    QWidget *mode = makeSearchModeBox(page, RadioExact, RadioContaining);
    form->addRow(mode);
    QHBoxLayout *buttons = makeConfirmButtons(this, ButtonOK, ButtonCancel);
    // Enter on either mode button goes to OK.
    for (QRadioButton *r : { RadioExact, RadioContaining })
        enterFocuses(r, ButtonOK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    onAction(ButtonOK, &QPushButton::clicked, this, &ArticleSearchConditionsDialog::confirm);
    // The dialog is fixed at its natural size, and at least 320 wide.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    EditWZZTC->setFocus();
}

// Returns the kept condition, not this dialog's boxes: after Cancel it is the previous condition,
// or the empty one.
TitleSearchCondition ArticleSearchConditionsDialog::condition()
{
    return kept();
}

ArticleSearchTexts ArticleSearchConditionsDialog::texts() const
{
    // Aggregate order follows ArticleSearchTexts: WZZTC, WZPM, TITLE, SKH, then the mode.
    return { EditWZZTC->text(), EditWZPM->text(), EditTITLE->text(), EditSKH->text(),
        RadioContaining->isChecked() };
}

void ArticleSearchConditionsDialog::confirm()
{
    // Only OK replaces the kept condition.
    kept() = articleCondition(texts());
    accept();
}

ArticleSearchWindow::ArticleSearchWindow(QSqlDatabase db, const AppState &state, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgztccx"), QStringLiteral("期刊论文主题标引检索"), parent)
    , m_db(db)
    , m_state(state)
    , m_result(new KeyedListModel(db, this))
{
    setHelpContext(kArticleSearchHelpContext);
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    auto add = [&](const QString &caption, const char *icon, const char *name, auto slot) {
        return tools->addCommand(caption, QString::fromLatin1(name), this, std::move(slot),
            QIcon::fromTheme(QString::fromLatin1(icon)));
    };
    SpeedButtoncx
        = add(QStringLiteral("查询"), "edit-find", "SpeedButtoncx", &ArticleSearchWindow::search);
    SpeedButtonzhcx = add(QStringLiteral("组合查询"), "system-search", "SpeedButtonzhcx",
        &ArticleSearchWindow::combinedSearch);
    SpeedButtonPrint = add(
        QStringLiteral("打印"), "document-print", "SpeedButtonPrint", &ArticleSearchWindow::print);
    const HelpAndClose helpAndClose = addHelpAndCloseCommands();
    SpeedButtonHelp = helpAndClose.help;
    SpeedButtonClose = helpAndClose.close;
    tools->LayoutToolPanel(false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    DBGrid1 = makeResultGrid(PageControl1, m_result);
    PageControl1->addTab(DBGrid1, QStringLiteral("浏  览"));
    auto *recordPage = new QWidget(PageControl1);
    auto *grid = new QGridLayout(recordPage);
    int n = 0;
    // Two label and box pairs per row: n / 2 gives the row and (n % 2) * 2 the column, so n = 4
    // (出版年) lands at row 2 column 0 and n = 5 at row 2 column 2.
    for (const auto &[label, field] : { std::pair { "题  名", "TITLE" },
             std::pair { "索刊号", "SKH" }, std::pair { "责任者", "ZRZ" },
             std::pair { "编辑部", "BJB" }, std::pair { "出版年", "DGYEAR" },
             std::pair { "期号", "QKNO" }, std::pair { "页  码", "PAGENO" } }) {
        auto *edit = new QLineEdit(recordPage);
        edit->setReadOnly(true);
        edit->setObjectName(QStringLiteral("DBEdit") + QLatin1String(field));
        grid->addWidget(new QLabel(QString::fromUtf8(label), recordPage), n / 2, (n % 2) * 2);
        grid->addWidget(edit, n / 2, (n % 2) * 2 + 1);
        m_boxes << std::pair { QString::fromLatin1(field), static_cast<QWidget *>(edit) };
        ++n;
    }
    // With seven boxes, (7 + 1) / 2 = 4 is the first row below the half-filled row 3.
    int row = (n + 1) / 2;
    for (const auto &[label, field] : { std::pair { "文章篇名", "WZPM" },
             std::pair { "主题词", "WZZTC" }, std::pair { "文摘栏", "WZLR" } }) {
        auto *memo = new QPlainTextEdit(recordPage);
        memo->setReadOnly(true);
        memo->setObjectName(QStringLiteral("DBMemo") + QLatin1String(field));
        // The abstract gets a taller box than title and subject words.
        memo->setMaximumHeight(field == QLatin1String("WZLR") ? 90 : 50);
        grid->addWidget(new QLabel(QString::fromUtf8(label), recordPage), row, 0);
        grid->addWidget(memo, row, 1, 1, 3);
        m_boxes << std::pair { QString::fromLatin1(field), static_cast<QWidget *>(memo) };
        ++row;
    }
    // The stretch below the memos keeps the boxes at the top of the page.
    grid->setRowStretch(row, 1);
    PageControl1->addTab(recordPage, QStringLiteral("全  屏"));
    body()->addWidget(PageControl1, 1);
    DBNavigator1 = new RecordNavigator(DBGrid1, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    body()->addWidget(DBNavigator1);
    const StatusPanels status = makeStatusPanels(this, 4, QStringLiteral("StatusBar1"));
    // StatusBar1 takes the four panels in order; showResult writes the count into one of them.
    std::copy(status.panels.cbegin(), status.panels.cend(), std::begin(StatusBar1));
    layout()->addWidget(status.bar);

    // Moving the current row refills the record boxes.
    onAction(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &ArticleSearchWindow::currentChanged);
    resize(800, 560);
    // Before any search m_open is false, so this clears the boxes.
    currentChanged();
}

ArticleSearchWindow::~ArticleSearchWindow()
{
    // Told over no window: this one is going.
    if (m_open)
        saveSettings(nullptr, m_state.settingsFile(),
            IniChanges().setString(
                kArticleSearchSection, QStringLiteral("LLNAME"), currentColumnLayout(DBGrid1)));
}

void ArticleSearchWindow::keyPressEvent(QKeyEvent *event)
{
    // The keys press the buttons, so that a failure is told like the buttons' own.
    if (event->key() == Qt::Key_F3 && SpeedButtonzhcx->isEnabled()) {
        // The shortcut clicks the button, and only while it is enabled, so a disabled command
        // stays off.
        SpeedButtonzhcx->click();
        return;
    }
    if (event->key() == Qt::Key_F4 && SpeedButtoncx->isEnabled()) {
        SpeedButtoncx->click();
        return;
    }
    FeatureWindow::keyPressEvent(event);
}

void ArticleSearchWindow::showResult(int countPanel)
{
    // All rows are fetched before rowCount() is shown as the total.
    fetchAllRows(*m_result);
    m_open = true;
    const QString layout = IniFile(m_state.settingsFile())
                               .readString(kArticleSearchSection, QStringLiteral("LLNAME"));
    // Without a saved layout the grid shows the article's design columns, not every
    // column of the result (its record keys among them); the print offers what it shows.
    if (layout.isEmpty()) {
        QList<GridColumn> design;
        for (const char *field :
            { "SKH", "TITLE", "ZRZ", "BJB", "DGYEAR", "QKNO", "PAGENO", "WZPM", "WZZTC" })
            design << GridColumn { QString::fromLatin1(field), QString::fromLatin1(field) };
        applyGridColumns(DBGrid1, design);
    }
    SetupGridColumns(layout, DBGrid1, GridDictionary::load(m_db, kArticleIndex));
    // The panel differs by search: search() passes 3, combinedSearch() passes 2.
    StatusBar1[countPanel]->setText(QStringLiteral("共有记录%1条").arg(m_result->rowCount()));
    if (m_result->rowCount() > 0)
        DBGrid1->selectRow(0);
    currentChanged();
}

void ArticleSearchWindow::search()
{
    ArticleSearchConditionsDialog dialog(this);
    // The dialog's result is not checked: after Cancel the search runs again with the kept
    // condition.
    Interaction::current().exec(dialog);
    searchArticles(m_db, ArticleSearchConditionsDialog::condition(), m_result);
    showResult(3);
}

void ArticleSearchWindow::combinedSearch()
{
    QueryRequest request;
    request.dictTable = kArticleIndex;
    request.fromTable = kArticleIndex;
    request.excludeFields = QStringLiteral("RKSJH^SJH^");
    // When the builder does not report success, the grid, count and boxes stay as they were.
    if (!runQueryBuilder(this, m_state, m_db, request, m_result))
        return;
    showResult(2);
}

void ArticleSearchWindow::print()
{
    ListPrintParams params;
    params.ListPrintTable = QStringLiteral("tsg_qkztc");
    params.ListPrintKey = QStringLiteral("TSGZTCCX");
    params.ListPrintTitle = QStringLiteral("期刊篇目主题标引");
    params.ListPrintQuery = m_result;
    params.ListPrintGrid = DBGrid1;
    // m_open is passed so printing is refused before any search.
    ListPrintDialog::printOrRefuse(this, m_open, params, m_state, m_db, QStringLiteral("提示框"));
}

void ArticleSearchWindow::currentChanged()
{
    const QModelIndex current = DBGrid1->currentIndex();
    // An empty record, when no search has run or no row is current, clears every box.
    const QSqlRecord record
        = m_open && current.isValid() ? m_result->record(current.row()) : QSqlRecord();
    showRecordInBoxes(record, m_boxes);
}

} // namespace lectora::periodicals
