/*
 * Creates the parameter managers, then maps the high bit depth preference to a format.
 */
#include "pipeline/PreferredFormat.h"

#include "parameters/ParameterManagers.h"

VkFormat preferredFormat()
{
    createParameterManagers();
    return guiParameterManager->highBitDepth->value ? VK_FORMAT_R32G32B32A32_SFLOAT : VK_FORMAT_R16G16B16A16_SFLOAT;
}
