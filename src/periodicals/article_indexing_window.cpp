/*
 * Builds the window for indexing articles of catalogued periodicals: a browse grid and an edit
 * page over the article index, both driven by the frame's BrowseEditController. The constructor
 * gives the frame its hooks, then runs buildTools, buildFields and wireCommands in that order:
 * wireCommands uses SpeedButtonxz from buildTools, and postCheck uses the boxes made in
 * buildFields. A new article starts either from a picked catalogued title (pickPeriodical) or from
 * the current article (addArticle); both go through startArticle, which adds a row and fills it.
 * Posting passes postCheck, which refuses a year that is not a whole number and an article with
 * neither title nor subject words.
 */
#include "article_indexing_window.h"

#include "article_index.h"
#include "periodical_fields.h"
#include "periodical_list_prints.h"
#include "periodical_tables.h"
#include "shell/field_panel.h"
#include "shell/guarded_action.h"
#include "title_picker_dialog.h"

#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/enter_moves_focus.h"
#include "shell/query_builder_dialog.h"
#include "shell/record_keys.h"
#include "shell/tool_panel.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora::periodicals {

namespace {

// Settings section under which the grid's column layout is restored on opening and saved on
// closing.
const QString kArticleIndexingSection = QStringLiteral("Formtsgqkztc");
constexpr int kArticleIndexingHelpContext = 91005;

} // namespace

// The hooks use frame.controller and the edit boxes, which exist only after the body below has
// run, so neither hook may be called during construction.
ArticleIndexingWindow::ArticleIndexingWindow(
    QSqlDatabase db, const AppState &state, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgqkztc"), QStringLiteral("期刊论文主题标引"), parent)
    , frame(this, db, state, kArticleIndex,
          EditWindowFrame::Options { .query = true,
              .print = true,
              .queryAndPrintNeedRows = true,
              .confirmText = QStringLiteral("确定(&Y)"),
              .confirmEnterMovesOn = true },
          { // Every new article gets its key at once.
              .newRowDefaults
              = [this] { frame.controller->setValue(QStringLiteral("SJH"), NewRecordKey()); },
              .postCheck =
                  [this] {
                      // The year is checked first, so a post with both faults points at the year;
                      // focus goes to the box to correct.
                      if (!isArticleYear(DBEditDGYEAR->text())) {
                          showMessage(this, kArticleYearNotWhole, MessageIcon::Information);
                          DBEditDGYEAR->setFocus();
                          return false;
                      }
                      // Returning true lets the post go ahead.
                      if (articleHasText(DBMemoWZPM->toPlainText(), DBMemoWZZTC->toPlainText()))
                          return true;
                      showMessage(this, kArticleTextMissing, MessageIcon::Information);
                      DBMemoWZPM->setFocus();
                      return false;
                  } })
    , m_db(db)
    , m_state(state)
{
    setHelpContext(kArticleIndexingHelpContext);
    buildTools();
    buildFields();
    wireCommands();
    restoreColumnLayout(state, kArticleIndexingSection, frame.DBGrid1, db, kArticleIndex,
        { "SKH", "TITLE", "ZRZ", "BJB", "DGYEAR", "QKNO", "PAGENO", "WZPM", "WZZTC" }, 90);
    // The rows come from the select() in wireCommands; selecting row 0 makes the first article
    // current.
    if (frame.controller->hasRows())
        frame.DBGrid1->selectRow(0);
    // Sets the commands for the state after select; later changes arrive through stateChanged.
    updateCommands();
    resize(760, 560);
}

void ArticleIndexingWindow::buildTools()
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonxz
        = tools->addCommand(QStringLiteral("选择期刊"), QStringLiteral("SpeedButtonxz"), this,
            &ArticleIndexingWindow::pickPeriodical, style()->standardIcon(QStyle::SP_DirOpenIcon));
    // Puts 选择期刊 first among the tools.
    tools->moveButton(SpeedButtonxz, 0);
    tools->LayoutToolPanel(false);
}

