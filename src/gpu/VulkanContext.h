#pragma once
// The one Vulkan device of the process: instance, window surface, device,
// queues, a render pass per working format, command pools and the default
// descriptor pool. Brought up once by setupGraphics and never torn down.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// The three interface preferences that steer the set-up ("Preferred GPU",
// "Enable Validation Layers", "High Bit Depth"), handed in by whoever read
// them.
struct GraphicsPreferences {
    std::string preferredGpu;
    bool enableValidationLayers = false;
    bool highBitDepth = false;
};

struct SwapchainSupport {
    VkSurfaceCapabilitiesKHR capabilities{};
    std::vector<VkSurfaceFormatKHR> formats;
    std::vector<VkPresentModeKHR> presentModes;
};

bool setupGraphics(const GraphicsPreferences& preferences);

// The last step of setupGraphics when installed: the interface floor brings
// Dear ImGui up on the finished device. Its result does not change
// setupGraphics' own.
using InterfaceSetupHook = std::function<bool()>;
void setInterfaceSetupHook(InterfaceSetupHook hook);

// Steps of setupGraphics, callable on their own for tests.
void createInstance(bool enableValidationLayers);
bool checkValidationLayerSupport();
void getRequiredExtensions();
void pickPhysicalDevice(const std::string& preferredGpu);
bool isDeviceSuitable(VkPhysicalDevice device);
bool checkDeviceExtensionSupport(VkPhysicalDevice device);
SwapchainSupport querySwapchainSupport(VkPhysicalDevice device);
bool findQueueFamilies();
void createLogicalDevice();
void createRenderPasses();
void createCommandPools();

VKAPI_ATTR VkBool32 VKAPI_CALL debugCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
    VkDebugUtilsMessageTypeFlagsEXT types, const VkDebugUtilsMessengerCallbackDataEXT* callbackData, void* userData);

// The device choice on plain data: the index of the chosen candidate (or -1
// for an empty list), with the messages of the choice sent on the way.
struct DeviceCandidate {
    std::string name;
    VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
};
int chooseDevice(const std::vector<DeviceCandidate>& suitable, const std::string& preferredGpu);

// The queue-family choice on plain data. graphics is a graphics family that
// can present; found is false when no graphics family can.
struct QueueFamilyCandidate {
    VkQueueFlags flags = 0;
    bool canPresent = false;
};
struct QueueFamilyChoice {
    uint32_t graphics = 0;
    uint32_t present = 0;
    uint32_t compute = 0;
    bool found = false;
};
QueueFamilyChoice chooseQueueFamilies(const std::vector<QueueFamilyCandidate>& families);

// Validation messages with their handle values replaced by registered names.
std::string replaceHandleNames(const std::string& text);

// Sees every message of the validation messenger with its severity (the test
// fixture counts them).
using ValidationObserver = std::function<void(VkDebugUtilsMessageSeverityFlagBitsEXT, const std::string&)>;
void setValidationObserver(ValidationObserver observer);

// The render pass of an operation drawing into one colour image of `format`
// (kept as it was, left in the general layout), made on any device.
VkResult makeOutputRenderPass(VkDevice device, VkFormat format, VkRenderPass* renderPass);

VkPhysicalDevice getPhysicalDevice();
VkDevice getDevice();
VkInstance getInstance();
VkSurfaceKHR getSurface();
VkDebugUtilsMessengerEXT getDebugMessenger();
VkQueue getGraphicsQueue();
VkQueue getComputeQueue();
uint32_t getGraphicsFamily();
uint32_t getComputeFamily();
VkCommandPool getGraphicsCommandPool();
VkCommandPool getComputeCommandPool();
VkDescriptorPool getDescriptorPool();
VkRenderPass getRenderPass8Bit();
VkRenderPass getRenderPass16BitFloat();
VkRenderPass getRenderPass16BitUnorm();
VkRenderPass getRenderPass32BitFloat();
// The render pass of a working format, or null for any other format.
VkRenderPass getRenderPassForFormat(VkFormat format);
std::vector<VkPhysicalDevice> getSuitableDevices();
std::unordered_map<uint64_t, std::string>& getHandleNameMap();
const std::vector<const char*>& getInstanceExtensions();
bool validationLayersActive();
bool getSwapchainRebuild();
void setSwapchainRebuild(bool rebuild);

std::string vulkanResultName(VkResult result);
bool useGraphicsQueueForCompute();

// The default pool holds fewer sets than the descriptor-set cache may keep.
// Allocation goes through here: on an exhausted or fragmented pool the device
// is waited idle, the registered handler empties the cache, and the
// allocation is tried once more.
using DescriptorPoolExhaustedHandler = std::function<void()>;
void setDescriptorPoolExhaustedHandler(DescriptorPoolExhaustedHandler handler);
VkResult allocateWithPoolRecovery(const std::function<VkResult()>& allocate);
VkResult allocateDescriptorSet(VkDescriptorSetLayout layout, VkDescriptorSet* set);
