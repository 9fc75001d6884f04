#pragma once
// The framebuffer over the output texture of a texture operation: its
// level-0 view as the one colour attachment.

#include <memory>

#include <vulkan/vulkan.h>

class TextureOperationInstructions;

class FramebufferVK {
public:
    explicit FramebufferVK(const TextureOperationInstructions& instructions);
    ~FramebufferVK();
    FramebufferVK(const FramebufferVK&) = delete;
    FramebufferVK& operator=(const FramebufferVK&) = delete;

    VkFramebuffer getFramebuffer() const { return framebuffer; }

private:
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
};