// The periodical's fields, shown, above the article's, edited.
void ArticleIndexingWindow::buildFields()
{
    BrowseEditController *c = frame.controller;
    const auto [panel, grid] = addTitlePage(frame,
        {
            { .caption = "题名", .field = "TITLE", .row = 0, .span = 2, .edit = &DBEditTITLE },
            { .caption = "责任者", .field = "ZRZ", .row = 0, .column = 2, .edit = &DBEditZRZ },
            { .caption = "索刊号", .field = "SKH", .row = 1, .edit = &DBEditSKH },
            { .caption = "编辑部",
                .field = "BJB",
                .row = 1,
                .column = 1,
                .span = 2,
                .edit = &DBEditBJB },
        });
    // The periodical is shown, never edited here.
    for (QLineEdit *e : { DBEditTITLE, DBEditZRZ, DBEditSKH, DBEditBJB }) {
        // Read-only and unfocusable, so Tab and Enter pass over the periodical's boxes.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    // A line across all six grid columns separates the periodical from the article.
    auto *rule = new QFrame(panel);
    rule->setFrameShape(QFrame::HLine);
    grid->addWidget(rule, 2, 0, 1, 6);
    // The factory captures `edit` by reference to the member pointer, so the box it makes is
    // stored in DBMemoWZPM and the others; members outlive the factory, and `field` is a literal.
    auto memo = [c](QPlainTextEdit *&edit, const char *field, int height) {
        return [c, &edit, field, height](QWidget *parent) {
            edit = new QPlainTextEdit(parent);
            edit->setObjectName(QStringLiteral("DBMemo") + QLatin1String(field));
            edit->setMaximumHeight(height);
            // Tab leaves the memo instead of typing a tab character.
            edit->setTabChangesFocus(true);
            c->bindField(edit, QLatin1String(field));
            return edit;
        };
    };
    FieldPanel(c, panel, grid)
        .add({
            { .caption = "出版年", .field = "DGYEAR", .row = 3, .edit = &DBEditDGYEAR },
            { .caption = "期号", .field = "QKNO", .row = 3, .column = 1, .edit = &DBEditQKNO },
            { .caption = "页码", .field = "PAGENO", .row = 3, .column = 2, .edit = &DBEditPAGENO },
            { .caption = "文章篇名", .row = 4, .span = 3, .make = memo(DBMemoWZPM, "WZPM", 50) },
            { .caption = "主题词", .row = 5, .span = 3, .make = memo(DBMemoWZZTC, "WZZTC", 50) },
            { .caption = "文摘栏 及作者",
                .row = 6,
                .span = 3,
                .make = memo(DBMemoWZLR, "WZLR", 90) },
        });
    // Enter walks title, subject words, abstract, then the confirm button.
    enterFocuses(DBMemoWZPM, DBMemoWZZTC);
    enterFocuses(DBMemoWZZTC, DBMemoWZLR);
    enterFocuses(DBMemoWZLR, frame.Buttonyes);
}

void ArticleIndexingWindow::wireCommands()
{
    BrowseEditController *c = frame.controller;
    c->enableWhileBrowsing(SpeedButtonxz);
    // The frame's own add handler is cut first; otherwise one click would run both a plain add and
    // addArticle.
    QObject::disconnect(frame.SpeedButtonadd, &QToolButton::clicked, c, nullptr);
    onAction(frame.SpeedButtonadd, &QToolButton::clicked, this, &ArticleIndexingWindow::addArticle);
    QObject::disconnect(frame.SpeedButtonedit, &QToolButton::clicked, c, nullptr);
    // Focus goes to the year, the first editable box, only when edit() succeeded.
    onAction(frame.SpeedButtonedit, &QToolButton::clicked, this, [this] {
        if (controller()->edit())
            DBEditDGYEAR->setFocus();
    });
    // The question names the periodical's title, read from the current row.
    frame.onRemoveAsking(
        [c] { return articleDeleteQuestion(c->value(QStringLiteral("TITLE")).toString()); });
    frame.onQuery([this] { queryArticles(); });
    onAction(
        frame.SpeedButtonPrint, &QToolButton::clicked, this, &ArticleIndexingWindow::printList);
    onAction(c, &BrowseEditController::stateChanged, this, &ArticleIndexingWindow::updateCommands);

    // The sort is set before select(), so the rows arrive in RKSJH order, the column queryArticles
    // locates by.
    c->setSort(QStringLiteral("RKSJH"));
    c->select();
}

ArticleIndexingWindow::~ArticleIndexingWindow() = default;

void ArticleIndexingWindow::closeEvent(QCloseEvent *event)
{
    // The layout is saved before the base class closes the window.
    saveColumnLayout(this, m_state, kArticleIndexingSection, frame.DBGrid1);
    FeatureWindow::closeEvent(event);
}

void ArticleIndexingWindow::updateCommands()
{
    // On an empty index only "选择期刊" can start an article; while one is edited, none.
    const bool rows = !controller()->isEditing() && controller()->hasRows();
    // Add needs a current article to copy from; on an empty index both stay off.
    frame.SpeedButtonadd->setEnabled(rows);
    frame.SpeedButtonedit->setEnabled(rows);
}

void ArticleIndexingWindow::startArticle(const QVariantMap &values)
{
    BrowseEditController *c = controller();
    // The edit page is shown even when add() refuses.
    frame.PageControl1->setCurrentWidget(frame.editPage);
    if (!c->add())
        return;
    // The carried values hold no SJH, so the key set by newRowDefaults stays.
    c->setValues(values);
    DBEditDGYEAR->setFocus();
    // The year is selected, so typing replaces the carried year.
    DBEditDGYEAR->selectAll();
}

void ArticleIndexingWindow::pickPeriodical()
{
    // Picking while editing would start a second add over the open row.
    if (controller()->isEditing())
        return;
    // The search reads the database through this copy of the handle, held in the lambda.
    QSqlDatabase db = m_db;
    PeriodicalTitlePickerDialog picker(
        QStringLiteral("Formqkztcxzxs"),
        [db](const QString &title, const QString &responsible, const QString &issn,
            QSqlQueryModel *result) {
            searchCatalogueTitles(db, title, responsible, issn, result);
        },
        gridColumns(frame.DBGrid1), this);
    picker.setWindowTitle(QStringLiteral("选择新刊"));
    // Nothing starts unless the dialog is accepted and searched() also holds.
    if (Interaction::current().exec(picker) != QDialog::Accepted || !picker.searched())
        return;
    const QSqlRecord title = picker.chosen();
    // A catalogued title without a title starts nothing.
    if (title.isEmpty() || title.value(QStringLiteral("TITLE")).toString().isEmpty())
        return;
    startArticle(articleFromTitle(title));
}

void ArticleIndexingWindow::addArticle()
{
    BrowseEditController *c = controller();
    // A current row is needed to carry its fields; there is none on an empty index.
    if (c->isEditing() || c->currentRow() < 0)
        return;
    QVariantMap current;
    // QKNO is among the carried fields, so the next article keeps the issue.
    for (const QString &field : articleCarriedFields())
        current.insert(field, c->value(field));
    startArticle(nextArticle(current));
}

void ArticleIndexingWindow::queryArticles()
{
    // The result model must outlive pickQueryRow, which fills it.
    QSqlQueryModel result;
    const QSqlRecord picked = pickQueryRow(this, m_state, m_db,
        QueryRequest { .dictTable = kArticleIndex,
            .fromTable = QStringLiteral("tsg_qkztc"),
            .excludeFields = QStringLiteral("^BJB^DGYEAR^PAGENO^RKSJH^SJH^") },
        &result);
    // A picked row without a call number starts no locate.
    if (picked.isEmpty() || picked.value(QStringLiteral("SKH")).toString().isEmpty())
        return;
    // The first article indexed for the picked article's periodical.
    controller()->locate(QStringLiteral("RKSJH"), picked.value(QStringLiteral("RKSJH")));
}

void ArticleIndexingWindow::printList()
{
    if (controller()->isEditing())
        return;
    // Printing, like picking, waits until no row is being edited.
    ArticleListPrintDialog dialog(m_state, m_db, this);
    Interaction::current().exec(dialog);
}

} // namespace lectora::periodicals
