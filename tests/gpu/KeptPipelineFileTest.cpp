// The kept pipeline-cache file: only a whole file written for this very
// device, driver and cache layout reaches the driver.

#include "gpu/KeptPipelineFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

PipelineCacheIdentity testDevice()
{
    PipelineCacheIdentity device;
    device.vendorId = 0x10005;
    device.deviceId = 0;
    device.driverVersion = 0x5803006;
    for (size_t i = 0; i < device.cacheUuid.size(); ++i)
        device.cacheUuid[i] = static_cast<uint8_t>(0xA0 + i);
    return device;
}

// What a driver hands out: its own header, then some payload.
std::string driverData(const PipelineCacheIdentity& device, uint32_t headerLength = 32)
{
    std::string data;
    const uint32_t words[4] = {headerLength, VK_PIPELINE_CACHE_HEADER_VERSION_ONE, device.vendorId, device.deviceId};
    data.append(reinterpret_cast<const char*>(words), sizeof(words));
    data.append(reinterpret_cast<const char*>(device.cacheUuid.data()), device.cacheUuid.size());
    data += "compiled pipelines";
    return data;
}

// Offsets of the file's own header fields.
constexpr size_t vendorAt = 8, deviceAt = 12, driverAt = 16, uuidAt = 20;

std::string withByte(std::string text, size_t at, char value)
{
    text[at] = value;
    return text;
}

TEST(KeptPipelineFileTest, AWholeFileOfThisDeviceGivesBackTheDriverData)
{
    const PipelineCacheIdentity device = testDevice();
    const std::string data = driverData(device);
    // The result views the file's bytes: they must outlive it.
    const std::string file = makeKeptPipelineFile(data, device);
    const KeptPipelineData kept = checkKeptPipelineFile(file, device);
    EXPECT_TRUE(kept.accepted()) << kept.refusal;
    EXPECT_EQ(kept.driverData, data);
}

TEST(KeptPipelineFileTest, EveryDamagedOrForeignFileIsRefusedWithItsReason)
{
    const PipelineCacheIdentity device = testDevice();
    const std::string good = makeKeptPipelineFile(driverData(device), device);
    std::mt19937 generator(17);
    std::string noise(200, '\0');
    for (char& c : noise)
        c = static_cast<char>(generator());

    PipelineCacheIdentity otherDevice = device;
    otherDevice.deviceId = 7;
    PipelineCacheIdentity otherUuid = device;
    otherUuid.cacheUuid[3] ^= 1;
    // The file's header matches; only the driver's own header inside
    // disagrees, so the hash over the data is made anew.
    std::string foreignInside = makeKeptPipelineFile(driverData(otherDevice), device);
    std::string shortInside = makeKeptPipelineFile(driverData(device, 8), device);

    struct Case {
        const char* name;
        std::string file;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", "", "empty"},
        {"shorter than the header", good.substr(0, 20), "shorter than its header"},
        {"random bytes", noise, "not a kept pipeline cache"},
        {"other format version", withByte(good, 4, 9), "format version"},
        {"other vendor", withByte(good, vendorAt, 1), "another device"},
        {"other device", withByte(good, deviceAt, 1), "another device"},
        {"other driver version", withByte(good, driverAt, 1), "another driver"},
        {"other cache UUID", withByte(good, uuidAt + 5, 0), "another driver"},
        {"truncated", good.substr(0, good.size() - 1), "truncated"},
        {"bytes past the data", good + "x", "past its data"},
        {"a changed data byte", withByte(good, good.size() - 2, '#'), "corrupt"},
        {"driver header naming another device", foreignInside, "names another device"},
        {"driver header too short", shortInside, "malformed"},
        {"data shorter than the driver header", makeKeptPipelineFile("tiny", device), "shorter than its header"},
    };
    for (const Case& c : cases) {
        const KeptPipelineData kept = checkKeptPipelineFile(c.file, device);
        EXPECT_FALSE(kept.accepted()) << c.name;
        EXPECT_TRUE(kept.driverData.empty()) << c.name;
        EXPECT_NE(kept.refusal.find(c.reason), std::string::npos) << c.name << ": " << kept.refusal;
    }
    // The same file is refused by another device and by another driver.
    EXPECT_FALSE(checkKeptPipelineFile(good, otherDevice).accepted());
    EXPECT_FALSE(checkKeptPipelineFile(good, otherUuid).accepted());
}

} // namespace
