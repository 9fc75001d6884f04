/*
 * Finds three engine functions inside a plug-in file that is already loaded, and calls them to
 * read the engine's counters. open turns an address inside the loaded file into the file's load
 * base with dladdr, then adds to that base each matching symbol value from the file's full symbol
 * table. read and observerMode cast the stored addresses back to the engine's own function types
 * and call them in this process. A probe comes back only when all three symbols were found, so
 * both readers can call their addresses without further checks.
 */
#include "EngineProbe.h"

#include "PluginFile.h"
#include "core/AppState.h"
#include "gpu/DeviceMemoryVK.h"
#include "gpu/TextureVK.h"

#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <fstream>
#include <vector>

namespace testhost {
namespace {

// The engine's own declarations, by the names its file keeps for them; only
// their types are used here, the host links no engine.
constexpr const char* liveTexturesSymbol = "_Z15getLiveTexturesv";
constexpr const char* deviceMemorySymbol = "_Z19deviceMemoryFiguresv";
constexpr const char* appStateSymbol = "_Z11getAppStatev";
using LiveTexturesFunction = decltype(&getLiveTextures);
using DeviceMemoryFunction = decltype(&deviceMemoryFigures);
using AppStateFunction = decltype(&getAppState);

} // namespace

std::optional<EngineProbe> EngineProbe::open(const std::filesystem::path& file, const void* addressInFile,
                                             std::string& error)
{
    Dl_info info{};
    if (!dladdr(addressInFile, &info) || !info.dli_fbase) {
        error = "the address lies in no loaded file";
        return std::nullopt;
    }
    // Symbol values in a loaded shared object are offsets from its load base, so base + value is
    // the function's address in this process.
    const auto base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    EngineProbe probe;
    // The full symbol table (SHT_SYMTAB) is read rather than the dynamic one, so functions the
    // file does not export are still found; a stripped file has none, and open then fails.
    for (const auto& [name, value] : definedSymbols(file, SHT_SYMTAB)) {
        if (name == liveTexturesSymbol)
            probe.liveTextures_ = reinterpret_cast<const void*>(base + value);
        else if (name == deviceMemorySymbol)
            probe.deviceMemory_ = reinterpret_cast<const void*>(base + value);
        else if (name == appStateSymbol)
            probe.appState_ = reinterpret_cast<const void*>(base + value);
    }
    if (!probe.liveTextures_ || !probe.deviceMemory_ || !probe.appState_) {
        error = file.string() + " keeps no symbol table with the engine's counters";
        return std::nullopt;
    }
    return probe;
}

EngineCounters EngineProbe::read() const
{
    EngineCounters counters;
    // Only the size of the returned list is kept.
    counters.liveTextures = reinterpret_cast<LiveTexturesFunction>(const_cast<void*>(liveTextures_))().size();
    DeviceMemoryFigures memory = reinterpret_cast<DeviceMemoryFunction>(const_cast<void*>(deviceMemory_))();
    counters.deviceBytes = memory.currentBytes;
    counters.devicePeakBytes = memory.peakBytes;
    counters.deviceAllocations = memory.allocations;
    return counters;
}

bool EngineProbe::observerMode() const
{
    return reinterpret_cast<AppStateFunction>(const_cast<void*>(appState_))().observerMode;
}

// The second field of /proc/self/statm is the resident size in pages; for example, 5000 pages × a
// 4096-byte page give 20,480,000 bytes.
uint64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0;
    uint64_t resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace testhost
