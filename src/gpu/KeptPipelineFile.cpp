/*
 * Wraps the driver's pipeline-cache bytes in a header that records the device identity, the data's
 * size and its FNV-1a hash, and unwraps such a file only after every field agrees.
 * makeKeptPipelineFile writes the fields in the order checkKeptPipelineFile reads them, so a
 * change to either must be mirrored in the other and in headerSize. pipelineCacheIdentity builds
 * the identity both sides compare against.
 */
#include "gpu/KeptPipelineFile.h"

#include "core/Hash.h"

#include <cstring>

namespace {

constexpr char magic[4] = {'G', 'D', 'P', 'C'};
constexpr uint32_t formatVersion = 1;
// Magic 4, version, vendor, device and driver version 4 * 4, UUID 16, data size 8, hash 8: with a
// 16-byte UUID that is 52 bytes, the offset at which the driver's data starts.
constexpr size_t headerSize = 4 + 4 * 4 + VK_UUID_SIZE + 8 + 8;
// The Vulkan header: its size, its version, vendor id, device id, UUID.
constexpr size_t driverHeaderSize = 4 * 4 + VK_UUID_SIZE;

// Walks a byte view from its start, copying each field out in host byte order and moving a cursor
// past it; it checks no bounds, so callers read only once the view is known to be long enough.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes(bytes) {}

    template <class T> T next()
    {
        T value{};
        std::memcpy(&value, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    std::array<uint8_t, VK_UUID_SIZE> nextUuid()
    {
        std::array<uint8_t, VK_UUID_SIZE> uuid{};
        std::memcpy(uuid.data(), bytes.data() + at, uuid.size());
        at += uuid.size();
        return uuid;
    }

private:
    std::string_view bytes;
    size_t at = 0;
};

template <class T> void append(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

} // namespace

PipelineCacheIdentity pipelineCacheIdentity(const VkPhysicalDeviceProperties& properties)
{
    PipelineCacheIdentity identity;
    identity.vendorId = properties.vendorID;
    identity.deviceId = properties.deviceID;
    identity.driverVersion = properties.driverVersion;
    std::memcpy(identity.cacheUuid.data(), properties.pipelineCacheUUID, VK_UUID_SIZE);
    return identity;
}

KeptPipelineData checkKeptPipelineFile(std::string_view file, const PipelineCacheIdentity& device)
{
    KeptPipelineData result;
    if (file.empty()) {
        result.refusal = "the file is empty";
        return result;
    }
    // Every field read below the magic lies within the first headerSize bytes, so this check is
    // what keeps those reads inside the file.
    if (file.size() < headerSize) {
        result.refusal = "the file is shorter than its header";
        return result;
    }
    if (std::memcmp(file.data(), magic, sizeof(magic)) != 0) {
        result.refusal = "the file is not a kept pipeline cache";
        return result;
    }
    Reader reader(file.substr(sizeof(magic)));
    if (reader.next<uint32_t>() != formatVersion) {
        result.refusal = "the file is of another format version";
        return result;
    }
    const uint32_t vendorId = reader.next<uint32_t>();
    const uint32_t deviceId = reader.next<uint32_t>();
    const uint32_t driverVersion = reader.next<uint32_t>();
    const std::array<uint8_t, VK_UUID_SIZE> uuid = reader.nextUuid();
    // Device is compared before driver, so a file from another GPU is refused as another device.
    if (vendorId != device.vendorId || deviceId != device.deviceId) {
        result.refusal = "the file was written for another device";
        return result;
    }
    if (driverVersion != device.driverVersion || uuid != device.cacheUuid) {
        result.refusal = "the file was written by another driver";
        return result;
    }
    const uint64_t size = reader.next<uint64_t>();
    const uint64_t hash = reader.next<uint64_t>();
    const std::string_view data = file.substr(headerSize);
    if (size != data.size()) {
        // Example: a stored size of 1000 with 900 bytes after the header gives truncated; with
        // 1100 bytes it gives bytes past its data.
        result.refusal = size > data.size() ? "the file is truncated" : "the file holds bytes past its data";
        return result;
    }
    // The hash is checked only once the size agrees, so it covers exactly the bytes the header
    // claims.
    if (fnv1a64(data) != hash) {
        result.refusal = "the file's data is corrupt";
        return result;
    }

    // The driver's own header must agree too: the driver reads it first.
    if (data.size() < driverHeaderSize) {
        result.refusal = "the driver's data is shorter than its header";
        return result;
    }
    Reader driver(data);
    const uint32_t driverHeaderLength = driver.next<uint32_t>();
    const uint32_t driverHeaderVersion = driver.next<uint32_t>();
    const uint32_t driverVendor = driver.next<uint32_t>();
    const uint32_t driverDevice = driver.next<uint32_t>();
    const std::array<uint8_t, VK_UUID_SIZE> driverUuid = driver.nextUuid();
    if (driverHeaderLength < driverHeaderSize || driverHeaderLength > data.size() ||
        driverHeaderVersion != VK_PIPELINE_CACHE_HEADER_VERSION_ONE) {
        result.refusal = "the driver's header is malformed";
        return result;
    }
    // The driver's header holds no driver version, so only vendor, device and cache UUID are
    // compared again here.
    if (driverVendor != device.vendorId || driverDevice != device.deviceId || driverUuid != device.cacheUuid) {
        result.refusal = "the driver's header names another device or driver";
        return result;
    }
    // A view into file: the caller must keep file alive while driverData is used.
    result.driverData = data;
    return result;
}

// Empty driverData makes a file the check refuses, as its data is then shorter than the driver's
// header.
std::string makeKeptPipelineFile(std::string_view driverData, const PipelineCacheIdentity& device)
{
    std::string out(magic, sizeof(magic));
    append(out, formatVersion);
    append(out, device.vendorId);
    append(out, device.deviceId);
    append(out, device.driverVersion);
    out.append(reinterpret_cast<const char*>(device.cacheUuid.data()), device.cacheUuid.size());
    append(out, static_cast<uint64_t>(driverData.size()));
    append(out, fnv1a64(driverData));
    out.append(driverData);
    return out;
}
