/*
 * Builds and destroys the Vulkan framebuffer a texture operation renders into. The constructor
 * takes the output texture, looks up the render pass for its format, and uses the texture's
 * framebuffer view as the one attachment, sized to the texture. The destructor releases the
 * framebuffer unless graphics have ended.
 */
#include "gpu/FramebufferVK.h"

#include "core/Messages.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/OperationInstructions.h"
#include "gpu/PipelineVK.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"

FramebufferVK::FramebufferVK(const TextureOperationInstructions& instructions)
{
    // A pre-initialised output texture takes precedence over the owned one; with neither, the
    // framebuffer stays null.
    TextureVK* output = instructions.preInitOutputTexture ? instructions.preInitOutputTexture
                                                          : instructions.outputTexture.get();
    VkRenderPass renderPass = output ? getRenderPassForFormat(output->getFormat()) : VK_NULL_HANDLE;
    VkImageView view = output ? output->getFramebufferView() : VK_NULL_HANDLE;
    // Vulkan takes neither a null render pass nor a null attachment; both
    // failures have been reported where they happened.
    if (renderPass != VK_NULL_HANDLE && view != VK_NULL_HANDLE) {
        VkFramebufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        info.renderPass = renderPass;
        info.attachmentCount = 1;
        info.pAttachments = &view;
        info.width = output->getWidth();
        info.height = output->getHeight();
        info.layers = 1;
        VkResult result = vkCreateFramebuffer(getDevice(), &info, nullptr, &framebuffer);
        if (result != VK_SUCCESS) {
            // Reset to null on failure, so getFramebuffer reports no framebuffer and the
            // destructor skips it.
            framebuffer = VK_NULL_HANDLE;
            sendMessage(ErrorPopup, "FramebufferVK()", "Could not create framebuffer. Error code: " +
                                                           vulkanResultName(result));
        }
    }
    sendMessage(Debug, "FramebufferVK()", "Framebuffer created!");
}

FramebufferVK::~FramebufferVK()
{
    // Once endGraphics has run, no Vulkan call is made here, and the handle is left to the process
    // end.
    if (framebuffer != VK_NULL_HANDLE && !graphicsEnded())
        vkDestroyFramebuffer(getDevice(), framebuffer, nullptr);
    sendMessage(Debug, "~FramebufferVK()", "Framebuffer destroyed!");
}
