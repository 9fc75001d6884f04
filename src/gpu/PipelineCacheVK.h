#pragma once
// The device's one Vulkan pipeline cache, through which every pipeline is
// compiled. It starts from the file kept by an earlier process when that
// file passes its checks (see KeptPipelineFile.h), and is written back to it
// once pipelines were compiled that the file lacks.

#include <filesystem>

#include <vulkan/vulkan.h>

// Makes the cache for the current device, filled from `file` when it is
// accepted; a file that is missing or refused is named in one Debug message
// and replaced at the next keepPipelineCache(). Nothing without a device.
void openPipelineCache(const std::filesystem::path& file);

// VK_NULL_HANDLE until opened: pipelines are then compiled without a cache.
VkPipelineCache getPipelineCache();

// Writes the cache to its file, through a temporary file renamed over it,
// when pipelines were compiled since it was read or last written. A folder
// that cannot be written is reported once as a Warning.
void keepPipelineCache();

// Lets go of the cache (after the pipelines made through it are done).
void closePipelineCache();
