#include "circulation/card_loss_window.h"

#include "circulation/lending_window.h"
#include "platform/database.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/data_module.h"
#include "shell/query_builder_dialog.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace lectora {

namespace {
constexpr int kHelpContext = 94002;

QLineEdit *box(QWidget *parent, const QString &name, bool readOnly = true)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    return edit;
}
} // namespace

Tformtsgdzgs::Tformtsgdzgs(QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgdzgs"), QStringLiteral("借书证挂失、恢复"), parent)
    , m_service(TDtsgData::instance().tsg(), appState())
{
    setHelpContext(kHelpContext);
    ToolPanel *tools = toolPanel();
    SpeedButtongs = tools->addButton(QStringLiteral("挂失"),
        QIcon::fromTheme(QStringLiteral("dialog-warning")), QStringLiteral("SpeedButtongs"));
    SpeedButtonhf = tools->addButton(QStringLiteral("恢复"),
        QIcon::fromTheme(QStringLiteral("edit-undo")), QStringLiteral("SpeedButtonhf"));
    SpeedButtoncx = tools->addButton(QStringLiteral("查询"),
        QIcon::fromTheme(QStringLiteral("edit-find")), QStringLiteral("SpeedButtoncx"));
    SpeedButtonHelp = tools->addButton(QStringLiteral("帮助"),
        QIcon::fromTheme(QStringLiteral("help-contents")), QStringLiteral("SpeedButtonHelp"));
    SpeedButtonClose = tools->addButton(QStringLiteral("退出"),
        QIcon::fromTheme(QStringLiteral("application-exit")), QStringLiteral("SpeedButtonClose"));

    Panel2 = new QWidget(this);
    auto *row = new QHBoxLayout(Panel2);
    auto *form = new QFormLayout;
    Editjszh = box(Panel2, QStringLiteral("Editjszh"), false);
    Editjszh->setMaxLength(appState().CardNoLength);
    DBEdit1 = box(Panel2, QStringLiteral("DBEdit1"));
    DBEdit2 = box(Panel2, QStringLiteral("DBEdit2"));
    DBEdit3 = box(Panel2, QStringLiteral("DBEdit3"));
    DBEdit4 = box(Panel2, QStringLiteral("DBEdit4"));
    DBEdit5 = box(Panel2, QStringLiteral("DBEdit5"), false);
    DBCheckBox1 = new QCheckBox(QStringLiteral("挂失标记"), Panel2);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setAttribute(Qt::WA_TransparentForMouseEvents);
    DBCheckBox1->setFocusPolicy(Qt::NoFocus);
    form->addRow(QStringLiteral("借书证号"), Editjszh);
    form->addRow(QStringLiteral("姓名"), DBEdit1);
    form->addRow(QStringLiteral("类别"), DBEdit2);
    form->addRow(QStringLiteral("发证日期"), DBEdit3);
    form->addRow(QStringLiteral("部门"), DBEdit4);
    form->addRow(QStringLiteral("有效证件号码"), DBEdit5);
    form->addRow(QString(), DBCheckBox1);
    Image1 = new QLabel(Panel2);
    Image1->setFixedSize(80, 100);
    Image1->setFrameShape(QFrame::Box);
    row->addLayout(form, 1);
    row->addWidget(Image1);

    Buttonyes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    Buttonyes->setObjectName(QStringLiteral("Buttonyes"));
    Buttonyes->setAutoDefault(true);
    Buttonno = new QPushButton(QStringLiteral("取消"), this);
    Buttonno->setObjectName(QStringLiteral("Buttonno"));
    Buttonno->setAutoDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Buttonyes);
    buttons->addWidget(Buttonno);
    body()->addWidget(Panel2);
    body()->addLayout(buttons);
    StatusBar1 = makeStatusPanels(this, 0).bar;
    layout()->addWidget(StatusBar1);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    m_query = new QSqlQueryModel(this);

    connect(SpeedButtongs, &QToolButton::clicked, this, [this] { start(CardAction::Loss); });
    connect(SpeedButtonhf, &QToolButton::clicked, this, [this] { start(CardAction::Recovery); });
    connect(SpeedButtoncx, &QToolButton::clicked, this, &Tformtsgdzgs::query);
    connect(SpeedButtonHelp, &QToolButton::clicked, this, [this] { showHelp(); });
    connect(SpeedButtonClose, &QToolButton::clicked, this, &QWidget::close);
    connect(Buttonyes, &QPushButton::clicked, this, &Tformtsgdzgs::writeFlag);
    connect(Buttonno, &QPushButton::clicked, this, &Tformtsgdzgs::cancel);
    connect(Editjszh, &QLineEdit::returnPressed, this, &Tformtsgdzgs::checkCard);
    connect(Editjszh, &QLineEdit::editingFinished, this, &Tformtsgdzgs::checkCard);
    connect(DBEdit5, &QLineEdit::returnPressed, this, [this] {
        if (Buttonyes->isEnabled())
            Buttonyes->setFocus();
    });
    connect(Timer1, &QTimer::timeout, this, [this] {
        m_blink = !m_blink;
        StatusBar1->showMessage(
            m_blink ? QStringLiteral("请输入证件号码，然后按回车！") : QString());
    });

    Panel2->setEnabled(false);
    Buttonyes->setEnabled(false);
    Buttonno->setEnabled(false);
    tools->LayoutToolPanel(false);
    resize(520, 380);
}

