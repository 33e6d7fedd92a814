#include "circulation/recommendations_window.h"

#include "platform/database.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/browse_edit_controller.h"
#include "shell/code_table_picker.h"
#include "shell/data_module.h"
#include "shell/date_range_print_dialog.h"
#include "shell/query_builder_dialog.h"
#include "shell/tool_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace lectora {

namespace {

QSqlDatabase tsg()
{
    return TDtsgData::instance().tsg();
}

} // namespace

TFormtsgdzyy::TFormtsgdzyy(QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgdzyy"), QStringLiteral("读者推荐书目"), parent)
{
    setHelpContext(94007);
    ToolPanel *tools = toolPanel();
    SpeedButtonadd = tools->addButton(QStringLiteral("增加"), {}, QStringLiteral("SpeedButtonadd"));
    SpeedButtonedit
        = tools->addButton(QStringLiteral("修改"), {}, QStringLiteral("SpeedButtonedit"));
    SpeedButtondelet
        = tools->addButton(QStringLiteral("删除"), {}, QStringLiteral("SpeedButtondelet"));
    SpeedButtoncx = tools->addButton(QStringLiteral("查询"), {}, QStringLiteral("SpeedButtoncx"));
    SpeedButtonPrint
        = tools->addButton(QStringLiteral("打印"), {}, QStringLiteral("SpeedButtonPrint"));
    QToolButton *help
        = tools->addButton(QStringLiteral("帮助"), {}, QStringLiteral("SpeedButtonHelp"));
    SpeedButtonClose
        = tools->addButton(QStringLiteral("退出"), {}, QStringLiteral("SpeedButtonClose"));
    tools->LayoutToolPanel(false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setTabPosition(QTabWidget::South);
    auto *editPage = new QWidget;
    auto *editLayout = new QVBoxLayout(editPage);
    Panel2 = new QWidget(editPage);
    auto *form = new QFormLayout(Panel2);
    auto edit = [&](const QString &caption, int bytes) {
        auto *e = new QLineEdit(Panel2);
        if (bytes > 0)
            e->setValidator(new GbkLengthValidator(bytes, e));
        form->addRow(caption, e);
        return e;
    };
    EditTITLE = edit(QStringLiteral("书    名"), 200);
    EditZRZ = edit(QStringLiteral("编    者"), 100);
    EditCBZ = edit(QStringLiteral("出版社"), 60);
    EditBBBC = edit(QStringLiteral("版本版次"), 20);
    EditCKJG = edit(QStringLiteral("参考价格"), 0);
    EditZPYZ = new QLineEdit(Panel2);
    EditZPYZ->setValidator(new GbkLengthValidator(10, EditZPYZ));
    SpeedButton1 = new QToolButton(Panel2);
    SpeedButton1->setText(QStringLiteral("..."));
    auto *language = new QHBoxLayout;
    language->addWidget(EditZPYZ);
    language->addWidget(SpeedButton1);
    form->addRow(QStringLiteral("作品语种"), language);
    EditYYSJ = edit(QStringLiteral("预约时间"), 0);
    EditYYSJ->setInputMask(QStringLiteral("9999-99-99;_"));
    EditYYBZ = edit(QStringLiteral("备    注"), 100);
    auto *enter = new EnterMovesFocus(this);
    for (QWidget *w : std::initializer_list<QWidget *> {
             EditTITLE, EditZRZ, EditCBZ, EditBBBC, EditCKJG, EditZPYZ, EditYYSJ, EditYYBZ })
        enter->watch(w);
    Buttonyes = new QPushButton(QStringLiteral("确定(&Y)"), Panel2);
    Buttonno = new QPushButton(QStringLiteral("取消"), Panel2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Buttonyes);
    buttons->addWidget(Buttonno);
    editLayout->addWidget(Panel2);
    editLayout->addLayout(buttons);
    editLayout->addStretch();
    PageControl1->addTab(editPage, QStringLiteral("编辑"));
    DBGrid1 = new QTableView;
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_model = new QSqlQueryModel(this);
    DBGrid1->setModel(m_model);
    PageControl1->addTab(DBGrid1, QStringLiteral("浏览"));
    body()->addWidget(PageControl1, 1);
    StatusBar1 = new QStatusBar(this);
    body()->addWidget(StatusBar1);

    connect(SpeedButtonadd, &QToolButton::clicked, this, &TFormtsgdzyy::addRecommendation);
    connect(SpeedButtonedit, &QToolButton::clicked, this, &TFormtsgdzyy::editRecommendation);
    connect(SpeedButtondelet, &QToolButton::clicked, this, &TFormtsgdzyy::deleteRecommendation);
    connect(SpeedButtoncx, &QToolButton::clicked, this, &TFormtsgdzyy::queryRecommendations);
    connect(SpeedButtonPrint, &QToolButton::clicked, this, &TFormtsgdzyy::printRecommendations);
    connect(help, &QToolButton::clicked, this, [this] { showHelp(); });
    connect(SpeedButtonClose, &QToolButton::clicked, this, &QWidget::close);
    connect(Buttonyes, &QPushButton::clicked, this, &TFormtsgdzyy::saveRecommendation);
    connect(Buttonno, &QPushButton::clicked, this, &TFormtsgdzyy::cancelEdit);
    Buttonno->setShortcut(Qt::Key_Escape);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFormtsgdzyy::pickLanguage);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_editing && index != 0)
            PageControl1->setCurrentIndex(0);
    });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_editing)
            show(current());
    });
    // Insert, Delete, F12 (and F3) while browsing; the commands do nothing during an edit.
    connect(new QShortcut(Qt::Key_Insert, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &TFormtsgdzyy::addRecommendation);
    connect(new QShortcut(Qt::Key_Delete, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &TFormtsgdzyy::deleteRecommendation);
    connect(new QShortcut(Qt::Key_F12, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &TFormtsgdzyy::editRecommendation);
    connect(new QShortcut(Qt::Key_F3, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &TFormtsgdzyy::queryRecommendations);
    reload();
    setEditing(false);
}

void TFormtsgdzyy::reload(qint64 row)
{
    m_model->setQuery(
        QStringLiteral(
            "SELECT TITLE, ZRZ, CBZ, BBBC, ZPYZ, CKJG, Mey FROM TSG_DZYY ORDER BY TITLE"),
        tsg());
    const QStringList captions { "书名", "编者", "出版社", "版本版次", "作品语种", "参考价格" };
    for (int i = 0; i < captions.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, captions.at(i));
    DBGrid1->setColumnHidden(6, true);
    DBGrid1->setColumnWidth(0, 100);
    DBGrid1->setColumnWidth(1, 60);
    DBGrid1->setColumnWidth(2, 50);
    while (m_model->canFetchMore())
        m_model->fetchMore();
    int at = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->record(r).value(6).toLongLong() == row)
            at = r;
    if (m_model->rowCount() > 0)
        DBGrid1->selectRow(at);
    show(current());
}

Recommendation TFormtsgdzyy::current() const
{
    if (m_model->rowCount() == 0)
        return {};
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    const qint64 key = m_model->record(row).value(6).toLongLong();
    for (const Recommendation &r : readRecommendations(tsg()))
        if (r.row == key)
            return r;
    return {};
}

void TFormtsgdzyy::show(const Recommendation &r)
{
    m_edited = r;
    EditTITLE->setText(r.TITLE);
    EditZRZ->setText(r.ZRZ);
    EditCBZ->setText(r.CBZ);
    EditBBBC->setText(r.BBBC);
    EditCKJG->setText(r.CKJG.isNull() ? QString() : QString::number(r.CKJG.toDouble(), 'f', 2));
    EditZPYZ->setText(r.ZPYZ);
    EditYYSJ->setText(r.YYSJ.toString(Qt::ISODate));
    EditYYBZ->setText(r.YYBZ);
}

void TFormtsgdzyy::setEditing(bool editing)
{
    m_editing = editing;
    const bool rows = m_model->rowCount() > 0;
    Panel2->setEnabled(editing);
    Buttonyes->setEnabled(editing);
    Buttonno->setEnabled(editing);
    SpeedButtonadd->setEnabled(!editing);
    SpeedButtonedit->setEnabled(!editing && rows);
    SpeedButtondelet->setEnabled(!editing && rows);
    SpeedButtoncx->setEnabled(!editing && rows);
    SpeedButtonPrint->setEnabled(!editing && rows);
    SpeedButtonClose->setEnabled(!editing);
    DBGrid1->setEnabled(!editing);
}

void TFormtsgdzyy::addRecommendation()
{
    if (m_editing)
        return;
    PageControl1->setCurrentIndex(0);
    show(newRecommendation(appState()));
    setEditing(true);
    EditTITLE->setFocus();
}

void TFormtsgdzyy::editRecommendation()
{
    if (m_editing || m_model->rowCount() == 0)
        return;
    PageControl1->setCurrentIndex(0);
    show(current());
    setEditing(true);
    EditTITLE->setFocus();
}

bool TFormtsgdzyy::saveRecommendation()
{
    if (!m_editing)
        return false;
    Recommendation r = m_edited;
    r.TITLE = EditTITLE->text().trimmed();
    r.ZRZ = EditZRZ->text().trimmed();
    r.CBZ = EditCBZ->text().trimmed();
    r.BBBC = EditBBBC->text().trimmed();
    r.CKJG
        = EditCKJG->text().trimmed().isEmpty() ? QVariant() : QVariant(EditCKJG->text().toDouble());
    r.ZPYZ = EditZPYZ->text().trimmed();
    r.YYSJ = QDate::fromString(EditYYSJ->text(), Qt::ISODate);
    r.YYBZ = EditYYBZ->text().trimmed();
    const auto out = lectora::saveRecommendation(tsg(), r);
    if (!out.ok) {
        showMessage(this, out.engineText, MessageIcon::Error);
        return false;
    }
    m_editing = false;
    reload(r.row);
    setEditing(false);
    return true;
}

void TFormtsgdzyy::cancelEdit()
{
    if (!m_editing)
        return;
    m_editing = false;
    reload(m_edited.row);
    setEditing(false);
}

void TFormtsgdzyy::deleteRecommendation()
{
    if (m_editing || m_model->rowCount() == 0)
        return;
    const Recommendation r = current();
    if (!askYesNo(this, recommendationDeleteQuestion(r.TITLE)))
        return;
    lectora::deleteRecommendation(tsg(), r.row);
    reload();
    setEditing(false);
}

void TFormtsgdzyy::queryRecommendations()
{
    if (m_editing)
        return;
    QSqlQueryModel result;
    TFormtsgquery dialog(
        QueryRequest { QStringLiteral("TSG_DZYY"), QStringLiteral("TSG_DZYY"), {}, {} }, &result,
        this);
    Interaction::current().exec(dialog);
    if (result.rowCount() == 0)
        return;
    const QString title = result.record(0).value(QStringLiteral("TITLE")).toString();
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->record(r).value(0).toString() == title) {
            DBGrid1->selectRow(r);
            break;
        }
}

void TFormtsgdzyy::printRecommendations()
{
    RangePrintParams params;
    params.RangePrintKey = objectName();
    params.RangePrintTable = QStringLiteral("TSG_DZYY");
    params.RangePrintFromField = QStringLiteral("YYSJ");
    params.RangePrintToField = QStringLiteral("YYSJ");
    params.RangePrintDataSet = m_model;
    TFormtsgdzyysz dialog(params, appState(), tsg(), this);
    dialog.setRange(appState().WorkDate, appState().WorkDate);
    Interaction::current().exec(dialog);
}

void TFormtsgdzyy::pickLanguage()
{
    if (!m_editing)
        return;
    const std::optional<QString> code = pickCode(this, kLanguageCaption, kLanguageCategory);
    if (code && *code != CodeTablePicker::kCancel)
        EditZPYZ->setText(*code);
}

} // namespace lectora
