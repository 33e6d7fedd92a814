/*
 * Hands out the resolved call tables of the card-reader libraries, loading each library file on
 * first request. `loadedCalls` builds the path from the current library folder, finds or creates
 * one `OnDemandLibrary` for it under `g_librariesMutex`, and then asks that loader for its
 * functions. The public getters differ only in the library name and the binder, which pairs each
 * field of a calls struct with its symbol name.
 */
#include "platform/icreader/card_reader_calls.h"

#include "platform/on_demand_library.h"

#include <QCoreApplication>

#include <map>
#include <memory>
#include <mutex>

namespace lectora {

namespace {
// Reader type that selects SYIC_32 for the shared MWIC call table; any other value passed to
// `mwicCalls` loads MWIC_32.
constexpr int kSyicType = 2;

// Guards `g_folder` and every loader map; it is held only while a loader is found or created.
std::mutex g_librariesMutex;
QString g_folder;

// One loader per library file: a library is loaded and its calls resolved once, and a
// folder set later (by a test) loads its own copy.
template <typename Calls>
const Calls *loadedCalls(
    const char *name, typename OnDemandLibrary<Calls>::Binder bind, QString *error)
{
    // Each template instance has its own map, so there is one per calls struct. Loaders are never
    // erased, so a later folder adds entries beside the earlier ones.
    static std::map<QString, std::unique_ptr<OnDemandLibrary<Calls>>> libraries;
    OnDemandLibrary<Calls> *library = nullptr;
    {
        const std::lock_guard lock(g_librariesMutex);
        const QString path
            = cardReaderLibraryFolder() + QStringLiteral("/lib%1.so").arg(QLatin1String(name));
        // `operator[]` inserts an empty slot the first time a path is seen; the loader is created
        // into it once.
        std::unique_ptr<OnDemandLibrary<Calls>> &slot = libraries[path];
        if (!slot)
            slot = std::make_unique<OnDemandLibrary<Calls>>(path, bind);
        library = slot.get();
    }
    // Runs after the lock is released, so whatever the loader does on a first request does not
    // hold up lookups of other paths.
    return library->functions(error);
}

void bindMwic(LibrarySymbols &call, MwicCalls &f)
{
    call(f.auto_init, "auto_init");
    call(f.ic_exit, "ic_exit");
    call(f.turn_on, "turn_on");
    call(f.get_status, "get_status");
    call(f.csc_4442, "csc_4442");
    call(f.wsc_4442, "wsc_4442");
    call(f.swr_4442, "swr_4442");
    call(f.srd_4442, "srd_4442");
}

void bindIcbala(LibrarySymbols &call, IcbalaCalls &f)
{
    call(f.link_com, "link_com");
    call(f.unlink_com, "unlink_com");
    call(f.power_on, "power_on");
    call(f.inq_status, "inq_status");
    call(f.sel_card, "sel_card");
    call(f.sel_page, "sel_page");
    call(f.chk_secret, "chk_secret");
    call(f.wr_card, "wr_card");
    call(f.rd_card, "rd_card");
    call(f.sfset_secret, "sfset_secret");
}

void bindHnic(LibrarySymbols &call, HnicCalls &f)
{
    call(f.com_select_port, "com_select_port");
    call(f.icc_power_off, "icc_power_off");
    call(f.icc_power_on, "icc_power_on");
    call(f.icc_testcard, "icc_testcard");
    call(f.icc_password, "icc_password");
    call(f.ic_write, "ic_write");
    call(f.ic_read, "ic_read");
}
} // namespace

const MwicCalls *mwicCalls(int readerType, QString *error)
{
    // For example, type 2 gives "<folder>/libSYIC_32.so" and type 0 gives
    // "<folder>/libMWIC_32.so", each with its own loader and handle.
    return loadedCalls<MwicCalls>(readerType == kSyicType ? "SYIC_32" : "MWIC_32", bindMwic, error);
}

const IcbalaCalls *icbalaCalls(QString *error)
{
    return loadedCalls<IcbalaCalls>("icbala32", bindIcbala, error);
}

const HnicCalls *hnicCalls(QString *error)
{
    return loadedCalls<HnicCalls>("hnic32", bindHnic, error);
}

QString cardReaderLibraryFolder()
{
    // An empty folder means none was set.
    return g_folder.isEmpty() ? QCoreApplication::applicationDirPath() : g_folder;
}

void setCardReaderLibraryFolder(const QString &folder)
{
    // Set under the same mutex that `loadedCalls` takes while building a path.
    const std::lock_guard lock(g_librariesMutex);
    g_folder = folder;
}

} // namespace lectora
