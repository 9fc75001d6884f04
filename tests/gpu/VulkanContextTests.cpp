/*
 * Checks the Vulkan context on the llvmpipe software device: what setup reports, how a device and
 * queue families are chosen, how validation messages become app messages with handle names filled
 * in, how results are named, which queues, pools and render passes exist, and how descriptor-pool
 * exhaustion is recovered. Pure helpers such as chooseDevice, chooseQueueFamilies,
 * replaceHandleNames and allocateWithPoolRecovery are driven with tables of cases and need no
 * device. GpuTest fixture tests read the live device instead. Tests that provoke validation
 * messages on purpose acknowledge them at their end, and a test that swaps a process-wide handler
 * puts the cache's own one back before it returns.
 */
#include "support/GpuTestEnvironment.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "gpu/ToolsVK.h"
#include "gpu/VulkanCaches.h"
#include "gpu/VulkanContext.h"

#include <gtest/gtest.h>

#include <regex>

using gputest::GpuTest;
using gputest::hasMessage;

namespace {

// Reads the name of the physical device the context chose. Messages are checked against this name
// rather than a fixed string because the parenthesised part after "llvmpipe" varies.
std::string deviceName()
{
    // The whole struct is filled by the call. deviceName is a null-terminated char array that
    // becomes a std::string on return.
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
    return properties.deviceName;
}

} // namespace

TEST_F(GpuTest, SetupReportsEachDeviceAndTheFallbackChoice)
{
    const auto& messages = gputest::setupMessages();
    // Any text may stand in the parentheses. Type 4 is the value of VK_PHYSICAL_DEVICE_TYPE_CPU,
    // which is what llvmpipe reports.
    std::regex deviceLine(R"(Device: llvmpipe \(.*\), Type: 4)");
    bool sawDevice = false;
    bool sawFallback = false;
    bool sawValidationWarning = false;
    for (const auto& m : messages) {
        // Only messages titled "Vulkan" are checked. Setup messages with other titles are skipped,
        // including by the ErrorPopup check below.
        if (m.title != "Vulkan")
            continue;
        if (m.level == Info && std::regex_match(m.text, deviceLine))
            sawDevice = true;
        if (m.level == Info && m.text == "No discrete GPU found, using fallback physical device: " + deviceName())
            sawFallback = true;
        if (m.level == WarningPopup && m.text == "Validation layers are enabled!")
            sawValidationWarning = true;
        // Any Vulkan setup message at ErrorPopup level fails the test, and its text is printed.
        EXPECT_NE(m.level, ErrorPopup) << m.text;
    }
    EXPECT_TRUE(sawDevice);
    EXPECT_TRUE(sawFallback);
    EXPECT_TRUE(sawValidationWarning);
    // rfind from position 0 only tests whether the name starts with "llvmpipe (".
    EXPECT_EQ(deviceName().rfind("llvmpipe (", 0), 0u);
    EXPECT_NE(getDebugMessenger(), VK_NULL_HANDLE);

    const auto& extensions = getInstanceExtensions();
    // Entries are C strings, so each is compared as a std::string; comparing the pointers would
    // not find the name.
    EXPECT_NE(std::find_if(extensions.begin(), extensions.end(),
                  [](const char* e) { return std::string(e) == VK_EXT_DEBUG_UTILS_EXTENSION_NAME; }),
        extensions.end());
    EXPECT_EQ(getSuitableDevices().size(), 1u);
}