void Tformtsgdzgs::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F3 && SpeedButtoncx->isEnabled()) {
        query();
        return;
    }
    if (event->key() == Qt::Key_Escape && Buttonno->isEnabled()) {
        cancel();
        return;
    }
    FeatureWindow::keyPressEvent(event);
}

void Tformtsgdzgs::showReader(const ReaderRecord *reader)
{
    DBEdit1->setText(reader ? reader->READNAME : QString());
    DBEdit2->setText(reader ? reader->READLX : QString());
    DBEdit3->setText(reader ? dateText(reader->SENDDATE) : QString());
    DBEdit4->setText(reader ? reader->BMNAME : QString());
    DBEdit5->setText(reader ? reader->YXNO : QString());
    // Checked while the card is in use, as the flag box has always shown it.
    DBCheckBox1->setChecked(reader && !reader->LOSEBJ);
    showPhoto(Image1, reader ? reader->ZP : QByteArray());
}

void Tformtsgdzgs::start(CardAction action)
{
    m_action = action;
    Panel2->setEnabled(true);
    Buttonno->setEnabled(true);
    SpeedButtongs->setEnabled(action == CardAction::Loss);
    SpeedButtonhf->setEnabled(action == CardAction::Recovery);
    Timer1->start();
    m_checked.clear();
    if (m_query->rowCount() > 0) {
        Editjszh->setText(m_query->record(0).value(QStringLiteral("ZJNO")).toString());
        checkCard();
    } else {
        showReader(nullptr);
        Editjszh->clear();
    }
    Image1->clear();
    Editjszh->setFocus();
}

void Tformtsgdzgs::toIdle()
{
    Panel2->setEnabled(false);
    SpeedButtongs->setEnabled(true);
    SpeedButtonhf->setEnabled(true);
}

void Tformtsgdzgs::checkCard()
{
    const QString typed = Editjszh->text().trimmed();
    if (typed.isEmpty() || typed == m_checked || !Panel2->isEnabled())
        return;
    Timer1->stop();
    StatusBar1->clearMessage();
    m_check = m_service.checkCard(typed, m_action);
    m_checked = m_check.card;
    Editjszh->setText(m_check.card);
    if (!m_check.ok) {
        showMessage(this, m_check.message, MessageIcon::Information);
        toIdle();
        return;
    }
    showReader(&m_check.reader);
    Buttonyes->setEnabled(true);
    Buttonyes->setFocus();
}

void Tformtsgdzgs::writeFlag()
{
    if (!m_check.ok)
        return;
    const CardOutcome outcome = m_service.writeFlag(m_check.card, m_action, DBEdit5->text());
    showMessage(this, outcome.message, MessageIcon::Information);
    if (outcome.ok) {
        Editjszh->clear();
        showReader(nullptr);
    }
    m_check = {};
    m_checked.clear();
    toIdle();
    Buttonno->setEnabled(false);
    Buttonyes->setEnabled(false);
    m_query->clear();
}

void Tformtsgdzgs::cancel()
{
    Timer1->stop();
    StatusBar1->clearMessage();
    Panel2->setEnabled(false);
    Buttonyes->setEnabled(false);
    Buttonno->setEnabled(false);
    SpeedButtongs->setEnabled(true);
    SpeedButtonhf->setEnabled(true);
    Editjszh->clear();
    m_check = {};
    m_checked.clear();
    showReader(nullptr);
}

void Tformtsgdzgs::query()
{
    runQueryBuilder(this,
        QueryRequest { QStringLiteral("TSG_READER"), QStringLiteral("TSG_READER"), {}, {} },
        m_query);
    if (m_query->rowCount() == 0) {
        SpeedButtongs->setEnabled(true);
        SpeedButtonhf->setEnabled(true);
        showReader(nullptr);
        Editjszh->clear();
        return;
    }
    const bool lost = m_query->record(0).value(QStringLiteral("LOSEBJ")).toInt() != 0;
    start(lost ? CardAction::Recovery : CardAction::Loss);
}

Tformtsgdzgs::~Tformtsgdzgs()
{
    disconnectChildSignals();
}

} // namespace lectora
