/*
 * Brings up Vulkan once per process and keeps every resulting handle in one function-local context
 * struct, which the getters near the end hand out. setupGraphics fixes the order: window, instance
 * (with the validation layer and a debug messenger when requested and installed), surface,
 * physical device, queue families, logical device, then the four output render passes, two command
 * pools, the descriptor pool and an optional interface hook. Each step reads fields that earlier
 * steps wrote into the context, so the order cannot be shuffled. Validation messages pass through
 * a rewriter that swaps raw hex handles for names from handleNames. Descriptor set allocation
 * retries once after a device wait and a call to a registered pool-exhausted handler.
 */
#include "gpu/VulkanContext.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/Window.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <vulkan/vk_enum_string_helper.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Handles start as VK_NULL_HANDLE so that setupGraphics can tell whether the instance, physical
// device and logical device steps worked by testing the field afterwards.
struct VulkanContext {
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    // Indices into the chosen device's queue family list, written by findQueueFamilies. Two or all
    // three may be equal, which createLogicalDevice allows for.
    uint32_t graphicsFamily = 0;
    uint32_t computeFamily = 0;
    uint32_t presentFamily = 0;
    // Only read and written through getSwapchainRebuild and setSwapchainRebuild.
    bool swapchainRebuild = false;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue graphicsQueue = VK_NULL_HANDLE;
    VkQueue presentQueue = VK_NULL_HANDLE;
    VkQueue computeQueue = VK_NULL_HANDLE;
    // One render pass per supported output format; getRenderPassForFormat picks among them.
    VkRenderPass renderPass8Bit = VK_NULL_HANDLE;
    VkRenderPass renderPass16BitFloat = VK_NULL_HANDLE;
    VkRenderPass renderPass16BitUnorm = VK_NULL_HANDLE;
    VkRenderPass renderPass32BitFloat = VK_NULL_HANDLE;
    VkCommandPool graphicsCommandPool = VK_NULL_HANDLE;
    VkCommandPool computeCommandPool = VK_NULL_HANDLE;
    // The single pool that allocateDescriptorSet draws from.
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT debugMessenger = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    // Raw handle value to readable name. Callers fill it through getHandleNameMap, and
    // replaceHandleNames reads it to rewrite validation messages.
    std::unordered_map<uint64_t, std::string> handleNames;
    // Written by getRequiredExtensions and passed to vkCreateInstance by createInstance.
    std::vector<const char*> instanceExtensions;
    // Holds the devices that passed isDeviceSuitable, in the same order as the candidates given to
    // chooseDevice, so the chosen index maps straight back to a handle.
    std::vector<VkPhysicalDevice> suitableDevices;
    bool graphicsReady = false;

    // Whether the validation layer is really in use: requested and present.
    bool validationActive = false;
    // Set once the set-up went past the window step; a second run would
    // create a second instance and window.
    bool setupAttempted = false;
    // Returned by later setupGraphics calls once an attempt has been made. It stays false if that
    // attempt stopped early.
    bool setupResult = false;
};

// A function-local static is built on first use, so code running during static initialisation can
// already reach it.
VulkanContext& context()
{
    static VulkanContext state;
    return state;
}

// Holds an empty std::function until setValidationObserver is called; debugCallback tests it
// before calling.
ValidationObserver& validationObserver()
{
    static ValidationObserver observer;
    return observer;
}

// Called at most once, near the end of a successful setupGraphics, so it must be set before that
// call.
InterfaceSetupHook& interfaceSetupHook()
{
    static InterfaceSetupHook hook;
    return hook;
}

// May be empty, in which case allocateWithPoolRecovery retries without freeing anything.
DescriptorPoolExhaustedHandler& poolExhaustedHandler()
{
    static DescriptorPoolExhaustedHandler handler;
    return handler;
}

// checkDeviceExtensionSupport requires every name here, and createLogicalDevice enables the same
// list.
const std::vector<const char*> deviceExtensions = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
const std::vector<const char*> validationLayers = {"VK_LAYER_KHRONOS_validation"};

// Appends the enum name to the text, e.g. "...Error code: " followed by
// "VK_ERROR_INITIALIZATION_FAILED", and shows it as an error popup.
void reportFailure(const std::string& text, VkResult result)
{
    sendMessage(ErrorPopup, "Vulkan", text + vulkanResultName(result));
}

