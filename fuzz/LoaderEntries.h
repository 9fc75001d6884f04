#pragma once
// The loaders under fuzzing, each behind one entry that takes raw bytes the
// way the program takes a file or a text. The fuzz targets and the
// regression test that replays kept inputs call the same entries.

#include "gpu/KeptPipelineFile.h"
#include "parameters/ParameterVariant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using LoaderEntry = void (*)(const uint8_t* data, size_t size);

struct NamedLoaderEntry {
    const char* name;
    LoaderEntry entry;
};

const std::vector<NamedLoaderEntry>& loaderEntries();
LoaderEntry findLoaderEntry(const std::string& name);
// The entry of that name in a table, or null.
LoaderEntry findEntry(const std::vector<NamedLoaderEntry>& entries, const std::string& name);

// Once per process: a throw-away root folder for the file loaders, a silent
// message box.
void prepareLoaderEntries();

// What every entry starts from: no history, no favourites, no messages.
void resetLoaderState();

// One parameter of every value type, named "p<type id>", with ranges for the
// numbers; the parameter entry reads into a fresh list of these.
std::vector<ParameterVariant> makeParameterList();

// The device identity the pipeline-cache entry checks its input against;
// the seeds are written for it, so that mutations get past the identity.
PipelineCacheIdentity fuzzPipelineCacheIdentity();

// The scratch root the file entries write their input into.
std::string loaderScratchRoot();
