/*
 * Drives IC card readers of three library families through free functions that switch on the
 * reader type and report success as the text "0" and failure as "x". Reads take the issue (area)
 * code and the card number from fixed card addresses. ReadCardChecked chains the steps a checked
 * read needs: presence, area code, a match against the accepted area codes, then the number,
 * telling the operator where it stops. CardReader takes the port and type from the settings file,
 * opens the reader when built and closes it when destroyed. Its lookUpReader reads a card and then
 * finds the reader whose ICPASS holds that number.
 */
#include "circulation/ic_card.h"

#include "circulation/circulation_records.h"
#include "circulation/ic_card_codes.h"
#include "platform/icreader/card_reader_calls.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"

#include <QTimer>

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

// Turns a library call's outcome into the "0"/"x" text that every public function here returns, so
// callers compare against kIcCardOk.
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
    // qstrnlen stops at the first zero or at N, so a buffer the library filled to the end still
    // gives at most N characters.
    return QString::fromLatin1(buffer.data(), qstrnlen(buffer.data(), N));
}

// The type-1 library with its card type and first page selected, as every read and write
// of it needs; null when it cannot be loaded.
const IcbalaCalls *icbalaOnFirstPage()
{
    const IcbalaCalls *icbala = icbalaCalls();
    if (icbala) {
        icbala->sel_card(kSle4442);
        icbala->sel_page(0);
    }
    return icbala;
}

// Reads `bytes` bytes at `address` with the library of `type`.
QString readCard(int handle, int type, int address, int bytes)
{
    // Zero-filled so that bufferText finds the end of whatever the library wrote; a read that
    // wrote nothing yields empty text.
    std::array<char, 2 * 5 + 1> buffer {}; // room for the longest read and its zero
    switch (type) {
    case ReaderTypes::Mwic:
    case ReaderTypes::Syic: {
        const MwicCalls *mwic = mwicCalls(type);
        if (!mwic)
            return kFailed;
        mwic->srd_4442(handle, address, bytes, buffer.data());
        break;
    }
    case ReaderTypes::Icbala: {
        const IcbalaCalls *icbala = icbalaOnFirstPage();
        if (!icbala)
            return kFailed;
        if (address == kNumberAddress)
            icbala->sel_page(0);
        icbala->rd_card(kCardMode, 0, address, bytes, buffer.data());
        break;
    }
    case ReaderTypes::Hnic: {
        const HnicCalls *hnic = hnicCalls();
        if (!hnic)
            return kFailed;
        hnic->ic_read(handle, buffer.data(), address, bytes);
        break;
    }
    default:
        return kFailed;
    }
    // Failure to load a library gives "x", but a failed read through a loaded one gives only what
    // the buffer holds, often empty; ReadCardChecked treats both as no card.
    return bufferText(buffer);
}
} // namespace

QString ReaderLibraryError(int ReaderType)
{
    QString error;
    // Each loader fills error only when its library cannot be loaded; an unknown type leaves it
    // empty.
    if (isMwicFamily(ReaderType))
        mwicCalls(ReaderType, &error);
    else if (ReaderType == ReaderTypes::Icbala)
        icbalaCalls(&error);
    else if (ReaderType == ReaderTypes::Hnic)
        hnicCalls(&error);
    return error;
}

int OpenReader(int Port, int Baud, int ReaderType)
{
    // Only the type-1/type-2 family can open the parallel port; the other two refuse it with -1.
    const bool parallel = Port == kParallelReaderPort;
    switch (ReaderType) {
    case ReaderTypes::Mwic:
    case ReaderTypes::Syic: {
        const MwicCalls *mwic = mwicCalls(ReaderType);
        if (!mwic)
            return -1;
        // Type 2 opens a serial port at 9600 baud whatever it is given.
        const int baud = ReaderType == ReaderTypes::Mwic ? Baud : kReaderBaud;
        const int handle
            = parallel ? mwic->auto_init(kParallelBase, 0) : mwic->auto_init(Port, baud);
        // These libraries fail with a handle of zero or less, while the other two accept zero; all
        // failures become -1, which CardReader checks.
        return handle > 0 ? handle : -1;
    }
    case ReaderTypes::Icbala: {
        const IcbalaCalls *icbala = icbalaCalls();
        if (parallel || !icbala)
            return -1;
        const int handle = icbala->link_com(Port);
        return handle >= 0 ? handle : -1;
    }
    case ReaderTypes::Hnic: {
        const HnicCalls *hnic = hnicCalls();
        if (parallel || !hnic)
            return -1;
        const int handle = hnic->com_select_port(Port);
        return handle >= 0 ? handle : -1;
    }
    default:
        return -1;
    }
}