// Shared by the instance-creation chain and the persistent messenger, so both report the same
// message kinds. Info severity is not subscribed.
VkDebugUtilsMessengerCreateInfoEXT messengerDescription()
{
    VkDebugUtilsMessengerCreateInfoEXT info{};
    info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT
        | VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT
        | VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    info.pfnUserCallback = debugCallback;
    info.pUserData = nullptr;
    return info;
}

// The extension entry point has to be fetched through vkGetInstanceProcAddr. If it is missing,
// result keeps VK_ERROR_EXTENSION_NOT_PRESENT so the failure is still reported.
void createDebugMessenger()
{
    VulkanContext& c = context();
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(c.instance, "vkCreateDebugUtilsMessengerEXT"));
    VkResult result = VK_ERROR_EXTENSION_NOT_PRESENT;
    if (create) {
        VkDebugUtilsMessengerCreateInfoEXT info = messengerDescription();
        result = create(c.instance, &info, nullptr, &c.debugMessenger);
    }
    if (result != VK_SUCCESS)
        reportFailure("Failed to setup debug messenger! Error code: ", result);
}

// The pool allows up to 2048 sets and 2048 descriptors of each of the four types. The free flag
// lets single sets go back with vkFreeDescriptorSets. When the pool runs out,
// allocateWithPoolRecovery takes over.
void createDescriptorPool()
{
    VulkanContext& c = context();
    const VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2048},
        {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 2048},
        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2048},
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2048},
    };
    VkDescriptorPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = 2048;
    info.poolSizeCount = static_cast<uint32_t>(std::size(sizes));
    info.pPoolSizes = sizes;
    VkResult result = vkCreateDescriptorPool(c.device, &info, nullptr, &c.descriptorPool);
    if (result != VK_SUCCESS)
        reportFailure("Unable to create default descriptor pool! Error code: ", result);
}

// Returns VK_NULL_HANDLE on failure, because makeOutputRenderPass clears the output before
// creating. The failure is reported but setup goes on.
VkRenderPass createRenderPass(VkFormat format, const char* failureText)
{
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkResult result = makeOutputRenderPass(context().device, format, &renderPass);
    if (result != VK_SUCCESS)
        reportFailure(failureText, result);
    return renderPass;
}

bool isHexDigit(char c)
{
    // strchr also matches the string's terminating null, so '\0' has to be excluded by hand.
    return std::strchr("0123456789abcdefABCDEF", c) != nullptr && c != '\0';
}

} // namespace

void setInterfaceSetupHook(InterfaceSetupHook hook)
{
    interfaceSetupHook() = std::move(hook);
}

// Returns true at once when setup is already done. After a failed attempt it returns the cached
// false without retrying. Most later failures are reported and end setup with false, but render
// pass, command pool and descriptor pool failures are reported without stopping it.
bool setupGraphics(const GraphicsPreferences& preferences)
{
    VulkanContext& c = context();
    if (c.graphicsReady)
        return true;
    if (c.setupAttempted)
        return c.setupResult;
    // A window failure returns before setupAttempted is set, so a later call tries again from the
    // start.
    if (!createWindow())
        return false;
    c.setupAttempted = true;

    createInstance(preferences.enableValidationLayers);
    if (c.instance == VK_NULL_HANDLE)
        return false;
    if (c.validationActive)
        createDebugMessenger();

    // The surface must exist before device selection, because suitability and queue family checks
    // query it.
    if (SDL_Vulkan_CreateSurface(getAppState().window, c.instance, &c.surface) != SDL_TRUE) {
        sendMessage(ErrorPopup, "Vulkan", "Unable to create window surface!");
        return false;
    }

    pickPhysicalDevice(preferences.preferredGpu);
    if (c.physicalDevice == VK_NULL_HANDLE)
        return false;
    if (!findQueueFamilies())
        return false;
    createLogicalDevice();
    if (c.device == VK_NULL_HANDLE)
        return false;
    // These need the logical device and the graphics and compute family indices set above.
    createRenderPasses();
    createCommandPools();
    createDescriptorPool();
    // Runs after the device and pools exist, so the hook can create objects of its own.
    if (interfaceSetupHook())
        interfaceSetupHook()();
    // Every program ends the engine before it exits; this handler covers a
    // direct exit(). Registered after the driver's, it runs before them. The
    // status exit() was given is unknown here: a stuck warm-up makes it a
    // failure.
    std::atexit([] { endGraphics(EXIT_FAILURE); });

    c.graphicsReady = true;
    c.setupResult = true;
    return true;
}