TEST_F(GpuTest, SecondSetupReturnsAtOnceAndCreatesNothing)
{
    // Handles are taken before the second setup so it can be shown that setup replaced neither of
    // them.
    VkDevice device = getDevice();
    VkInstance instance = getInstance();
    EXPECT_TRUE(setupGraphics(GraphicsPreferences{}));
    EXPECT_EQ(getDevice(), device);
    EXPECT_EQ(getInstance(), instance);
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(GpuTest, PreferredGpuIsMatchedExactlyOrRefused)
{
    const std::string name = deviceName();
    VkPhysicalDevice chosen = getPhysicalDevice();
    struct Case {
        std::string preferred;
        bool accepted;
    };
    // Only the exact name is accepted. name.substr(8) drops the eight characters of "llvmpipe", so
    // the fourth case differs from the real name only in case and is still refused. A trailing
    // space and the bare prefix are refused too.
    const Case cases[] = {
        {name, true},
        {"No Such GPU 9000", false},
        {name + " ", false},
        {"LLVMPIPE" + name.substr(8), false},
        {"llvmpipe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferred);
        clearMessages();
        pickPhysicalDevice(c.preferred);
        // With a single device, the same physical device ends up chosen whether the request is
        // accepted or refused; only the messages differ.
        EXPECT_EQ(getPhysicalDevice(), chosen);
        if (c.accepted) {
            EXPECT_TRUE(hasMessage(Info, "Vulkan", "Using requested GPU: " + name));
        } else {
            // A refusal gives a popup warning naming the request, followed by the same fallback
            // line that setup reports.
            EXPECT_TRUE(hasMessage(WarningPopup, "Vulkan", "Requested GPU: " + c.preferred + " is not available!"));
            EXPECT_TRUE(hasMessage(Info, "Vulkan", "No discrete GPU found, using fallback physical device: " + name));
        }
    }
}

TEST(DeviceChoice, FollowsPreferenceThenDiscreteThenFirst)
{
    const DeviceCandidate cpu{"llvmpipe (LLVM 15, 256 bits)", VK_PHYSICAL_DEVICE_TYPE_CPU};
    const DeviceCandidate integrated{"Integrated One", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU};
    const DeviceCandidate discreteA{"Discrete A", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU};
    const DeviceCandidate discreteB{"Discrete B", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU};
    struct Case {
        std::vector<DeviceCandidate> devices;
        std::string preferred;
        int expected;
        std::string line;
    };
    // Preference beats device type, and a discrete GPU beats a CPU, taking the first of two.
    // Without a discrete GPU, index 0 is used. "discrete b" is not an exact match, so that case
    // falls through to the discrete rule and gets index 1. An empty list gives -1 and has no line
    // to check.
    const Case cases[] = {
        {{cpu, discreteA, discreteB}, "", 1, "Using discrete GPU: Discrete A"},
        {{cpu, integrated, discreteB}, "Integrated One", 1, "Using requested GPU: Integrated One"},
        {{cpu, integrated}, "", 0, "No discrete GPU found, using fallback physical device: " + cpu.name},
        {{integrated, discreteB}, "discrete b", 1, "Using discrete GPU: Discrete B"},
        {{}, "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clearMessages();
        EXPECT_EQ(chooseDevice(c.devices, c.preferred), c.expected);
        // An empty expected line means the case checks only the index.
        if (!c.line.empty()) {
            EXPECT_TRUE(hasMessage(Info, "Vulkan", c.line));
        }
    }
}

TEST(QueueFamilyChoice, GraphicsFamilyMustPresent)
{
    const VkQueueFlags all = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
    struct Case {
        const char* name;
        std::vector<QueueFamilyCandidate> families;
        bool found;
        uint32_t graphics;
        uint32_t compute;
    };
    // The second field of each family is whether it can present. In these expectations, compute
    // goes to family 1 whenever family 1 supports compute, even when family 0 does too. When no
    // graphics family can present, found is false but a compute index is still reported.
    const Case cases[] = {
        {"one family for everything", {{all, true}}, true, 0, 0},
        // The last graphics family cannot present: the earlier one that can is used.
        {"presenting graphics family preferred", {{all, true}, {all, false}}, true, 0, 1},
        {"separate compute family", {{VK_QUEUE_GRAPHICS_BIT, true}, {VK_QUEUE_COMPUTE_BIT, false}}, true, 0, 1},
        {"no graphics family presents", {{VK_QUEUE_GRAPHICS_BIT, false}, {VK_QUEUE_COMPUTE_BIT, true}}, false, 0, 1},
        {"no families", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueFamilyChoice choice = chooseQueueFamilies(c.families);
        // Both indexes are compared even when found is false, so their values in that case are
        // fixed as well.
        EXPECT_EQ(choice.found, c.found);
        EXPECT_EQ(choice.graphics, c.graphics);
        EXPECT_EQ(choice.compute, c.compute);
    }
}

TEST_F(GpuTest, ValidationMessagesTakeTheirLevelFromTheSeverity)
{
    struct Case {
        VkDebugUtilsMessageSeverityFlagBitsEXT severity;
        int level;
    };
    // Verbose and info severities both become Debug, which is never stored. Warning maps to
    // Warning and error to ErrorPopup.
    const Case cases[] = {
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT, Debug},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT, Debug},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, Warning},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, ErrorPopup},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        clearMessages();
        // Each case gets its own text, and messages are cleared before it, so the single stored
        // message must come from this call.
        std::string text = "severity probe " + std::to_string(index++);
        VkDebugUtilsMessengerCallbackDataEXT data{};
        data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
        data.pMessage = text.c_str();
        // VK_FALSE tells the validation layer not to abort the Vulkan call that raised the
        // message.
        EXPECT_EQ(debugCallback(c.severity, VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, &data, nullptr), VK_FALSE);
        auto messages = getMessages();
        if (c.level == Debug) {
            // Debug messages are never stored.
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0]->getLevel(), c.level);
            EXPECT_EQ(messages[0]->getTitle(), "Vulkan");
            // The stored text carries a "Validation layer: " prefix and the title "Vulkan",
            // whatever the severity.
            EXPECT_EQ(messages[0]->getText(), "Validation layer: " + text);
        }
    }
    // Those were our own probes, not the layer's findings.
    gputest::acknowledgeValidationMessages();
}

