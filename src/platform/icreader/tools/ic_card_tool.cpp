// lectora-iccard: puts a blank emulated IC card into a reader port, takes it out, or
// shows what is on it.

#include "emulated_card.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace lectora::iccard;

namespace {

// Prints the commands and the folder that cardDirectory() gives, then returns 2, the exit status
// of every bad command line.
int usage()
{
    std::fprintf(stderr,
        "usage: lectora-iccard insert PORT CODE   put a blank card with the security code CODE\n"
        "                                         (6 hexadecimal digits) into PORT\n"
        "       lectora-iccard remove PORT        take the card out of PORT\n"
        "       lectora-iccard inspect PORT       show the card in PORT\n"
        "PORT is COM1 to COM4 or LPT1 (or 0 to 4); the cards are kept in %s\n"
        "(set LECTORA_IC_CARD_DIR to use another folder)\n",
        cardDirectory().c_str());
    return 2;
}

// Exit status 2 for a code that fromHex cannot read, 1 when the port already holds a card or the
// file cannot be written, 0 on success.
int insert(int port, const std::string &codeText)
{
    std::array<std::uint8_t, kCodeSize> code {};
    if (!fromHex(codeText, code.data(), kCodeSize)) {
        std::fprintf(stderr, "lectora-iccard: the security code must be 6 hexadecimal digits\n");
        return 2;
    }
    // Checked before saving so that an existing card and its memory are never overwritten by a
    // blank one.
    if (cardFileExists(port)) {
        std::fprintf(stderr, "lectora-iccard: %s already holds a card; remove it first\n",
            portName(port).c_str());
        return 1;
    }
    if (!saveCard(port, blankCard(code))) {
        std::fprintf(stderr, "lectora-iccard: cannot write %s\n", cardFile(port).c_str());
        return 1;
    }
    std::printf("blank card inserted in %s (%s)\n", portName(port).c_str(), cardFile(port).c_str());
    return 0;
}

int remove(int port)
{
    std::error_code error;
    // With an error_code, std::filesystem::remove returns false both when there is no file and
    // when deletion fails, so both cases are reported as no card.
    if (!std::filesystem::remove(cardFile(port), error)) {
        std::fprintf(stderr, "lectora-iccard: no card in %s\n", portName(port).c_str());
        return 1;
    }
    std::printf("card removed from %s\n", portName(port).c_str());
    return 0;
}

// A missing file and a file that loadCard cannot parse are told apart, and both give exit status
// 1.
int inspect(int port)
{
    if (!cardFileExists(port)) {
        std::printf("%s: no card\n", portName(port).c_str());
        return 1;
    }
    const std::optional<CardImage> card = loadCard(port);
    if (!card) {
        std::printf(
            "%s: %s is not a readable card\n", portName(port).c_str(), cardFile(port).c_str());
        return 1;
    }
    std::printf(
        "port:          %s\nfile:          %s\n", portName(port).c_str(), cardFile(port).c_str());
    // An attempt count of 0 is shown as a locked code.
    if (card->attemptsLeft == 0)
        std::printf("security code: locked (three wrong codes)\n");
    else
        std::printf("security code: %d attempt(s) left\n", int(card->attemptsLeft));
    // The issue code is read from the four memory bytes at offset 8, and the card number from the
    // three at offset 13.
    std::printf("issue code:    %s\ncard number:   %s\nmemory:\n",
        toHex(card->memory.data() + 8, 4).c_str(), toHex(card->memory.data() + 13, 3).c_str());
    // Dumps memory in rows of 16 bytes, each labelled with its starting offset in hexadecimal.
    for (int row = 0; row < kMemorySize; row += 16)
        std::printf("  %02X: %s\n", row, toHex(card->memory.data() + row, 16).c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    // A negative port means argv[2] names no known port.
    const int port = portOfName(argv[2]);
    if (port < 0)
        return usage();
    // Each command needs its exact argument count; any other form ends in usage().
    if (command == "insert" && argc == 4)
        return insert(port, argv[3]);
    if (command == "remove" && argc == 3)
        return remove(port);
    if (command == "inspect" && argc == 3)
        return inspect(port);
    return usage();
}
