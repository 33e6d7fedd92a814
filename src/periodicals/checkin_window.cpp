#include "checkin_window.h"

#include "issue_dialogs.h"
#include "periodical_fields.h"
#include "periodical_list_prints.h"
#include "periodical_tables.h"
#include "shell/guarded_action.h"

#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/code_table_picker.h"
#include "shell/money_delegate.h"
#include "shell/query_builder_dialog.h"
#include "shell/read_only_grid.h"
#include "shell/tool_panel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLineEdit>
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

const QString kCheckinSection = QStringLiteral("Formtsgqkdj");

} // namespace

TFormtsgqkdj::TFormtsgqkdj(QSqlDatabase db, const AppState &state, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgqkdj"), QStringLiteral("新刊登到"), parent)
    , frame(this, db, state, kArrivals,
          EditWindowFrame::Options { .query = true,
              .print = true,
              .queryAndPrintNeedRows = true,
              .confirmText = QStringLiteral("确定(&Y)") },
          { .messages
              = { .saved = QStringLiteral("写数据成功"), .failed = QStringLiteral("写数据失败") },
              .newRowDefaults =
                  [this] {
                      const QVariantMap defaults = m_service.newArrivalDefaults();
                      for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
                          controller()->setValue(it.key(), it.value());
                  } })
    , m_db(db)
    , m_state(state)
    , m_service(db, state)
    , m_issues(new QSqlQueryModel(this))
{
    setHelpContext(90005);
    ToolPanel *tools = toolPanel();
    SpeedButtondj = tools->addButton(QStringLiteral("期刊登到"),
        style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("SpeedButtondj"));
    SpeedButtondj->setToolTip(QStringLiteral("分期登记"));
    tools->moveButton(frame.SpeedButtoncx, 0);
    tools->moveButton(SpeedButtondj, 4);
    tools->LayoutToolPanel(false);

    BrowseEditController *c = frame.controller;
    auto *page = new QVBoxLayout(frame.editPage);
    auto *panel = new QWidget(frame.editPage);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(panel);
    page->addWidget(panel);
    page->addStretch();
    auto line = [&](QLineEdit *&edit, const char *name, const char *field) {
        return boundLine(c, panel, edit, name, field);
    };
    addGridField(
        grid, 0, 0, QStringLiteral("题  名"), line(DBEditTITLE, "DBEditTITLE", "TITLE"), 2);
    addGridField(grid, 0, 2, QStringLiteral("ISSN"), line(DBEditISSN, "DBEditISSN", "ISSN"));
    addGridField(grid, 1, 0, QStringLiteral("邮发代号"), line(DBEditYFDH, "DBEditYFDH", "YFDH"));
    addGridField(grid, 1, 1, QStringLiteral("统一刊号"), line(DBEditCN, "DBEditCN", "CN"));
    DBComboBoxQKLX = boundFrequencyList(c, panel);
    addGridField(grid, 1, 2, QStringLiteral("出版频率"), DBComboBoxQKLX);
    addGridField(grid, 2, 0, QStringLiteral("单  价"), line(DBEditDGDJ, "DBEditDGDJ", "DGDJ"));
    addGridField(grid, 2, 1, QStringLiteral("总  价"), line(DBEditDGZJ, "DBEditDGZJ", "DGZJ"));
    addGridField(grid, 2, 2, QStringLiteral("责任者"), line(DBEditZRZ, "DBEditZRZ", "ZRZ"));
    addGridField(grid, 3, 0, QStringLiteral("编辑部"), line(DBEditBJB, "DBEditBJB", "BJB"));
    line(DBEditZPYZ, "DBEditZPYZ", "ZPYZ");
    QWidget *language
        = withPickerButton(DBEditZPYZ, SpeedButtonZPYZ, QStringLiteral("SpeedButtonZPYZ"));
    addGridField(grid, 3, 1, QStringLiteral("出版物语种"), language);
    addGridField(grid, 3, 2, QStringLiteral("创刊年"), line(DBEditCKN, "DBEditCKN", "CKN"));
    addGridField(grid, 4, 0, QStringLiteral("停刊年"), line(DBEditTKN, "DBEditTKN", "TKN"));
    addGridField(
        grid, 4, 1, QStringLiteral("订购年"), line(DBEditDGYEAR, "DBEditDGYEAR", "DGYEAR"));
    DBEditDGYEAR->setValidator(new QIntValidator(1900, 3000, DBEditDGYEAR));
    addGridField(grid, 4, 2, QStringLiteral("分类号"), line(DBEditFLH, "DBEditFLH", "FLH"));
    c->enableWhileEditing(panel);
    keepUpperCase(DBEditCN);
    keepUpperCase(DBEditFLH);
    filterIssnKeys(DBEditISSN);
    prefixCnOnLeave(c, DBEditCN);
    enterFocuses(DBEditFLH, frame.Buttonyes);
    new AnnualPriceRule(c, DBEditDGDJ, DBEditDGZJ, DBComboBoxQKLX);

    // The pages above, the issues of the current title below.
    GroupBox1 = new QGroupBox(QStringLiteral("馆藏信息"), this);
    auto *issuesLayout = new QVBoxLayout(GroupBox1);
    DBGrid2
        = readOnlyGrid(GroupBox1, QStringLiteral("DBGrid2"), QAbstractItemView::ExtendedSelection);
    DBGrid2->setModel(m_issues);
    issuesLayout->addWidget(DBGrid2);
    placeBelowPages(this, frame.PageControl1, GroupBox1, 2);

    c->enableWhileBrowsing(SpeedButtondj, true);
    frame.onRemove([this] { deleteTitle(); });
    frame.onQuery([this] { queryTitles(); });
    onAction(SpeedButtondj, &QToolButton::clicked, this, &TFormtsgqkdj::checkInIssues);
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this, [this] {
        TFormtsgqkdlsz dialog(m_state, m_db, this);
        Interaction::current().exec(dialog);
    });
    onAction(SpeedButtonZPYZ, &QToolButton::clicked, this, [this] {
        if (!controller()->isEditing())
            return;
        if (const std::optional<QString> code
            = pickCode(this, QStringLiteral("出版物语种"), QStringLiteral("ZPYZ")))
            DBEditZPYZ->setText(*code);
        DBEditCN->setFocus();
    });

    c->setSort(QStringLiteral("CGSJH"));
    c->select();
    restoreColumnLayout(state, kCheckinSection, frame.DBGrid1, db, kArrivals,
        { "TITLE", "ISSN", "CN", "ZRZ", "DGYEAR", "DGDJ", "QKLX", "DGZJ", "FLH", "BJB", "CKN",
            "TKN", "ZPYZ", "YDRQ", "YFDH" });
    onAction(frame.DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &TFormtsgqkdj::showIssues);
    onAction(c, &BrowseEditController::stateChanged, this, &TFormtsgqkdj::showIssues);
    if (c->hasRows())
        frame.DBGrid1->selectRow(0);
    showIssues();
    resize(760, 560);
}