// Uses the usual two-call enumeration: the first call gets the count, the second fills the array.
// VK_INCOMPLETE is accepted and the vector is trimmed to the returned count. Returns true only if
// every name in validationLayers is installed.
bool checkValidationLayerSupport()
{
    uint32_t count = 0;
    VkResult result = vkEnumerateInstanceLayerProperties(&count, nullptr);
    if (result != VK_SUCCESS) {
        reportFailure("Unable to enumerate instance layers! Error code: ", result);
        return false;
    }
    std::vector<VkLayerProperties> layers(count);
    result = vkEnumerateInstanceLayerProperties(&count, layers.data());
    if (result != VK_SUCCESS && result != VK_INCOMPLETE) {
        reportFailure("Unable to enumerate instance layers! Error code: ", result);
        return false;
    }
    layers.resize(count);
    for (const char* wanted : validationLayers) {
        bool found = std::any_of(layers.begin(), layers.end(),
            [&](const VkLayerProperties& layer) { return std::strcmp(layer.layerName, wanted) == 0; });
        if (!found)
            return false;
    }
    return true;
}

// Asks SDL which instance extensions the window needs, in two calls like the layer query. If the
// second call fails, count drops to 0 and the list ends up empty. In that case both popups are
// shown and setup goes on with that list.
void getRequiredExtensions()
{
    VulkanContext& c = context();
    SDL_Window* window = getAppState().window;
    unsigned int count = 0;
    std::vector<const char*> names;
    if (SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr) == SDL_TRUE && count > 0) {
        names.resize(count);
        if (SDL_Vulkan_GetInstanceExtensions(window, &count, names.data()) != SDL_TRUE)
            count = 0;
        names.resize(count);
    }
    if (names.empty()) {
        sendMessage(ErrorPopup, "Vulkan", "Unable to get SDL Vulkan extensions, extension count is 0!");
        sendMessage(ErrorPopup, "Vulkan", "Unable to get SDL Vulkan extensions!");
    }
    // Needs validationActive to be settled already, which createInstance does before calling here.
    if (c.validationActive) {
        names.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        sendMessage(WarningPopup, "Vulkan", "Validation layers are enabled!");
    }
    c.instanceExtensions = names;
}

void createInstance(bool enableValidationLayers)
{
    VulkanContext& c = context();
    // Reset first, so that a missing layer leaves validation off even if an earlier run turned it
    // on.
    c.validationActive = false;
    if (enableValidationLayers) {
        // Asking for a layer that is not installed makes instance creation
        // fail; the program then runs without validation instead.
        if (checkValidationLayerSupport())
            c.validationActive = true;
        else
            sendMessage(ErrorPopup, "Vulkan", "Unable to establish validation layer support!");
    }

    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "Renderer";
    application.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
    application.pEngineName = "No Engine";
    application.engineVersion = VK_MAKE_VERSION(1, 0, 0);
    application.apiVersion = VK_API_VERSION_1_2;

    // Must come after validationActive is set, or the debug utils extension would be left out.
    getRequiredExtensions();

    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    info.enabledExtensionCount = static_cast<uint32_t>(c.instanceExtensions.size());
    info.ppEnabledExtensionNames = c.instanceExtensions.data();
    // Chained so that instance creation and destruction are reported too.
    VkDebugUtilsMessengerCreateInfoEXT messenger = messengerDescription();
    if (c.validationActive) {
        info.enabledLayerCount = static_cast<uint32_t>(validationLayers.size());
        info.ppEnabledLayerNames = validationLayers.data();
        info.pNext = &messenger;
    }
    VkResult result = vkCreateInstance(&info, nullptr, &c.instance);
    if (result != VK_SUCCESS) {
        // Cleared explicitly so that setupGraphics's null test catches the failure.
        c.instance = VK_NULL_HANDLE;
        reportFailure("Unable to create a Vulkan instance! Error code: ", result);
    }
}

