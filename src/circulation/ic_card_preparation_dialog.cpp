/*
 * Lets the operator prepare blank IC cards, starting from a chosen card number. The constructor
 * lays out the number box, the start and close buttons and a read-only note. It also seeds the
 * number box from nextCardNumber, capped at kLastCardNumber. Start hands the database, reader
 * handle, reader type and codes to an IcCardPreparation, together with a callback that waits for a
 * card through IcCardWaitDialog. The number that run() returns becomes the next start number.
 */
#include "circulation/ic_card_preparation_dialog.h"

#include "circulation/ic_card_management.h"
#include "circulation/ic_card_wait_prompt.h"
#include "platform/interaction.h"
#include "shell/guarded_action.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace lectora {

IcCardPreparationDialog::IcCardPreparationDialog(
    QSqlDatabase db, int handle, int readerType, const IcCardCodes &codes, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_handle(handle)
    , m_type(readerType)
    , m_codes(codes)
{
    setObjectName(QStringLiteral("Formtsgickglcshick"));
    setWindowTitle(QStringLiteral("初始化IC卡"));
    Label1 = new QLabel(QStringLiteral("起始卡号："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // The box only takes 1 to kLastCardNumber, so a start number outside that range cannot be
    // entered.
    SpinEdit1->setRange(1, kLastCardNumber);
    Button1 = new QPushButton(QStringLiteral("开始"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("关闭"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(
        QStringList { QStringLiteral("  功能："), QStringLiteral("      1、对白卡处理"),
            QStringLiteral("      2、写本系统特"), QStringLiteral("定的信息"), QStringLiteral(" "),
            QStringLiteral("注：只支持迪科读写器"), QStringLiteral("和深圳明华读写器") }
            .join(QLatin1Char('\n')));
    Memo1->setFixedWidth(170);
    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(SpinEdit1, 0, 1);
    layout->addWidget(Button1, 1, 0);
    layout->addWidget(Button2, 1, 1);
    layout->addWidget(Memo1, 0, 2, 3, 1);
    layout->setRowStretch(2, 1);
    onAction(Button1, &QPushButton::clicked, this, &IcCardPreparationDialog::start);
    onAction(Button2, &QPushButton::clicked, this, &QDialog::accept);

    // The next free number is capped so that, once numbers run past the last one, the box shows
    // kLastCardNumber rather than a value it cannot hold.
    SpinEdit1->setValue(qMin(nextCardNumber(db), kLastCardNumber));
    setFixedSize(360, 170);
}

void IcCardPreparationDialog::start()
{
    IcCardPreparation preparation(m_db, m_handle, m_type, m_codes, [this] {
        // A new prompt is made for each call, so its ready and cancelled flags start false every
        // time.
        IcCardWaitDialog prompt(m_handle, m_type, this);
        // Closed by other means than a look for the card, the prompt counts as cancelled.
        if (Interaction::current().exec(prompt) != QDialog::Accepted || prompt.cancelled())
            return CardWait::Cancelled;
        // An accepted prompt has made exactly one look: Ready if the card answered, otherwise
        // NotYet, which leaves it to the preparation to ask again.
        return prompt.ready() ? CardWait::Ready : CardWait::NotYet;
    });
    // The returned number, capped like the seed above, becomes the start for the next run.
    SpinEdit1->setValue(qMin(preparation.run(SpinEdit1->value(), this), kLastCardNumber));
}

} // namespace lectora
