#include "circulation/lending_window.h"

#include "circulation/circulation_list_dialog.h"

#include "circulation/ic_card_counter.h"

#include "platform/database.h"
#include "platform/engine_guard.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/data_module.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {
constexpr int kHelpContext = 94004;

QStandardItemModel *rowsModel(
    const QStringList &headers, const QList<QStringList> &rows, QObject *parent)
{
    auto *model = new QStandardItemModel(int(rows.size()), int(headers.size()), parent);
    model->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headers.size(); ++c)
            model->setItem(r, c, new QStandardItem(rows.at(r).value(c)));
    return model;
}
} // namespace

Tformtsgdzjs::Tformtsgdzjs(QWidget *parent)
    : CounterWindow(QStringLiteral("Formtsgdzjs"), QStringLiteral("读者借书"), parent)
    , m_service(TDtsgData::instance().tsg(), appState())
    , m_cardReader(std::make_unique<CardReader>(appState()))
{
    setHelpContext(kHelpContext);
    ToolPanel *tools = toolPanel();
    SpeedButtonjs = tools->addButton(QStringLiteral("借书"),
        QIcon::fromTheme(QStringLiteral("go-next")), QStringLiteral("SpeedButtonjs"));
    SpeedButtonicjs = tools->addButton(QStringLiteral("IC卡借书"),
        QIcon::fromTheme(QStringLiteral("media-flash")), QStringLiteral("SpeedButtonicjs"));
    SpeedButtonbwinfo = tools->addButton(QStringLiteral("信息"),
        QIcon::fromTheme(QStringLiteral("document-properties")),
        QStringLiteral("SpeedButtonbwinfo"));
    SpeedButtonbwinfo->setToolTip(QStringLiteral("读者借书清单"));
    SpeedButtonmyinfo = tools->addButton(QStringLiteral("费用"),
        QIcon::fromTheme(QStringLiteral("accessories-calculator")),
        QStringLiteral("SpeedButtonmyinfo"));
    addHelpAndCloseButtons(&SpeedButtonHelp, &SpeedButtonClose);
    SpeedButtonicjs->setEnabled(m_cardReader->isOpen());

    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    QFormLayout *readerForm = makeReaderPanel(Panel4, &Image1);
    Editjszh = addCardBox(readerForm, QStringLiteral("证件号码"), QStringLiteral("Editjszh"));
    DBEdit1 = addBox(readerForm, QStringLiteral("姓名"), QStringLiteral("DBEdit1"));
    DBEdit2 = addBox(readerForm, QStringLiteral("类别"), QStringLiteral("DBEdit2"));
    DBEdit3 = addBox(readerForm, QStringLiteral("部门"), QStringLiteral("DBEdit3"));
    DBEdit4 = box(Panel4, QStringLiteral("DBEdit4"));
    Editjsbs = box(Panel4, QStringLiteral("Editjsbs"));
    auto *counts = new QHBoxLayout;
    counts->addWidget(DBEdit4);
    counts->addWidget(new QLabel(QStringLiteral("本"), Panel4));
    counts->addWidget(new QLabel(QStringLiteral("现已借书"), Panel4));
    counts->addWidget(Editjsbs);
    counts->addWidget(new QLabel(QStringLiteral("本"), Panel4));
    readerForm->addRow(QStringLiteral("允许借书"), counts);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *copyForm = new QFormLayout(Panel3);
    Editcch = addBarcodeBox(copyForm, QStringLiteral("Editcch"));
    Edittstm = addBox(copyForm, QStringLiteral("书名"), QStringLiteral("Edittstm"), Box::Typed);
    DBEdit5 = addBox(copyForm, QStringLiteral("索书号"), QStringLiteral("DBEdit5"));
    DBEdit11 = addBox(copyForm, QStringLiteral("借书日期"), QStringLiteral("DBEdit11"));
    DBEdit7 = addBox(copyForm, QStringLiteral("应还日期"), QStringLiteral("DBEdit7"));
    DBEdit8 = addBox(copyForm, QStringLiteral("图书分类"), QStringLiteral("DBEdit8"));
    DBEdit9 = addBox(copyForm, QStringLiteral("馆藏总数"), QStringLiteral("DBEdit9"));
    DBEdit6 = addBox(copyForm, QStringLiteral("出版者"), QStringLiteral("DBEdit6"));

    auto *buttons = new QHBoxLayout;
    addConfirmButtons(this, buttons, QStringLiteral("确定(&Y)"), &Buttonyes, &Buttonno);
    bindKey(Qt::Key_F5, SpeedButtonjs, [this] { startReader(); });
    bindKey(Qt::Key_F6, SpeedButtonicjs, [this] { readerByIcCard(); });
    bindKey(Qt::Key_Escape, Buttonno, [this] { reset(); });

    body()->addWidget(Panel4);
    body()->addWidget(Panel3);
    body()->addLayout(buttons);
    StatusBar1 = makeStatusPanels(this, 0).bar;
    layout()->addWidget(StatusBar1);

    connect(SpeedButtonjs, &QToolButton::clicked, this, &Tformtsgdzjs::startReader);
    connect(SpeedButtonicjs, &QToolButton::clicked, this, &Tformtsgdzjs::readerByIcCard);
    connect(SpeedButtonbwinfo, &QToolButton::clicked, this, &Tformtsgdzjs::listLoans);
    connect(SpeedButtonmyinfo, &QToolButton::clicked, this, &Tformtsgdzjs::listFees);
    connect(Buttonyes, &QPushButton::clicked, this, &Tformtsgdzjs::recordLoan);
    connect(Buttonno, &QPushButton::clicked, this, &Tformtsgdzjs::reset);
    // Enter ends each scan: the card, then the barcode; the checks run when a field is left.
    connect(Editjszh, &QLineEdit::returnPressed, this, [this] {
        Panel3->setEnabled(true);
        Edittstm->clear();
        checkReader();
    });
    connect(Editjszh, &QLineEdit::editingFinished, this, &Tformtsgdzjs::checkReader);
    // Tab ends a card too, even when no other field can take the focus (the copy panel
    // is disabled until a reader is accepted), which would leave the field unchecked.
    Editjszh->installEventFilter(this);
    connect(Editcch, &QLineEdit::returnPressed, this, [this] {
        Panel3->setEnabled(true);
        if (Editcch->text().isEmpty())
            Edittstm->clear();
        Edittstm->setFocus();
    });
    connect(Editcch, &QLineEdit::editingFinished, this, &Tformtsgdzjs::checkBarcode);
    connect(Editcch, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.trimmed().size() == appState().BarcodeLength) {
            DBEdit11->setText(dateText(appState().WorkDate));
            DBEdit7->clear();
        }
    });
    connect(Edittstm, &QLineEdit::returnPressed, this, [this] {
        Panel3->setEnabled(true);
        Buttonno->setEnabled(true);
        if (!Buttonyes->isEnabled())
            Buttonno->setFocus();
    });
    connect(Edittstm, &QLineEdit::editingFinished, this, &Tformtsgdzjs::checkTitle);

    SpeedButtonbwinfo->setEnabled(false);
    SpeedButtonmyinfo->setEnabled(false);
    Panel4->setEnabled(false);
    Panel3->setEnabled(false);
    Buttonyes->setEnabled(false);
    Buttonno->setEnabled(false);
    tools->LayoutToolPanel(false);
    resize(560, 560);
}

