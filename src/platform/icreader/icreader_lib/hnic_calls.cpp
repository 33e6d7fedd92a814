// The calls of the reader library of type 3 over the emulated card. The handle of an
// opened port is the port itself.

#include "emulated_card.h"
#include "library_export.h"

#include <array>
#include <cstring>

using namespace lectora::iccard;

namespace {
constexpr int kFailed = -1;

// Several windows may hold the same port open; it closes with the last of them.
std::array<CardSlot, kParallelPort> g_slots;
std::array<int, kParallelPort> g_open {};

CardSlot *slotOf(int handle)
{
    if (handle < 0 || handle >= kParallelPort || g_open[std::size_t(handle)] == 0)
        return nullptr;
    return &g_slots[std::size_t(handle)];
}
} // namespace

extern "C" {

int hnic_com_select_port(int port)
{
    if (port < 0 || port >= kParallelPort)
        return kFailed;
    if (g_open[std::size_t(port)]++ == 0)
        g_slots[std::size_t(port)] = CardSlot(port);
    return port;
}

int hnic_icc_power_off(int port)
{
    CardSlot *slot = slotOf(port);
    if (!slot)
        return kFailed;
    if (--g_open[std::size_t(port)] == 0)
        slot->powerOff();
    return 0;
}

int hnic_icc_power_on(int handle)
{
    CardSlot *slot = slotOf(handle);
    return slot && slot->powerOn() ? 0 : 1;
}

int hnic_icc_testcard(int handle)
{
    CardSlot *slot = slotOf(handle);
    return slot && slot->present() ? 0 : 1;
}

// The one call of this library whose success is a non-zero result.
int hnic_icc_password(int handle, const char *code, int length)
{
    CardSlot *slot = slotOf(handle);
    if (!slot || !code || length != kCodeSize * 2 || std::strlen(code) != std::size_t(length))
        return 0;
    return slot->verify(code) == CardSlot::Verify::Ok ? 1 : 0;
}

// Writes: `length` counts the hexadecimal digits of `data`.
int hnic_ic_write(int handle, const char *data, int address, int length)
{
    CardSlot *slot = slotOf(handle);
    return slot ? slot->writeText(address, data, length) : 1;
}

// Reads: `length` counts bytes; the buffer receives twice as many digits and a zero.
int hnic_ic_read(int handle, char *buffer, int address, int length)
{
    CardSlot *slot = slotOf(handle);
    return slot ? slot->readText(address, length, buffer) : 1;
}

} // extern "C"

IC_EXPORT_AS(hnic_com_select_port, com_select_port);
IC_EXPORT_AS(hnic_icc_power_off, icc_power_off);
IC_EXPORT_AS(hnic_icc_power_on, icc_power_on);
IC_EXPORT_AS(hnic_icc_testcard, icc_testcard);
IC_EXPORT_AS(hnic_icc_password, icc_password);
IC_EXPORT_AS(hnic_ic_write, ic_write);
IC_EXPORT_AS(hnic_ic_read, ic_read);
