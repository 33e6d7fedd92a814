#pragma once

// The emulated SLE4442-type memory card that the four reader libraries drive: 256 bytes
// of memory, a 3-byte security code and an error counter that locks the card after
// three wrong codes. One card file per port in the card folder; a card is in the
// reader while its file exists.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace lectora::iccard {

constexpr int kMemorySize = 256;
constexpr int kCodeSize = 3;
constexpr int kAttempts = 3;
// Ports 0 to 3 are the serial ports COM1 to COM4, 4 the parallel port.
constexpr int kPortCount = 5;
constexpr int kParallelPort = 4;

struct CardImage
{
    std::array<std::uint8_t, kMemorySize> memory {};
    std::array<std::uint8_t, kCodeSize> code {};
    std::uint8_t attemptsLeft = kAttempts; // 0: locked for good
};

// LECTORA_IC_CARD_DIR, else "lectora/iccards" below the user's data folder.
std::string cardDirectory();
// "COM1" .. "COM4", "LPT1"; empty for a port outside 0 to 4.
std::string portName(int port);
// The port of a name as portName gives it (case-blind) or of its number; -1 when none.
int portOfName(const std::string &name);
std::string cardFile(int port);

// A blank card: memory all 0xFF, the given security code, three attempts.
CardImage blankCard(const std::array<std::uint8_t, kCodeSize> &code);
// Nothing when the port holds no card file or the file is not a card.
std::optional<CardImage> loadCard(int port);
bool cardFileExists(int port);
// Writes the card file at once (through a temporary file, so a card is never half written).
bool saveCard(int port, const CardImage &card);

// Hexadecimal text (two digits per byte, upper case) and back; parsing fails on any
// other length or character.
std::string toHex(const std::uint8_t *bytes, int count);
bool fromHex(const std::string &text, std::uint8_t *bytes, int count);
// Copies `text` and a terminating zero into a caller's buffer.
void putText(char *buffer, const std::string &text);

// The reader's session with the card in one port: verification of the security code
// holds until the card is powered on again or taken out.
class CardSlot
{
public:
    enum class Verify { Ok, Wrong, Locked, NoCard, BadCode };

    explicit CardSlot(int port = -1)
        : m_port(port)
    { }
    int port() const { return m_port; }

    // True when a readable card is in the port; a new power-on forgets the verification.
    bool powerOn();
    void powerOff() { m_verified = false; }
    bool present() const { return loadCard(m_port).has_value(); }

    // Presents a security code of six hexadecimal digits. A wrong one uses up an attempt;
    // with none left the card refuses every code.
    Verify verify(const std::string &hexCode);
    // Reads `bytes` bytes from `address` as hexadecimal text; false without a card or
    // outside the memory.
    bool read(int address, int bytes, std::string &hex) const;
    // Writes the bytes of the hexadecimal text at `address`; only after a verified code.
    bool write(int address, const std::string &hex);
    // The same for the libraries' calls: a read into a caller's buffer (twice `bytes`
    // digits and a zero) and a write of the first `digits` digits of `data`; 0 on success.
    int readText(int address, int bytes, char *buffer) const;
    int writeText(int address, const char *data, int digits);
    // Replaces the security code (six hexadecimal digits); only after a verified code.
    bool changeCode(const std::string &hexCode);

private:
    std::optional<CardImage> verifiedCard();

    int m_port;
    bool m_verified = false;
};

} // namespace lectora::iccard