TFormtsgqkdj::~TFormtsgqkdj() = default;

void TFormtsgqkdj::closeEvent(QCloseEvent *event)
{
    saveColumnLayout(m_state, kCheckinSection, frame.DBGrid1);
    FeatureWindow::closeEvent(event);
}

void TFormtsgqkdj::showIssues()
{
    loadIssues(m_db, controller()->value(QStringLiteral("DJSJH")).toString(), m_issues);
    showIssueColumns(DBGrid2);
}

void TFormtsgqkdj::checkInIssues()
{
    BrowseEditController *c = controller();
    if (c->isEditing() || c->currentRow() < 0)
        return;
    TFormqkdjzd dialog(m_service, m_db, c->value(QStringLiteral("DJSJH")).toString(), this);
    Interaction::current().exec(dialog);
    showIssues();
}

void TFormtsgqkdj::deleteTitle()
{
    BrowseEditController *c = controller();
    if (c->currentRow() < 0
        || !askYesNo(this, arrivalDeleteQuestion(c->value(QStringLiteral("TITLE")).toString())))
        return;
    const int row = c->currentRow();
    m_service.deleteArrival(c->value(QStringLiteral("DJSJH")).toString());
    c->select();
    if (c->hasRows())
        frame.DBGrid1->selectRow(qMin(row, c->rowCount() - 1));
    showIssues();
}

void TFormtsgqkdj::queryTitles()
{
    QSqlQueryModel result;
    TFormtsgquery dialog(QueryRequest { kArrivals, kArrivals, {},
                             QStringLiteral("^BJB^CGSJH^CKN^DGDJ^DGYEAR^DGZJ^DJSJH^FBS^QKLX^TKN^"
                                            "YDRQ^ZKBJ^ZPYZ^") },
        &result, this);
    Interaction::current().exec(dialog);
    const QString key = dialog.pickedRecord().value(QStringLiteral("CGSJH")).toString();
    if (!key.isEmpty())
        controller()->locate(QStringLiteral("CGSJH"), key);
}

} // namespace lectora::periodicals
