#pragma once
// The engine's own counters inside a loaded plug-in file. A host has no way
// to ask for them, so a test reads them as a debugger would: the file's
// symbol table gives each counter function's place, and the load address
// where the file was put. Called only while no command runs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace testhost {

struct EngineCounters {
    size_t liveTextures = 0;
    uint64_t deviceBytes = 0;     // what our objects hold on the device now
    uint64_t devicePeakBytes = 0;
    uint64_t deviceAllocations = 0;
};

class EngineProbe {
public:
    // The file as loaded, found through an address inside it (an entry
    // point); empty, with the reason, when a counter is not in its symbols.
    static std::optional<EngineProbe> open(const std::filesystem::path& file, const void* addressInFile,
                                           std::string& error);
    EngineCounters read() const;
    // Whether the engine's observer mode is on.
    bool observerMode() const;

private:
    const void* appState_ = nullptr;
    const void* liveTextures_ = nullptr;
    const void* deviceMemory_ = nullptr;
};

// The process's resident memory in bytes (0 when it cannot be read).
uint64_t residentBytes();

} // namespace testhost
