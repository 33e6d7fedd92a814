#include "circulation/ic_card_management.h"

#include "circulation/circulation_records.h"
#include "circulation/ic_card.h"
#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"

#include <QApplication>

namespace lectora {

namespace {
const QString kIcCardManagementOk = QStringLiteral("0");

bool fail(QWidget *parent, const QString &message)
{
    showMessage(parent, message, MessageIcon::Information);
    return false;
}
} // namespace

QString cardNumberText(int number)
{
    return QStringLiteral("0") + QString::number(number).rightJustified(5, QLatin1Char('0'));
}

int nextCardNumber(QSqlDatabase db)
{
    const QVariant highest = scalar(db, QStringLiteral("select max(CARDNO) CARDNO from CARDNO"));
    if (!highest.isValid() || highest.isNull())
        return 1;
    return highest.toString().toInt() + 1;
}

bool isCardNumberUsed(QSqlDatabase db, const QString &cardNumber)
{
    return scalar(db, QStringLiteral("select count(CARDNO) CARDNO from CARDNO where CARDNO = ?"),
               { cardNumber })
               .toInt()
        > 0;
}

IcCardPreparation::IcCardPreparation(QSqlDatabase db, int handle, int readerType,
    const IcCardCodes &codes, std::function<CardWait()> waitForCard)
    : m_db(db)
    , m_handle(handle)
    , m_type(readerType)
    , m_codes(codes)
    , m_waitForCard(std::move(waitForCard))
{ }

QString IcCardPreparation::setupRefusal() const
{
    // There is no built-in factory code or card key: without the library's own codes,
    // of the right lengths, no card is touched.
    if (!isFactoryCode(m_codes.CCPASS) || !isIssueCode(m_codes.FXDM) || !isCardKey(m_codes.FHMY))
        return QStringLiteral(
            "请先在“密码”中设置出厂密码（6位十六进制数）、发行代码（8位数字）和密钥（8位数字）！");
    return {};
}

int IcCardPreparation::run(int start, QWidget *parent)
{
    if (const QString refusal = setupRefusal(); !refusal.isEmpty()) {
        showMessage(parent, refusal, MessageIcon::Information);
        return start;
    }
    int number = start;
    while (number <= kLastCardNumber) {
        const QString cardNumber = cardNumberText(number);
        if (isCardNumberUsed(m_db, cardNumber)) {
            showMessage(parent,
                QStringLiteral("卡号") + cardNumber
                    + QStringLiteral("已被使用，请更改卡号后重新开始！"),
                MessageIcon::Information);
            break;
        }
        // The number is recorded before the card is written: a number that cannot be
        // recorded is never put on a card, so no later run can give it out again.
        withLeadOnFailure(QStringLiteral("卡号%1不能记为已用，没有写卡：").arg(cardNumber), [&] {
            execSql(m_db, QStringLiteral("insert into CARDNO (CARDNO) values (?)"), { cardNumber });
        });
        if (!prepareOne(cardNumber, parent)) {
            withLeadOnFailure(
                QStringLiteral("卡号%1没有写入卡中，但仍记为已用：").arg(cardNumber), [&] {
                    execSql(m_db, QStringLiteral("delete from CARDNO where CARDNO = ?"),
                        { cardNumber });
                });
            showMessage(parent, QStringLiteral("初始化失败！"), MessageIcon::Information);
            break;
        }
        ++number;
    }
    return number;
}

bool IcCardPreparation::prepareOne(const QString &cardNumber, QWidget *parent)
{
    while (CheckCardPresent(m_handle, m_type) != kIcCardManagementOk) {
        const CardWait wait = m_waitForCard ? m_waitForCard() : CardWait::Cancelled;
        if (wait == CardWait::Cancelled)
            return false;
        if (wait == CardWait::Ready)
            break;
    }
    // A card that already carries this library's issue code is prepared: it is refused
    // before its security code is tried, so no attempt of its error counter is spent.
    if (ReadAreaCode(m_handle, m_type).compare(m_codes.FXDM, Qt::CaseInsensitive) == 0)
        return fail(parent, QStringLiteral("此卡已经初始化，请换一张卡！"));
    if (VerifyCardPassword(m_handle, m_codes.CCPASS.toUpper(), m_type) != kIcCardManagementOk)
        return fail(parent, QStringLiteral("检查密码失败！"));
    const QString record = m_codes.FXDM + QStringLiteral("00") + cardNumber;
    showMessage(parent, record, MessageIcon::None, QApplication::applicationName());
    if (WriteIssueData(m_handle, record, m_type) != kIcCardManagementOk)
        return fail(parent, QStringLiteral("写发行代码失败！"));
    if (ChangeCardPassword(m_handle, m_codes.FHMY, m_type) != kIcCardManagementOk)
        return fail(parent, QStringLiteral("密码修改失败！"));
    return true;
}

IcIssueOutcome issueIcCard(QSqlDatabase db, const QString &readerCard, const QString &cardNumber)
{
    IcIssueOutcome outcome;
    // One card, one reader: a card number another reader holds is not given twice.
    QSqlQuery holder = execSql(db,
        QStringLiteral("SELECT READNAME FROM TSG_READER WHERE UPPER(ICPASS) = UPPER(?) "
                       "AND ZJNO <> ? ORDER BY Mey"),
        { cardNumber, readerCard });
    if (holder.next()) {
        outcome.message = QStringLiteral("该卡已发行给读者“")
            + holder.value(QStringLiteral("READNAME")).toString()
            + QStringLiteral("”，请换一张卡！");
        return outcome;
    }
    execSql(db, QStringLiteral("UPDATE TSG_READER SET ICPASS = ? WHERE ZJNO = ?"),
        { textValue(cardNumber), readerCard });
    outcome.ok = true;
    outcome.message = QStringLiteral("发行成功，请拔卡，准备制作下一张卡！");
    return outcome;
}

} // namespace lectora
