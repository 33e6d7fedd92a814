#include "article_indexing_window.h"

#include "article_index.h"
#include "periodical_fields.h"
#include "periodical_list_prints.h"
#include "periodical_tables.h"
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

const QString kArticleIndexingSection = QStringLiteral("Formtsgqkztc");
constexpr int kArticleIndexingHelpContext = 91005;

} // namespace

TFormtsgqkztc::TFormtsgqkztc(QSqlDatabase db, const AppState &state, QWidget *parent)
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
                      if (!isArticleYear(DBEditDGYEAR->text())) {
                          showMessage(this, kArticleYearNotWhole, MessageIcon::Information);
                          DBEditDGYEAR->setFocus();
                          return false;
                      }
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
    BrowseEditController *c = frame.controller;
    ToolPanel *tools = toolPanel();
    SpeedButtonxz = tools->addButton(QStringLiteral("选择期刊"),
        style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("SpeedButtonxz"));
    tools->moveButton(SpeedButtonxz, 0);
    tools->LayoutToolPanel(false);

    auto *page = new QVBoxLayout(frame.editPage);
    auto *panel = new QWidget(frame.editPage);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(panel);
    page->addWidget(panel);
    auto line = [&](QLineEdit *&edit, const char *name, const char *field) {
        return boundLine(c, panel, edit, name, field);
    };
    addGridField(grid, 0, 0, QStringLiteral("题名"), line(DBEditTITLE, "DBEditTITLE", "TITLE"), 2);
    addGridField(grid, 0, 2, QStringLiteral("责任者"), line(DBEditZRZ, "DBEditZRZ", "ZRZ"));
    addGridField(grid, 1, 0, QStringLiteral("索刊号"), line(DBEditSKH, "DBEditSKH", "SKH"));
    addGridField(grid, 1, 1, QStringLiteral("编辑部"), line(DBEditBJB, "DBEditBJB", "BJB"), 2);
    // The periodical is shown, never edited here.
    for (QLineEdit *e : { DBEditTITLE, DBEditZRZ, DBEditSKH, DBEditBJB }) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    auto *rule = new QFrame(panel);
    rule->setFrameShape(QFrame::HLine);
    grid->addWidget(rule, 2, 0, 1, 6);
    addGridField(
        grid, 3, 0, QStringLiteral("出版年"), line(DBEditDGYEAR, "DBEditDGYEAR", "DGYEAR"));
    addGridField(grid, 3, 1, QStringLiteral("期号"), line(DBEditQKNO, "DBEditQKNO", "QKNO"));
    addGridField(grid, 3, 2, QStringLiteral("页码"), line(DBEditPAGENO, "DBEditPAGENO", "PAGENO"));
    auto memo = [&](QPlainTextEdit *&edit, const char *name, const char *field,
                    const QString &caption, int row, int height) {
        edit = new QPlainTextEdit(panel);
        edit->setObjectName(QLatin1String(name));
        edit->setMaximumHeight(height);
        edit->setTabChangesFocus(true);
        c->bindField(edit, QLatin1String(field));
        addGridField(grid, row, 0, caption, edit, 3);
    };
    memo(DBMemoWZPM, "DBMemoWZPM", "WZPM", QStringLiteral("文章篇名"), 4, 50);
    memo(DBMemoWZZTC, "DBMemoWZZTC", "WZZTC", QStringLiteral("主题词"), 5, 50);
    memo(DBMemoWZLR, "DBMemoWZLR", "WZLR", QStringLiteral("文摘栏 及作者"), 6, 90);
    page->addStretch();
    c->enableWhileEditing(panel);
    enterFocuses(DBMemoWZPM, DBMemoWZZTC);
    enterFocuses(DBMemoWZZTC, DBMemoWZLR);
    enterFocuses(DBMemoWZLR, frame.Buttonyes);

    c->enableWhileBrowsing(SpeedButtonxz);
    QObject::disconnect(frame.SpeedButtonadd, &QToolButton::clicked, c, nullptr);
    onAction(frame.SpeedButtonadd, &QToolButton::clicked, this, &TFormtsgqkztc::addArticle);
    QObject::disconnect(frame.SpeedButtonedit, &QToolButton::clicked, c, nullptr);
    onAction(frame.SpeedButtonedit, &QToolButton::clicked, this, [this] {
        if (controller()->edit())
            DBEditDGYEAR->setFocus();
    });
    onAction(SpeedButtonxz, &QToolButton::clicked, this, &TFormtsgqkztc::pickPeriodical);
    frame.onRemoveAsking(
        [c] { return articleDeleteQuestion(c->value(QStringLiteral("TITLE")).toString()); });
    frame.onQuery([this] { queryArticles(); });
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this, &TFormtsgqkztc::printList);
    onAction(c, &BrowseEditController::stateChanged, this, &TFormtsgqkztc::updateCommands);

    c->setSort(QStringLiteral("RKSJH"));
    c->select();
    restoreColumnLayout(state, kArticleIndexingSection, frame.DBGrid1, db, kArticleIndex,
        { "SKH", "TITLE", "ZRZ", "BJB", "DGYEAR", "QKNO", "PAGENO", "WZPM", "WZZTC" }, 90);
    if (c->hasRows())
        frame.DBGrid1->selectRow(0);
    updateCommands();
    resize(760, 560);
}

