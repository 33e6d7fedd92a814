/*
 * Keeps emulated SLE4442 cards as fixed-size files, one per port, and implements power-on, code
 * checks, reads, writes and code changes on top of them. Every `CardSlot` operation reloads the
 * card file, so the only state outside the file is the slot's verified flag. Changes go through
 * `saveCard`, which replaces the file through a temporary file. Card data crosses the library
 * calls as upper-case hexadecimal text, converted by `toHex` and `fromHex`.
 */
#include "emulated_card.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace lectora::iccard {

namespace {
// A card file: this header, the memory, the security code and the attempts left.
constexpr char kMagic[] = "LECTORA-SLE4442\n";
// The magic text is 16 bytes without its terminating zero, so a card file is 16 + 256 + 3 + 1 =
// 276 bytes.
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;
constexpr std::size_t kFileSize = kMagicSize + kMemorySize + kCodeSize + 1;

bool validPort(int port)
{
    return port >= 0 && port < kPortCount;
}
} // namespace

std::string cardDirectory()
{
    // An empty variable counts as unset.
    if (const char *dir = std::getenv("LECTORA_IC_CARD_DIR"); dir && *dir)
        return dir;
    std::filesystem::path base;
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        base = data;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = std::filesystem::temp_directory_path();
    // For example, with HOME=/home/u and no XDG_DATA_HOME set, the folder is
    // /home/u/.local/share/lectora/iccards.
    return (base / "lectora" / "iccards").string();
}

std::string portName(int port)
{
    // Checked first because `validPort` also accepts 4, which the COM formula would turn into
    // "COM5".
    if (port == kParallelPort)
        return "LPT1";
    if (validPort(port))
        return "COM" + std::to_string(port + 1);
    return {};
}

int portOfName(const std::string &name)
{
    std::string upper;
    for (char c : name)
        upper += char(std::toupper(static_cast<unsigned char>(c)));
    // Matches a name or a bare number: "com2" gives 1, "4" gives 4, and "COM5" gives -1.
    for (int port = 0; port < kPortCount; ++port)
        if (upper == portName(port) || upper == std::to_string(port))
            return port;
    return -1;
}

std::string cardFile(int port)
{
    if (!validPort(port))
        return {};
    return (std::filesystem::path(cardDirectory()) / (portName(port) + ".card")).string();
}

CardImage blankCard(const std::array<std::uint8_t, kCodeSize> &code)
{
    CardImage card;
    // All bytes 0xFF, as erased memory.
    card.memory.fill(0xFF);
    card.code = code;
    card.attemptsLeft = kAttempts;
    return card;
}

bool cardFileExists(int port)
{
    std::error_code error;
    // The `error_code` overload makes a failing check read as "no card" instead of throwing.
    return validPort(port) && std::filesystem::exists(cardFile(port), error);
}

