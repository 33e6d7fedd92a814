#include "circulation/returning_window.h"

#include "circulation/counter_window.h"
#include "platform/database.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/button_menu.h"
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
constexpr int kHelpContext = 94005;

qint64 fineRateOrThrow(const AppState &state)
{
    const std::optional<qint64> rate = readFineRate(state);
    if (!rate)
        throw DbError(
            EngineError::General, QStringLiteral("cqfk is not a valid floating point value"));
    return *rate;
}
} // namespace

Tformtsgdzhs::Tformtsgdzhs(QWidget *parent)
    : CounterWindow(QStringLiteral("Formtsgdzhs"), QStringLiteral("读者还书"), parent)
    , m_service(TDtsgData::instance().tsg(), appState(), fineRateOrThrow(appState()))
    , m_cardReader(std::make_unique<CardReader>(appState()))
{
    setHelpContext(kHelpContext);
    const AppState &state = appState();
    ToolPanel *tools = toolPanel();
    SpeedButtoncz = tools->addButton(QStringLiteral("查证"),
        QIcon::fromTheme(QStringLiteral("contact-new")), QStringLiteral("SpeedButtoncz"));
    SpeedButtonhs = tools->addButton(QStringLiteral("查书"),
        QIcon::fromTheme(QStringLiteral("edit-find")), QStringLiteral("SpeedButtonhs"));
    SpeedButton1 = tools->addButton(QStringLiteral("IC卡还书"),
        QIcon::fromTheme(QStringLiteral("media-flash")), QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("IC卡借书"));
    SpeedButton1->setEnabled(m_cardReader->isOpen());
    addHelpAndCloseButtons(&SpeedButtonHelp, &SpeedButtonClose);
    SpeedButtoncz->setCheckable(true);
    SpeedButtonhs->setCheckable(true);

    Panel3 = new QWidget(this);
    auto *copyForm = new QFormLayout(Panel3);
    Editcch = addBarcodeBox(copyForm, QStringLiteral("Editcch"));
    DBEditssh = addBox(copyForm, QStringLiteral("索书号"), QStringLiteral("DBEditssh"));
    Editsm = addBox(copyForm, QStringLiteral("书  名"), QStringLiteral("Editsm"), Box::Typed);
    DBEditcb = addBox(copyForm, QStringLiteral("出版者"), QStringLiteral("DBEditcb"));
    DBEditjsrq = addBox(copyForm, QStringLiteral("借书日期"), QStringLiteral("DBEditjsrq"));
    DBEdithsrq = addBox(copyForm, QStringLiteral("还书日期"), QStringLiteral("DBEdithsrq"));
    DBEditcq = addBox(copyForm, QStringLiteral("超  期 (天)"), QStringLiteral("DBEditcq"));
    DBEdityfk = addBox(copyForm, QStringLiteral("金  额 (元)"), QStringLiteral("DBEdityfk"));
    DBEdit2 = addBox(copyForm, QStringLiteral("单价"), QStringLiteral("DBEdit2"));

    Panel4 = new QWidget(this);
    QFormLayout *readerForm = makeReaderPanel(Panel4, &Image1);
    maskedit1 = addCardBox(readerForm, QStringLiteral("借书证号"), QStringLiteral("maskedit1"));
    DBEditname = addBox(readerForm, QStringLiteral("姓名"), QStringLiteral("DBEditname"));
    DBEdit3 = addBox(readerForm, QStringLiteral("读者类型"), QStringLiteral("DBEdit3"));
    DBEditbmnm = addBox(readerForm, QStringLiteral("部门"), QStringLiteral("DBEditbmnm"));
    DBEdit1 = addBox(readerForm, QStringLiteral("允许借书 (本)"), QStringLiteral("DBEdit1"));
    Editxyjs = addBox(readerForm, QStringLiteral("现已借书 (本)"), QStringLiteral("Editxyjs"));

    Panel1 = new QWidget(this);
    auto *buttons = new QHBoxLayout(Panel1);
    DBNavigator1 = new RecordNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    buttons->addWidget(DBNavigator1);
    connect(DBNavigator1, &RecordNavigator::moveRequested, this, &Tformtsgdzhs::moveTo);
    addConfirmButtons(Panel1, buttons, QStringLiteral("确定(&Y)"), &Buttonyes, &Buttonno);
    bindKey(Qt::Key_F11, nullptr, [this] { byReader(); });
    bindKey(Qt::Key_F12, nullptr, [this] { byCopy(); });
    bindKey(Qt::Key_Escape, Panel1, [this] { reset(); });

    auto *panels = new QHBoxLayout;
    panels->addWidget(Panel3, 1);
    panels->addWidget(Panel4, 1);
    body()->addLayout(panels);
    body()->addWidget(Panel1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    statusDate = new QLabel(dateText(state.WorkDate), StatusBar1);
    statusDate->setFixedWidth(150);
    statusWork = new QLabel(StatusBar1);
    statusWork->setMinimumWidth(50);
    // Permanent panels: a status message is drawn over the status bar's ordinary
    // panels, so those would be hidden or overlapped by every message.
    StatusBar1->addPermanentWidget(statusWork);
    StatusBar1->addPermanentWidget(statusDate);
    layout()->addWidget(StatusBar1);

    connect(SpeedButtoncz, &QToolButton::clicked, this, &Tformtsgdzhs::byReader);
    connect(SpeedButtonhs, &QToolButton::clicked, this, &Tformtsgdzhs::byCopy);
    connect(SpeedButton1, &QToolButton::clicked, this, &Tformtsgdzhs::readerByIcCard);
    connect(Buttonyes, &QPushButton::clicked, this, &Tformtsgdzhs::returnLoan);
    connect(Buttonno, &QPushButton::clicked, this, &Tformtsgdzhs::reset);
    connect(Editcch, &QLineEdit::returnPressed, this, [this] { Editsm->setFocus(); });
    connect(Editcch, &QLineEdit::editingFinished, this, &Tformtsgdzhs::checkBarcode);
    connect(Editsm, &QLineEdit::returnPressed, this, [this] {
        if (!Buttonyes->isEnabled())
            Buttonno->setFocus();
    });
    connect(Editsm, &QLineEdit::editingFinished, this, &Tformtsgdzhs::checkTitle);
    connect(maskedit1, &QLineEdit::returnPressed, this, &Tformtsgdzhs::checkCard);
    connect(maskedit1, &QLineEdit::editingFinished, this, &Tformtsgdzhs::checkCard);

    PopupMenu1 = addButtonMenu(this, QStringLiteral("PopupMenu1"),
        { { SpeedButtoncz, QStringLiteral("NCZ"), QKeySequence(Qt::Key_F11) },
            { SpeedButtonhs, QStringLiteral("NCS"), QKeySequence(Qt::Key_F12) },
            { SpeedButton1, QStringLiteral("NIC") }, {},
            { SpeedButtonHelp, QStringLiteral("NHELP"), QKeySequence(Qt::Key_F1) },
            { SpeedButtonClose, QStringLiteral("NEXIT") } });

    Panel1->setEnabled(false);
    Panel3->setEnabled(false);
    Panel4->setEnabled(false);
    Buttonyes->setEnabled(false);
    tools->LayoutToolPanel(false);
    resize(760, 460);
}

Tformtsgdzhs::~Tformtsgdzhs()
{
    disconnectChildSignals();
}

void Tformtsgdzhs::byCopy()
{
    m_mode = ReturnMode::ByCopy;
    SpeedButtonhs->setChecked(true);
    SpeedButtoncz->setChecked(false);
    Panel3->setEnabled(true);
    Panel1->setEnabled(true);
    clearLoan();
    m_list.clear();
    m_row = -1;
    m_checked.clear();
    Editcch->clear();
    Editsm->clear();
    Editxyjs->clear();
    Image1->clear();
    DBNavigator1->setPosition(-1, 0);
    Editcch->setFocus();
    StatusBar1->showMessage(QStringLiteral("请输入条码号或书名，按回车继续"));
}

void Tformtsgdzhs::byReader()
{
    m_mode = ReturnMode::ByReader;
    SpeedButtoncz->setChecked(true);
    SpeedButtonhs->setChecked(false);
    Panel4->setEnabled(true);
    Panel1->setEnabled(true);
    maskedit1->setEnabled(true);
    m_checked.clear();
    maskedit1->setFocus();
    StatusBar1->showMessage(QStringLiteral("请输入借书证号，按回车继续"));
}

void Tformtsgdzhs::clearLoan()
{
    for (QLineEdit *e : { DBEditssh, DBEditcb, DBEditjsrq, DBEdithsrq, DBEditcq, DBEdityfk, DBEdit2,
             DBEditname, DBEdit3, DBEditbmnm, DBEdit1 })
        e->clear();
    m_loan = {};
}

void Tformtsgdzhs::show(const ReturnLoan &loan)
{
    m_loan = loan;
    statusWork->setText(QStringLiteral("正在计算费用，请稍候......"));
    DBEditssh->setText(loan.loan.SSH);
    DBEditcb->setText(loan.CBZ);
    DBEditjsrq->setText(dateText(loan.loan.JSDATE));
    DBEdithsrq->setText(dateText(loan.loan.HSDATE));
    DBEditcq->setText(QString::number(loan.charge.days));
    DBEdityfk->setText(moneyText(loan.charge.amount));
    DBEdit2->setText(moneyText(loan.HDFS));
    DBEditname->setText(loan.reader.READNAME);
    DBEdit3->setText(loan.reader.READLX);
    DBEditbmnm->setText(loan.reader.BMNAME);
    DBEdit1->setText(QString::number(loan.LT_SUM));
    Editxyjs->setText(QString::number(loan.openLoanCount));
    Editcch->setText(loan.loan.TXMBH);
    Editsm->setText(loan.loan.TITLE);
    maskedit1->setText(loan.loan.ZJNO);
    showPhoto(Image1, loan.reader.ZP);
    Buttonno->setEnabled(true);
    Buttonyes->setEnabled(true);
    Buttonyes->setFocus();
}

void Tformtsgdzhs::checkBarcode()
{
    const QString typed = Editcch->text().trimmed();
    if (typed.isEmpty() || typed == m_checked || m_mode != ReturnMode::ByCopy)
        return;
    m_checked = typed;
    try {
        const ReturnLoan loan = m_service.lookupByBarcode(typed);
        if (!loan.ok) {
            showMessage(this, loan.message, MessageIcon::Information);
            Editcch->clear();
            m_checked.clear();
            Editcch->setFocus();
            return;
        }
        m_checked = loan.loan.TXMBH;
        show(loan);
    } catch (const DbError &e) {
        showMessage(this, e.text(), MessageIcon::Error);
    }
}

void Tformtsgdzhs::checkTitle()
{
    const QString typed = Editsm->text().trimmed();
    if (typed.isEmpty() || m_mode != ReturnMode::ByCopy
        || (m_loan.ok && typed == m_loan.loan.TITLE))
        return;
    const QList<LoanRecord> loans = m_service.loansByTitle(typed);
    const int row = pickOpenLoan(loans);
    if (row < 0) {
        showMessage(this, QStringLiteral("该书不存在！"), MessageIcon::Information);
        Editsm->setFocus();
        return;
    }
    const ReturnLoan loan = m_service.lookupLoan(
        findOpenLoanOfCopy(TDtsgData::instance().tsg(), loans.at(row).TXMBH));
    if (!loan.ok) {
        showMessage(this, loan.message, MessageIcon::Information);
        Editsm->setFocus();
        return;
    }
    m_checked = loan.loan.TXMBH;
    show(loan);
}

void Tformtsgdzhs::checkCard()
{
    const QString typed = maskedit1->text().trimmed();
    if (typed.isEmpty() || typed == m_checked || m_mode != ReturnMode::ByReader)
        return;
    m_checked = typed;
    try {
        const auto found = m_service.lookupReader(typed);
        if (!found.reader.found) {
            showMessage(this, found.message, MessageIcon::Information);
            maskedit1->clear();
            m_checked.clear();
            maskedit1->setFocus();
            return;
        }
        maskedit1->setText(found.card);
        m_checked = found.card;
        if (!found.ok) {
            showMessage(this, found.message, MessageIcon::Information);
            reset();
            return;
        }
        m_card = found.card;
        m_list = found.loans;
        moveTo(0);
        maskedit1->setEnabled(false);
    } catch (const DbError &e) {
        showMessage(this, e.text(), MessageIcon::Error);
    }
}

void Tformtsgdzhs::readerByIcCard()
{
    const QString card = icCardHolder(*m_cardReader);
    if (card.isEmpty()) {
        maskedit1->clear();
        return;
    }
    // His card number, then on as if it had been typed in reader mode.
    byReader();
    maskedit1->setText(card);
    checkCard();
}

void Tformtsgdzhs::moveTo(int row)
{
    if (m_list.isEmpty())
        return;
    m_row = qBound(0, row, int(m_list.size()) - 1);
    DBNavigator1->setPosition(m_row, int(m_list.size()));
    show(m_service.lookupLoan(findLoan(TDtsgData::instance().tsg(), m_list.at(m_row).LTSJH)));
}

void Tformtsgdzhs::returnLoan()
{
    if (!m_loan.ok)
        return;
    try {
        const ReturnOutcome outcome = m_service.returnLoan(m_loan.loan.LTSJH, m_mode, this);
        if (!outcome.status.isEmpty())
            StatusBar1->showMessage(outcome.status);
        if (m_mode == ReturnMode::ByCopy) {
            if (!outcome.done)
                return;
            Buttonyes->setEnabled(false);
            clearLoan();
            Editxyjs->setText(QString::number(outcome.openLoanCount));
            m_checked.clear();
            Editcch->clear();
            maskedit1->clear();
            Editsm->clear();
            Editcch->setFocus();
            return;
        }
        // By reader: stay on him and move to his next open loan.
        m_list = openLoansOfReader(TDtsgData::instance().tsg(), m_card);
        Editxyjs->setText(QString::number(m_list.size()));
        if (m_list.isEmpty()) {
            DBNavigator1->setPosition(-1, 0);
            clearLoan();
            Editcch->clear();
            Editsm->clear();
            Buttonyes->setEnabled(false);
            return;
        }
        moveTo(qMin(m_row, int(m_list.size()) - 1));
    } catch (const DbError &e) {
        showMessage(this, e.text(), MessageIcon::Error);
    }
}

void Tformtsgdzhs::reset()
{
    Panel1->setEnabled(false);
    Panel3->setEnabled(false);
    Panel4->setEnabled(false);
    clearLoan();
    m_list.clear();
    m_row = -1;
    DBNavigator1->setPosition(-1, 0);
    m_checked.clear();
    Editcch->clear();
    Editsm->clear();
    Editxyjs->clear();
    maskedit1->clear();
    Image1->clear();
    Buttonyes->setEnabled(false);
    SpeedButtoncz->setChecked(false);
    SpeedButtonhs->setChecked(false);
}

} // namespace lectora