Tformtsgdzjs::~Tformtsgdzjs()
{
    disconnectChildSignals();
}

bool Tformtsgdzjs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Editjszh && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            checkReader();
    }
    return CounterWindow::eventFilter(watched, event);
}

void Tformtsgdzjs::startReader()
{
    SpeedButtonbwinfo->setEnabled(false);
    SpeedButtonmyinfo->setEnabled(false);
    Image1->clear();
    Panel4->setEnabled(true);
    showReader(false);
    m_reader = {};
    m_checkedCard.clear();
    Editjszh->clear();
    Editjszh->setEnabled(true);
    Editjszh->setFocus();
}

void Tformtsgdzjs::readerByIcCard()
{
    const QString cardNumber = m_cardReader->readCard(this);
    if (cardNumber == QLatin1String("0"))
        return; // no usable card; the operator has been told why
    LendingReader reader;
    try {
        reader = lendingReaderByIcCard(TDtsgData::instance().tsg(), cardNumber);
    } catch (const DbError &e) {
        showMessage(this, e.text(), MessageIcon::Error);
        return;
    }
    using Refusal = LendingReader::Refusal;
    if (!reader.ok && reader.refusal != Refusal::OverLimit) {
        showMessage(this, reader.message, MessageIcon::Information);
        return;
    }
    m_reader = reader;
    m_copy = {};
    m_checkedBarcode.clear();
    Editjszh->setText(m_reader.card);
    m_checkedCard = m_reader.card;
    Editjsbs->setText(QString::number(m_reader.openLoanCount));
    showReader(true);
    if (!m_reader.ok) {
        // Already at his total limit: back to idle.
        showMessage(this, m_reader.message, MessageIcon::Information);
        backToIdle();
        return;
    }
    Panel3->setEnabled(true);
    Editcch->setFocus();
}

void Tformtsgdzjs::backToIdle()
{
    Buttonyes->setEnabled(false);
    Buttonno->setEnabled(false);
    Panel3->setEnabled(false);
    Panel4->setEnabled(false);
    m_reader = {};
    m_checkedCard.clear();
    showReader(false);
    Editjsbs->clear();
    Editjszh->clear();
    Editcch->clear();
}

