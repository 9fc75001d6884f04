#pragma once
// The texts with which the Rendering Devices panel describes a Vulkan device.

#include <vulkan/vulkan.h>

#include <string>

// "AMD", "NVIDIA", "Intel", else "Unknown".
std::string vendorName(uint32_t vendorId);
// "Other", "Integrated GPU", "Discrete GPU", "Virtual GPU", "CPU", else "Unknown".
std::string deviceTypeName(VkPhysicalDeviceType type);
// A packed Vulkan version (API or driver) as "major.minor.patch".
std::string versionText(uint32_t version);
// The "Video Memory" value: the device-local heaps together, in MiB.
uint64_t deviceLocalMemoryMiB(const VkPhysicalDeviceMemoryProperties& memory);
