#pragma once
// The file in which the driver's pipeline cache is kept between processes.
// The driver trusts whatever it is handed, so nothing reaches it unless the
// file is whole and was written for this very device, driver and cache
// layout. No device is needed here: the check takes the device's identity.
//
// Layout (little-endian): "GDPC", uint32 format version, uint32 vendor id,
// uint32 device id, uint32 driver version, 16 bytes pipeline-cache UUID,
// uint64 size of the driver's data, uint64 FNV-1a hash of it, then the
// driver's data, which starts with the Vulkan pipeline-cache header.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <vulkan/vulkan.h>

// The name of the file in the configuration folder.
inline constexpr const char* keptPipelineFileName = "pipelineCache.bin";

struct PipelineCacheIdentity {
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t driverVersion = 0;
    std::array<uint8_t, VK_UUID_SIZE> cacheUuid{};
};

PipelineCacheIdentity pipelineCacheIdentity(const VkPhysicalDeviceProperties& properties);

// The driver's data inside a kept file, or why the file is not handed to the
// driver (then the data is empty).
struct KeptPipelineData {
    std::string_view driverData;
    std::string refusal;
    bool accepted() const { return refusal.empty(); }
};

KeptPipelineData checkKeptPipelineFile(std::string_view file, const PipelineCacheIdentity& device);

// A whole file around the driver's data.
std::string makeKeptPipelineFile(std::string_view driverData, const PipelineCacheIdentity& device);
