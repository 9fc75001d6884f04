/*
 * Picks which of two shader builds fits a texture format. Render targets get the half build only
 * for R16G16B16A16_SFLOAT and the float build otherwise. Storage images accept just the two float
 * formats.
 */
#include "pipeline/FormatVariants.h"

#include "core/Messages.h"

const EmbeddedResource& targetVariant(VkFormat format, const EmbeddedResource& halfVariant,
                                      const EmbeddedResource& floatVariant)
{
    return format == VK_FORMAT_R16G16B16A16_SFLOAT ? halfVariant : floatVariant;
}

const EmbeddedResource* storageVariant(VkFormat format, const EmbeddedResource& halfVariant,
                                       const EmbeddedResource& floatVariant, const char* title)
{
    if (format == VK_FORMAT_R16G16B16A16_SFLOAT)
        return &halfVariant;
    if (format == VK_FORMAT_R32G32B32A32_SFLOAT)
        return &floatVariant;
    // Any other format, unsigned normalised ones included, is reported and gets null, which tells
    // the caller that no build fits.
    sendMessage(Error, title,
                "Storage images work in R16G16B16A16_SFLOAT or R32G32B32A32_SFLOAT only, not in format " +
                    std::to_string(static_cast<int>(format)) + "; the texture is left unchanged.");
    return nullptr;
}