// Always returns 0, whether or not a library was found to close with.
int CloseReader(int Port, int Handle, int ReaderType)
{
    if (isMwicFamily(ReaderType)) {
        if (const MwicCalls *mwic = mwicCalls(ReaderType))
            mwic->ic_exit(Handle);
    } else if (ReaderType == ReaderTypes::Icbala) {
        if (const IcbalaCalls *icbala = icbalaCalls())
            icbala->unlink_com(Port);
    } else if (ReaderType == ReaderTypes::Hnic) {
        if (const HnicCalls *hnic = hnicCalls())
            hnic->icc_power_off(Port);
    }
    return 0;
}

QString CheckCardPresent(int Handle, int ReaderType)
{
    std::array<char, 16> status {};
    switch (ReaderType) {
    case ReaderTypes::Mwic:
    case ReaderTypes::Syic: {
        const MwicCalls *mwic = mwicCalls(ReaderType);
        if (!mwic || mwic->turn_on(Handle) != 0)
            return kFailed;
        // A status call that succeeds counts as a card present; otherwise the status text must be
        // exactly "1".
        if (mwic->get_status(Handle, status.data()) == 0)
            return kIcCardOk;
        return result(bufferText(status) == QLatin1String("1"));
    }
    case ReaderTypes::Icbala: {
        const IcbalaCalls *icbala = icbalaCalls();
        if (!icbala || icbala->power_on() != 0)
            return kFailed;
        if (icbala->inq_status(status.data()) == 0)
            return kIcCardOk;
        // Here the 7th and 8th characters of the status text must be "00".
        return result(bufferText(status).mid(6, 2) == QLatin1String("00"));
    }
    case ReaderTypes::Hnic: {
        const HnicCalls *hnic = hnicCalls();
        // The card test runs only after power-on has returned 0.
        return result(hnic && hnic->icc_power_on(Handle) == 0 && hnic->icc_testcard(Handle) == 0);
    }
    default:
        return kFailed;
    }
}

QString VerifyCardPassword(int Handle, const QString &Code, int ReaderType)
{
    const QByteArray code = Code.toLatin1();
    switch (ReaderType) {
    case ReaderTypes::Mwic:
    case ReaderTypes::Syic: {
        const MwicCalls *mwic = mwicCalls(ReaderType);
        return result(mwic && mwic->csc_4442(Handle, kCodeBytes, code.constData()) == 0);
    }
    case ReaderTypes::Icbala: {
        const IcbalaCalls *icbala = icbalaCalls();
        return result(icbala && icbala->chk_secret(kSecretZone, code.constData()) == 0);
    }
    case ReaderTypes::Hnic: {
        const HnicCalls *hnic = hnicCalls();
        // For this library a nonzero return is taken as a match, the reverse of the other two.
        return result(hnic && hnic->icc_password(Handle, code.constData(), int(code.size())) != 0);
    }
    default:
        return kFailed;
    }
}

