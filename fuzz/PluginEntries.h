#pragma once
// What reaches the plug-in from its host, each behind one entry that takes
// raw bytes: the ghost group's flattened value, the values of every host
// control, a layer's world and the plug-in file's path. The host is the test
// host's, with the plug-in's code linked in; the fuzz targets and the
// regression test call the same entries.

#include "LoaderEntries.h"

#include <cstdint>
#include <string>
#include <vector>

const std::vector<NamedLoaderEntry>& pluginEntries();
LoaderEntry findPluginEntry(const std::string& name);

// Once per process, after the loader entries' preparation: the test host
// with the plug-in's controls registered.
void preparePluginEntries();

// Inputs in the entries' own encodings, made from what the plug-in writes:
// the ghost group's default handle as the host would flatten it, every
// control at the value it was registered with, a gradient world.
std::vector<uint8_t> ghostGroupDataSeed();
std::vector<uint8_t> hostParametersSeed();
std::vector<uint8_t> layerSeed(int formatChoice, int width, int height, int padding);