void Tformtsgdzjs::showReader(bool shown)
{
    DBEdit1->setText(shown ? m_reader.reader.READNAME : QString());
    DBEdit2->setText(shown ? m_reader.reader.READLX : QString());
    DBEdit3->setText(shown ? m_reader.reader.BMNAME : QString());
    DBEdit4->setText(shown ? QString::number(m_reader.type.LT_SUM) : QString());
    showPhoto(Image1, shown ? m_reader.reader.ZP : QByteArray());
}

void Tformtsgdzjs::checkReader()
{
    const QString typed = Editjszh->text().trimmed();
    if (typed.isEmpty() || typed == m_checkedCard)
        return;
    m_checkedCard = typed;
    try {
        m_reader = m_service.checkReader(typed);
    } catch (const DbError &e) {
        showMessage(this, e.text(), MessageIcon::Error);
        return;
    }
    Editjszh->setText(m_reader.card);
    m_checkedCard = m_reader.card;
    if (!m_reader.ok) {
        using Refusal = LendingReader::Refusal;
        showMessage(this, m_reader.message, MessageIcon::Information);
        if (m_reader.refusal == Refusal::OverLimit) {
            // Over the total limit: back to idle.
            Buttonyes->setEnabled(false);
            Buttonno->setEnabled(false);
            Panel3->setEnabled(false);
            Panel4->setEnabled(false);
            showReader(false);
            Editjsbs->clear();
            Editjszh->clear();
            Editcch->clear();
        } else if (m_reader.refusal != Refusal::Expired) {
            // Unknown or lost cards are cleared for the next scan; an expired card stays.
            Editjszh->clear();
            m_checkedCard.clear();
            Editjszh->setFocus();
        }
        return;
    }
    Editjsbs->setText(QString::number(m_reader.openLoanCount));
    showReader(true);
    Panel3->setEnabled(true);
    Editcch->setFocus();
    SpeedButtonbwinfo->setEnabled(true);
    SpeedButtonmyinfo->setEnabled(true);
    Buttonno->setEnabled(true);
}

void Tformtsgdzjs::showCopy(const LendingCopy &copy)
{
    Edittstm->setText(copy.copy.TITLE);
    DBEdit5->setText(copy.copy.SSH);
    DBEdit8->setText(copy.copy.FLH);
    DBEdit9->setText(QString::number(copy.copy.FBS));
    DBEdit6->setText(copy.copy.CBZ);
    DBEdit11->setText(dateText(copy.lendDate));
    DBEdit7->setText(dateText(copy.dueDate));
}

void Tformtsgdzjs::clearCopy()
{
    for (QLineEdit *box : { DBEdit5, DBEdit11, DBEdit7, DBEdit8, DBEdit9, DBEdit6 })
        box->clear();
}

void Tformtsgdzjs::refuseCopy(const QString &message, QLineEdit *focus)
{
    showMessage(this, message, MessageIcon::Information);
    Buttonyes->setEnabled(false);
    focus->clear();
    if (message == kClassLimitReached) {
        Editcch->clear();
        Edittstm->clear();
    }
    m_checkedBarcode.clear();
    focus->setFocus();
    Buttonno->setEnabled(true);
    clearCopy();
    m_copy = {};
}

void Tformtsgdzjs::checkBarcode()
{
    const QString typed = Editcch->text().trimmed();
    if (typed.isEmpty() || typed == m_checkedBarcode || !m_reader.ok)
        return;
    try {
        m_copy = m_service.checkCopy(m_reader, typed);
    } catch (const DbError &e) {
        showMessage(this, e.text(), MessageIcon::Error);
        return;
    }
    Editcch->setText(m_copy.barcode);
    m_checkedBarcode = m_copy.barcode;
    if (!m_copy.ok) {
        refuseCopy(m_copy.message, Editcch);
        return;
    }
    showCopy(m_copy);
    Buttonyes->setEnabled(true);
    Buttonno->setEnabled(true);
    Buttonyes->setFocus();
}

