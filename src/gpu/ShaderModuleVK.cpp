/*
 * Gives each module a process-wide id and checks that the embedded resource looks like SPIR-V
 * before handing it to vkCreateShaderModule. The module is destroyed on release unless graphics
 * have ended.
 */
#include "gpu/ShaderModuleVK.h"

#include "core/Messages.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/VulkanContext.h"

namespace {
int shaderModuleIdCounter = 0;
constexpr uint32_t spirvMagic = 0x07230203;
}

ShaderModuleVK::ShaderModuleVK(const EmbeddedResource& code) : code(code)
{
    // Ids start at 1, so no module shares the 0 that idOf gives a missing shader.
    id = ++shaderModuleIdCounter;
    const char* title = "ShaderModuleVK::ShaderModuleVK()";
    // The driver reads codeSize bytes as 32-bit words; anything that is not
    // a whole SPIR-V module would be read past its end or misparsed.
    if (getDevice() == VK_NULL_HANDLE) {
        sendMessage(Error, title, "Failed to create shader module. There is no Vulkan device.");
    } else if (code.empty() || code.size % 4 != 0 || code.size < 20 || code.words()[0] != spirvMagic) {
        sendMessage(Error, title, "Failed to create shader module. The resource holds no SPIR-V code.");
    } else {
        VkShaderModuleCreateInfo createInfo{};
        createInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
        createInfo.codeSize = code.size;
        createInfo.pCode = code.words();
        VkResult result = vkCreateShaderModule(getDevice(), &createInfo, nullptr, &module);
        if (result != VK_SUCCESS) {
            sendMessage(Error, title, "Failed to create shader module. Error code: " + vulkanResultName(result));
            module = VK_NULL_HANDLE;
        }
    }
    // Logged even when creation failed; module then stays VK_NULL_HANDLE.
    sendMessage(Debug, "ShaderModuleVK", "Created shader module from resource.");
}

ShaderModuleVK::~ShaderModuleVK()
{
    if (module != VK_NULL_HANDLE && !graphicsEnded())
        vkDestroyShaderModule(getDevice(), module, nullptr);
    sendMessage(Debug, "ShaderModuleVK", "Destroyed shader module.");
}