// Returns VK_FALSE, the value an application callback is expected to return, so the call that
// raised the message is not aborted.
VKAPI_ATTR VkBool32 VKAPI_CALL debugCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
    VkDebugUtilsMessageTypeFlagsEXT, const VkDebugUtilsMessengerCallbackDataEXT* callbackData, void*)
{
    // Called from inside the loader: nothing may escape from here.
    try {
        // A null callback data pointer or message gives an empty text instead of a crash.
        std::string text = callbackData && callbackData->pMessage ? callbackData->pMessage : "";
        text = replaceHandleNames(text);
        // Error maps to an error popup, warning to a plain warning, and everything else subscribed
        // (verbose) to debug.
        int level = Debug;
        if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
            level = ErrorPopup;
        else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)
            level = Warning;
        // The observer sees the text after handle names have been substituted, before the message
        // is sent on.
        if (validationObserver())
            validationObserver()(severity, text);
        sendMessage(level, "Vulkan", "Validation layer: " + text);
    } catch (...) {
    }
    return VK_FALSE;
}

// Scans for "0x" and a run of hex digits, parses the run and, if handleNames has that value,
// replaces "0x" and the digits with the name. Example: with 0x1a named "Image A", "obj 0x1a used"
// gives start 4, end 8, two digits, value 26, and the result is "obj Image A used". Unknown values
// are left as they are.
std::string replaceHandleNames(const std::string& original)
{
    std::string text = original;
    const auto& names = context().handleNames;
    size_t position = 0;
    while (true) {
        size_t start = text.find("0x", position);
        if (start == std::string::npos)
            break;
        size_t end = start + 2;
        while (end < text.size() && isHexDigit(text[end]))
            ++end;
        if (end >= text.size())
            break;
        size_t digits = end - start - 2;
        // More than 16 digits cannot fit in uint64_t, and stoull would throw out_of_range, so the
        // run is skipped.
        if (digits > 16) {
            position = end;
            continue;
        }
        // A bare "0x" with no digits looks up 0, and position then moves to end, two characters
        // further, so the loop always advances.
        uint64_t value = digits == 0 ? 0 : std::stoull(text.substr(start + 2, digits), nullptr, 16);
        auto named = names.find(value);
        if (named != names.end()) {
            text.replace(start, end - start, named->second);
            // Scanning resumes after the inserted name, so a name that itself contains "0x" is not
            // rewritten again.
            position = start + named->second.size();
        } else {
            position = end;
        }
    }
    return text;
}

void setValidationObserver(ValidationObserver observer)
{
    validationObserver() = std::move(observer);
}

// Returns -1 for an empty list. Otherwise it picks, in order: an exact name match with
// preferredGpu, the first discrete GPU, then index 0. Example: with candidates [integrated "A",
// discrete "B"], "" gives 1, "A" gives 0, and "C" warns that it is unavailable and then gives 1.
int chooseDevice(const std::vector<DeviceCandidate>& suitable, const std::string& preferredGpu)
{
    if (suitable.empty())
        return -1;
    if (!preferredGpu.empty()) {
        for (size_t i = 0; i < suitable.size(); ++i) {
            if (suitable[i].name == preferredGpu) {
                sendMessage(Info, "Vulkan", "Using requested GPU: " + suitable[i].name);
                return static_cast<int>(i);
            }
        }
        sendMessage(WarningPopup, "Vulkan", "Requested GPU: " + preferredGpu + " is not available!");
    }
    for (size_t i = 0; i < suitable.size(); ++i) {
        if (suitable[i].type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) {
            sendMessage(Info, "Vulkan", "Using discrete GPU: " + suitable[i].name);
            return static_cast<int>(i);
        }
    }
    sendMessage(Info, "Vulkan", "No discrete GPU found, using fallback physical device: " + suitable[0].name);
    return 0;
}

