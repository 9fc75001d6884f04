/*
 * Builds the single icon set on first request, taking two entries straight from the shared
 * placeholder textures.
 */
#include "interface/InterfaceElements.h"

#include "pipeline/PlaceholderTextures.h"

InterfaceElements::InterfaceElements()
    : missingIcon(getPlaceholderTextures().missingIcon), noGhostImage(getPlaceholderTextures().noGhostImage)
{
}

InterfaceElements& getInterfaceElements()
{
    static InterfaceElements elements;
    return elements;
}
