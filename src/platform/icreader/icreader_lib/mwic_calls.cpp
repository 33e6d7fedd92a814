// The calls of the reader libraries of types 0 and 2, which offer the same functions,
// over the emulated card. A handle (above 0) stands for an opened port.

#include "emulated_card.h"
#include "library_export.h"

#include <array>

using lectora::iccard::CardSlot;
using namespace lectora::iccard;

namespace {
constexpr int kParallelBase = 888; // the parallel port's base address, 0x378
constexpr int kFailed = -1;

// Several windows may hold the same port open; it closes with the last of them.
std::array<CardSlot, kPortCount> g_slots;
std::array<int, kPortCount> g_open {};

// The slot of a handle, or nullptr when the handle is not open.
CardSlot *slotOf(int handle)
{
    const int index = handle - 1;
    if (index < 0 || index >= kPortCount || g_open[std::size_t(index)] == 0)
        return nullptr;
    return &g_slots[std::size_t(index)];
}
} // namespace

extern "C" {

int mwic_auto_init(int port, long baud)
{
    int index = -1;
    if (port == kParallelBase)
        index = kParallelPort;
    else if (port >= 0 && port < kParallelPort && baud > 0)
        index = port;
    if (index < 0)
        return kFailed;
    if (g_open[std::size_t(index)]++ == 0)
        g_slots[std::size_t(index)] = CardSlot(index);
    return index + 1;
}

int mwic_ic_exit(int handle)
{
    CardSlot *slot = slotOf(handle);
    if (!slot)
        return kFailed;
    if (--g_open[std::size_t(handle - 1)] == 0)
        slot->powerOff();
    return 0;
}

int mwic_turn_on(int handle)
{
    CardSlot *slot = slotOf(handle);
    return slot && slot->powerOn() ? 0 : 1;
}

// Status "1" with a card in the reader, "0" without.
int mwic_get_status(int handle, char *status)
{
    CardSlot *slot = slotOf(handle);
    const bool present = slot && slot->present();
    putText(status, present ? "1" : "0");
    return present ? 0 : 1;
}

// `length` counts bytes of the code, which crosses as hexadecimal text.
int mwic_csc_4442(int handle, int length, const char *code)
{
    CardSlot *slot = slotOf(handle);
    if (!slot || length != kCodeSize || !code)
        return 1;
    return slot->verify(code) == CardSlot::Verify::Ok ? 0 : 1;
}

int mwic_wsc_4442(int handle, int length, const char *code)
{
    CardSlot *slot = slotOf(handle);
    if (!slot || length != kCodeSize || !code)
        return 1;
    return slot->changeCode(code) ? 0 : 1;
}

// Writes: `length` counts the hexadecimal digits of `data`.
int mwic_swr_4442(int handle, int address, int length, const char *data)
{
    CardSlot *slot = slotOf(handle);
    return slot ? slot->writeText(address, data, length) : 1;
}

// Reads: `length` counts bytes; the buffer receives twice as many digits and a zero.
int mwic_srd_4442(int handle, int address, int length, char *buffer)
{
    CardSlot *slot = slotOf(handle);
    return slot ? slot->readText(address, length, buffer) : 1;
}

} // extern "C"

IC_EXPORT_AS(mwic_auto_init, auto_init);
IC_EXPORT_AS(mwic_ic_exit, ic_exit);
IC_EXPORT_AS(mwic_turn_on, turn_on);
IC_EXPORT_AS(mwic_get_status, get_status);
IC_EXPORT_AS(mwic_csc_4442, csc_4442);
IC_EXPORT_AS(mwic_wsc_4442, wsc_4442);
IC_EXPORT_AS(mwic_swr_4442, swr_4442);
IC_EXPORT_AS(mwic_srd_4442, srd_4442);