QString WriteIssueData(int Handle, const QString &Record, int ReaderType)
{
    const QByteArray record = Record.toLatin1();
    switch (ReaderType) {
    case ReaderTypes::Mwic:
    case ReaderTypes::Syic: {
        const MwicCalls *mwic = mwicCalls(ReaderType);
        // The record length goes to this library and to type 3 as 16; the type-1 library is given
        // 16 / 2 = 8.
        return result(
            mwic && mwic->swr_4442(Handle, kIssueAddress, kRecordDigits, record.constData()) == 0);
    }
    case ReaderTypes::Icbala: {
        const IcbalaCalls *icbala = icbalaOnFirstPage();
        if (!icbala)
            return kFailed;
        return result(
            icbala->wr_card(kCardMode, 0, kIssueAddress, kRecordDigits / 2, record.constData())
            == 0);
    }
    case ReaderTypes::Hnic: {
        const HnicCalls *hnic = hnicCalls();
        return result(
            hnic && hnic->ic_write(Handle, record.constData(), kIssueAddress, kRecordDigits) == 0);
    }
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
        const MwicCalls *mwic = mwicCalls(ReaderType);
        if (from < 0 || !mwic)
            return kFailed;
        const QByteArray code = Key.mid(from, 6).toLatin1();
        return result(mwic->wsc_4442(Handle, kCodeBytes, code.constData()) == 0);
    }
    if (ReaderType == ReaderTypes::Icbala) {
        const IcbalaCalls *icbala = icbalaCalls();
        if (!icbala)
            return kFailed;
        // The new key is set together with the area code read from the card; a failed read passes
        // "x" or empty text.
        const QByteArray area = ReadAreaCode(Handle, ReaderType).toLatin1();
        const QByteArray key = Key.toLatin1();
        return result(icbala->sfset_secret(key.constData(), area.constData()) == 0);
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

// "A*B" gives A then B; a trailing star adds nothing, so "A*" gives A. A star at the front keeps
// the whole rest as one code and then goes on after it: "*A" gives "*A" and "A". An empty string
// gives an empty list.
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
    // The same text as kIcCardOk, but here it means no card was read; lookUpReader checks for it.
    const QString noCard = QStringLiteral("0");
    if (CheckCardPresent(Handle, ReaderType) != kIcCardOk) {
        showMessage(parent, QStringLiteral("请插卡！"), MessageIcon::Information);
        return noCard;
    }
    // A read that brought nothing back is no card either.
    const QString area = ReadAreaCode(Handle, ReaderType);
    // Both a library that could not be loaded and a read that returned nothing end here.
    if (area == kFailed || area.isEmpty()) {
        showMessage(parent, QStringLiteral("请插卡！"), MessageIcon::Information);
        return noCard;
    }
    bool accepted = false;
    // Area codes compare case-insensitively; one match is enough, and later codes do not undo it.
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
    // Port defaults to 0 and type to the type-1 library when the keys are absent.
    const IniFile settings(state.settingsFile());
    m_port = settings.readInteger(QStringLiteral("tsgcs"), QStringLiteral("dkqjk"), 0);
    m_type = settings.readInteger(
        QStringLiteral("tsgcs"), QStringLiteral("dkqcj"), ReaderTypes::Icbala);
    m_pubDir = state.PubDir;
    m_handle = OpenReader(m_port, kReaderBaud, m_type);
    // The library's load error is kept only when opening failed, for offerCommands to show.
    if (m_handle == -1)
        m_libraryError = ReaderLibraryError(m_type);
}

void CardReader::offerCommands(std::initializer_list<QWidget *> commands, QWidget *window) const
{
    // Each given command is enabled only while the reader is open, so a failed open leaves them
    // disabled.
    for (QWidget *command : commands)
        command->setEnabled(isOpen());
    // Told once the window is up, not over the notice that it is being opened.
    if (!m_libraryError.isEmpty())
        QTimer::singleShot(0, window,
            [window, error = m_libraryError] { showMessage(window, error, MessageIcon::Warning); });
}

CardReader::~CardReader()
{
    // A reader that never opened is not closed.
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
    // ReadCardChecked has already told the operator why; cardRead stays false.
    if (lookup.cardNumber == QLatin1String("0"))
        return lookup;
    // If the lookup fails, the card number is kept but cardRead stays false.
    if (!runAction(parent, [&] { lookup.reader = findReaderByIcCard(db, lookup.cardNumber); }))
        return lookup;
    lookup.cardRead = true;
    return lookup;
}

ReaderRecord findReaderByIcCard(QSqlDatabase db, const QString &cardNumber)
{
    if (cardNumber.isEmpty())
        return {};
    // ICPASS is matched case-insensitively; when several readers share a card, the order by Mey
    // decides whose ZJNO comes first.
    const QVariant card = scalar(db,
        QStringLiteral("SELECT ZJNO FROM TSG_READER WHERE UPPER(ICPASS) = UPPER(?) ORDER BY Mey"),
        { cardNumber });
    // No matching reader gives an empty record rather than a lookup of an invalid card number.
    if (!card.isValid())
        return {};
    return findReader(db, card.toString());
}

} // namespace lectora
