#include "circulation/reader_registration_window.h"

#include "circulation/departments.h"
#include "circulation/reader_photo_dialog.h"
#include "circulation/reader_print_dialog.h"
#include "circulation/reader_types.h"
#include "platform/database.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/browse_edit_controller.h"
#include "shell/data_module.h"
#include "shell/query_builder_dialog.h"
#include "shell/tool_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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

TFormtsgdzdj::TFormtsgdzdj(QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgdzdj"), QStringLiteral("读者登记"), parent)
{
    setHelpContext(94001);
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
    auto *editLayout = new QHBoxLayout(editPage);
    Panel1 = new QWidget(editPage);
    auto *form = new QFormLayout(Panel1);
    DBLookupComboBox1 = new QComboBox(Panel1);
    DBEdit2 = new QLineEdit(Panel1);
    DBEdit2->setValidator(new GbkLengthValidator(20, DBEdit2));
    DBEdit3 = new QLineEdit(Panel1);
    DBEdit3->setMaxLength(appState().CardNoLength);
    DBEdit4 = new QLineEdit(Panel1);
    DBEdit4->setInputMask(QStringLiteral("9999-99-99;_"));
    DBComboBox1 = new QComboBox(Panel1);
    DBEdit1 = new QLineEdit(Panel1);
    DBEdit1->setValidator(new GbkLengthValidator(20, DBEdit1));
    DBCheckBox1 = new QCheckBox(QStringLiteral("使用IC卡"), Panel1);
    DBEdit5 = new QLineEdit(Panel1);
    form->addRow(QStringLiteral("部门"), DBLookupComboBox1);
    form->addRow(QStringLiteral("读者姓名"), DBEdit2);
    form->addRow(QStringLiteral("借书证号"), DBEdit3);
    form->addRow(QStringLiteral("发证日期"), DBEdit4);
    form->addRow(QStringLiteral("读者类型"), DBComboBox1);
    form->addRow(QStringLiteral("有效证件号码"), DBEdit1);
    form->addRow(QString(), DBCheckBox1);
    form->addRow(QStringLiteral("押金"), DBEdit5);
    Buttonyes = new QPushButton(QStringLiteral("确定(&Y)"), Panel1);
    Buttonno = new QPushButton(QStringLiteral("取消"), Panel1);
    auto *row = new QHBoxLayout;
    row->addWidget(Buttonyes);
    row->addWidget(Buttonno);
    form->addRow(row);
    auto *enter = new EnterMovesFocus(this);
    for (QWidget *w : std::initializer_list<QWidget *> { DBLookupComboBox1, DBEdit2, DBEdit3,
             DBEdit4, DBComboBox1, DBEdit1, DBCheckBox1, DBEdit5 })
        enter->watch(w);
    editLayout->addWidget(Panel1, 1);

    auto *photoSide = new QVBoxLayout;
    Image1 = new QLabel(editPage);
    Image1->setFixedSize(80, 100);
    Image1->setFrameShape(QFrame::Box);
    Image1->setScaledContents(true);
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    SpeedButton1 = new QToolButton(editPage);
    SpeedButton1->setText(QStringLiteral("连接照片"));
    photoSide->addWidget(Image1);
    photoSide->addWidget(SpeedButton1);
    photoSide->addStretch();
    editLayout->addLayout(photoSide);
    PageControl1->addTab(editPage, QStringLiteral("编辑"));

    DBGrid1 = new QTableView;
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_model = new QSqlQueryModel(this);
    DBGrid1->setModel(m_model);
    PageControl1->addTab(DBGrid1, QStringLiteral("浏览"));
    body()->addWidget(PageControl1, 1);
    CheckBox1 = new QCheckBox(QStringLiteral("复制前条记录"), this);
    body()->addWidget(CheckBox1);
    StatusBar1 = new QStatusBar(this);
    body()->addWidget(StatusBar1);

    connect(SpeedButtonadd, &QToolButton::clicked, this, &TFormtsgdzdj::addReader);
    connect(SpeedButtonedit, &QToolButton::clicked, this, &TFormtsgdzdj::editReader);
    connect(SpeedButtondelet, &QToolButton::clicked, this, &TFormtsgdzdj::deleteReader);
    connect(SpeedButtoncx, &QToolButton::clicked, this, &TFormtsgdzdj::queryReaders);
    connect(SpeedButtonPrint, &QToolButton::clicked, this, &TFormtsgdzdj::printReaders);
    connect(help, &QToolButton::clicked, this, [this] { showHelp(); });
    connect(SpeedButtonClose, &QToolButton::clicked, this, &QWidget::close);
    connect(Buttonyes, &QPushButton::clicked, this, &TFormtsgdzdj::saveReader);
    connect(Buttonno, &QPushButton::clicked, this, &TFormtsgdzdj::cancelEdit);
    Buttonno->setShortcut(Qt::Key_Escape);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFormtsgdzdj::attachPhoto);
    connect(Image1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        QAction *remove = menu.addAction(QStringLiteral("删除照片"));
        QAction *attach = menu.addAction(QStringLiteral("连接照片"));
        remove->setEnabled(m_editing);
        attach->setEnabled(m_editing);
        QAction *chosen = menu.exec(Image1->mapToGlobal(pos));
        if (chosen == remove)
            removePhoto();
        else if (chosen == attach)
            attachPhoto();
    });
    connect(DBLookupComboBox1, &QComboBox::activated, this, &TFormtsgdzdj::departmentChosen);
    connect(DBComboBox1, &QComboBox::activated, this, &TFormtsgdzdj::typeChosen);
    connect(DBEdit3, &QLineEdit::editingFinished, this,
        [this] { DBEdit3->setText(padCardNumber(appState(), DBEdit3->text())); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_editing && index != 0)
            PageControl1->setCurrentIndex(0);
    });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_editing)
            show(readReader(tsg(), currentCard()));
    });
    // Insert, Delete, F12 (and F3) while browsing; the commands do nothing during an edit.
    connect(new QShortcut(Qt::Key_Insert, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &TFormtsgdzdj::addReader);
    connect(new QShortcut(Qt::Key_Delete, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &TFormtsgdzdj::deleteReader);
    connect(new QShortcut(Qt::Key_F12, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &TFormtsgdzdj::editReader);
    connect(new QShortcut(Qt::Key_F3, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
        &QShortcut::activated, this, &TFormtsgdzdj::queryReaders);
    fillLists();
    reload();
    setEditing(false);
}

void TFormtsgdzdj::fillLists()
{
    DBLookupComboBox1->clear();
    DBLookupComboBox1->addItem(QString());
    for (const Department &d : readDepartments(tsg()))
        DBLookupComboBox1->addItem(d.BMMC);
    DBComboBox1->clear();
    DBComboBox1->addItem(QString());
    QSqlQuery q = execSql(tsg(), QStringLiteral("SELECT LXMC, LXBH FROM TSG_LTCS"));
    while (q.next())
        DBComboBox1->addItem(q.value(0).toString(), q.value(1).toString());
}

void TFormtsgdzdj::reload(const QString &card)
{
    m_model->setQuery(QStringLiteral("SELECT BMNAME, READNAME, ZJNO, SENDDATE, READLX, YXNO, "
                                     "YJYJ FROM TSG_READER ORDER BY ZJNO"),
        tsg());
    const QStringList captions { "部门名称", "读者姓名", "证件号码", "发证日期", "读者类型",
        "有效证件号码", "押金" };
    for (int i = 0; i < captions.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, captions.at(i));
    while (m_model->canFetchMore())
        m_model->fetchMore();
    int row = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->record(r).value(2).toString() == card)
            row = r;
    if (m_model->rowCount() > 0)
        DBGrid1->selectRow(row);
    show(readReader(tsg(), currentCard()));
}

QString TFormtsgdzdj::currentCard() const
{
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    return m_model->rowCount() > 0 ? m_model->record(row).value(2).toString() : QString();
}

void TFormtsgdzdj::show(const Reader &r)
{
    m_row = r;
    DBLookupComboBox1->setCurrentIndex(qMax(0, DBLookupComboBox1->findText(r.BMNAME)));
    DBEdit2->setText(r.READNAME);
    DBEdit3->setText(r.ZJNO);
    DBEdit4->setText(r.SENDDATE.toString(Qt::ISODate));
    DBComboBox1->setCurrentIndex(qMax(0, DBComboBox1->findText(r.READLX)));
    DBEdit1->setText(r.YXNO);
    DBCheckBox1->setChecked(r.ICTF);
    DBEdit5->setText(r.YJYJ.isNull() ? QString() : QString::number(r.YJYJ.toDouble(), 'f', 2));
    showPhoto(r.ZP);
}

Reader TFormtsgdzdj::typed() const
{
    Reader r = m_row;
    r.BMNAME = DBLookupComboBox1->currentText();
    r.READNAME = DBEdit2->text().trimmed();
    r.ZJNO = DBEdit3->text();
    r.SENDDATE = QDate::fromString(DBEdit4->text(), Qt::ISODate);
    r.READLX = DBComboBox1->currentText();
    r.LXBH = DBComboBox1->currentData().toString();
    r.YXNO = DBEdit1->text().trimmed();
    r.ICTF = DBCheckBox1->isChecked();
    r.YJYJ
        = DBEdit5->text().trimmed().isEmpty() ? QVariant() : QVariant(DBEdit5->text().toDouble());
    return r;
}

void TFormtsgdzdj::showPhoto(const QByteArray &jpeg)
{
    // Decoded in memory: no display file is written.
    const QImage photo = decodePhoto(jpeg);
    Image1->setPixmap(photo.isNull() ? QPixmap() : QPixmap::fromImage(photo));
}

void TFormtsgdzdj::setEditing(bool editing)
{
    m_editing = editing;
    const bool rows = m_model->rowCount() > 0;
    Panel1->setEnabled(editing);
    SpeedButton1->setEnabled(editing);
    Buttonyes->setEnabled(editing);
    Buttonno->setEnabled(editing);
    SpeedButtonadd->setEnabled(!editing);
    SpeedButtonedit->setEnabled(!editing && rows);
    SpeedButtondelet->setEnabled(!editing && rows);
    SpeedButtoncx->setEnabled(!editing);
    SpeedButtonPrint->setEnabled(!editing);
    SpeedButtonClose->setEnabled(!editing);
    DBGrid1->setEnabled(!editing);
}

void TFormtsgdzdj::addReader()
{
    if (m_editing)
        return;
    PageControl1->setCurrentIndex(0);
    Reader r = newReader(appState());
    if (CheckBox1->isChecked())
        copyPreviousReader(r, readReader(tsg(), currentCard()));
    m_original.clear();
    show(r);
    setEditing(true);
    DBLookupComboBox1->setFocus();
}

void TFormtsgdzdj::editReader()
{
    if (m_editing || m_model->rowCount() == 0)
        return;
    PageControl1->setCurrentIndex(0);
    m_original = currentCard();
    show(readReader(tsg(), m_original));
    setEditing(true);
    DBLookupComboBox1->setFocus();
}

void TFormtsgdzdj::departmentChosen(int)
{
    if (!m_editing)
        return;
    const TypeChoice type = departmentDefaultType(tsg(), DBLookupComboBox1->currentText());
    DBComboBox1->setCurrentIndex(qMax(0, DBComboBox1->findText(type.LXMC)));
    if (type.LXMC.isEmpty())
        DBComboBox1->setCurrentIndex(0);
    typeChosen(DBComboBox1->currentIndex());
    showMessage(this, type.LXBH + type.LXMC, MessageIcon::None, QApplication::applicationName());
}

void TFormtsgdzdj::typeChosen(int)
{
    const TypeChoice type = readerTypeChoice(tsg(), DBComboBox1->currentText());
    DBCheckBox1->setEnabled(type.LT_ICTF != kIcNone);
}

bool TFormtsgdzdj::saveReader()
{
    if (!m_editing)
        return false;
    Reader r = typed();
    if (asksToKeepIcCard(r, !m_original.isEmpty()) && !askYesNo(this, kKeepIcCardQuestion))
        r.ICPASS.clear();
    const ReaderSaveOutcome out = lectora::saveReader(tsg(), appState(), r, m_original);
    if (!out.message.isEmpty()) {
        showMessage(this, out.message, MessageIcon::Information);
        if (out.status == ReaderSaveOutcome::Status::Duplicate)
            DBEdit3->clear();
        if (out.focusField == QLatin1String("BMNAME"))
            DBLookupComboBox1->setFocus();
        else if (out.focusField == QLatin1String("ZJNO"))
            DBEdit3->setFocus();
        else if (out.focusField == QLatin1String("READLX"))
            DBComboBox1->setFocus();
    }
    if (!out.statusText.isEmpty())
        StatusBar1->showMessage(out.statusText);
    if (!out.ok())
        return false;
    m_editing = false;
    reload(padCardNumber(appState(), r.ZJNO));
    setEditing(false);
    return true;
}

void TFormtsgdzdj::cancelEdit()
{
    if (!m_editing)
        return;
    m_editing = false;
    reload(m_original);
    setEditing(false);
}

void TFormtsgdzdj::deleteReader()
{
    if (m_editing || m_model->rowCount() == 0)
        return;
    const Reader r = readReader(tsg(), currentCard());
    const ReaderObligations owes = readerObligations(tsg(), r.ZJNO);
    if (owes.any()) {
        showMessage(this, lectora::deleteReader(tsg(), r.ZJNO).message, MessageIcon::Information);
        return;
    }
    if (!askYesNo(this, readerDeleteQuestion(r.READNAME)))
        return;
    const ReaderDeleteOutcome out = lectora::deleteReader(tsg(), r.ZJNO);
    if (!out.ok)
        showMessage(this, out.message, MessageIcon::Information);
    reload();
    setEditing(false);
}

void TFormtsgdzdj::queryReaders()
{
    if (m_editing)
        return;
    QSqlQueryModel result;
    TFormtsgquery dialog(
        QueryRequest { QStringLiteral("TSG_READER"), QStringLiteral("TSG_READER"), {}, {} },
        &result, this);
    Interaction::current().exec(dialog);
    if (result.rowCount() > 0) {
        const QString card = result.record(0).value(QStringLiteral("ZJNO")).toString();
        if (!card.isEmpty())
            reload(card);
    }
}

void TFormtsgdzdj::printReaders()
{
    if (m_editing)
        return;
    TFormtsgdzdjsz dialog(appState(), tsg(), this);
    Interaction::current().exec(dialog);
}

void TFormtsgdzdj::attachPhoto()
{
    if (!m_editing)
        return;
    TFormnewzbgl dialog(appState(), DBEdit2->text(), this);
    if (Interaction::current().exec(dialog) != QDialog::Accepted || dialog.photo().isEmpty())
        return;
    Reader r = typed();
    const ReaderSaveOutcome out
        = storeReaderPhoto(tsg(), appState(), r, m_original, dialog.photo());
    if (!out.message.isEmpty())
        showMessage(this, out.message, MessageIcon::Information);
    if (!out.statusText.isEmpty())
        StatusBar1->showMessage(out.statusText);
    if (out.ok()) {
        // The row is stored; the edit goes on as a change of it.
        m_original = r.ZJNO;
        m_row = r;
        DBEdit3->setText(r.ZJNO);
        showPhoto(r.ZP);
    }
}

void TFormtsgdzdj::removePhoto()
{
    if (!m_editing)
        return;
    Reader r = typed();
    const ReaderSaveOutcome out = storeReaderPhoto(tsg(), appState(), r, m_original, {});
    if (!out.message.isEmpty())
        showMessage(this, out.message, MessageIcon::Information);
    if (!out.statusText.isEmpty())
        StatusBar1->showMessage(out.statusText);
    if (out.ok()) {
        m_original = r.ZJNO;
        m_row = r;
        showPhoto({});
    }
}

} // namespace lectora