TEST(HandleNames, RegisteredValuesAreReplacedInMessages)
{
    // The map is returned by reference and outlives this test. The two entries added here are
    // erased at the end so no other test sees them.
    auto& names = getHandleNameMap();
    names[0x1a2b] = "DescriptorSet for texture operation: Copy Texture";
    names[0xff] = "DescriptorSetLayout for compute operation: FFT";
    struct Case {
        std::string in;
        std::string out;
    };
    // Hex digits match in either case, so 0x1A2B is found. Unregistered values stay as written. A
    // number that ends the text is left alone, and so is one of twenty hex digits, which is longer
    // than a 64-bit handle.
    const Case cases[] = {
        {"Object 0x1a2b is busy.", "Object DescriptorSet for texture operation: Copy Texture is busy."},
        {"Objects 0x1A2B and 0xff!", "Objects DescriptorSet for texture operation: Copy Texture and "
                                     "DescriptorSetLayout for compute operation: FFT!"},
        {"Unknown 0x1234 stays.", "Unknown 0x1234 stays."},
        {"Number at the end 0x1a2b", "Number at the end 0x1a2b"},
        {"Too long 0x11112222333344445555 here", "Too long 0x11112222333344445555 here"},
        {"no number at all", "no number at all"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceHandleNames(c.in), c.out);
    names.erase(0x1a2b);
    names.erase(0xff);
}

TEST(VulkanResultName, NamesKnownResultsAndFlagsUnknownOnes)
{
    EXPECT_EQ(vulkanResultName(VK_ERROR_OUT_OF_DEVICE_MEMORY), "VK_ERROR_OUT_OF_DEVICE_MEMORY");
    EXPECT_EQ(vulkanResultName(VK_SUCCESS), "VK_SUCCESS");
    EXPECT_EQ(vulkanResultName(VK_TIMEOUT), "VK_TIMEOUT");
    // A value the function does not know yields a fixed placeholder instead of failing.
    EXPECT_EQ(vulkanResultName(static_cast<VkResult>(123456)), "Unhandled VkResult");
}

TEST_F(GpuTest, QueuesPoolsAndRenderPassesExist)
{
    EXPECT_NE(getGraphicsQueue(), VK_NULL_HANDLE);
    EXPECT_NE(getComputeQueue(), VK_NULL_HANDLE);
    EXPECT_NE(getGraphicsCommandPool(), VK_NULL_HANDLE);
    EXPECT_NE(getComputeCommandPool(), VK_NULL_HANDLE);
    EXPECT_NE(getDescriptorPool(), VK_NULL_HANDLE);
    // Each of these four formats must have its own render pass, so the set ends with four entries.
    // The 32-bit float pass is the same handle as the dedicated getter returns, and a BGRA format
    // has no pass.
    const VkFormat formats[] = {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R16G16B16A16_SFLOAT, VK_FORMAT_R16G16B16A16_UNORM,
        VK_FORMAT_R32G32B32A32_SFLOAT};
    std::set<VkRenderPass> passes;
    for (VkFormat format : formats) {
        VkRenderPass pass = getRenderPassForFormat(format);
        EXPECT_NE(pass, VK_NULL_HANDLE);
        passes.insert(pass);
    }
    EXPECT_EQ(passes.size(), 4u);
    EXPECT_EQ(getRenderPassForFormat(VK_FORMAT_R32G32B32A32_SFLOAT), getRenderPass32BitFloat());
    EXPECT_EQ(getRenderPassForFormat(VK_FORMAT_B8G8R8A8_UNORM), VK_NULL_HANDLE);

    // lavapipe has one family for everything.
    EXPECT_TRUE(useGraphicsQueueForCompute());
    // The app-state flag overrides the shared family. It is reset to false so later tests see the
    // default.
    getAppState().separateComputeQueue = true;
    EXPECT_FALSE(useGraphicsQueueForCompute());
    getAppState().separateComputeQueue = false;
}

TEST(DescriptorPoolRecovery, EmptiesTheCacheAndRetriesOnce)
{
    struct Case {
        const char* name;
        std::vector<VkResult> results;
        VkResult expected;
        int attempts;
        int handlerCalls;
    };
    // Only out-of-pool and fragmented results call the handler and get one retry. In "still full",
    // the third result is never reached because attempts stop at 2. Any other error is returned at
    // once.
    const Case cases[] = {
        {"first try succeeds", {VK_SUCCESS}, VK_SUCCESS, 1, 0},
        {"out of pool, then room", {VK_ERROR_OUT_OF_POOL_MEMORY, VK_SUCCESS}, VK_SUCCESS, 2, 1},
        {"fragmented, then room", {VK_ERROR_FRAGMENTED_POOL, VK_SUCCESS}, VK_SUCCESS, 2, 1},
        {"still full after emptying",
            {VK_ERROR_OUT_OF_POOL_MEMORY, VK_ERROR_OUT_OF_POOL_MEMORY, VK_SUCCESS}, VK_ERROR_OUT_OF_POOL_MEMORY, 2, 1},
        {"other failures are not retried", {VK_ERROR_OUT_OF_DEVICE_MEMORY, VK_SUCCESS}, VK_ERROR_OUT_OF_DEVICE_MEMORY, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int handlerCalls = 0;
        setDescriptorPoolExhaustedHandler([&] { ++handlerCalls; });
        size_t attempts = 0;
        // attempts both indexes the case's results and counts the calls.
        VkResult result = allocateWithPoolRecovery([&] { return c.results[attempts++]; });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(static_cast<int>(attempts), c.attempts);
        EXPECT_EQ(handlerCalls, c.handlerCalls);
    }
    // The descriptor-set cache registers its recovery once per process: a
    // later test of the cache finds it in place.
    setDescriptorPoolExhaustedHandler(releaseCachedDescriptorSets);
}

TEST_F(GpuTest, DescriptorSetsComeFromTheDefaultPool)
{
    // A single storage-image binding for the compute stage is enough for a layout to allocate
    // against.
    VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr};
    VkDescriptorSetLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.bindingCount = 1;
    info.pBindings = &binding;
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateDescriptorSetLayout(getDevice(), &info, nullptr, &layout), VK_SUCCESS);
    VkDescriptorSet set = VK_NULL_HANDLE;
    // The set is freed back into getDescriptorPool with VK_SUCCESS, which shows it came from that
    // pool and that the pool allows sets to be freed one at a time.
    EXPECT_EQ(allocateDescriptorSet(layout, &set), VK_SUCCESS);
    EXPECT_NE(set, VK_NULL_HANDLE);
    EXPECT_EQ(vkFreeDescriptorSets(getDevice(), getDescriptorPool(), 1, &set), VK_SUCCESS);
    vkDestroyDescriptorSetLayout(getDevice(), layout, nullptr);
}