// On any failure it reports, returns and leaves physicalDevice as it was. suitableDevices is
// cleared first, so it only ever lists this run's devices.
void pickPhysicalDevice(const std::string& preferredGpu)
{
    VulkanContext& c = context();
    c.suitableDevices.clear();
    uint32_t count = 0;
    VkResult result = vkEnumeratePhysicalDevices(c.instance, &count, nullptr);
    if (result != VK_SUCCESS) {
        reportFailure("Unable to enumerate physical devices! Error code: ", result);
        // A failed count query is treated as zero devices, which leads to the "no physical
        // devices" popup below.
        count = 0;
    }
    std::vector<VkPhysicalDevice> devices(count);
    if (count > 0) {
        result = vkEnumeratePhysicalDevices(c.instance, &count, devices.data());
        if (result != VK_SUCCESS && result != VK_INCOMPLETE) {
            reportFailure("Unable to enumerate physical devices! Error code: ", result);
            count = 0;
        }
        devices.resize(count);
    }
    if (devices.empty()) {
        sendMessage(ErrorPopup, "Vulkan", "There are no physical devices!");
        return;
    }

    std::vector<DeviceCandidate> candidates;
    for (VkPhysicalDevice device : devices) {
        if (!isDeviceSuitable(device))
            continue;
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        c.suitableDevices.push_back(device);
        candidates.push_back({properties.deviceName, properties.deviceType});
    }
    if (c.suitableDevices.empty()) {
        sendMessage(ErrorPopup, "Vulkan", "No suitable physical devices are available that support Vulkan!");
        return;
    }
    int chosen = chooseDevice(candidates, preferredGpu);
    // chosen cannot be -1 here: suitableDevices is not empty, and candidates has the same length.
    c.physicalDevice = c.suitableDevices[static_cast<size_t>(chosen)];
}

// A device qualifies only if it has every extension in deviceExtensions and the surface offers at
// least one format and one present mode. Every device is logged, with its type as the raw enum
// number.
bool isDeviceSuitable(VkPhysicalDevice device)
{
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(device, &properties);
    bool extensionsSupported = checkDeviceExtensionSupport(device);
    bool swapchainAdequate = false;
    // The surface queries run only when the swapchain extension is present.
    if (extensionsSupported) {
        SwapchainSupport support = querySwapchainSupport(device);
        swapchainAdequate = !support.formats.empty() && !support.presentModes.empty();
    }
    sendMessage(Info, "Vulkan",
        std::string("Device: ") + properties.deviceName + ", Type: " + std::to_string(static_cast<int>(properties.deviceType)));
    return extensionsSupported && swapchainAdequate;
}

// Same two-call pattern as the layer check. Every name in deviceExtensions must be present.
bool checkDeviceExtensionSupport(VkPhysicalDevice device)
{
    uint32_t count = 0;
    VkResult result = vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
    if (result != VK_SUCCESS) {
        reportFailure("Unable to enumerate device extensions! Error code: ", result);
        return false;
    }
    std::vector<VkExtensionProperties> extensions(count);
    result = vkEnumerateDeviceExtensionProperties(device, nullptr, &count, extensions.data());
    if (result != VK_SUCCESS && result != VK_INCOMPLETE) {
        reportFailure("Unable to enumerate device extensions! Error code: ", result);
        return false;
    }
    extensions.resize(count);
    for (const char* wanted : deviceExtensions) {
        bool found = std::any_of(extensions.begin(), extensions.end(),
            [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, wanted) == 0; });
        if (!found)
            return false;
    }
    return true;
}

