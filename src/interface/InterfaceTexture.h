#pragma once
// Showing any texture of the program in Dear ImGui. The packaged Vulkan back
// end draws only its font atlas, so every draw command with another texture
// is bracketed when the frame is recorded: a callback binds a pipeline of our
// own (same vertex layout and blending) with the texture's descriptor set,
// and a reset hands the state back to the back end.
//
// Usage: ImTextureID id = createInterfaceTexture(view, sampler);
//        ImGui::Image(id, size);  ...  releaseInterfaceTexture(id);

#include <imgui.h>
#include <vulkan/vulkan.h>

// The image must be in `layout` whenever an interface frame that shows it runs.
ImTextureID createInterfaceTexture(VkImageView view, VkSampler sampler, VkImageLayout layout = VK_IMAGE_LAYOUT_GENERAL);
// Waits until no interface frame still reads the texture, then frees its set.
void releaseInterfaceTexture(ImTextureID texture);

// Called by the window set-up once the back end exists.
void setupInterfaceTextures(VkDescriptorPool pool, VkRenderPass renderPass);
// Records draw data into a command buffer inside the window's render pass,
// with the textures above.
void renderInterfaceDrawData(ImDrawData* drawData, VkCommandBuffer commandBuffer);
// Number of image draws the last renderInterfaceDrawData bracketed.
int lastInterfaceImageDraws();
