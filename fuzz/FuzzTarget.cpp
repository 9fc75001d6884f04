// One libFuzzer target; the build names the entry it drives, a loader's or,
// in the targets built with the plug-in, one of the plug-in's.
#include "LoaderEntries.h"
#ifdef GLIMMERDROME_FUZZ_PLUGIN
#include "PluginEntries.h"
#endif

#include <cstdio>
#include <cstdlib>

namespace {
LoaderEntry entry = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
#ifdef GLIMMERDROME_FUZZ_PLUGIN
    entry = findPluginEntry(GLIMMERDROME_FUZZ_ENTRY);
    preparePluginEntries();
#else
    entry = findLoaderEntry(GLIMMERDROME_FUZZ_ENTRY);
    prepareLoaderEntries();
#endif
    if (!entry) {
        std::fprintf(stderr, "no entry named %s\n", GLIMMERDROME_FUZZ_ENTRY);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    entry(data, size);
    return 0;
}
