#pragma once
// The device's one Vulkan pipeline cache, through which every pipeline is
// compiled. It starts from the file kept by an earlier process when that
// file passes its checks (see KeptPipelineFile.h), and is written back to it
// once pipelines were compiled that the file lacks.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <vulkan/vulkan.h>

// Puts `contents` in `file` whole, or leaves the file as it was and returns
// false with the reason in `failure`. The floor that owns the program's files
// hands it in.
using KeptFileWriter =
    std::function<bool(const std::filesystem::path& file, std::string_view contents, std::string& failure)>;

// Makes the cache for the current device, filled from `file` when it is
// accepted; a file that is missing or refused is named in one Debug message
// and replaced at the next keepPipelineCache() through `write`. Nothing
// without a device.
void openPipelineCache(const std::filesystem::path& file, KeptFileWriter write);

// VK_NULL_HANDLE until opened: pipelines are then compiled without a cache.
VkPipelineCache getPipelineCache();

// Writes the cache to its file when pipelines were compiled since it was read
// or last written. A folder that cannot be written is reported once as a
// Warning.
void keepPipelineCache();

// Lets go of the cache (after the pipelines made through it are done).
void closePipelineCache();