// Failures are reported but the partly filled struct is still returned. Empty format or mode lists
// then make the device unsuitable.
SwapchainSupport querySwapchainSupport(VkPhysicalDevice device)
{
    VkSurfaceKHR surface = context().surface;
    SwapchainSupport support;
    VkResult result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device, surface, &support.capabilities);
    if (result != VK_SUCCESS)
        reportFailure("Unable to query surface capabilities! Error code: ", result);

    uint32_t count = 0;
    result = vkGetPhysicalDeviceSurfaceFormatsKHR(device, surface, &count, nullptr);
    if (result == VK_SUCCESS && count > 0) {
        support.formats.resize(count);
        result = vkGetPhysicalDeviceSurfaceFormatsKHR(device, surface, &count, support.formats.data());
        // If the filling call fails, the list is cleared rather than left with unwritten entries.
        support.formats.resize(result == VK_SUCCESS || result == VK_INCOMPLETE ? count : 0);
    }
    if (result != VK_SUCCESS && result != VK_INCOMPLETE)
        reportFailure("Unable to query surface formats! Error code: ", result);

    count = 0;
    result = vkGetPhysicalDeviceSurfacePresentModesKHR(device, surface, &count, nullptr);
    if (result == VK_SUCCESS && count > 0) {
        support.presentModes.resize(count);
        result = vkGetPhysicalDeviceSurfacePresentModesKHR(device, surface, &count, support.presentModes.data());
        support.presentModes.resize(result == VK_SUCCESS || result == VK_INCOMPLETE ? count : 0);
    }
    if (result != VK_SUCCESS && result != VK_INCOMPLETE)
        reportFailure("Unable to query present modes! Error code: ", result);
    return support;
}

// Example: families [0: graphics, compute and present; 1: compute; 2: transfer and present] give
// graphics 0, present 2 and compute 1. Only graphics sets found, so a device with no
// graphics-and-present family fails even if it has other families.
QueueFamilyChoice chooseQueueFamilies(const std::vector<QueueFamilyCandidate>& families)
{
    // The last family with each property wins, as before; the graphics family
    // must also present, because the interface presents on the graphics queue.
    QueueFamilyChoice choice;
    for (uint32_t i = 0; i < families.size(); ++i) {
        if ((families[i].flags & VK_QUEUE_GRAPHICS_BIT) && families[i].canPresent) {
            choice.graphics = i;
            choice.found = true;
        }
        if (families[i].canPresent)
            choice.present = i;
        if (families[i].flags & VK_QUEUE_COMPUTE_BIT)
            choice.compute = i;
    }
    return choice;
}

// The chosen indices are stored even when no graphics family was found. In that case setupGraphics
// stops on the false return.
bool findQueueFamilies()
{
    VulkanContext& c = context();
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(c.physicalDevice, &count, nullptr);
    std::vector<VkQueueFamilyProperties> properties(count);
    vkGetPhysicalDeviceQueueFamilyProperties(c.physicalDevice, &count, properties.data());

    std::vector<QueueFamilyCandidate> families;
    for (uint32_t i = 0; i < count; ++i) {
        VkBool32 canPresent = VK_FALSE;
        VkResult result = vkGetPhysicalDeviceSurfaceSupportKHR(c.physicalDevice, i, c.surface, &canPresent);
        if (result != VK_SUCCESS) {
            reportFailure("Unable to query surface support! Error code: ", result);
            // A failed support query counts the family as unable to present.
            canPresent = VK_FALSE;
        }
        families.push_back({properties[i].queueFlags, canPresent == VK_TRUE});
    }
    QueueFamilyChoice choice = chooseQueueFamilies(families);
    c.graphicsFamily = choice.graphics;
    c.presentFamily = choice.present;
    c.computeFamily = choice.compute;
    if (!choice.found) {
        sendMessage(ErrorPopup, "Vulkan", "The chosen GPU has no graphics queue that can present to the window!");
        return false;
    }
    return true;
}

