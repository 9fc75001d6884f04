// One libFuzzer target; the build names the loader entry it drives.
#include "LoaderEntries.h"

#include <cstdio>
#include <cstdlib>

namespace {
LoaderEntry entry = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    entry = findLoaderEntry(GLIMMERDROME_FUZZ_ENTRY);
    if (!entry) {
        std::fprintf(stderr, "no loader entry named %s\n", GLIMMERDROME_FUZZ_ENTRY);
        std::abort();
    }
    prepareLoaderEntries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    entry(data, size);
    return 0;
}