TFormtsgqkztc::~TFormtsgqkztc() = default;

void TFormtsgqkztc::closeEvent(QCloseEvent *event)
{
    saveColumnLayout(m_state, kArticleIndexingSection, frame.DBGrid1);
    FeatureWindow::closeEvent(event);
}

void TFormtsgqkztc::updateCommands()
{
    // On an empty index only "选择期刊" can start an article; while one is edited, none.
    const bool rows = !controller()->isEditing() && controller()->hasRows();
    frame.SpeedButtonadd->setEnabled(rows);
    frame.SpeedButtonedit->setEnabled(rows);
}

void TFormtsgqkztc::startArticle(const QVariantMap &values)
{
    BrowseEditController *c = controller();
    frame.PageControl1->setCurrentWidget(frame.editPage);
    if (!c->add())
        return;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        c->setValue(it.key(), it.value());
    DBEditDGYEAR->setFocus();
    DBEditDGYEAR->selectAll();
}

void TFormtsgqkztc::pickPeriodical()
{
    if (controller()->isEditing())
        return;
    QSqlDatabase db = m_db;
    TFormqkbmxzxs1 picker(
        QStringLiteral("Formqkztcxzxs"),
        [db](const QString &title, const QString &responsible, const QString &issn,
            QSqlQueryModel *result) {
            searchCatalogueTitles(db, title, responsible, issn, result);
        },
        gridColumns(frame.DBGrid1), this);
    picker.setWindowTitle(QStringLiteral("选择新刊"));
    if (Interaction::current().exec(picker) != QDialog::Accepted || !picker.searched())
        return;
    const QSqlRecord title = picker.chosen();
    // A catalogued title without a title starts nothing.
    if (title.isEmpty() || title.value(QStringLiteral("TITLE")).toString().isEmpty())
        return;
    startArticle(articleFromTitle(title));
}

void TFormtsgqkztc::addArticle()
{
    BrowseEditController *c = controller();
    if (c->isEditing() || c->currentRow() < 0)
        return;
    QVariantMap current;
    for (const QString &field : articleCarriedFields())
        current.insert(field, c->value(field));
    startArticle(nextArticle(current));
}

void TFormtsgqkztc::queryArticles()
{
    QSqlQueryModel result;
    const QSqlRecord picked = pickQueryRow(this,
        QueryRequest { .dictTable = kArticleIndex,
            .fromTable = QStringLiteral("tsg_qkztc"),
            .excludeFields = QStringLiteral("^BJB^DGYEAR^PAGENO^RKSJH^SJH^") },
        &result);
    if (picked.isEmpty() || picked.value(QStringLiteral("SKH")).toString().isEmpty())
        return;
    // The first article indexed for the picked article's periodical.
    controller()->locate(QStringLiteral("RKSJH"), picked.value(QStringLiteral("RKSJH")));
}

void TFormtsgqkztc::printList()
{
    if (controller()->isEditing())
        return;
    TFormtsgqkztcsz dialog(m_state, m_db, this);
    Interaction::current().exec(dialog);
}

} // namespace lectora::periodicals
