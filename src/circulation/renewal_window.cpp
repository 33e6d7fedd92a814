#include "circulation/renewal_window.h"

#include "circulation/counter_window.h"
#include "platform/database.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/data_module.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolButton>

namespace lectora {

namespace {
constexpr int kHelpContext = 94006;

} // namespace

Tformtsgtsxj::Tformtsgtsxj(QWidget *parent)
    : CounterWindow(QStringLiteral("Formtsgtsxj"), QStringLiteral("图书续借"), parent)
    , m_service(TDtsgData::instance().tsg(), appState())
    , m_cardReader(std::make_unique<CardReader>(appState()))
{
    setHelpContext(kHelpContext);
    ToolPanel *tools = toolPanel();
    SpeedButtoncz = tools->addButton(QStringLiteral("查证"),
        QIcon::fromTheme(QStringLiteral("contact-new")), QStringLiteral("SpeedButtoncz"));
    SpeedButtonPrint = tools->addButton(QStringLiteral("查书"),
        QIcon::fromTheme(QStringLiteral("edit-find")), QStringLiteral("SpeedButtonPrint"));
    SpeedButtonicxj = tools->addButton(QStringLiteral("IC卡续借"),
        QIcon::fromTheme(QStringLiteral("media-flash")), QStringLiteral("SpeedButtonicxj"));
    SpeedButtonicxj->setEnabled(m_cardReader->isOpen());
    addHelpAndCloseButtons(&SpeedButtonHelp, &SpeedButtonClose);

    Panel3 = new QWidget(this);
    auto *copyForm = new QFormLayout(Panel3);
    Editcch = addBarcodeBox(copyForm, QStringLiteral("Editcch"));
    DBEdit5 = addBox(copyForm, QStringLiteral("索书号"), QStringLiteral("DBEdit5"));
    Editsm = addBox(copyForm, QStringLiteral("书名"), QStringLiteral("Editsm"), Box::Typed);
    DBEdit11 = addBox(copyForm, QStringLiteral("借书日期"), QStringLiteral("DBEdit11"));
    DBEdit7 = addBox(copyForm, QStringLiteral("应还日期"), QStringLiteral("DBEdit7"));
    DBEdit8 = addBox(copyForm, QStringLiteral("续借日期"), QStringLiteral("DBEdit8"));
    DBEdit9 = addBox(copyForm, QStringLiteral("续借后还书日期"), QStringLiteral("DBEdit9"));

    Panel4 = new QWidget(this);
    QFormLayout *readerForm = makeReaderPanel(Panel4, &Image1);
    MaskEditjsz = addCardBox(readerForm, QStringLiteral("借书证号"), QStringLiteral("MaskEditjsz"));
    DBEdit2 = addBox(readerForm, QStringLiteral("姓名"), QStringLiteral("DBEdit2"));
    DBEdit3 = addBox(readerForm, QStringLiteral("类别"), QStringLiteral("DBEdit3"));
    DBEdit4 = addBox(readerForm, QStringLiteral("部    门"), QStringLiteral("DBEdit4"));

    Panel1 = new QWidget(this);
    auto *buttons = new QHBoxLayout(Panel1);
    DBNavigator1 = new RecordNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    buttons->addWidget(DBNavigator1);
    connect(DBNavigator1, &RecordNavigator::moveRequested, this, &Tformtsgtsxj::moveTo);
    addConfirmButtons(Panel1, buttons, QStringLiteral("确认(&Y)"), &Buttonyes, &Buttonno);
    bindKey(Qt::Key_F5, SpeedButtoncz, [this] { byReader(); });
    bindKey(Qt::Key_F6, SpeedButtonicxj, [this] { readerByIcCard(); });
    bindKey(Qt::Key_Escape, Buttonno, [this] { reset(); });

    auto *panels = new QHBoxLayout;
    panels->addWidget(Panel3, 1);
    panels->addWidget(Panel4, 1);
    body()->addLayout(panels);
    body()->addWidget(Panel1);
    StatusBar1 = makeStatusPanels(this, 0).bar;
    layout()->addWidget(StatusBar1);

    connect(SpeedButtoncz, &QToolButton::clicked, this, &Tformtsgtsxj::byReader);
    connect(SpeedButtonPrint, &QToolButton::clicked, this, &Tformtsgtsxj::byCopy);
    connect(SpeedButtonicxj, &QToolButton::clicked, this, &Tformtsgtsxj::readerByIcCard);
    connect(Buttonyes, &QPushButton::clicked, this, &Tformtsgtsxj::renew);
    connect(Buttonno, &QPushButton::clicked, this, &Tformtsgtsxj::reset);
    connect(Editcch, &QLineEdit::returnPressed, this, &Tformtsgtsxj::checkBarcode);
    connect(Editcch, &QLineEdit::editingFinished, this, &Tformtsgtsxj::checkBarcode);
    connect(Editsm, &QLineEdit::editingFinished, this, &Tformtsgtsxj::checkTitle);
    connect(MaskEditjsz, &QLineEdit::returnPressed, this, &Tformtsgtsxj::checkCard);
    connect(MaskEditjsz, &QLineEdit::editingFinished, this, &Tformtsgtsxj::checkCard);

    Panel1->setEnabled(false);
    Panel3->setEnabled(false);
    Panel4->setEnabled(false);
    Buttonyes->setEnabled(false);
    Buttonno->setEnabled(false);
    tools->LayoutToolPanel(false);
    resize(760, 420);
}

Tformtsgtsxj::~Tformtsgtsxj()
{
    disconnectChildSignals();
}

void Tformtsgtsxj::byReader()
{
    m_byReader = true;
    reset();
    Panel4->setEnabled(true);
    Panel1->setEnabled(true);
    Buttonno->setEnabled(true);
    MaskEditjsz->setEnabled(true);
    MaskEditjsz->setFocus();
    StatusBar1->showMessage(QStringLiteral("请输入借书证号，按回车继续"));
    SpeedButtoncz->setEnabled(false);
    SpeedButtonPrint->setEnabled(false);
}

void Tformtsgtsxj::byCopy()
{
    m_byReader = false;
    reset();
    Panel3->setEnabled(true);
    Panel1->setEnabled(true);
    Buttonno->setEnabled(true);
    DBNavigator1->setPosition(-1, 0);
    Editcch->setFocus();
    StatusBar1->showMessage(QStringLiteral("请输入续借书的条码号"));
    SpeedButtoncz->setEnabled(false);
    SpeedButtonPrint->setEnabled(false);
}

void Tformtsgtsxj::show(const LoanRecord &loan, const ReaderRecord &reader)
{
    m_loan = loan;
    Editcch->setText(loan.TXMBH);
    m_checked = loan.TXMBH;
    Editsm->setText(loan.TITLE);
    DBEdit5->setText(loan.SSH);
    DBEdit11->setText(dateText(loan.JSDATE));
    DBEdit7->setText(dateText(loan.YHDATE));
    DBEdit8->clear();
    DBEdit9->clear();
    MaskEditjsz->setText(reader.ZJNO);
    DBEdit2->setText(reader.READNAME);
    DBEdit3->setText(reader.READLX);
    DBEdit4->setText(reader.BMNAME);
    showPhoto(Image1, reader.ZP);
    Buttonyes->setEnabled(true);
    Buttonno->setEnabled(true);
    Buttonyes->setFocus();
}

void Tformtsgtsxj::refuseOverdue(const QString &message)
{
    showMessage(this, message, MessageIcon::Information);
    reset();
}

void Tformtsgtsxj::checkBarcode()
{
    const QString typed = Editcch->text().trimmed();
    if (typed.isEmpty()) {
        if (Panel3->isEnabled())
            Editsm->setFocus();
        return;
    }
    if (typed == m_checked || m_byReader)
        return;
    m_checked = typed;
    const RenewalLoan found = m_service.lookupByBarcode(typed);
    if (!found.loan.found) {
        showMessage(this, found.message, MessageIcon::Information);
        Editcch->clear();
        m_checked.clear();
        Editcch->setFocus();
        return;
    }
    if (!found.ok) {
        refuseOverdue(found.message);
        return;
    }
    show(found.loan, found.reader);
}

void Tformtsgtsxj::checkTitle()
{
    const QString typed = Editsm->text().trimmed();
    if (typed.isEmpty() || m_byReader || (m_loan.found && typed == m_loan.TITLE))
        return;
    const QList<LoanRecord> loans = m_service.loansByTitle(typed);
    const int row = pickOpenLoan(loans);
    if (row < 0) {
        showMessage(this, QStringLiteral("该书不存在！"), MessageIcon::Information);
        Editsm->clear();
        Editsm->setFocus();
        return;
    }
    const RenewalLoan found = m_service.lookupLoan(
        findOpenLoanOfCopy(TDtsgData::instance().tsg(), loans.at(row).TXMBH));
    if (!found.ok) {
        refuseOverdue(found.message);
        return;
    }
    show(found.loan, found.reader);
}

void Tformtsgtsxj::checkCard()
{
    const QString typed = MaskEditjsz->text().trimmed();
    if (typed.isEmpty() || !m_byReader || typed == m_checked)
        return;
    m_checked = typed;
    const auto found = m_service.lookupReader(typed);
    if (!found.ok) {
        showMessage(this, found.message, MessageIcon::Information);
        MaskEditjsz->clear();
        m_checked.clear();
        MaskEditjsz->setFocus();
        return;
    }
    MaskEditjsz->setText(found.card);
    m_checked = found.card;
    m_list = found.loans;
    DBEdit2->setText(found.reader.READNAME);
    DBEdit3->setText(found.reader.READLX);
    DBEdit4->setText(found.reader.BMNAME);
    showPhoto(Image1, found.reader.ZP);
    Buttonno->setEnabled(true);
    Buttonyes->setEnabled(true);
    Buttonyes->setFocus();
    MaskEditjsz->setEnabled(false);
    moveTo(0);
}

void Tformtsgtsxj::readerByIcCard()
{
    const QString card = icCardHolder(*m_cardReader);
    if (card.isEmpty())
        return;
    // His card number, then on as if it had been typed in reader mode.
    byReader();
    MaskEditjsz->setText(card);
    checkCard();
}

void Tformtsgtsxj::moveTo(int row)
{
    if (m_list.isEmpty())
        return;
    m_row = qBound(0, row, int(m_list.size()) - 1);
    DBNavigator1->setPosition(m_row, int(m_list.size()));
    const LoanRecord &loan = m_list.at(m_row);
    m_loan = loan;
    Editcch->setText(loan.TXMBH);
    Editsm->setText(loan.TITLE);
    DBEdit5->setText(loan.SSH);
    DBEdit11->setText(dateText(loan.JSDATE));
    DBEdit7->setText(dateText(loan.YHDATE));
    DBEdit8->clear();
    DBEdit9->clear();
}

void Tformtsgtsxj::renew()
{
    if (!m_loan.found)
        return;
    RenewalOutcome outcome;
    try {
        outcome = m_service.renew(m_loan.LTSJH);
    } catch (const DbError &e) {
        showMessage(this, e.text(), MessageIcon::Error);
        return;
    }
    if (!outcome.loan.found)
        return;
    if (!outcome.ok) {
        refuseOverdue(outcome.message);
        return;
    }
    DBEdit11->setText(dateText(outcome.loan.JSDATE));
    DBEdit7->setText(dateText(outcome.loan.HSDATE));
    DBEdit8->setText(dateText(outcome.newLendDate));
    DBEdit9->setText(dateText(outcome.newDueDate));
    Panel3->setEnabled(false);
    if (m_byReader) {
        m_list = openLoansOfReader(TDtsgData::instance().tsg(), MaskEditjsz->text());
        DBNavigator1->setPosition(m_row, int(m_list.size()));
        showMessage(this, QStringLiteral("续借书成功！"), MessageIcon::Information);
    } else {
        Buttonyes->setEnabled(false);
        StatusBar1->showMessage(QStringLiteral("该书已续借"));
    }
    SpeedButtoncz->setEnabled(true);
    SpeedButtonPrint->setEnabled(true);
    Buttonno->setEnabled(false);
}

void Tformtsgtsxj::reset()
{
    m_loan = {};
    m_list.clear();
    m_row = -1;
    DBNavigator1->setPosition(-1, 0);
    m_checked.clear();
    for (QLineEdit *e : { Editcch, Editsm, MaskEditjsz, DBEdit5, DBEdit11, DBEdit7, DBEdit8,
             DBEdit9, DBEdit2, DBEdit3, DBEdit4 })
        e->clear();
    Image1->clear();
    Panel1->setEnabled(false);
    Panel3->setEnabled(false);
    Panel4->setEnabled(false);
    Buttonyes->setEnabled(false);
    Buttonno->setEnabled(false);
    SpeedButtoncz->setEnabled(true);
    SpeedButtonPrint->setEnabled(true);
}

} // namespace lectora
