/*
 * Shows a frameless prompt asking for an IC card. Showing it starts a repeating timer, and the
 * first tick comes kInterval after the prompt appears. That tick runs lookForCard, which stops the
 * timer, records whether CheckCardPresent answered "0" and accepts, so each showing makes at most
 * one look. Esc stops the timer, marks the prompt cancelled and rejects.
 */
#include "circulation/ic_card_wait_prompt.h"

#include "circulation/ic_card.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace lectora {

IcCardWaitDialog::IcCardWaitDialog(int handle, int readerType, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_handle(handle)
    , m_type(readerType)
{
    setObjectName(QStringLiteral("FormICKQUERYSTATION"));
    Label1 = new QLabel(QStringLiteral("请插入IC卡，按Esc取消操作！"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(Label1);
    setStyleSheet(QStringLiteral("QDialog { border: 1px solid palette(dark); }"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kInterval);
    connect(Timer1, &QTimer::timeout, this, &IcCardWaitDialog::lookForCard);
}

void IcCardWaitDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Timer1->start();
}

void IcCardWaitDialog::lookForCard()
{
    // Stopping first keeps the repeating timer from ticking again while the dialog closes.
    Timer1->stop();
    m_ready = CheckCardPresent(m_handle, m_type) == QLatin1String("0");
    accept();
}

void IcCardWaitDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Timer1->stop();
        m_cancelled = true;
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lectora