std::optional<CardImage> loadCard(int port)
{
    if (!validPort(port))
        return std::nullopt;
    std::ifstream in(cardFile(port), std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A truncated, padded or foreign file is no card.
    if (bytes.size() != kFileSize || bytes.compare(0, kMagicSize, kMagic) != 0)
        return std::nullopt;
    CardImage card;
    const char *p = bytes.data() + kMagicSize;
    std::memcpy(card.memory.data(), p, kMemorySize);
    std::memcpy(card.code.data(), p + kMemorySize, kCodeSize);
    card.attemptsLeft = std::uint8_t(p[kMemorySize + kCodeSize]);
    if (card.attemptsLeft > kAttempts)
        card.attemptsLeft = 0; // a counter no chip can hold: treat the card as locked
    return card;
}

bool saveCard(int port, const CardImage &card)
{
    if (!validPort(port))
        return false;
    std::error_code error;
    std::filesystem::create_directories(cardDirectory(), error);
    const std::string target = cardFile(port);
    const std::string temporary = target + ".new";
    // Same field order that `loadCard` reads back.
    std::string bytes(kMagic, kMagicSize);
    bytes.append(reinterpret_cast<const char *>(card.memory.data()), kMemorySize);
    bytes.append(reinterpret_cast<const char *>(card.code.data()), kCodeSize);
    bytes.push_back(char(card.attemptsLeft));
    // The chip's memory is written whole or not at all: the older image stays until the
    // new one is on the disk.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    // Retries after a short write or EINTR; a zero or failed write stops the loop and fails the
    // save.
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += std::size_t(written);
    }
    // The data is synced before the rename, so the renamed file holds the whole image.
    const bool whole = done == bytes.size() && ::fsync(fd) == 0;
    // On any failure the temporary file is removed and the previous card file is left as it was.
    if (::close(fd) != 0 || !whole || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable; a failure here is ignored because the
    // new file is already in place.
    if (const int folder = ::open(cardDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

std::string toHex(const std::uint8_t *bytes, int count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < count; ++i) {
        // High nibble first: 0x3A becomes "3A".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

bool fromHex(const std::string &text, std::uint8_t *bytes, int count)
{
    // Exactly two digits per byte are required; a count of 0 accepts only the empty string.
    if (count < 0 || text.size() != std::size_t(count) * 2)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    // Runs only after every character has been checked, so bad text leaves `bytes` untouched.
    for (int i = 0; i < count; ++i)
        bytes[i] = std::uint8_t(std::stoi(text.substr(std::size_t(i) * 2, 2), nullptr, 16));
    return true;
}

void putText(char *buffer, const std::string &text)
{
    if (!buffer)
        return;
    // The caller's buffer must hold `text.size() + 1` bytes.
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

bool CardSlot::powerOn()
{
    m_verified = false;
    return present();
}

CardSlot::Verify CardSlot::verify(const std::string &hexCode)
{
    std::optional<CardImage> card = loadCard(m_port);
    if (!card) {
        m_verified = false;
        return Verify::NoCard;
    }
    std::array<std::uint8_t, kCodeSize> code {};
    // A malformed code fails without using up an attempt and leaves any earlier verification in
    // place.
    if (!fromHex(hexCode, code.data(), kCodeSize))
        return Verify::BadCode;
    if (card->attemptsLeft == 0) {
        m_verified = false;
        return Verify::Locked;
    }
    if (code != card->code) {
        // The lowered count is saved before returning: 3 becomes 2 and gives Wrong, 1 becomes 0
        // and gives Locked.
        --card->attemptsLeft;
        m_verified = false;
        saveCard(m_port, *card);
        return card->attemptsLeft == 0 ? Verify::Locked : Verify::Wrong;
    }
    // A right code restores all attempts; it counts as verified only if that save succeeds.
    card->attemptsLeft = kAttempts;
    m_verified = saveCard(m_port, *card);
    return m_verified ? Verify::Ok : Verify::NoCard;
}

bool CardSlot::read(int address, int bytes, std::string &hex) const
{
    const std::optional<CardImage> card = loadCard(m_port);
    // For example, address 250 with 6 bytes reaches exactly 256 and is read; 7 bytes is refused.
    if (!card || address < 0 || bytes <= 0 || address + bytes > kMemorySize)
        return false;
    hex = toHex(card->memory.data() + address, bytes);
    return true;
}

std::optional<CardImage> CardSlot::verifiedCard()
{
    std::optional<CardImage> card = loadCard(m_port);
    // A card that was removed or is now locked drops the verification, so a card put back must be
    // verified again.
    if (!card || card->attemptsLeft == 0)
        m_verified = false;
    if (!m_verified)
        return std::nullopt;
    return card;
}

bool CardSlot::write(int address, const std::string &hex)
{
    std::optional<CardImage> card = verifiedCard();
    const int bytes = int(hex.size() / 2);
    // An odd digit count is refused; `bytes` is half the digit count.
    if (!card || hex.size() % 2 != 0 || address < 0 || bytes <= 0 || address + bytes > kMemorySize)
        return false;
    if (!fromHex(hex, card->memory.data() + address, bytes))
        return false;
    return saveCard(m_port, *card);
}

int CardSlot::readText(int address, int bytes, char *buffer) const
{
    std::string hex;
    if (!buffer || !read(address, bytes, hex))
        return 1;
    putText(buffer, hex);
    return 0;
}

int CardSlot::writeText(int address, const char *data, int digits)
{
    // Only the first `digits` characters are written; longer `data` is accepted and the rest is
    // ignored.
    if (!data || digits <= 0 || digits % 2 != 0 || std::strlen(data) < std::size_t(digits))
        return 1;
    return write(address, std::string(data, std::size_t(digits))) ? 0 : 1;
}

bool CardSlot::changeCode(const std::string &hexCode)
{
    std::optional<CardImage> card = verifiedCard();
    // A malformed new code fails before the save, so the card file keeps its old code; the attempt
    // count is not changed.
    if (!card || !fromHex(hexCode, card->code.data(), kCodeSize))
        return false;
    return saveCard(m_port, *card);
}

} // namespace lectora::iccard