TEST_F(GpuTest, FixtureCatchesADeliberateMisuse)
{
    // A buffer of size zero is invalid usage the layer must report.
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    // A size of zero breaks the VkBufferCreateInfo size rule. The buffer is destroyed only if the
    // driver still returned a handle.
    info.size = 0;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    vkCreateBuffer(getDevice(), &info, nullptr, &buffer);
    if (buffer != VK_NULL_HANDLE)
        vkDestroyBuffer(getDevice(), buffer, nullptr);
    // The fixture's report must hold at least one error whose first text names that rule. The
    // layer message must also have reached a recorded message box with kind 2 and the "Validation
    // layer: " prefix.
    gputest::ValidationReport report = gputest::validationReport();
    EXPECT_GE(report.errors, 1);
    ASSERT_FALSE(report.texts.empty());
    EXPECT_NE(report.texts[0].find("VUID-VkBufferCreateInfo-size"), std::string::npos) << report.texts[0];
    const auto boxes = gputest::recordedMessageBoxes();
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
        [](const gputest::RecordedBox& box) { return box.text.find("Validation layer: ") == 0 && box.kind == 2; }));
    // The error was provoked on purpose, so it is acknowledged here.
    gputest::acknowledgeValidationMessages();
}

TEST_F(GpuTest, FixtureRunsSynchronisationValidation)
{
    // Two writes to one buffer without a barrier between them: a hazard that
    // lavapipe's in-order execution would never show.
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = 256;
    info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateBuffer(getDevice(), &info, nullptr, &buffer), VK_SUCCESS);
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(getDevice(), buffer, &requirements);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    // A property mask of 0 asks for no particular memory property, only a type allowed by the
    // buffer.
    allocate.memoryTypeIndex = ToolsVK::getMemoryType(requirements.memoryTypeBits, 0);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    ASSERT_EQ(vkAllocateMemory(getDevice(), &allocate, nullptr, &memory), VK_SUCCESS);
    vkBindBufferMemory(getDevice(), buffer, memory, 0);

    VkCommandBuffer commandBuffer = ToolsVK::startCommandBuffer(getGraphicsCommandPool());
    // Both fills cover the whole buffer with no barrier between them, so synchronisation
    // validation must report a write-after-write hazard.
    vkCmdFillBuffer(commandBuffer, buffer, 0, VK_WHOLE_SIZE, 1);
    vkCmdFillBuffer(commandBuffer, buffer, 0, VK_WHOLE_SIZE, 2);
    ToolsVK::finishAndExecuteCommandBuffer(commandBuffer);
    vkDestroyBuffer(getDevice(), buffer, nullptr);
    vkFreeMemory(getDevice(), memory, nullptr);

    gputest::ValidationReport report = gputest::validationReport();
    EXPECT_TRUE(std::any_of(report.texts.begin(), report.texts.end(),
        [](const std::string& text) { return text.find("SYNC-HAZARD-WRITE-AFTER-WRITE") != std::string::npos; }));
    gputest::acknowledgeValidationMessages();
}
