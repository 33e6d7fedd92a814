#include "circulation/card_loss_window.h"

#include "circulation/counter_window.h"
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

} // namespace

Tformtsgdzgs::Tformtsgdzgs(QWidget *parent)
    : CounterWindow(QStringLiteral("Formtsgdzgs"), QStringLiteral("借书证挂失、恢复"), parent)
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
    addHelpAndCloseButtons(&SpeedButtonHelp, &SpeedButtonClose);

    Panel2 = new QWidget(this);
    QFormLayout *form = makeReaderPanel(Panel2, &Image1);
    Editjszh = addCardBox(form, QStringLiteral("借书证号"), QStringLiteral("Editjszh"));
    DBEdit1 = addBox(form, QStringLiteral("姓名"), QStringLiteral("DBEdit1"));
    DBEdit2 = addBox(form, QStringLiteral("类别"), QStringLiteral("DBEdit2"));
    DBEdit3 = addBox(form, QStringLiteral("发证日期"), QStringLiteral("DBEdit3"));
    DBEdit4 = addBox(form, QStringLiteral("部门"), QStringLiteral("DBEdit4"));
    DBEdit5 = addBox(form, QStringLiteral("有效证件号码"), QStringLiteral("DBEdit5"), Box::Typed);
    DBCheckBox1 = new QCheckBox(QStringLiteral("挂失标记"), Panel2);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setAttribute(Qt::WA_TransparentForMouseEvents);
    DBCheckBox1->setFocusPolicy(Qt::NoFocus);
    form->addRow(QString(), DBCheckBox1);

    auto *buttons = new QHBoxLayout;
    addConfirmButtons(this, buttons, QStringLiteral("确定(&Y)"), &Buttonyes, &Buttonno);
    bindKey(Qt::Key_F3, SpeedButtoncx, [this] { query(); });
    bindKey(Qt::Key_Escape, Buttonno, [this] { cancel(); });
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
