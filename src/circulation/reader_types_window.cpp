#include "circulation/reader_types_window.h"

#include "platform/database.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/browse_edit_controller.h"
#include "shell/data_module.h"
#include "shell/tool_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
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

QLineEdit *numberEdit(QWidget *parent, int digits)
{
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(digits);
    edit->setValidator(new QIntValidator(0, digits == 2 ? 99 : 999, edit));
    edit->setMaximumWidth(60);
    return edit;
}

QVariant numberOf(const QLineEdit *edit)
{
    const QString t = edit->text().trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t.toInt());
}

QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

Tformtsgltcs::Tformtsgltcs(QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgltcs"), QStringLiteral("流通参数设置"), parent)
{
    setHelpContext(95002);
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

    auto *enter = new EnterMovesFocus(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setTabPosition(QTabWidget::South);
    auto *editPage = new QWidget;
    auto *editLayout = new QVBoxLayout(editPage);

    Panel3 = new QWidget(editPage);
    auto *head = new QHBoxLayout(Panel3);
    DBEditLXBH = new QLineEdit(Panel3);
    DBEditLXBH->setMaxLength(4);
    DBEdit1 = new QLineEdit(Panel3);
    DBEdit1->setValidator(new GbkLengthValidator(20, DBEdit1));
    DBEdit2 = numberEdit(Panel3, 2);
    DBEdit3 = numberEdit(Panel3, 3);
    DBComboBox1 = new QComboBox(Panel3);
    DBComboBox1->addItems({ kIcAll, kIcSome, kIcNone });
    head->addWidget(new QLabel(QStringLiteral("类型编号")));
    head->addWidget(DBEditLXBH);
    head->addWidget(new QLabel(QStringLiteral("读者类型")));
    head->addWidget(DBEdit1);
    head->addWidget(new QLabel(QStringLiteral("借书证期限")));
    head->addWidget(DBEdit2);
    head->addWidget(new QLabel(QStringLiteral("年")));
    head->addWidget(DBEdit3);
    head->addWidget(new QLabel(QStringLiteral("本")));
    head->addWidget(new QLabel(QStringLiteral("使用IC卡")));
    head->addWidget(DBComboBox1);
    for (QWidget *w :
        std::initializer_list<QWidget *> { DBEditLXBH, DBEdit1, DBEdit2, DBEdit3, DBComboBox1 })
        enter->watch(w);
    editLayout->addWidget(Panel3);

    Panel4 = new QWidget(editPage);
    auto *grid = new QGridLayout(Panel4);
    const QStringList &classes = readerTypeClasses();
    // Three column groups: A to H, I to R, S to KT in the order of the labels.
    const QStringList order { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "N", "O", "P",
        "Q", "R", "S", "T", "U", "V", "X", "Z", "KT" };
    for (int g = 0; g < 3; ++g) {
        grid->addWidget(new QLabel(QStringLiteral("类别")), 0, g * 3);
        grid->addWidget(new QLabel(QStringLiteral("可借册数")), 0, g * 3 + 1);
        grid->addWidget(new QLabel(QStringLiteral("可借天数")), 0, g * 3 + 2);
    }
    for (int i = 0; i < order.size(); ++i) {
        const QString &c = order.at(i);
        const int g = i < 8 ? 0 : (i < 16 ? 1 : 2);
        const int row = 1 + (i < 8 ? i : (i < 16 ? i - 8 : i - 16));
        counts[c] = numberEdit(Panel4, 3);
        days[c] = numberEdit(Panel4, 3);
        grid->addWidget(new QLabel(readerTypeClassLabel(c)), row, g * 3);
        grid->addWidget(counts[c], row, g * 3 + 1);
        grid->addWidget(days[c], row, g * 3 + 2);
        enter->watch(counts[c]);
        enter->watch(days[c]);
    }
    Q_ASSERT(counts.size() == classes.size());
    SystemDate = new QLineEdit(Panel4);
    SystemDate->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("系统时间")), 9, 6);
    grid->addWidget(SystemDate, 9, 7, 1, 2);
    editLayout->addWidget(Panel4);
    editLayout->addStretch();
    PageControl1->addTab(editPage, QStringLiteral("编辑"));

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

    connect(SpeedButtonadd, &QToolButton::clicked, this, &Tformtsgltcs::addType);
    connect(SpeedButtonedit, &QToolButton::clicked, this, &Tformtsgltcs::editType);
    connect(SpeedButtondelet, &QToolButton::clicked, this, &Tformtsgltcs::deleteType);
    connect(help, &QToolButton::clicked, this, [this] { showHelp(); });
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    connect(Buttonyes, &QPushButton::clicked, this, &Tformtsgltcs::saveType);
    connect(Buttonno, &QPushButton::clicked, this, &Tformtsgltcs::cancelEdit);
    Buttonno->setShortcut(Qt::Key_Escape);
    connect(DBEditLXBH, &QLineEdit::editingFinished, this,
        [this] { DBEditLXBH->setText(padReaderTypeNumber(DBEditLXBH->text())); });
    // Class A typed once during an addition goes to every class.
    connect(days[QStringLiteral("A")], &QLineEdit::editingFinished, this, [this] {
        if (!m_adding)
            return;
        for (const QString &c : readerTypeClasses()) {
            counts[c]->setText(counts[QStringLiteral("A")]->text());
            days[c]->setText(days[QStringLiteral("A")]->text());
        }
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_editing && index != 0)
            PageControl1->setCurrentIndex(0);
        Buttonyes->setVisible(PageControl1->currentIndex() == 0);
        Buttonno->setVisible(PageControl1->currentIndex() == 0);
    });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_editing)
            showType(readReaderType(TDtsgData::instance().tsg(), currentNumber()));
    });
    // Insert, Delete, F12 (and F3) while browsing; the commands do nothing during an edit.
    connect(new QShortcut(Qt::Key_Insert, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &Tformtsgltcs::addType);
    connect(new QShortcut(Qt::Key_Delete, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &Tformtsgltcs::deleteType);
    connect(new QShortcut(Qt::Key_F12, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &Tformtsgltcs::editType);
    reload();
    setEditing(false);
}

void Tformtsgltcs::activated()
{
    FeatureWindow::activated();
    SystemDate->setText(appState().WorkDate.toString(Qt::ISODate));
}

void Tformtsgltcs::reload(const QString &number)
{
    QSqlDatabase db = TDtsgData::instance().tsg();
    m_model->setQuery(QStringLiteral("SELECT * FROM TSG_LTCS ORDER BY LXMC"), db);
    const QSqlRecord rec = m_model->record();
    for (int i = 0; i < rec.count(); ++i) {
        const QString caption = scalar(db,
            QStringLiteral("SELECT Fcname FROM fsysdata WHERE UPPER(Ftable) = 'TSG_LTCS' AND "
                           "UPPER(Ffield) = UPPER(?)"),
            { rec.fieldName(i) })
                                    .toString();
        m_model->setHeaderData(i, Qt::Horizontal, caption.isEmpty() ? rec.fieldName(i) : caption);
    }
    DBGrid1->setColumnHidden(rec.indexOf(QStringLiteral("Mey")), true);
    int row = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->record(r).value(QStringLiteral("LXBH")).toString() == number)
            row = r;
    if (m_model->rowCount() > 0)
        DBGrid1->selectRow(row);
    showType(readReaderType(db, currentNumber()));
}

QString Tformtsgltcs::currentNumber() const
{
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    return m_model->rowCount() > 0 ? m_model->record(row).value(QStringLiteral("LXBH")).toString()
                                   : QString();
}

void Tformtsgltcs::showType(const ReaderTypeParams &t)
{
    DBEditLXBH->setText(t.LXBH);
    DBEdit1->setText(t.LXMC);
    DBEdit2->setText(textOf(t.LT_LIMT));
    DBEdit3->setText(textOf(t.LT_SUM));
    DBComboBox1->setCurrentText(t.LT_ICTF.isEmpty() ? kIcNone : t.LT_ICTF);
    for (const QString &c : readerTypeClasses()) {
        counts[c]->setText(textOf(t.counts.value(c)));
        days[c]->setText(textOf(t.days.value(c)));
    }
}

ReaderTypeParams Tformtsgltcs::typedType() const
{
    ReaderTypeParams t;
    t.LXBH = DBEditLXBH->text();
    t.LXMC = DBEdit1->text().trimmed();
    t.LT_LIMT = numberOf(DBEdit2);
    t.LT_SUM = numberOf(DBEdit3);
    t.LT_ICTF = DBComboBox1->currentText();
    for (const QString &c : readerTypeClasses()) {
        t.counts[c] = numberOf(counts.value(c));
        t.days[c] = numberOf(days.value(c));
    }
    return t;
}

void Tformtsgltcs::setEditing(bool editing)
{
    m_editing = editing;
    Panel3->setEnabled(editing);
    Panel4->setEnabled(editing);
    Buttonyes->setEnabled(editing);
    Buttonno->setEnabled(editing);
    SpeedButtonadd->setEnabled(!editing);
    SpeedButtonedit->setEnabled(!editing);
    SpeedButtondelet->setEnabled(!editing && m_model->rowCount() > 0);
    DBGrid1->setEnabled(!editing);
}

void Tformtsgltcs::addType()
{
    if (m_editing)
        return;
    PageControl1->setCurrentIndex(0);
    m_adding = true;
    m_original.clear();
    showType(ReaderTypeParams {});
    setEditing(true);
    DBEditLXBH->setFocus();
}

void Tformtsgltcs::editType()
{
    if (m_editing || m_model->rowCount() == 0)
        return;
    PageControl1->setCurrentIndex(0);
    m_adding = false;
    m_original = currentNumber();
    showType(readReaderType(TDtsgData::instance().tsg(), m_original));
    setEditing(true);
    DBEditLXBH->setFocus();
}

bool Tformtsgltcs::saveType()
{
    if (!m_editing)
        return false;
    const auto out
        = saveReaderType(TDtsgData::instance().tsg(), appState(), typedType(), m_original);
    for (const QString &m : out.messages)
        showMessage(this, m, MessageIcon::Information);
    if (!out.failure.isEmpty())
        showMessage(this, out.failure,
            out.failureIsInformation ? MessageIcon::Information : MessageIcon::Warning);
    if (!out.statusText.isEmpty())
        StatusBar1->showMessage(out.statusText);
    if (!out.ok()) {
        if (out.focusField == QLatin1String("LT_SUM"))
            DBEdit3->setFocus();
        else if (!out.focusField.isEmpty())
            DBEdit1->setFocus();
        return false;
    }
    m_editing = false;
    m_adding = false;
    reload(padReaderTypeNumber(DBEditLXBH->text()));
    setEditing(false);
    return true;
}

void Tformtsgltcs::cancelEdit()
{
    if (!m_editing)
        return;
    m_editing = false;
    m_adding = false;
    reload(m_original);
    setEditing(false);
}

void Tformtsgltcs::deleteType()
{
    if (m_editing || m_model->rowCount() == 0)
        return;
    const QString number = currentNumber();
    const ReaderTypeParams t = readReaderType(TDtsgData::instance().tsg(), number);
    if (!askYesNo(this, readerTypeDeleteQuestion(t.LXMC)))
        return;
    const DeleteOutcome out = deleteReaderType(TDtsgData::instance().tsg(), number);
    if (!out.ok)
        showMessage(this, out.message, MessageIcon::Warning);
    reload();
    setEditing(false);
}

} // namespace lectora