void createLogicalDevice()
{
    VulkanContext& c = context();
    // The set removes duplicates: Vulkan does not allow the same family twice in
    // pQueueCreateInfos. Example: graphics = present = 0 and compute = 1 give two queue create
    // infos.
    std::set<uint32_t> families = {c.graphicsFamily, c.presentFamily, c.computeFamily};
    // All queue infos point at this one value, which stays alive until vkCreateDevice returns.
    const float priority = 1.0f;
    std::vector<VkDeviceQueueCreateInfo> queues;
    for (uint32_t family : families) {
        VkDeviceQueueCreateInfo queue{};
        queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queue.queueFamilyIndex = family;
        queue.queueCount = 1;
        queue.pQueuePriorities = &priority;
        queues.push_back(queue);
    }

    VkPhysicalDeviceFeatures supported;
    vkGetPhysicalDeviceFeatures(c.physicalDevice, &supported);
    VkPhysicalDeviceFeatures enabled{};
    // Asking for a feature the device lacks makes vkCreateDevice fail, so anisotropy is enabled
    // only when supported.
    if (supported.samplerAnisotropy)
        enabled.samplerAnisotropy = VK_TRUE;
    else
        sendMessage(Info, "Vulkan", "Requested feature samplerAnisotropy is not supported!");

    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.queueCreateInfoCount = static_cast<uint32_t>(queues.size());
    info.pQueueCreateInfos = queues.data();
    info.pEnabledFeatures = &enabled;
    info.enabledExtensionCount = static_cast<uint32_t>(deviceExtensions.size());
    info.ppEnabledExtensionNames = deviceExtensions.data();
    // Device layers mirror the instance layers whenever validation is active.
    if (c.validationActive) {
        info.enabledLayerCount = static_cast<uint32_t>(validationLayers.size());
        info.ppEnabledLayerNames = validationLayers.data();
    }
    VkResult result = vkCreateDevice(c.physicalDevice, &info, nullptr, &c.device);
    if (result != VK_SUCCESS) {
        c.device = VK_NULL_HANDLE;
        reportFailure("Unable to create logical device! Error code: ", result);
        return;
    }
    // Queue 0 of each family is taken. When families are equal, these fields hold the same queue.
    vkGetDeviceQueue(c.device, c.graphicsFamily, 0, &c.graphicsQueue);
    vkGetDeviceQueue(c.device, c.presentFamily, 0, &c.presentQueue);
    vkGetDeviceQueue(c.device, c.computeFamily, 0, &c.computeQueue);
}

void createRenderPasses()
{
    VulkanContext& c = context();
    c.renderPass8Bit = createRenderPass(VK_FORMAT_R8G8B8A8_UNORM, "Unable to create 8 bit RenderPass! Error code: ");
    c.renderPass16BitFloat =
        createRenderPass(VK_FORMAT_R16G16B16A16_SFLOAT, "Unable to create 16 bit float RenderPass! Error code: ");
    c.renderPass16BitUnorm =
        createRenderPass(VK_FORMAT_R16G16B16A16_UNORM, "Unable to create 16 bit unorm RenderPass! Error code: ");
    c.renderPass32BitFloat =
        createRenderPass(VK_FORMAT_R32G32B32A32_SFLOAT, "Unable to create 32 bit float RenderPass! Error code: ");
}

// Two pools are made even when the graphics and compute families match. The reset flag lets
// command buffers be reset one at a time. A failed graphics pool is reported and the compute pool
// is still attempted.
void createCommandPools()
{
    VulkanContext& c = context();
    VkCommandPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    info.queueFamilyIndex = c.graphicsFamily;
    VkResult result = vkCreateCommandPool(c.device, &info, nullptr, &c.graphicsCommandPool);
    if (result != VK_SUCCESS)
        reportFailure("Unable to create graphics command pool! Error code: ", result);
    info.queueFamilyIndex = c.computeFamily;
    result = vkCreateCommandPool(c.device, &info, nullptr, &c.computeCommandPool);
    if (result != VK_SUCCESS)
        reportFailure("Unable to create compute command pool! Error code: ", result);
}

