// The calls of the reader library of type 1 over the emulated card. This library keeps
// one linked port; its card calls take no handle.

#include "emulated_card.h"
#include "library_export.h"

#include <cstdint>
#include <string>

using namespace lectora::iccard;

namespace {
constexpr int kSle4442 = 13; // the card type of sel_card
constexpr int kSecretZone = 2; // the security-code zone of chk_secret
constexpr int kFailed = -1;

// The linked port; several windows may link it, and it is unlinked with the last of them.
CardSlot g_slot;
int g_links = 0;
bool g_cardSelected = false;
int g_page = -1;

CardSlot *linkedSlot()
{
    return g_links > 0 ? &g_slot : nullptr;
}

// Card calls need the SLE4442 card type and page 0 selected first.
CardSlot *selectedSlot()
{
    return g_links > 0 && g_cardSelected && g_page == 0 ? &g_slot : nullptr;
}
} // namespace

extern "C" {

int icbala_link_com(int port)
{
    if (port < 0 || port >= kParallelPort || (g_links > 0 && g_slot.port() != port))
        return kFailed;
    if (g_links++ == 0) {
        g_slot = CardSlot(port);
        g_cardSelected = false;
        g_page = -1;
    }
    return 0;
}

int icbala_unlink_com(int port)
{
    if (g_links == 0 || g_slot.port() != port)
        return kFailed;
    if (--g_links == 0)
        g_slot.powerOff();
    return 0;
}

int icbala_power_on()
{
    CardSlot *slot = linkedSlot();
    return slot && slot->powerOn() ? 0 : 1;
}

// Status text of 8 characters; its characters 7-8 are "00" with a card in the reader.
int icbala_inq_status(char *status)
{
    CardSlot *slot = linkedSlot();
    const bool present = slot && slot->present();
    putText(status, present ? "00000000" : "000000FF");
    return present ? 0 : 1;
}

int icbala_sel_card(int type)
{
    g_cardSelected = type == kSle4442;
    return g_cardSelected ? 0 : 1;
}

int icbala_sel_page(int page)
{
    g_page = page;
    return page == 0 ? 0 : 1;
}

int icbala_chk_secret(int zone, const char *code)
{
    CardSlot *slot = linkedSlot();
    if (!slot || zone != kSecretZone || !code)
        return 1;
    return slot->verify(code) == CardSlot::Verify::Ok ? 0 : 1;
}

// `length` counts bytes; `data` holds twice as many hexadecimal digits.
int icbala_wr_card(int mode, int page, int address, int length, const char *data)
{
    (void)mode;
    CardSlot *slot = selectedSlot();
    if (!slot || page != g_page || length <= 0 || length > kMemorySize)
        return 1;
    return slot->writeText(address, data, length * 2);
}

int icbala_rd_card(int mode, int page, int address, int length, char *buffer)
{
    (void)mode;
    CardSlot *slot = selectedSlot();
    return slot && page == g_page ? slot->readText(address, length, buffer) : 1;
}

// The new security code follows from the card key and the card's issue code (both eight
// hexadecimal digits): the low three bytes of the two taken as numbers and combined.
int icbala_sfset_secret(const char *key, const char *area)
{
    CardSlot *slot = linkedSlot();
    std::uint8_t keyBytes[4];
    std::uint8_t areaBytes[4];
    if (!slot || !key || !area || !fromHex(key, keyBytes, 4) || !fromHex(area, areaBytes, 4))
        return 1;
    std::uint8_t code[kCodeSize];
    for (int i = 0; i < kCodeSize; ++i)
        code[i] = keyBytes[i + 1] ^ areaBytes[i + 1];
    return slot->changeCode(toHex(code, kCodeSize)) ? 0 : 1;
}

} // extern "C"

IC_EXPORT_AS(icbala_link_com, link_com);
IC_EXPORT_AS(icbala_unlink_com, unlink_com);
IC_EXPORT_AS(icbala_power_on, power_on);
IC_EXPORT_AS(icbala_inq_status, inq_status);
IC_EXPORT_AS(icbala_sel_card, sel_card);
IC_EXPORT_AS(icbala_sel_page, sel_page);
IC_EXPORT_AS(icbala_chk_secret, chk_secret);
IC_EXPORT_AS(icbala_wr_card, wr_card);
IC_EXPORT_AS(icbala_rd_card, rd_card);
IC_EXPORT_AS(icbala_sfset_secret, sfset_secret);
