#include "circulation/departments_window.h"

#include "platform/database.h"
#include "platform/interaction.h"
#include "shell/browse_edit_controller.h"
#include "shell/data_module.h"
#include "shell/tool_panel.h"

#include <QApplication>
#include <QComboBox>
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

Tformtsgdzbm::Tformtsgdzbm(QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgdzbm"), QStringLiteral("读者部门登记"), parent)
{
    setHelpContext(95003);
    ToolPanel *tools = toolPanel();
    SpeedButtonadd = tools->addButton(QStringLiteral("增加"), {}, QStringLiteral("SpeedButtonadd"));
    SpeedButtonedit
        = tools->addButton(QStringLiteral("修改"), {}, QStringLiteral("SpeedButtonedit"));
    SpeedButtondelet
        = tools->addButton(QStringLiteral("删除"), {}, QStringLiteral("SpeedButtondelet"));
    QToolButton *help
        = tools->addButton(QStringLiteral("帮助"), {}, QStringLiteral("SpeedButtonHelp"));
    QToolButton *close
        = tools->addButton(QStringLiteral("退出"), {}, QStringLiteral("SpeedButtonClose"));
    tools->LayoutToolPanel(false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setTabPosition(QTabWidget::South);
    Panel3 = new QWidget;
    auto *form = new QFormLayout(Panel3);
    DBEdit1 = new QLineEdit(Panel3);
    DBEdit1->setMaxLength(10);
    DBEdit2 = new QLineEdit(Panel3);
    DBEdit2->setValidator(new GbkLengthValidator(40, DBEdit2));
    DBLookupComboBox1 = new QComboBox(Panel3);
    DBEdit3 = new QLineEdit(Panel3);
    DBEdit3->setValidator(new GbkLengthValidator(60, DBEdit3));
    form->addRow(QStringLiteral("部门编号"), DBEdit1);
    form->addRow(QStringLiteral("部门名称"), DBEdit2);
    form->addRow(QStringLiteral("默认读者类型"), DBLookupComboBox1);
    form->addRow(QStringLiteral("备注"), DBEdit3);
    auto *enter = new EnterMovesFocus(this);
    for (QWidget *w :
        std::initializer_list<QWidget *> { DBEdit1, DBEdit2, DBLookupComboBox1, DBEdit3 })
        enter->watch(w);
    PageControl1->addTab(Panel3, QStringLiteral("编辑"));
    DBGrid1 = new QTableView;
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_model = new QSqlQueryModel(this);
    DBGrid1->setModel(m_model);
    PageControl1->addTab(DBGrid1, QStringLiteral("浏览"));
    body()->addWidget(PageControl1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Buttonno = new QPushButton(QStringLiteral("取消"), this);
    Buttonyes = new QPushButton(QStringLiteral("确定"), this);
    buttons->addWidget(Buttonno);
    buttons->addWidget(Buttonyes);
    body()->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    body()->addWidget(StatusBar1);

    connect(SpeedButtonadd, &QToolButton::clicked, this, &Tformtsgdzbm::addDepartment);
    connect(SpeedButtonedit, &QToolButton::clicked, this, &Tformtsgdzbm::editDepartment);
    connect(SpeedButtondelet, &QToolButton::clicked, this, &Tformtsgdzbm::deleteDepartment);
    connect(help, &QToolButton::clicked, this, [this] { showHelp(); });
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    connect(Buttonyes, &QPushButton::clicked, this, &Tformtsgdzbm::saveDepartment);
    connect(Buttonno, &QPushButton::clicked, this, &Tformtsgdzbm::cancelEdit);
    Buttonno->setShortcut(Qt::Key_Escape);
    connect(DBEdit1, &QLineEdit::editingFinished, this, [this] {
        if (!m_editing)
            return;
        const QString message
            = checkDepartmentCode(TDtsgData::instance().tsg(), DBEdit1->text(), m_original);
        if (!DBEdit1->text().trimmed().isEmpty())
            DBEdit1->setText(padDepartmentCode(DBEdit1->text()));
        if (!message.isEmpty()) {
            showMessage(this, message, MessageIcon::Information);
            DBEdit1->setFocus();
        }
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        Buttonyes->setVisible(index == 0);
        Buttonno->setVisible(index == 0);
    });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_editing)
            show(readDepartment(TDtsgData::instance().tsg(), currentCode()));
    });
    // Insert, Delete, F12 (and F3) while browsing; the commands do nothing during an edit.
    connect(new QShortcut(Qt::Key_Insert, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &Tformtsgdzbm::addDepartment);
    connect(new QShortcut(Qt::Key_Delete, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &Tformtsgdzbm::deleteDepartment);
    connect(new QShortcut(Qt::Key_F12, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &Tformtsgdzbm::editDepartment);
    reload();
    setEditing(false);
}

void Tformtsgdzbm::reload(const QString &code)
{
    QSqlDatabase db = TDtsgData::instance().tsg();
    DBLookupComboBox1->clear();
    QSqlQuery types = execSql(db, QStringLiteral("SELECT LXBH, LXMC FROM TSG_LTCS ORDER BY LXBH"));
    while (types.next())
        DBLookupComboBox1->addItem(types.value(1).toString(), types.value(0).toString());
    // The grid never shows the default type's code.
    m_model->setQuery(QStringLiteral("SELECT BMDH, BMMC, BZ FROM TSG_DZBM ORDER BY BMDH"), db);
    const QStringList captions { QStringLiteral("部门编号"), QStringLiteral("部门名称"),
        QStringLiteral("备注") };
    for (int i = 0; i < captions.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, captions.at(i));
    int row = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->record(r).value(0).toString() == code)
            row = r;
    if (m_model->rowCount() > 0)
        DBGrid1->selectRow(row);
    show(readDepartment(db, currentCode()));
}

QString Tformtsgdzbm::currentCode() const
{
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    return m_model->rowCount() > 0 ? m_model->record(row).value(0).toString() : QString();
}

void Tformtsgdzbm::show(const Department &d)
{
    DBEdit1->setText(d.BMDH);
    DBEdit2->setText(d.BMMC);
    DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(d.LXBH));
    DBEdit3->setText(d.BZ);
}

void Tformtsgdzbm::setEditing(bool editing)
{
    m_editing = editing;
    Panel3->setEnabled(editing);
    Buttonyes->setEnabled(editing);
    Buttonno->setEnabled(editing);
    SpeedButtonadd->setEnabled(!editing);
    SpeedButtonedit->setEnabled(!editing && m_model->rowCount() > 0);
    SpeedButtondelet->setEnabled(!editing && m_model->rowCount() > 0);
    DBGrid1->setEnabled(!editing);
}

void Tformtsgdzbm::addDepartment()
{
    if (m_editing)
        return;
    PageControl1->setCurrentIndex(0);
    m_original.clear();
    show(Department {});
    setEditing(true);
    DBEdit1->setFocus();
}

void Tformtsgdzbm::editDepartment()
{
    if (m_editing || m_model->rowCount() == 0)
        return;
    PageControl1->setCurrentIndex(0);
    m_original = currentCode();
    show(readDepartment(TDtsgData::instance().tsg(), m_original));
    setEditing(true);
    DBEdit1->setFocus();
}

bool Tformtsgdzbm::saveDepartment()
{
    if (!m_editing)
        return false;
    const Department d { DBEdit1->text(), DBEdit2->text().trimmed(),
        DBLookupComboBox1->currentData().toString(), DBEdit3->text() };
    const auto out = lectora::saveDepartment(TDtsgData::instance().tsg(), d, m_original);
    for (const QString &m : out.messages)
        showMessage(this, m, MessageIcon::Information);
    if (!out.statusText.isEmpty())
        StatusBar1->showMessage(out.statusText);
    if (!out.ok) {
        if (out.statusText.isEmpty()) {
            if (out.focusField == QLatin1String("BMDH"))
                DBEdit1->setFocus();
            else if (out.focusField == QLatin1String("BMMC"))
                DBEdit2->setFocus();
            else
                DBLookupComboBox1->setFocus();
        } else {
            for (int i = 0; i < 3; ++i)
                QApplication::beep();
        }
        return false;
    }
    m_editing = false;
    reload(padDepartmentCode(d.BMDH));
    setEditing(false);
    return true;
}

void Tformtsgdzbm::cancelEdit()
{
    if (!m_editing)
        return;
    m_editing = false;
    reload(m_original);
    setEditing(false);
}

void Tformtsgdzbm::deleteDepartment()
{
    if (m_editing || m_model->rowCount() == 0)
        return;
    const Department d = readDepartment(TDtsgData::instance().tsg(), currentCode());
    if (!askYesNo(this, departmentDeleteQuestion(d.BMMC)))
        return;
    const DeleteOutcome out = lectora::deleteDepartment(TDtsgData::instance().tsg(), d.BMDH);
    if (!out.ok)
        showMessage(this, out.message, MessageIcon::Warning);
    reload();
    setEditing(false);
}

} // namespace lectora