// The load op keeps the image's existing contents, so drawing adds to them. Starting and ending in
// GENERAL layout means the image needs no layout change around the pass. The external dependency
// orders the pass's colour writes after earlier colour output.
VkResult makeOutputRenderPass(VkDevice device, VkFormat format, VkRenderPass* renderPass)
{
    VkAttachmentDescription attachment{};
    attachment.format = format;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = VK_IMAGE_LAYOUT_GENERAL;
    attachment.finalLayout = VK_IMAGE_LAYOUT_GENERAL;

    VkAttachmentReference reference{0, VK_IMAGE_LAYOUT_GENERAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &reference;

    VkSubpassDependency dependency{};
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.srcAccessMask = 0;
    dependency.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;

    VkRenderPassCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = 1;
    info.pAttachments = &attachment;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 1;
    info.pDependencies = &dependency;

    *renderPass = VK_NULL_HANDLE;
    return vkCreateRenderPass(device, &info, nullptr, renderPass);
}

VkPhysicalDevice getPhysicalDevice() { return context().physicalDevice; }
VkDevice getDevice() { return context().device; }
VkInstance getInstance() { return context().instance; }
VkSurfaceKHR getSurface() { return context().surface; }
VkDebugUtilsMessengerEXT getDebugMessenger() { return context().debugMessenger; }
VkQueue getGraphicsQueue() { return context().graphicsQueue; }
VkQueue getComputeQueue() { return context().computeQueue; }
uint32_t getGraphicsFamily() { return context().graphicsFamily; }
uint32_t getComputeFamily() { return context().computeFamily; }
VkCommandPool getGraphicsCommandPool() { return context().graphicsCommandPool; }
VkCommandPool getComputeCommandPool() { return context().computeCommandPool; }
VkDescriptorPool getDescriptorPool() { return context().descriptorPool; }
VkRenderPass getRenderPass8Bit() { return context().renderPass8Bit; }
VkRenderPass getRenderPass16BitFloat() { return context().renderPass16BitFloat; }
VkRenderPass getRenderPass16BitUnorm() { return context().renderPass16BitUnorm; }
VkRenderPass getRenderPass32BitFloat() { return context().renderPass32BitFloat; }
// Returns a copy, so callers cannot change the context's list.
std::vector<VkPhysicalDevice> getSuitableDevices() { return context().suitableDevices; }
// A mutable reference: entries added here show up in later validation messages.
std::unordered_map<uint64_t, std::string>& getHandleNameMap() { return context().handleNames; }
const std::vector<const char*>& getInstanceExtensions() { return context().instanceExtensions; }
bool validationLayersActive() { return context().validationActive; }
bool getSwapchainRebuild() { return context().swapchainRebuild; }
void setSwapchainRebuild(bool rebuild) { context().swapchainRebuild = rebuild; }

// Any format other than the four with a render pass gives VK_NULL_HANDLE, which callers must
// check.
VkRenderPass getRenderPassForFormat(VkFormat format)
{
    switch (format) {
    case VK_FORMAT_R8G8B8A8_UNORM: return getRenderPass8Bit();
    case VK_FORMAT_R16G16B16A16_SFLOAT: return getRenderPass16BitFloat();
    case VK_FORMAT_R16G16B16A16_UNORM: return getRenderPass16BitUnorm();
    case VK_FORMAT_R32G32B32A32_SFLOAT: return getRenderPass32BitFloat();
    default: return VK_NULL_HANDLE;
    }
}

std::string vulkanResultName(VkResult result)
{
    return string_VkResult(result);
}

// True only when the app state does not ask for a separate compute queue and the compute family is
// the graphics family.
bool useGraphicsQueueForCompute()
{
    if (getAppState().separateComputeQueue)
        return false;
    return context().computeFamily == context().graphicsFamily;
}

void setDescriptorPoolExhaustedHandler(DescriptorPoolExhaustedHandler handler)
{
    poolExhaustedHandler() = std::move(handler);
}

// Only out-of-pool-memory and fragmented-pool errors trigger recovery. Any other result, success
// included, is returned unchanged. Recovery is a single retry, and its result is returned as is,
// so a second failure reaches the caller.
VkResult allocateWithPoolRecovery(const std::function<VkResult()>& allocate)
{
    VkResult result = allocate();
    if (result != VK_ERROR_OUT_OF_POOL_MEMORY && result != VK_ERROR_FRAGMENTED_POOL)
        return result;
    // Sets still in flight must not be freed under the GPU.
    if (context().device != VK_NULL_HANDLE)
        vkDeviceWaitIdle(context().device);
    // The handler is meant to free sets so that the retry can succeed. Without one, the retry
    // simply repeats the first allocation.
    if (poolExhaustedHandler())
        poolExhaustedHandler()();
    return allocate();
}

// The lambda captures layout and set by reference, so the retry builds a fresh allocate info and
// writes to the same output.
VkResult allocateDescriptorSet(VkDescriptorSetLayout layout, VkDescriptorSet* set)
{
    return allocateWithPoolRecovery([&]() {
        VkDescriptorSetAllocateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        info.descriptorPool = context().descriptorPool;
        info.descriptorSetCount = 1;
        info.pSetLayouts = &layout;
        return vkAllocateDescriptorSets(context().device, &info, set);
    });
}