void Tformtsgdzjs::checkTitle()
{
    const QString typed = Edittstm->text().trimmed();
    if (typed.isEmpty() || !m_reader.ok || (m_copy.ok && typed == m_copy.copy.TITLE))
        return;
    QList<TitlePick> picks;
    try {
        picks = m_service.titlePicks(typed);
    } catch (const DbError &e) {
        showMessage(this, e.text(), MessageIcon::Error);
        return;
    }
    QList<QStringList> rows;
    for (const TitlePick &p : picks)
        rows << QStringList { p.TITLE, p.DYZRZ, p.TXMBH };
    CirculationListDialog pick(QStringLiteral("Formtsgdzjs_zsm"), QStringLiteral("请选择..."),
        rowsModel({ QStringLiteral("书名"), QStringLiteral("作者"), QStringLiteral("登记号") },
            rows, this),
        this);
    Interaction::current().exec(pick);
    const int row = pick.currentRow();
    if (row < 0) {
        showMessage(
            this, QStringLiteral("该书不存在或已借出，不能借出！"), MessageIcon::Information);
        Buttonyes->setEnabled(false);
        Edittstm->clear();
        Edittstm->setFocus();
        Buttonno->setEnabled(true);
        return;
    }
    if (!guardEngine(this, [&] { m_copy = m_service.checkCopy(m_reader, picks.at(row).TXMBH); }))
        return;
    if (!m_copy.ok) {
        refuseCopy(m_copy.message, Edittstm);
        return;
    }
    Editcch->setText(m_copy.barcode);
    m_checkedBarcode = m_copy.barcode;
    showCopy(m_copy);
    Buttonyes->setEnabled(true);
    Buttonno->setEnabled(true);
    Buttonyes->setFocus();
}

void Tformtsgdzjs::recordLoan()
{
    if (!m_copy.ok || !m_reader.ok)
        return;
    LendOutcome outcome;
    try {
        outcome = m_service.lend(m_reader, m_copy);
    } catch (const DbError &e) {
        showMessage(this, e.text(), MessageIcon::Error);
        return;
    }
    if (outcome.blockedByFees) {
        showMessage(this, outcome.message, MessageIcon::Information);
        return;
    }
    StatusBar1->showMessage(outcome.status);
    if (!outcome.ok)
        return;
    Editjsbs->setText(QString::number(m_reader.openLoanCount));
    Buttonyes->setEnabled(false);
    m_copy = {};
    m_checkedBarcode.clear();
    Editcch->clear();
    Editcch->setFocus();
    showMessage(this, outcome.message, MessageIcon::Information);
    if (outcome.limitReached) {
        backToIdle();
        Edittstm->clear();
        clearCopy();
        return;
    }
    Edittstm->clear();
    clearCopy();
    Editcch->setFocus();
}

void Tformtsgdzjs::reset()
{
    SpeedButtonbwinfo->setEnabled(false);
    SpeedButtonmyinfo->setEnabled(false);
    Buttonyes->setEnabled(false);
    Buttonno->setEnabled(false);
    Panel3->setEnabled(false);
    Panel4->setEnabled(false);
    m_reader = {};
    m_copy = {};
    m_checkedCard.clear();
    m_checkedBarcode.clear();
    showReader(false);
    clearCopy();
    Editjszh->clear();
    Editjsbs->clear();
    Editcch->clear();
    Edittstm->clear();
}

void Tformtsgdzjs::listLoans()
{
    if (m_reader.card.isEmpty())
        return;
    QList<QStringList> rows;
    for (const LoanRecord &l : openLoansOfReader(TDtsgData::instance().tsg(), m_reader.card))
        rows << QStringList { l.TXMBH, l.SSH, l.TITLE, dateText(l.JSDATE), dateText(l.YHDATE),
            l.TSFLH };
    CirculationListDialog list(QStringLiteral("Formtsgdzjsxx"), QStringLiteral("借书信息"),
        rowsModel({ QStringLiteral("条码号"), QStringLiteral("索书号"), QStringLiteral("书名"),
                      QStringLiteral("借书日期"), QStringLiteral("应还日期"),
                      QStringLiteral("图书分类号") },
            rows, this),
        this);
    Interaction::current().exec(list);
}

void Tformtsgdzjs::listFees()
{
    auto *model = new QSqlQueryModel(this);
    // A data model needs a query it can scroll back in.
    QSqlQuery query(TDtsgData::instance().tsg());
    query.prepare(
        QStringLiteral("SELECT ZJNO, DZXM, JSRQ, FKRQ, CQTS, FKJE, TXMBH, TITLE FROM TSG_DZFK "
                       "WHERE ZJNO = ? AND PAYED = '0'"));
    query.addBindValue(Editjszh->text());
    if (!query.exec()) {
        showMessage(this, query.lastError().text(), MessageIcon::Error);
        return;
    }
    model->setQuery(std::move(query));
    const QStringList headers { QStringLiteral("借书证号"), QStringLiteral("姓名"),
        QStringLiteral("借书日期"), QStringLiteral("还书日期"), QStringLiteral("超期天数"),
        QStringLiteral("金额"), QStringLiteral("条码"), QStringLiteral("正题名") };
    for (int c = 0; c < headers.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, headers.at(c));
    CirculationListDialog list(
        QStringLiteral("Formtsgdzjsfy"), QStringLiteral("借阅费用信息"), model, this);
    Interaction::current().exec(list);
}

} // namespace lectora
