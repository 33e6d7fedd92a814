#include "circulation/ic_card.h"

#include "circulation/circulation_records.h"
#include "circulation/ic_card_codes.h"
#include "platform/icreader/card_reader_calls.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"

#include <array>

namespace lectora {

namespace {
const QString kIcCardOk = QStringLiteral("0");
const QString kFailed = QStringLiteral("x");
constexpr int kParallelBase = 888; // the parallel port's base address, 0x378

// Card layout: the issue code (4 bytes) at 8, the card number (3 bytes) at 13.
constexpr int kIssueAddress = 8;
constexpr int kIssueBytes = 4;
constexpr int kNumberAddress = 13;
constexpr int kNumberBytes = 3;
constexpr int kRecordDigits = 16;
constexpr int kCodeBytes = 3;
constexpr int kSle4442 = 13; // card type of the type-1 library
constexpr int kCardMode = 18;
constexpr int kSecretZone = 2;

QString result(bool ok)
{
    return ok ? kIcCardOk : kFailed;
}

bool isMwicFamily(int type)
{
    return type == ReaderTypes::Mwic || type == ReaderTypes::Syic;
}

// Read buffers are zero-filled first; the text read ends at the first zero.
template <std::size_t N> QString bufferText(const std::array<char, N> &buffer)
{
    return QString::fromLatin1(buffer.data(), qstrnlen(buffer.data(), N));
}

// Reads `bytes` bytes at `address` with the library of `type`.
QString readCard(int handle, int type, int address, int bytes)
{
    std::array<char, 2 * 5 + 1> buffer {}; // room for the longest read and its zero
    switch (type) {
    case ReaderTypes::Mwic:
        lectora_mwic_srd_4442(handle, address, bytes, buffer.data());
        break;
    case ReaderTypes::Syic:
        lectora_syic_srd_4442(handle, address, bytes, buffer.data());
        break;
    case ReaderTypes::Icbala:
        lectora_icbala_sel_card(kSle4442);
        lectora_icbala_sel_page(0);
        if (address == kNumberAddress)
            lectora_icbala_sel_page(0);
        lectora_icbala_rd_card(kCardMode, 0, address, bytes, buffer.data());
        break;
    case ReaderTypes::Hnic:
        lectora_hnic_ic_read(handle, buffer.data(), address, bytes);
        break;
    default:
        return kFailed;
    }
    return bufferText(buffer);
}
} // namespace

int OpenReader(int Port, int Baud, int ReaderType)
{
    const bool parallel = Port == kParallelReaderPort;
    switch (ReaderType) {
    case ReaderTypes::Mwic: {
        const int handle = parallel ? lectora_mwic_auto_init(kParallelBase, 0)
                                    : lectora_mwic_auto_init(Port, Baud);
        return handle > 0 ? handle : -1;
    }
    case ReaderTypes::Syic: {
        const int handle = parallel ? lectora_syic_auto_init(kParallelBase, 0)
                                    : lectora_syic_auto_init(Port, kReaderBaud);
        return handle > 0 ? handle : -1;
    }
    case ReaderTypes::Icbala: {
        if (parallel)
            return -1;
        const int handle = lectora_icbala_link_com(Port);
        return handle >= 0 ? handle : -1;
    }
    case ReaderTypes::Hnic: {
        if (parallel)
            return -1;
        const int handle = lectora_hnic_com_select_port(Port);
        return handle >= 0 ? handle : -1;
    }
    default:
        return -1;
    }
}

int CloseReader(int Port, int Handle, int ReaderType)
{
    switch (ReaderType) {
    case ReaderTypes::Mwic:
        lectora_mwic_ic_exit(Handle);
        break;
    case ReaderTypes::Syic:
        lectora_syic_ic_exit(Handle);
        break;
    case ReaderTypes::Icbala:
        lectora_icbala_unlink_com(Port);
        break;
    case ReaderTypes::Hnic:
        lectora_hnic_icc_power_off(Port);
        break;
    default:
        break;
    }
    return 0;
}

QString CheckCardPresent(int Handle, int ReaderType)
{
    std::array<char, 16> status {};
    switch (ReaderType) {
    case ReaderTypes::Mwic:
    case ReaderTypes::Syic: {
        const bool mwic = ReaderType == ReaderTypes::Mwic;
        if ((mwic ? lectora_mwic_turn_on(Handle) : lectora_syic_turn_on(Handle)) != 0)
            return kFailed;
        if ((mwic ? lectora_mwic_get_status(Handle, status.data())
                  : lectora_syic_get_status(Handle, status.data()))
            == 0)
            return kIcCardOk;
        return result(bufferText(status) == QLatin1String("1"));
    }
    case ReaderTypes::Icbala:
        if (lectora_icbala_power_on() != 0)
            return kFailed;
        if (lectora_icbala_inq_status(status.data()) == 0)
            return kIcCardOk;
        return result(bufferText(status).mid(6, 2) == QLatin1String("00"));
    case ReaderTypes::Hnic:
        return result(
            lectora_hnic_icc_power_on(Handle) == 0 && lectora_hnic_icc_testcard(Handle) == 0);
    default:
        return kFailed;
    }
}

QString VerifyCardPassword(int Handle, const QString &Code, int ReaderType)
{
    const QByteArray code = Code.toLatin1();
    switch (ReaderType) {
    case ReaderTypes::Mwic:
        return result(lectora_mwic_csc_4442(Handle, kCodeBytes, code.constData()) == 0);
    case ReaderTypes::Syic:
        return result(lectora_syic_csc_4442(Handle, kCodeBytes, code.constData()) == 0);
    case ReaderTypes::Icbala:
        return result(lectora_icbala_chk_secret(kSecretZone, code.constData()) == 0);
    case ReaderTypes::Hnic:
        return result(lectora_hnic_icc_password(Handle, code.constData(), int(code.size())) != 0);
    default:
        return kFailed;
    }
}

QString WriteIssueData(int Handle, const QString &Record, int ReaderType)
{
    const QByteArray record = Record.toLatin1();
    switch (ReaderType) {
    case ReaderTypes::Mwic:
        return result(
            lectora_mwic_swr_4442(Handle, kIssueAddress, kRecordDigits, record.constData()) == 0);
    case ReaderTypes::Syic:
        return result(
            lectora_syic_swr_4442(Handle, kIssueAddress, kRecordDigits, record.constData()) == 0);
    case ReaderTypes::Icbala:
        lectora_icbala_sel_card(kSle4442);
        lectora_icbala_sel_page(0);
        return result(lectora_icbala_wr_card(
                          kCardMode, 0, kIssueAddress, kRecordDigits / 2, record.constData())
            == 0);
    case ReaderTypes::Hnic:
        return result(
            lectora_hnic_ic_write(Handle, record.constData(), kIssueAddress, kRecordDigits) == 0);
    default:
        return kFailed;
    }
}

QString ChangeCardPassword(int Handle, const QString &Key, int ReaderType)
{
    if (isMwicFamily(ReaderType)) {
        // The six characters from position Length(Key) - 6 (counted from 1): for an
        // eight-digit key its 2nd to 7th characters.
        const int from = Key.size() - 7;
        if (from < 0)
            return kFailed;
        const QByteArray code = Key.mid(from, 6).toLatin1();
        return result((ReaderType == ReaderTypes::Mwic
                              ? lectora_mwic_wsc_4442(Handle, kCodeBytes, code.constData())
                              : lectora_syic_wsc_4442(Handle, kCodeBytes, code.constData()))
            == 0);
    }
    if (ReaderType == ReaderTypes::Icbala) {
        const QByteArray area = ReadAreaCode(Handle, ReaderType).toLatin1();
        const QByteArray key = Key.toLatin1();
        return result(lectora_icbala_sfset_secret(key.constData(), area.constData()) == 0);
    }
    // The type-3 library cannot change a card's security code.
    return kFailed;
}

QString ReadAreaCode(int Handle, int ReaderType)
{
    return readCard(Handle, ReaderType, kIssueAddress, kIssueBytes);
}

QString ReadCardNumber(int Handle, int ReaderType)
{
    return readCard(Handle, ReaderType, kNumberAddress, kNumberBytes);
}

QStringList SplitAreaCodes(const QString &AreaCodes)
{
    QStringList codes;
    QString rest = AreaCodes;
    while (!rest.isEmpty()) {
        const int star = rest.indexOf(QLatin1Char('*'));
        if (star <= 0) {
            codes << rest;
            if (star < 0)
                break;
        } else {
            codes << rest.left(star);
        }
        rest = rest.mid(star + 1);
    }
    return codes;
}

QString ReadCardChecked(int Handle, int ReaderType, const QString &AreaCodes, QWidget *parent)
{
    const QString noCard = QStringLiteral("0");
    if (CheckCardPresent(Handle, ReaderType) != kIcCardOk) {
        showMessage(parent, QStringLiteral("请插卡！"), MessageIcon::Information);
        return noCard;
    }
    // A read that brought nothing back is no card either.
    const QString area = ReadAreaCode(Handle, ReaderType);
    if (area == kFailed || area.isEmpty()) {
        showMessage(parent, QStringLiteral("请插卡！"), MessageIcon::Information);
        return noCard;
    }
    bool accepted = false;
    for (const QString &code : SplitAreaCodes(AreaCodes))
        accepted = accepted || code.compare(area, Qt::CaseInsensitive) == 0;
    if (!accepted) {
        showMessage(parent,
            QStringLiteral("此卡发行区代码为：") + area + QStringLiteral(",非本系统卡！"),
            MessageIcon::Information);
        return noCard;
    }
    const QString number = ReadCardNumber(Handle, ReaderType);
    if (number == kFailed || number.isEmpty()) {
        showMessage(parent, QStringLiteral("读卡号时出错误，请重试！ "), MessageIcon::Information);
        return noCard;
    }
    return number;
}

CardReader::CardReader(const AppState &state)
{
    const IniFile settings(state.settingsFile());
    m_port = settings.readInteger(QStringLiteral("tsgcs"), QStringLiteral("dkqjk"), 0);
    m_type = settings.readInteger(
        QStringLiteral("tsgcs"), QStringLiteral("dkqcj"), ReaderTypes::Icbala);
    m_pubDir = state.PubDir;
    m_handle = OpenReader(m_port, kReaderBaud, m_type);
}

CardReader::~CardReader()
{
    if (isOpen())
        CloseReader(m_port, m_handle, m_type);
}

QString CardReader::readCard(QWidget *parent) const
{
    return ReadCardChecked(m_handle, m_type, areaCodes(), parent);
}

QString CardReader::areaCodes() const
{
    return acceptedAreaCodes(m_pubDir);
}

IcCardLookup CardReader::lookUpReader(QSqlDatabase db, QWidget *parent) const
{
    IcCardLookup lookup;
    lookup.cardNumber = readCard(parent);
    if (lookup.cardNumber == QLatin1String("0"))
        return lookup;
    if (!runAction(parent, [&] { lookup.reader = findReaderByIcCard(db, lookup.cardNumber); }))
        return lookup;
    lookup.cardRead = true;
    return lookup;
}

ReaderRecord findReaderByIcCard(QSqlDatabase db, const QString &cardNumber)
{
    if (cardNumber.isEmpty())
        return {};
    const QVariant card = scalar(db,
        QStringLiteral("SELECT ZJNO FROM TSG_READER WHERE UPPER(ICPASS) = UPPER(?) ORDER BY Mey"),
        { cardNumber });
    if (!card.isValid())
        return {};
    return findReader(db, card.toString());
}

} // namespace lectora
