#pragma once
// One Vulkan shader module made from embedded SPIR-V.

#include <vulkan/vulkan.h>

#include "gpu/EmbeddedResource.h"

class ShaderModuleVK {
public:
    explicit ShaderModuleVK(const EmbeddedResource& code);
    ~ShaderModuleVK();
    ShaderModuleVK(const ShaderModuleVK&) = delete;
    ShaderModuleVK& operator=(const ShaderModuleVK&) = delete;

    int getId() const { return id; }
    VkShaderModule getModule() const { return module; }
    // The SPIR-V the module was made from (embedded, so it lives as long).
    const EmbeddedResource& getCode() const { return code; }

private:
    int id = 0;
    EmbeddedResource code;
    VkShaderModule module = VK_NULL_HANDLE;
};
